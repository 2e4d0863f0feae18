// The customer panel (Panel6) and the account summary (pnResumo) of the real
// main window (offscreen): a demo credit customer attached, its figures read
// back from pcsaldos, the summary at the opening of a sale, and the panel gone
// when the sale returns to the anonymous customer.
#include "JanelaOciosa.h"
#include "common/Format.h"
#include "terminal/EntradaItem.h"
#include "terminal/Venda.h"
#include "terminal/ui/FrmPrincipal.h"
#include "support/Valores.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

// Fixture shared by both tests. Only Casa is built with the fixture; the assembly and the
// offscreen window exist only after abrir(), so each test calls it before touching w or m.
struct PainelCliente : ::testing::Test {
  Casa casa;
  std::unique_ptr<Montagem> m;
  std::unique_ptr<FrmPrincipal> w;

  // Destroys the window before the assembly it was opened from, the reverse of the order abrir()
  // creates them in.
  void TearDown() override {
    w.reset();
    m.reset();
  }
  void abrir() {
    m = std::make_unique<Montagem>(casa);
    w = abrirJanelaOciosa(*m);
    // When the idle window fails to open, the message carries the first line of each dialog the
    // assembly recorded, joined by '|'.
    ASSERT_TRUE(w) << m->dialogs.firstLines().join(u'|').toStdString();
  }
  QString texto(const char* nome) const {
    auto* l = w->findChild<QLabel*>(s(nome));
    // A missing label yields the text "<sem NAME>", so a renamed or absent label fails the
    // comparison and names itself instead of crashing.
    return l ? l->text() : s("<sem ") + s(nome) + u'>';
  }
  // Unlike texto(), this dereferences the lookup directly, so the named widget must exist in the
  // window.
  bool visivel(const char* nome) const { return w->findChild<QWidget*>(s(nome))->isVisible(); }
  // Reads the expected figures from the pcsaldos procedure through its own connection and
  // transaction. The panel is then compared against the database rather than against fixed
  // numbers. Throws when the procedure returns no row.
  fb::Row saldos(const char* cliente) {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, QStringLiteral("select * from pcsaldos(:CLIENTE)"));
    st.set(QStringLiteral("CLIENTE"), cliente);
    std::optional<fb::Row> r = st.first();
    tx.commit();
    if (!r) throw std::runtime_error("no balance row");
    return *r;
  }
};

TEST_F(PainelCliente, AnexarClienteDeCrediarioMostraOsValoresDePcsaldosEOResumoDaVenda) {
  abrir();
  const fb::Row sal = saldos(demo::kCustomerCredit);
  ASSERT_FALSE(visivel("Panel6"));

  m->terminal.venda().anexarCliente(s(demo::kCustomerCredit));
  // Lets any queued update of the window run before the panel and its labels are read.
  QCoreApplication::processEvents();

  EXPECT_TRUE(visivel("Panel6"));
  EXPECT_EQ(m->caixa.clienteVenda(), s(demo::kCustomerCredit));
  EXPECT_EQ(texto("cliCod"), s(demo::kCustomerCredit));
  EXPECT_EQ(texto("cliNome"), sal.text(QStringLiteral("NOME")).trimmed());
  EXPECT_EQ(texto("cliSaldoDevedor"), formatMoney(sal.decimal(QStringLiteral("TOTAL"))));
  EXPECT_EQ(texto("cliLimite"), formatMoney(sal.decimal(QStringLiteral("LIMITE"))));
  EXPECT_EQ(texto("cliVencidos"), formatMoney(sal.decimal(QStringLiteral("VENCIDOS"))));
  EXPECT_EQ(texto("cliRotuloUltCred"), s("Ult. Crédito"));
  EXPECT_EQ(texto("cliRotuloLimite"),
            sal.decimal(QStringLiteral("LIMITE")) < Decimal() ? s("Limite Ultrapassado") : s("Limite Disponível"));
  EXPECT_EQ(texto("cliDesde"), sal.date(QStringLiteral("DATA")).toString(QStringLiteral("dd/MM/yyyy")));
  // Guards against a trivial pass: with a zero TOTAL, the saldo and "Saldo antes" checks would
  // only compare two formatted zeros.
  EXPECT_NE(sal.decimal(QStringLiteral("TOTAL")), Decimal()) << "the demo credit customer has open installments";
  QStringList fixos;
  // Gathers the text of every label inside Panel6, fixed captions included, so the captions are
  // checked by membership rather than by object name.
  for (QLabel* l : w->findChild<QWidget*>(s("Panel6"))->findChildren<QLabel*>()) fixos << l->text();
  for (const char* t : {"Informações do Cliente", "Cod", "Nome", "Endereço", "Cliente desde", "Saldo Devedor",
                        "CPF / CNPJ:"})
    EXPECT_TRUE(fixos.contains(s(t))) << t;

  // The summary: cleared by an earlier value, then "Saldo antes:" at the opening.
  ResumoConta anterior;
  // A nonzero saldoAtual set beforehand shows that opening the sale clears it, since resSaldoAtual
  // is expected empty afterwards.
  anterior.saldoAtual = QStringLiteral("9,99");
  m->caixa.setResumo(anterior);
  // Opening the sale goes through the keyboard: "2" and Return in the code field. The assertion
  // message lists any dialogs raised instead.
  QTest::keyClicks(w->codigo(), QStringLiteral("2"));
  QTest::keyClick(w->codigo(), Qt::Key_Return);
  ASSERT_TRUE(m->terminal.venda().aberta()) << m->dialogs.firstLines().join(u';').toStdString();
  EXPECT_EQ(texto("resSaldoAntes"), formatMoney(sal.decimal(QStringLiteral("TOTAL"))));
  EXPECT_EQ(texto("resValorCompra"), QString());
  EXPECT_EQ(texto("resSaldoAtual"), QString());
  EXPECT_TRUE(visivel("Panel6"));

  // Back to the anonymous customer: the panel hides.
  m->caixa.setClienteVenda(s("00000001"));
  EXPECT_FALSE(visivel("Panel6"));
}

// Attaching 00000001 to an idle window leaves the panel hidden. fecharCliente hides it again after
// a credit customer and also empties the name label.
TEST_F(PainelCliente, AnonimoEFechamentoEscondemOPainel) {
  abrir();
  m->terminal.venda().anexarCliente(s("00000001"));
  EXPECT_FALSE(visivel("Panel6"));
  m->terminal.venda().anexarCliente(s(demo::kCustomerCredit));
  ASSERT_TRUE(visivel("Panel6"));
  m->caixa.fecharCliente();
  EXPECT_FALSE(visivel("Panel6"));
  EXPECT_TRUE(texto("cliNome").isEmpty());
}

}  // namespace
