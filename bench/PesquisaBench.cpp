// The "contains" product searches on the generated shop ($VENTARA_BENCH_DB, made by
// ventara-bench), each served three ways: the catalogue kept in memory (what the
// terminal does), the word index, and the walk over the description index. Also the
// first read of the catalogue and the memory it takes.
#include "Bancada.h"
#include "store/firebird/Firebird.h"
#include "terminal/PesquisaProduto.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <cstdio>

using namespace ventara;

namespace {

QString banco() { return qEnvironmentVariable("VENTARA_BENCH_DB", QStringLiteral("/tmp/ventara-bench.fdb")); }

fb::Database& database() {
  static fb::Database db;
  if (!db.isAttached()) db.attach(banco());
  return db;
}

// Resident memory of this process, in MB.
double residenteMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

enum class Via { Catalogo, Palavras, Varredura };

void pesquisa(benchmark::State& state, Via via, const char* texto) {
  fb::Transaction tx(database(), fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true});
  PesquisaProduto p(tx);
  p.setModo(ModoPesquisa::Contem);
  p.setUsarPalavras(via != Via::Varredura);
  p.setUsarCatalogo(via == Via::Catalogo);
  p.pesquisar(QString::fromUtf8(texto));  // the catalogue's first read is measured apart
  size_t linhas = 0;
  for (auto _ : state) {
    p.pesquisar(QString::fromUtf8(texto));
    linhas = p.linhas().size();
  }
  if (via == Via::Catalogo && !p.usouCatalogo()) state.SkipWithError("the catalogue did not serve the search");
  state.counters["linhas"] = double(linhas);
}

#define PESQUISA(nome, texto)                                                                          \
  void BM_##nome##_Catalogo(benchmark::State& s) { pesquisa(s, Via::Catalogo, texto); }               \
  void BM_##nome##_Palavras(benchmark::State& s) { pesquisa(s, Via::Palavras, texto); }               \
  void BM_##nome##_Varredura(benchmark::State& s) { pesquisa(s, Via::Varredura, texto); }             \
  BENCHMARK(BM_##nome##_Catalogo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true); \
  BENCHMARK(BM_##nome##_Palavras)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true); \
  BENCHMARK(BM_##nome##_Varredura)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The patterns of the terminal's own benchmarks, and a few worse ones.
PESQUISA(ContemCurtoNada, "Q9 Z")
PESQUISA(ContemComum, "ADO")
PESQUISA(ContemComumNada, "BRANCO XQZW")
PESQUISA(Contem, "BRANCO")
PESQUISA(ContemNada, "XQZWK")
PESQUISA(ContemUmaLetra, "A")
PESQUISA(ContemDuasComunsNada, "A Z9")

// The first search of a terminal: the catalogue read from the database, on a new
// connection each time; and the memory it holds.
void BM_CatalogoLeitura(benchmark::State& state) {
  static const double inicial = residenteMb();  // before the program's first catalogue (run this one alone)
  double antes = 0, depois = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fb::Database db;
    db.attach(banco());
    fb::Transaction tx(db, fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true});
    PesquisaProduto p(tx);
    p.setModo(ModoPesquisa::Contem);
    antes = residenteMb();
    state.ResumeTiming();
    p.pesquisar(QStringLiteral("Q9 Z"));
    state.PauseTiming();
    depois = residenteMb();
    if (!p.usouCatalogo()) state.SkipWithError("the catalogue did not serve the search");
    state.ResumeTiming();
  }
  state.counters["produtos"] = double(PesquisaProduto::produtosNoCatalogo());
  state.counters["rss_mb"] = depois;
  state.counters["rss_antes_mb"] = antes;
  state.counters["rss_sem_catalogo_mb"] = inicial;
}
BENCHMARK(BM_CatalogoLeitura)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

const bench::Inicio inicio(bench::Aplicacao::Nucleo, [] {
  if (QFile::exists(banco())) return 0;
  std::fprintf(stderr, "no %s (run ventara-bench first to generate it)\n", qPrintable(banco()));
  return 1;
});

}  // namespace
