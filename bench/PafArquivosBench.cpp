// The sales-of-the-period files (SPED fiscal and Sintegra) for a month of 30,000
// sales with 5 items each on the generated 100,000-product database, written and
// signed as the fiscal menu does. Goal: under 5 s per file.
// The fiscal menu's product table and stock file on the same catalogue with a
// year of sales since the last stock count (the count is dated 366 days before
// the database was made, the year's sales follow it). Goal: under 3 s each (options
// 6 and 7 read the running stock balance; a database made before the balance gets
// it filled when its schema is brought up to date, on the first run).
// The database is made once in $VENTARA_BENCH_PAF_DB (default
// /tmp/ventara-bench-paf-ano.fdb) and reused by later runs; each run first brings its
// schema to the program's (procedures re-applied, as an upgrade does), unless
// VENTARA_BENCH_PAF_ESQUEMA=manter keeps it as it is (to time an older schema).
// Times: wall clock and the CPU of the whole process (the embedded engine works
// in it); the machine may be shared, so read both.
#include "Bancada.h"
#include "DemoData.h"
#include "common/Clock.h"
#include "paf/AssinaturaEad.h"
#include "paf/SpedSintegraPeriodo.h"
#include "store/Schema.h"
#include "support/ScriptedDialogs.h"
#include "terminal/DataModule.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

using namespace ventara;

namespace {

const QDate kInicio(2025, 1, 1);
constexpr int kDias = 30;
constexpr int kVendasPorDia = 1000;
constexpr int kItensPorVenda = 5;
// A year of sales after the last stock count, spread by the generator over its year.
constexpr int kVendasAno = 100000;
const QString kSerie = QStringLiteral("BE091010100011200001");

QString S(const char* s) { return QString::fromUtf8(s); }

void exec(fb::Transaction& tx, const QString& sql) { fb::Statement(tx, sql).execute(); }

// A month of sales on fiscal printer 001, with its Z readings, registers and notes.
void gerarMes(fb::Database& db) {
  fb::Transaction tx(db);
  exec(tx, S("insert into TB_SPEDF_EMPRESA (ID, NOME_EMPRESA, FANTASIA, ENDERECO, NUMERO, BAIRRO, CEP, "
             "COD_MUNICIPIO, UF, CNPJ, IE, FONE, NOME_CIDADE) values (1, 'LOJA DE BANCADA LTDA', 'BANCADA', "
             "'RUA UM', '1', 'CENTRO', '60000000', 2304400, 'CE', '11222333000181', '061234567', '8532221100', "
             "'FORTALEZA')"));
  exec(tx, S("insert into TB_SPEDF_CONT (ID, NOME, CPF, CRC) values (1, 'CONTADOR', '98765432100', 'CE1234')"));
  exec(tx, S("insert into TB_SPED_ECF (ID, COD_MODELO, ECF_MODELO, ECF_NFAB, ECF_CX) values (1, '2D', "
             "'MP-4000 TH FI', '") + kSerie + S("', '001')"));
  exec(tx, S("insert into TB_PAF_ALIC_ECF (ID, ECF, ALICOTA, INDICE) values (1, 1, '1800', '01T1800')"));
  exec(tx, S("insert into TB_PAF_ALIC_ECF (ID, ECF, ALICOTA, INDICE) values (2, 1, 'F', 'F1')"));
  exec(tx, S("insert into TB_PAF_ALIC_ECF (ID, ECF, ALICOTA, INDICE) values (3, 1, 'I', 'I1')"));

  std::vector<std::pair<QString, Decimal>> produtos;
  {
    fb::Statement q(tx, S("select COD, PRECO from TBPRODUTOS where coalesce(ATIVO, 'S') <> 'N' and PRECO > 0 "
                          "and coalesce(GRADE, 'N') <> 'S' order by COD"));
    q.execute();
    while (q.fetch()) produtos.emplace_back(q.row().text(S("COD")), q.row().decimal(S("PRECO")));
  }
  if (produtos.empty()) throw std::runtime_error("sem produtos");
  fb::Statement venda(tx, S("insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, VALORLIQUIDO, CANCELADA, "
                            "DOC_TIPO, ECF, COO, CAIXA) values (:COD, :DATA, :HORA, '00000001', :V, :V, 'N', 'V', "
                            ":ECF, :COO, '01')"));
  fb::Statement item(tx, S("insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, "
                           "TOTALBRUTO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values (:ID, :COD, :VENDA, :PRODUTO, "
                           ":DATA, :HORA, :PRECO, :Q, :T, :T, 'N', :ITEN, 'V')"));
  fb::Statement rz(tx, S("insert into TB_SPED_ECF_RZ (ID, ECF, DATA, CRO, CRZ, NUM_COO_FIN, COO, GT, VL_BRUTA) "
                         "values (:ID, 1, :DATA, 1, :CRZ, :FIN, :COO, :GT, :BRUTA)"));
  fb::Statement tp(tx, S("insert into TB_PAF_TOTPARCIAIS_RZ (ID, RZ, TOTPARCIAL, VALOR, DATA, ECF) values "
                         "(:ID, :RZ, :T, :V, :DATA, 1)"));
  qint64 n = 0, idItem = 900000000, coo = 1, idTp = 0;
  Decimal gt;
  quint64 semente = 12345;
  auto sorteio = [&semente](qint64 m) {
    semente = semente * 6364136223846793005ull + 1442695040888963407ull;
    return qint64((semente >> 33) % quint64(m));
  };
  for (int d = 0; d < kDias; ++d) {
    const QDate dia = kInicio.addDays(d);
    Decimal bruta;
    const qint64 cooIni = coo;
    for (int v = 0; v < kVendasPorDia; ++v, ++n) {
      const QString cod = QStringLiteral("Z%1").arg(n, 7, 10, QLatin1Char('0'));
      const QTime hora = QTime(8, 0).addSecs(v * 30);
      Decimal total;
      for (int i = 0; i < kItensPorVenda; ++i) {
        const auto& p = produtos[size_t(sorteio(qint64(produtos.size())))];
        const Decimal q = Decimal::fromInt(1 + sorteio(3));
        const Decimal t = (p.second * q).rounded(2);
        total += t;
        ++idItem;  // the row's ID, and its COD the last eight digits of the same number
        item.set(S("ID"), idItem).set(S("COD"), QString::number(idItem).right(8)).set(S("VENDA"), cod)
            .set(S("PRODUTO"), p.first).set(S("DATA"), dia).set(S("HORA"), hora).set(S("PRECO"), p.second)
            .set(S("Q"), q).set(S("T"), t).set(S("ITEN"), i + 1);
        item.execute();
      }
      venda.set(S("COD"), cod).set(S("DATA"), dia).set(S("HORA"), hora).set(S("V"), total).set(S("ECF"), kSerie)
          .set(S("COO"), QString::number(coo++).rightJustified(6, u'0'));
      venda.execute();
      bruta += total;
      if (n % 2000 == 1999) tx.commit();
    }
    gt += bruta;
    // The Z reading closes at the day's last sale and takes the next COO itself.
    const qint64 cooRz = coo++;
    rz.set(S("ID"), d + 1).set(S("DATA"), dia).set(S("CRZ"), d + 1).set(S("FIN"), cooRz - 1).set(S("COO"), cooRz)
        .set(S("GT"), gt).set(S("BRUTA"), bruta);
    rz.execute();
    (void)cooIni;
    const Decimal parte = (bruta / Decimal::fromInt(3)).rounded(2);
    const char* regs[] = {"01T1800", "F1", "I1"};
    for (int k = 0; k < 3; ++k) {
      tp.set(S("ID"), ++idTp).set(S("RZ"), d + 1).set(S("T"), S(regs[k]))
          .set(S("V"), k < 2 ? parte : bruta - parte - parte).set(S("DATA"), dia);
      tp.execute();
    }
  }
  for (int k = 0; k < 20; ++k) {
    exec(tx, QStringLiteral("insert into TBNFE (ID, NUMERO, SERIE, DATAEMISSAO, CLIENTE, CPFCNPJ, IERG, UF, MODELO, "
                            "VL_TOTAL_NOTA, BC_ICMS, VL_ICMS, VL_ISENTAS, VL_DESPESAS) values (%1, %1, 1, '2025-01-%2', "
                            "'00000001', '11444777000161', 1, 23, '55', 30, 30, 5.4, 0, 0)")
                 .arg(900 + k).arg(1 + k, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 3; ++i)
      exec(tx, QStringLiteral("insert into TBNFEDETS (ID, IDNFE, PRODUTO, QNT, ST, CFOP, VL_UNT, VL_TOTAL, BC_ICMS, "
                              "VL_IPI, AL_ICMS, ITEM) values (%1, %2, '%3', 1, '000', '5102', 10, 10, 10, 0, 18, %4)")
                   .arg(9000 + k * 3 + i).arg(900 + k).arg(produtos[size_t(i)].first).arg(i));
  }
  tx.commit();
}

QString bancoDaBancada() {
  static QString path = [] {
    QString p = qEnvironmentVariable("VENTARA_BENCH_PAF_DB", QStringLiteral("/tmp/ventara-bench-paf-ano.fdb"));
    if (!QFile::exists(p)) {
      const QString parcial = p + QStringLiteral(".parcial");
      QFile::remove(parcial);
      {
        fb::Database db;
        fb::CreateParams rascunho;
        rascunho.forcedWrites = false;
        db.create(parcial, {}, rascunho);
        SchemaApplier(db).apply(SchemaApplier::builtinScripts());
        generateData(db, 100000, kVendasAno, [](const QString& m) { fprintf(stderr, "%s\n", qPrintable(m)); });
        fprintf(stderr, "Mês de vendas: %d vendas de %d itens\n", kDias * kVendasPorDia, kItensPorVenda);
        gerarMes(db);
      }
      QFile::rename(parcial, p);
    } else if (qEnvironmentVariable("VENTARA_BENCH_PAF_ESQUEMA") != QStringLiteral("manter")) {
      fb::Database db;
      db.attach(p);
      SchemaApplier(db).apply(SchemaApplier::builtinScripts());
    }
    return p;
  }();
  return path;
}

struct Bancada {
  Bancada() {
    db.attach(bancoDaBancada(), conexaoDoTerminal());  // the files are made on the terminal's connection
    QString erro;
    if (!gerarParDeChavesEad(chaves.filePath(QStringLiteral("p.pem")), chaves.filePath(QStringLiteral("q.pem")), 1024,
                             &erro))
      throw std::runtime_error(erro.toStdString());
  }
  fb::Database db;
  QTemporaryDir chaves, pasta;
  ScriptedDialogs dialogs;
};

void gerar(benchmark::State& state, LeiautePeriodo leiaute) {
  Bancada b;
  ContextoVendasPeriodo ctx{b.db, b.dialogs, systemClock(),
                            {b.pasta.path(), QStringLiteral("BEN001"), b.chaves.filePath(QStringLiteral("p.pem"))}};
  qint64 bytes = 0;
  for (auto _ : state) {
    const QString caminho = gerarArquivoPeriodo(ctx, leiaute, kInicio, kInicio.addDays(kDias - 1));
    if (caminho.isEmpty()) {
      state.SkipWithError(qPrintable(b.dialogs.last()->text()));
      return;
    }
    bytes = QFile(caminho).size();
    QFile::remove(caminho);
  }
  state.counters[S("bytes").toStdString()] = double(bytes);
}

void BM_ArquivoSpedMes(benchmark::State& state) { gerar(state, LeiautePeriodo::Sped); }
void BM_ArquivoSintegraMes(benchmark::State& state) { gerar(state, LeiautePeriodo::Sintegra); }
// The database procedures the files read, alone: the floor under each file.
void consulta(benchmark::State& state, const char* sql) {
  fb::Database db;
  db.attach(bancoDaBancada());
  for (auto _ : state) {
    fb::Transaction tx(db);
    fb::Statement q(tx, S(sql));
    if (q.hasParameter(S("DI"))) q.set(S("DI"), kInicio);
    if (q.hasParameter(S("DF"))) q.set(S("DF"), kInicio.addDays(kDias - 1));
    auto r = q.first();
    benchmark::DoNotOptimize(r);
  }
}
void BM_EstoquesDataMes(benchmark::State& state) {
  consulta(state, "select count(*) from PC_ESTOQUES_DATA(:DF) where ESTOQUE > 0");
}
void BM_ProdutosMes(benchmark::State& state) {
  consulta(state, "select count(*) from PC_SPED_PRODUTOS_MES(:DI, :DF)");
}
// The fiscal menu's product table with the current stock of the whole catalogue.
void BM_MercadoriasPaf(benchmark::State& state) {
  consulta(state, "select count(*) from PC_PAF_MERCADORIAS where ESTOQUE <> 0");
}
// Option 7's stock at today's end: every movement and sale since the count.
void BM_EstoquesDataHoje(benchmark::State& state) {
  consulta(state, "select count(*) from PC_ESTOQUES_DATA(current_date) where ESTOQUE > 0");
}
// The whole-catalogue count without the balance (what the stock at a date falls back
// to when many lines have a movement after it, or are marked for rebuilding).
void BM_EstoquesContagemInteira(benchmark::State& state) {
  consulta(state, "select count(*) from PC_ESTOQUES_ATE(null) where ESTOQUE <> 0");
}
BENCHMARK(BM_EstoquesDataMes)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EstoquesDataHoje)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MercadoriasPaf)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EstoquesContagemInteira)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ProdutosMes)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ArquivoSpedMes)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ArquivoSintegraMes)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

const bench::Inicio inicio(bench::Aplicacao::Nucleo);

}  // namespace
