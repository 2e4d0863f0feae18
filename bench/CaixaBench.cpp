// The cash consult on a busy day: terminal "01" with 2,000 sales of 3 payments
// each (cash, debit card, cheque; every 50th sale cancelled, every 10th with a
// change row written by an older program), a supply and withdrawals, on a copy
// of the generated shop (100,000 products, 200,000 sales; $VENTARA_BENCH_DB,
// default /tmp/ventara-bench.fdb, made on the first run). Measured: opening the
// cash window's session and computing the day's figures (goal: under 50 ms),
// and, for information, the whole window with its list.
#include "Bancada.h"
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "DemoData.h"
#include "cash/ConsultaCaixa.h"
#include "cash/ui/FrmCaixa.h"
#include "common/Clock.h"
#include "payment/Pagamento.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/Schema.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

using namespace ventara;

namespace {

constexpr int kVendas = 2000;
const QDate kDia(2031, 5, 20);  // a day of its own, away from the generated history

QString origem() {
  const QString p = qEnvironmentVariable("VENTARA_BENCH_DB", QStringLiteral("/tmp/ventara-bench.fdb"));
  if (!QFile::exists(p)) {
    fb::Database db;
    db.create(p);
    SchemaApplier(db).apply(SchemaApplier::builtinScripts());
    loadDemoShop(db);
    generateData(db, 100000, 200000, [](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
  }
  return p;
}

// The busy day, written as the terminal writes it: sale headers and payment rows
// (the database puts the payments in the cash table), the manual movements, and
// the change rows an older program left.
void gerarDia(fb::Database& db) {
  SchemaApplier(db).apply(SchemaApplier::builtinScripts());  // an older copy gets the cash triggers
  fb::Transaction tx(db);
  fb::Statement venda(tx, QStringLiteral("insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, VALORLIQUIDO, "
                                         "CANCELADA, CAIXA, DOC_TIPO) values (:COD, :DATA, :HORA, '00000001', :L, :L, "
                                         ":C, '01', 'V')"));
  fb::Statement caixa(tx, QStringLiteral("insert into TBCAIXA (COD, CAIXA, DESCRICAO, DATA, HORA, TIPO, CONTA, VALOR, "
                                         "VENDA, CODVENDA) values (:COD, '01', :D, :DATA, :HORA, 'DINHEIRO', :CONTA, :V, "
                                         ":VENDA, :CV)"));
  auto pag = prepararInsercaoPagamento(tx);
  auto manual = [&](const QString& cod, const QString& d, const char* conta, Decimal v, const QTime& h, bool vendaFlag,
                    const QString& cv) {
    caixa.set(QStringLiteral("COD"), cod)
        .set(QStringLiteral("D"), d)
        .set(QStringLiteral("DATA"), kDia)
        .set(QStringLiteral("HORA"), h)
        .set(QStringLiteral("CONTA"), conta)
        .set(QStringLiteral("V"), v)
        .set(QStringLiteral("VENDA"), vendaFlag ? "S" : "N")
        .set(QStringLiteral("CV"), cv);
    caixa.execute();
  };
  manual(QStringLiteral("M0000001"), QStringLiteral("TROCO INICIAL"), "CREDITO", Decimal::fromInt(200), QTime(7, 0),
         false, {});
  for (int i = 1; i <= kVendas; ++i) {
    const QString cod = QStringLiteral("Z%1").arg(i, 7, 10, QChar(u'0'));
    const QTime hora = QTime(7, 0).addSecs(i * 25);
    const Decimal dinheiro = Decimal::fromScaled(1000 + (i % 97) * 13, 2);
    const Decimal cartao = Decimal::fromScaled(2500 + (i % 89) * 17, 2);
    const Decimal cheque = Decimal::fromScaled(500 + (i % 7) * 100, 2);
    venda.set(QStringLiteral("COD"), cod)
        .set(QStringLiteral("DATA"), kDia)
        .set(QStringLiteral("HORA"), hora)
        .set(QStringLiteral("L"), dinheiro + cartao + cheque)
        .set(QStringLiteral("C"), i % 50 == 0 ? "S" : "N");
    venda.execute();
    const std::pair<const char*, Decimal> formas[] = {
        {"DINHEIRO", dinheiro}, {"CARTAO DEBITO", cartao}, {"CHEQUE", cheque}};
    int k = 0;
    for (const auto& [forma, valor] : formas) {
      LinhaPagamento l;
      l.cod = QStringLiteral("P%1%2").arg(i, 6, 10, QChar(u'0')).arg(k);
      l.codCaixa = QStringLiteral("Q%1%2").arg(i, 6, 10, QChar(u'0')).arg(k++);
      l.quando = QDateTime(kDia, hora);
      l.forma = QString::fromLatin1(forma);
      l.venda = cod;
      l.valor = valor;
      l.cx = QStringLiteral("01");
      l.vendedor = QStringLiteral("00000000");
      gravarPagamento(*pag, l);
    }
    if (i % 10 == 0)
      manual(QStringLiteral("T%1").arg(i, 7, 10, QChar(u'0')), QStringLiteral("TROCO DO CLIENTE"), "DEBITO",
             Decimal::fromInt(5), hora, true, cod);
    if (i % 500 == 0)
      manual(QStringLiteral("S%1").arg(i, 7, 10, QChar(u'0')), QStringLiteral("SANGRIA"), "DEBITO",
             Decimal::fromInt(300), hora, false, {});
  }
  tx.commit();
}

class ContextoBancada : public cash::Contexto {
 public:
  explicit ContextoBancada(fb::Database& db)
      : db_(db), counters_(db), erros_(QDir::temp().filePath(QStringLiteral("EPDV-bench.log")), relogio, &dlg) {}
  fb::Database& banco() override { return db_; }
  Counters& counters() override { return counters_; }
  const Clock& clock() override { return relogio; }
  Dialogs& dialogs() override { return dlg; }
  ErrorCapture& erros() override { return erros_; }
  QString caixa() override { return QStringLiteral("01"); }
  QString operador() override { return QStringLiteral("BENCH"); }
  int nivelOperador() override { return 3; }
  bool vendendo() override { return false; }
  QString vendaAtual() override { return {}; }
  ResultadoAutorizacao autorizar(const QString&) override { return {}; }
  OptionsRow opcoesTerminal() override { return {}; }
  QImage logo() override { return {}; }
  QString pastaDados() override { return QDir::tempPath(); }
  cash::ImpressoraRecibo* impressoraRecibo() override { return nullptr; }

  ScriptedDialogs dlg;
  TestClock relogio{QDateTime(kDia, QTime(22, 0))};

 private:
  fb::Database& db_;
  Counters counters_;
  ErrorCapture erros_;
};

fb::Database& banco() {
  static QTemporaryDir dir;
  static fb::Database db;
  if (!db.isAttached()) {
    const QString copia = dir.filePath(QStringLiteral("caixa.fdb"));
    if (!QFile::copy(origem(), copia)) {
      std::fprintf(stderr, "cannot copy the benchmark database\n");
      std::exit(1);
    }
    QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner);
    db.attach(copia);
    gerarDia(db);
  }
  return db;
}

void BM_AbrirCaixa(benchmark::State& state) {
  ContextoBancada ctx(banco());
  size_t linhas = 0;
  Decimal creditos;
  for (auto _ : state) {
    cash::ConsultaCaixa consulta(ctx);
    if (!consulta.abrir()) {
      state.SkipWithError("the cash could not be read");
      return;
    }
    linhas = consulta.movimentos().size();
    creditos = consulta.totais().creditos;
    benchmark::DoNotOptimize(creditos);
  }
  state.counters["linhas"] = double(linhas);
  state.counters["creditos"] = creditos.toDouble();
}
BENCHMARK(BM_AbrirCaixa)->Unit(benchmark::kMillisecond);

void BM_JanelaCaixa(benchmark::State& state) {
  ContextoBancada ctx(banco());
  for (auto _ : state) {
    cash::FrmCaixa janela(ctx);
    benchmark::DoNotOptimize(janela.grade()->rowCount());
  }
}
BENCHMARK(BM_JanelaCaixa)->Unit(benchmark::kMillisecond);

}  // namespace
