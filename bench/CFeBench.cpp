// A 50-item CF-e: built, sent to the SAT emulator through the sender (session
// number, command log, progress lines) and its extract encoded for the receipt
// printer from the returned document. The time the unit itself spends on the
// command (validation, signatures, files) is not ours: it is taken out of the
// figure and shown as the "unidade_ms" counter. Goal: under 50 ms of our own time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "Bancada.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/SatClient.h"
#include "support/SatRepasse.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/ProgressoEmMemoria.h"

using namespace ventara;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// The device, with the time spent inside the sale command measured.
struct SatCronometrado {
  explicit SatCronometrado(SatDevice& d) : repasse(d) {
    repasse.antes = [this](const char* cmd) {
      if (qstrcmp(cmd, "EnviarDadosVenda") == 0) relogio.start();
    };
    repasse.depois = [this](const char* cmd) {
      if (qstrcmp(cmd, "EnviarDadosVenda") == 0) nsUnidade += relogio.nsecsElapsed();
    };
  }
  operator SatDevice&() { return repasse; }
  test::SatRepasse repasse;
  QElapsedTimer relogio;
  qint64 nsUnidade = 0;
};

CFeSale venda50() {
  FiscalSettings cfg;
  cfg.emitente.CNPJ = QStringLiteral("11222333000181");
  cfg.emitente.IE = QStringLiteral("061234567");
  cfg.emitente.IM = QStringLiteral("1234567");
  CFeSale s;
  s.codVenda = QStringLiteral("A0000001");
  s.config = CFeConfig::from(cfg);
  Decimal total;
  for (int n = 1; n <= 50; ++n) {
    CFeItem i;
    i.PRODUTO = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    i.DESCRICAO = QStringLiteral("PRODUTO DE TESTE NÚMERO %1").arg(n);
    i.BARRAS = QStringLiteral("7891000315507");
    i.UND = QStringLiteral("UN");
    i.QUANTIDADE = dec("1.5");
    i.PRECO = dec("3.99");
    i.NCM = QStringLiteral("10063021");
    i.CFOP = QStringLiteral("5102");
    i.CSON = QStringLiteral("0102");
    i.CSTPIS = QStringLiteral("01");
    i.PIS = dec("0.65");
    i.CSTCOFINS = QStringLiteral("01");
    i.CONFINS = dec("3");
    i.ibpt.origem = CFeAliquotasIbpt::Origem::Tabela;
    i.ibpt.ESTADUAL = dec("18");
    i.ibpt.FEDERAL = dec("4.2");
    s.itens.push_back(i);
  }
  s.pagamentos = {{QStringLiteral("DINHEIRO"), dec("300")}};
  s.linhaOperador = QStringLiteral("OPERADOR: BENCH");
  return s;
}

void BM_CFe50Itens(benchmark::State& state) {
  QTemporaryDir dir;
  qputenv("SATEMU_HOME", dir.filePath(QStringLiteral("satemu")).toUtf8());
  SatClient cliente(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libsatemu.so"));
  if (!cliente.carregada()) {
    state.SkipWithError(cliente.erro().toStdString().c_str());
    return;
  }
  SatCronometrado sat(cliente);
  IniFile ini(dir.filePath(QStringLiteral("ventara.ini")));
  SessaoCFe sessao(ini, QStringLiteral("1"));
  TestClock clock;
  RecordingWaiter waiter(&clock);
  ProgressoEmMemoria progresso;
  ScriptedDialogs dialogs;
  LogSat log(dir.filePath(QStringLiteral("log")), systemClock());
  EnviadorCFe enviador(sat, sessao, QStringLiteral("12345678"), clock, waiter, progresso, dialogs, log);
  const CFeSale s = venda50();
  ExtratoConfig extratoCfg;
  extratoCfg.usarFortes = false;
  const ExtratoCFe extrato(extratoCfg);

  qint64 nsUnidadeTotal = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    sat.nsUnidade = 0;
    QElapsedTimer t;
    t.start();
    const CFeMontado m = CFeBuilder::MontarCFe(s);
    if (!m.ok || !enviador.EnviarCFe(m.xml.toUtf8())) {
      state.SkipWithError("the unit refused the sale");
      break;
    }
    const auto cfe = lerDocumentoCFe(enviador.retornoVenda().documento);
    if (!cfe) {
      state.SkipWithError("the returned CF-e cannot be read");
      break;
    }
    const QByteArray b = extrato.bytes(extrato.documentoVenda(*cfe));
    const qint64 ns = t.nsecsElapsed();
    bytes += b.size();
    nsUnidadeTotal += sat.nsUnidade;
    state.SetIterationTime(double(ns - sat.nsUnidade) / 1e9);
  }
  if (state.iterations() > 0) {
    state.counters["unidade_ms"] = double(nsUnidadeTotal) / 1e6 / double(state.iterations());
    state.counters["bytes_extrato"] = double(bytes) / double(state.iterations());
  }
  qunsetenv("SATEMU_HOME");
}
BENCHMARK(BM_CFe50Itens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

const bench::Inicio inicio(bench::Aplicacao::Janelas, bench::Plataforma::OffscreenSeNenhuma);

}  // namespace
