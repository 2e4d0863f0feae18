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
#include "fiscal/CFeAmostra.h"
#include "support/SatRepasse.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/ProgressoEmMemoria.h"

using namespace ventara;

namespace {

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

// 50 items of 1.5 × 3.99 of the sample Simples Nacional item, from the sample issuer.
CFeSale venda50() {
  CFeSale s;
  s.codVenda = QStringLiteral("A0000001");
  s.config = test::configAmostra();
  for (int n = 1; n <= 50; ++n) {
    const QByteArray produto = QByteArray::number(n).rightJustified(8, '0');
    const QByteArray descricao = QStringLiteral("PRODUTO DE TESTE NÚMERO %1").arg(n).toUtf8();
    s.itens.push_back(test::itemAmostra(produto.constData(), descricao.constData(), "3.99", "1.5"));
  }
  s.pagamentos = {{QStringLiteral("DINHEIRO"), test::decimal("300")}};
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
