// Store-layer benchmarks on a generated database (100,000 products, 200,000 sales).
// The database is made once in $VENTARA_BENCH_DB (default /tmp/ventara-bench.fdb)
// and reused by later runs.
#include "Bancada.h"
#include "DemoData.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"
#include "store/Schema.h"
#include "support/ScriptedDialogs.h"
#include "terminal/DataModule.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

using namespace ventara;

namespace {

// The function-local static runs the lambda once per process, and later calls return the cached
// path. The file is created and filled only when absent, with progress messages on stderr. Both
// branches close their own connection when the lambda ends, and the shared connection attaches
// separately.
QString benchDatabase() {
  static QString path = [] {
    QString p = qEnvironmentVariable("VENTARA_BENCH_DB", QStringLiteral("/tmp/ventara-bench.fdb"));
    if (!QFile::exists(p)) {
      fb::Database db;
      db.create(p);
      SchemaApplier(db).apply(SchemaApplier::builtinScripts());
      loadDemoShop(db);
      generateData(db, 100000, 200000, [](const QString& m) { fprintf(stderr, "%s\n", qPrintable(m)); });
    } else {
      // A database made by an older build gets the objects added since (applying is idempotent).
      fb::Database db;
      db.attach(p);
      SchemaApplier(db).apply(SchemaApplier::builtinScripts());
    }
    return p;
  }();
  return path;
}

// A single connection is shared by every benchmark and attached on the first call. Its pageBuffers
// default to 8192 unless VENTARA_BENCH_CACHE is set.
fb::Database& database() {
  static fb::Database db;
  // The page cache the terminal attaches with (settings [Banco] Cache), and its
  // WIN1252 texts (VENTARA_BENCH_UTF8=1 for a UTF-8 connection).
  if (!db.isAttached()) {
    fb::ConnectParams params = conexaoDoTerminal();
    params.pageBuffers = qEnvironmentVariableIsSet("VENTARA_BENCH_CACHE") ? qEnvironmentVariableIntValue("VENTARA_BENCH_CACHE") : 8192;
    if (qEnvironmentVariableIsSet("VENTARA_BENCH_UTF8")) params.characterSet = fb::CharacterSet::Utf8;
    db.attach(benchDatabase(), params);
  }
  return db;
}

// Takes barcodes from the products with the highest codes, at most 1000 whatever n is.
std::vector<QString> sampleBarcodes(int n) {
  fb::Transaction tx(database());
  fb::Statement st(tx, QStringLiteral("select first 1000 BARRAS from TBPRODUTOS where BARRAS is not null order by COD desc"));
  std::vector<QString> out;
  st.execute();
  while (st.fetch() && int(out.size()) < n) out.push_back(st.row().text("BARRAS"));
  return out;
}

// The statement is prepared once and reused. i cycles through the sample so each iteration looks
// up a different stored barcode. The column names are built before the loop, keeping their
// construction out of the timing.
void BM_ProductByBarcode(benchmark::State& state) {
  auto codes = sampleBarcodes(1000);
  fb::Transaction tx(database());
  fb::Statement st(tx, QStringLiteral("select * from TBPRODUTOS where BARRAS = :b"));
  size_t i = 0;
  const QString cod = QStringLiteral("COD"), descricao = QStringLiteral("DESCRICAO"), und = QStringLiteral("UND"),
                preco = QStringLiteral("PRECO");
  for (auto _ : state) {
    // The columns item entry shows first.
    auto row = st.set(QStringLiteral("b"), codes[i++ % codes.size()]).first();
    benchmark::DoNotOptimize(row->text(cod));
    benchmark::DoNotOptimize(row->text(descricao));
    benchmark::DoNotOptimize(row->text(und));
    benchmark::DoNotOptimize(row->decimal(preco));
  }
}
BENCHMARK(BM_ProductByBarcode)->Unit(benchmark::kMicrosecond);

// Each prefix ends in % and is passed to PC_LISTA_PRODUTOS. At most 100 rows come back, and all()
// reads them all every iteration.
void BM_ListaProdutosBeginsWith(benchmark::State& state) {
  fb::Transaction tx(database());
  fb::Statement st(tx, QStringLiteral("select first 100 * from PC_LISTA_PRODUTOS(:dsc)"));
  const QStringList prefixes = {QStringLiteral("AR%"), QStringLiteral("CAF%"), QStringLiteral("SAB%"), QStringLiteral("LEI%")};
  int i = 0;
  for (auto _ : state) {
    auto rows = st.set(QStringLiteral("dsc"), prefixes[i++ % prefixes.size()]).all();
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ListaProdutosBeginsWith)->Unit(benchmark::kMillisecond);

void BM_ProximoCodigo(benchmark::State& state) {
  Counters counters(database());
  // Each iteration advances the "benchcounter" counter in the shared database, so its value keeps
  // growing across runs.
  for (auto _ : state) benchmark::DoNotOptimize(counters.ProximoCodigo(QStringLiteral("benchcounter")));
}
BENCHMARK(BM_ProximoCodigo)->Unit(benchmark::kMicrosecond);

// The error log file lives in a temporary directory removed when the benchmark returns. Each
// iteration writes one entry for operator BENCH.
void BM_AddLog(benchmark::State& state) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  ErrorCapture errors(dir.filePath(QStringLiteral("EPDV.log")), systemClock(), &dialogs);
  Counters counters(database());
  OperationLog log(database(), counters, systemClock(), errors, dialogs);
  log.setOperador(QStringLiteral("BENCH"));
  for (auto _ : state) log.addLog(QStringLiteral("VENDA INICIADA A0000001"));
}
BENCHMARK(BM_AddLog)->Unit(benchmark::kMicrosecond);

// Hands bench::Inicio a hook for bench::Aplicacao::Nucleo that resolves benchDatabase() and
// returns 0. The cached path then serves every benchmark.
const bench::Inicio inicio(bench::Aplicacao::Nucleo, [] {
  benchDatabase();
  return 0;
});

}  // namespace
