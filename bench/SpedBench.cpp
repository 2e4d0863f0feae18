// What the SPED fiscal file of a month is made of, piece by piece:
//  - the writing alone (no database): a month's lines of sales documents and
//    items (30,000 C460 and 150,000 C470) formatted, signed and written, as the
//    file writes them;
//  - each database read the file makes, fetched whole on the bench month of
//    bench/PafArquivosBench.cpp (run that one first: it makes the database in
//    $VENTARA_BENCH_PAF_DB, default /tmp/ventara-bench-paf-ano.fdb; these are
//    skipped when it is missing).
// Times: wall clock and the CPU of the whole process (the embedded engine works
// in it); the machine may be shared, so read the CPU.
#include "Bancada.h"
#include "paf/AssinaturaEad.h"
#include "paf/SpedLeiaute.h"
#include "store/firebird/Firebird.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ventara;

namespace {

const QDate kInicio(2025, 1, 1);
constexpr int kDias = 30;

QString S(const char* s) { return QString::fromUtf8(s); }

void BM_SpedEscritaMes(benchmark::State& state) {
  QTemporaryDir pasta;
  QString erro;
  const QString privada = pasta.filePath(S("p.pem"));
  if (!gerarParDeChavesEad(privada, pasta.filePath(S("q.pem")), 1024, &erro)) {
    state.SkipWithError(qPrintable(erro));
    return;
  }
  auto assinatura = AssinaturaEad::carregar(privada, &erro);
  qint64 bytes = 0;
  for (auto _ : state) {
    const QString caminho = pasta.filePath(S("sped.txt"));
    {
      SaidaArquivoPaf saida(caminho, assinatura.get());
      EscritorSped w(saida);
      w.abrirBloco('C', true);
      for (int venda = 0; venda < 30000; ++venda) {
        const QDate dia = kInicio.addDays(venda / 1000);
        w.registro("C460", {S("2D"), S("00"), QString::number(100000 + venda), dia,
                            Decimal::fromRaw(123456 + venda), Decimal(), Decimal(), QString(), QString()});
        for (int item = 0; item < 5; ++item)
          w.registro("C470", {QString::number(10000000 + venda * 7 + item), Decimal::fromRaw(10000 * (item + 1)),
                              Decimal(), S("0007"), Decimal::fromRaw(24690 + item), S("060"), S("5102"), Decimal(),
                              Decimal(), Decimal()});
      }
      w.fecharBloco('C');
      w.encerrar();
      saida.concluir();
    }
    bytes = QFile(caminho).size();
    QFile::remove(caminho);
  }
  state.counters["bytes"] = double(bytes);
}

bool temBanco(benchmark::State& state, QString* caminho) {
  *caminho = qEnvironmentVariable("VENTARA_BENCH_PAF_DB", S("/tmp/ventara-bench-paf-ano.fdb"));
  if (QFile::exists(*caminho)) return true;
  state.SkipWithError("no bench database: run ventara-bench-pafarquivos first");
  return false;
}

// Fetches every row of `sql` once per day of the month (`porDia`) or once.
void leitura(benchmark::State& state, const char* sql, bool porDia) {
  QString caminho;
  if (!temBanco(state, &caminho)) return;
  fb::Database db;
  db.attach(caminho);
  qint64 linhas = 0;
  for (auto _ : state) {
    fb::Transaction tx(db);
    fb::Statement q(tx, S(sql));
    linhas = 0;
    for (int d = 0; d < (porDia ? kDias : 1); ++d) {
      if (q.hasParameter(S("DI"))) q.set(S("DI"), kInicio);
      if (q.hasParameter(S("DF"))) q.set(S("DF"), kInicio.addDays(kDias - 1));
      if (q.hasParameter(S("DT"))) q.set(S("DT"), porDia ? kInicio.addDays(d) : kInicio.addDays(kDias - 1));
      if (q.hasParameter(S("CAIXA"))) q.set(S("CAIXA"), 1);
      if (q.hasParameter(S("SERIE"))) q.set(S("SERIE"), S("BE091010100011200001"));
      q.execute();
      while (q.fetch()) ++linhas;
      q.close();
    }
  }
  state.counters["linhas"] = double(linhas);
}

void BM_SpedLeituraProdutos(benchmark::State& state) {
  leitura(state, "select COD, DESCRICAO, BARRAS, UNIDADE from PC_SPED_PRODUTOS_MES(:DI, :DF)", false);
}
void BM_SpedLeituraUnidades(benchmark::State& state) {
  leitura(state, "select COD, UND from TBPRODUTOS where trim(UND) in ('CX', 'DZ', 'LT', 'PC', 'PT', 'KG')", false);
}
void BM_SpedLeituraProdutosReducao(benchmark::State& state) {
  leitura(state, "select PRODUTO, QUANTIDADE, TOTAL from PC_SPED_PROD_REDUCAO(:CAIXA, :DT)", true);
}
void BM_SpedLeituraVendas(benchmark::State& state) {
  leitura(state,
          "select V.COD, V.COO, V.DATA, V.VALORBRUTO, V.CANCELADA, D.PRODUTO, D.QUANTIDADE, D.TOTALBRUTO, "
          "D.CANCELADA ITEM_CANCELADO from TBVENDAS V left join TBVENDASDET D on D.VENDA = V.COD "
          "where V.DATA = :DT and V.ECF = :SERIE and V.DOC_TIPO = 'V' order by V.COD, D.ITEN, D.ID",
          true);
}
void BM_SpedLeituraEstoques(benchmark::State& state) {
  leitura(state, "select COD, UND, ESTOQUE, CUSTO_C from PC_ESTOQUES_DATA(:DT) where ESTOQUE > 0", false);
}

}  // namespace

BENCHMARK(BM_SpedEscritaMes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SpedLeituraProdutos)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SpedLeituraUnidades)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SpedLeituraProdutosReducao)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_SpedLeituraVendas)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SpedLeituraEstoques)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

namespace {
const bench::Inicio inicio(bench::Aplicacao::Nucleo);
}  // namespace
