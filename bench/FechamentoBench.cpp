// From F and a cash payment to "CAIXA LIVRE" for sales of 1, 10 and 50 items
// against the SAT emulator (no pauses: esperaMs 0): the checks, the parked copy,
// the payment row, the stored items with their digests, the header, the CF-e
// built, sent and written back, the commits and the reconnection. The time the
// unit itself spends on its commands is not ours: it is taken out of the figure
// and shown as the "unidade_ms" counter. On a shared machine the wall time
// mostly measures the neighbours: "cpu_ms" is the processor time of the
// closing's thread outside the unit's commands (the engine runs its requests on
// that thread; the waits for the disk are not in it). Goal: under 150 ms for 50
// items.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "BancadaTerminal.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "support/SatRepasse.h"
#include "support/TestDatabase.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/FechamentoFalso.h"

using namespace ventara;

namespace {

qint64 nsCpuDaLinha() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_FecharVenda(benchmark::State& state) {
  const int itens = int(state.range(0));
  QTemporaryDir dir, sat;
  qputenv("SATEMU_HOME", sat.path().toUtf8());
  const QString home = dir.path();
  QDir(home).mkpath(QStringLiteral("dados"));
  const QString banco = home + QStringLiteral("/dados/BDGERENTE.FDB");
  const QString modelo = test::templateDatabase(QStringLiteral("demo"), [](fb::Database& db) { loadDemoShop(db); });
  QFile::copy(modelo, banco);
  QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
  bench::escreverCasa(home, banco, banco);
  {
    // Many sales of the same product: a stock count that lasts them all.
    fb::Database db;
    db.attach(banco);
    fb::Transaction tx(db);
    fb::Statement(tx, QStringLiteral("insert into TBESTOQUESDET (PRODUTO, ESTOQUE, DATA, HORA) "
                                     "values ('00000001', 10000000, current_date - 1, '00:00:00')"))
        .execute();
    tx.commit();
  }
  {
    IniFile ini(Paths(home).fiscalIni());
    ini.writeString(QStringLiteral("SAT"), QStringLiteral("Modelo"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("SAT"), QStringLiteral("NomeDLL"),
                    QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libsatemu.so"));
    ini.writeString(QStringLiteral("SAT"), QStringLiteral("CodigoAtivacao"), QStringLiteral("12345678"));
    ini.writeString(QStringLiteral("Emit"), QStringLiteral("CNPJ"), QStringLiteral("11222333000181"));
    ini.writeString(QStringLiteral("Emit"), QStringLiteral("IE"), QStringLiteral("061234567"));
    ini.save();
  }
  bench::TerminalDeBancada t(home);
  if (!t.dados.Criar() || t.terminal.iniciar() != Terminal::Inicio::Continuar || !t.terminal.fiscal().sat()) {
    state.SkipWithError("terminal did not start");
    return;
  }
  t.caixa.operadorAtual = QStringLiteral("BENCH");
  t.caixa.esperaMs = 0;
  test::PagamentoFalso pagamento;
  pagamento.banco = &t.dados.bdGerente();
  t.terminal.fechamento().setJanelas(&pagamento);

  // The unit's own time on its commands.
  test::SatRepasse repasse(*t.terminal.fiscal().sat());
  QElapsedTimer relogio;
  qint64 nsUnidade = 0, cpuUnidade = 0, cpuAntes = 0;
  repasse.antes = [&](const char*) {
    relogio.start();
    cpuAntes = nsCpuDaLinha();
  };
  repasse.depois = [&](const char*) {
    nsUnidade += relogio.nsecsElapsed();
    cpuUnidade += nsCpuDaLinha() - cpuAntes;
  };
  t.terminal.fiscal().setIntermediario(&repasse);

  qint64 totalUnidade = 0, totalCpu = 0;
  for (auto _ : state) {
    for (int i = 0; i < itens; ++i)
      t.terminal.entrada().entrarCodigo(QString::fromLatin1(demo::kProductNormal), Decimal::fromInt(1));
    nsUnidade = 0;
    cpuUnidade = 0;
    QElapsedTimer total;
    total.start();
    const qint64 cpu0 = nsCpuDaLinha();
    t.terminal.fechamento().FinalizarVenda();
    const qint64 cpu = nsCpuDaLinha() - cpu0 - cpuUnidade;
    const qint64 ns = total.nsecsElapsed();
    if (t.caixa.estado() != EstadoCaixa::Livre || !t.terminal.fechamento().ultimoResultado() ||
        !t.terminal.fechamento().ultimoResultado()->ok()) {
      const std::string erro = "the sale was not issued: " + t.dialogs.firstLines().join(u'|').toStdString();
      state.SkipWithError(erro.c_str());
      break;
    }
    totalUnidade += nsUnidade;
    totalCpu += cpu;
    state.SetIterationTime(double(ns - nsUnidade) / 1e9);
  }
  state.counters["unidade_ms"] = benchmark::Counter(double(totalUnidade) / 1e6 / double(state.iterations()));
  state.counters["cpu_ms"] = benchmark::Counter(double(totalCpu) / 1e6 / double(state.iterations()));
  t.terminal.fiscal().setIntermediario(nullptr);
}
BENCHMARK(BM_FecharVenda)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
