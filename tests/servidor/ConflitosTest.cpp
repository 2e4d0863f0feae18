// Two registers of one process against the private server, on the rows they
// write at once: a shared customer's balance (installments and their history
// line) and a voucher of the shared pool. The other register holds the row for
// a moment (it waits and sees it) or for longer than the stated wait (it fails
// cleanly with the operator's message, nothing half-written).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <future>

#include "Carga.h"
#include "common/Clock.h"
#include "payment/EsperaConflito.h"
#include "payment/Trocas.h"
#include "payment/credito/Crediario.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/Options.h"
#include "support/ScriptedDialogs.h"
#include "support/ServidorFirebird.h"

using namespace ventara;

namespace {

// The system clock, which can hold the register once, at its next reading,
// for `pausaMs` (between reading the customer's balance and the commit of the
// installment's history line, which reads the time).
class RelogioPausavel final : public Clock {
 public:
  QDate today() const override {
    pausar();
    return sistema_.today();
  }
  QDateTime now() const override {
    pausar();
    return sistema_.now();
  }
  uint32_t tickCount() const override { return sistema_.tickCount(); }
  mutable std::atomic<int> pausaMs{0};

 private:
  void pausar() const {
    if (const int ms = pausaMs.exchange(0); ms > 0) QThread::msleep(ulong(ms));
  }
  SystemClock sistema_;
};

// One register's credit postings over its own connection.
class CaixaCredito : public ContextoCrediario {
 public:
  CaixaCredito(const QString& banco, const fb::ConnectParams& login) {
    db_.attach(banco, login);
    counters_ = std::make_unique<Counters>(db_);
    fb::Transaction tx(db_);
    opcoes_ = loadGeneralOptions(tx);
    tx.commit();
  }
  fb::Database& banco() override { return db_; }
  Counters& counters() override { return *counters_; }
  const OptionsRow& opcoesGerais() override { return opcoes_; }
  Dialogs& dialogs() override { return dialogs_; }
  const Clock& clock() override { return relogio; }
  ErrorCapture& erros() override { return erros_; }
  bool addLog(const QString&, Decimal, Decimal) override { return true; }
  QString pastaDados() override { return pasta_.path(); }
  GuardaContaCorrente& guardaConta() override { return guarda_; }
  void setCarne(bool) override {}

  DadosCrediario venda(const QString& cod) const {
    DadosCrediario d;
    d.codVenda = cod;
    d.cliente = QString::fromLatin1(carga::kClientesCarga[0]);
    d.tipoCliente = QStringLiteral("CREDIARIO");
    d.vendedor = QStringLiteral("00000002");
    d.letraCaixa = cod.left(1);
    return d;
  }

  RelogioPausavel relogio;
  ScriptedDialogs dialogs_;

 private:
  QTemporaryDir pasta_;
  fb::Database db_;
  std::unique_ptr<Counters> counters_;
  OptionsRow opcoes_;
  ErrorCapture erros_{pasta_.filePath(QStringLiteral("EPDV.log")), relogio, &dialogs_};
  GuardaContaCorrente guarda_{relogio};
};

// One server and database for the cases: preparing it is the slow part.
struct Conflitos : ::testing::Test {
  static void SetUpTestSuite() {
    servidor = new test::ServidorFirebird;
    if (!servidor->iniciar()) return;
    servidor->exportar();
    banco = servidor->conexao(servidor->pasta() + QStringLiteral("/CONFLITOS.FDB"));
    carga::prepararBanco(banco, 2, 2);
    login.user = servidor->usuario();
    login.password = servidor->senha();
  }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(banco.isEmpty()) << servidor->erro().toStdString(); }
  static std::vector<fb::Row> linhas(const QString& sql) {
    fb::Database db;
    db.attach(banco, login);
    fb::Transaction tx(db);
    fb::Statement q(tx, sql);
    return q.all();
  }

  static inline test::ServidorFirebird* servidor = nullptr;
  static inline QString banco;
  static inline fb::ConnectParams login;
};

// Register A splits 30,00 for the customer and holds between reading the
// balance and its commit; register B posts 20,00 for the same customer
// meanwhile, in the installment window (2 installments) or as a single
// installment. Held briefly, B waits and its history line counts A's purchase;
// held longer than the stated wait, B is refused (the window with its messages)
// at once, not after its six attempts, and nothing of it is stored.
TEST_F(Conflitos, CrediarioDoMesmoClienteEmDoisCaixas) {
  struct Caso {
    int pausaMs;
    bool unica, bGrava;
  };
  const int longa = kEsperaConflitoPagamentoMs + 800;
  const Caso casos[] = {{500, false, true}, {longa, false, false}, {500, true, true}, {longa, true, false}};
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(::testing::Message() << "pausa " << caso.pausaMs << (caso.unica ? " parcela unica" : " janela"));
    ++n;
    const QString codA = QStringLiteral("Y000000%1").arg(n), codB = QStringLiteral("Z000000%1").arg(n);
    CaixaCredito a(banco, login), b(banco, login);
    LancaConta contaA(a, a.venda(codA), Decimal::fromInt(30)), contaB(b, b.venda(codB), Decimal::fromInt(20));
    ASSERT_TRUE(contaA.abrir());
    ASSERT_EQ(contaA.sairPeriodo(2, 30), LancaConta::Fim::Continua);
    if (!caso.unica) {
      ASSERT_TRUE(contaB.abrir());
      ASSERT_EQ(contaB.sairPeriodo(2, 30), LancaConta::Fim::Continua);
    }
    const Decimal antes = linhas(QStringLiteral("select coalesce(sum(VALOR), 0) from TBCREDIARIO where CLIENTE = '%1'")
                                     .arg(QString::fromLatin1(carga::kClientesCarga[0])))
                              .at(0)
                              .at(0)
                              .decimal;

    a.relogio.pausaMs = caso.pausaMs;
    auto gravaA = std::async(std::launch::async, [&] { return contaA.gravar(); });
    QThread::msleep(150);
    QElapsedTimer t;
    t.start();
    const bool gravouB = caso.unica ? lancarParcelaUnica(b, b.venda(codB), Decimal::fromInt(20))
                                    : contaB.gravar() == LancaConta::Fim::Sim;
    EXPECT_LT(t.elapsed(), kEsperaConflitoPagamentoMs + 400);  // never blocked longer than stated
    EXPECT_EQ(gravaA.get(), LancaConta::Fim::Sim);
    EXPECT_EQ(gravouB, caso.bGrava);

    const auto hist = linhas(QStringLiteral("select DOC, SALDO from TBHISTCLIENTE where DOC in ('%1', '%2') and CLIENTE = '%3' order by DOC")
                                 .arg(codA, codB, QString::fromLatin1(carga::kClientesCarga[0])));
    const auto parcelasB =
        linhas(QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = '%1'").arg(codB)).at(0).at(0).integer;
    if (caso.bGrava) {
      ASSERT_EQ(hist.size(), 2u);
      EXPECT_EQ(hist[0].decimal(QStringLiteral("SALDO")).toString(), (antes + Decimal::fromInt(30)).toString());
      EXPECT_EQ(hist[1].decimal(QStringLiteral("SALDO")).toString(), (antes + Decimal::fromInt(50)).toString());
      EXPECT_EQ(parcelasB, caso.unica ? 1 : 2);
    } else {
      ASSERT_EQ(hist.size(), 1u);
      EXPECT_EQ(hist[0].text(QStringLiteral("DOC")).trimmed(), codA);
      EXPECT_EQ(parcelasB, 0);
      if (!caso.unica)
        EXPECT_TRUE(b.dialogs_.firstLines().contains(QStringLiteral("Erro ao gerar historico")))
            << b.dialogs_.firstLines().join(u'|').toStdString();
    }
  }
}

// A voucher another register is marking at this moment: the mark waits for it
// and then knows whether the voucher is still free (the other gave it back) or
// taken ("Troca já utilizada" follows), instead of failing on the lock.
TEST_F(Conflitos, TrocaMarcadaPorOutroCaixa) {
  const auto id = linhas(QStringLiteral("select min(ID) from TBTROCAS")).at(0).at(0).integer;
  for (const bool outroConfirma : {true, false}) {
    SCOPED_TRACE(outroConfirma);
    fb::Database outro, meu;
    outro.attach(banco, login);
    meu.attach(banco, login);
    fb::Transaction segura(outro);
    segura.executeImmediate(QStringLiteral("update TBTROCAS set PENDENTE = 'N', VENDA_USO = 'B0000009' where ID = %1").arg(id));
    auto solta = std::async(std::launch::async, [&] {
      QThread::msleep(200);
      outroConfirma ? segura.commit() : segura.rollback();
    });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(marcarTrocaUsada(meu, id, QStringLiteral("A0000009")), !outroConfirma);
    EXPECT_LT(t.elapsed(), kEsperaConflitoPagamentoMs);
    solta.get();
    devolverTroca(meu, id);
  }
}

}  // namespace
