// From F and a cash payment to "CAIXA LIVRE" for sales of 1, 10 and 50 items
// against the SAT emulator (no pauses: esperaMs 0): the checks, the parked copy,
// the payment window's session (the window itself left out) recording the cash
// row, the stored items with their digests, the header, the CF-e
// built, sent and written back, the commits and the reconnection. The time the
// unit itself spends on its commands is not ours: it is taken out of the figure
// and shown as the "unidade_ms" counter. On a shared machine the wall time
// mostly measures the neighbours: "cpu_ms" is the processor time of the
// closing's thread outside the unit's commands (the engine runs its requests on
// that thread; the waits for the disk are not in it). Goals: 10 ms for 1 item,
// 20 ms for 50. "transacoes" and "paginas" count the transactions started and
// the database pages written per closing: with forced writes (a shop's database;
// VENTARA_BENCH_SYNC=1 here) every page written waits for the disk, which is
// what the closing costs the other registers of a shared server.
#include "Bancada.h"
#include <benchmark/benchmark.h>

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
  QTemporaryDir sat;
  qputenv("SATEMU_HOME", sat.path().toUtf8());
  bench::FechamentoDeBancada b([](const Paths& paths) {
    IniFile ini(paths.fiscalIni());
    bench::configurarSatEmulador(ini);
    ini.save();
  });
  if (!b.erro.empty() || !b.t->terminal.fiscal().sat()) {
    state.SkipWithError("terminal did not start");
    return;
  }
  bench::TerminalDeBancada& t = *b.t;
  test::PagamentoEmDinheiro pagamento;
  pagamento.terminal = &t.terminal;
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

  qint64 totalUnidade = 0, totalCpu = 0, transacoes = 0, paginas = 0;
  for (auto _ : state) {
    for (int i = 0; i < itens; ++i)
      t.terminal.entrada().entrarCodigo(QString::fromLatin1(demo::kProductNormal), Decimal::fromInt(1));
    const bench::EscritasDoBanco antes = bench::escritasDoBanco(t.dados.bdGerente());
    nsUnidade = 0;
    cpuUnidade = 0;
    QElapsedTimer total;
    total.start();
    const qint64 cpu0 = nsCpuDaLinha();
    t.terminal.fechamento().FinalizarVenda();
    const qint64 cpu = nsCpuDaLinha() - cpu0 - cpuUnidade;
    const qint64 ns = total.nsecsElapsed();
    const bench::EscritasDoBanco depois = bench::escritasDoBanco(t.dados.bdGerente());
    transacoes += depois.transacoes - antes.transacoes - 1;  // less the count's own
    paginas += depois.paginas - antes.paginas;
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
  state.counters["transacoes"] = benchmark::Counter(double(transacoes) / double(state.iterations()));
  state.counters["paginas"] = benchmark::Counter(double(paginas) / double(state.iterations()));
  t.terminal.fiscal().setIntermediario(nullptr);
}
// VENTARA_BENCH_ITER sets the closings per size (10), e.g. more of them for a profile.
BENCHMARK(BM_FecharVenda)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qEnvironmentVariableIsSet("VENTARA_BENCH_ITER") ? qEnvironmentVariableIntValue("VENTARA_BENCH_ITER") : 10);

}  // namespace
