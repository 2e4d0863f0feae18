// A whole card sale typed into the real main window: the POS chosen, the
// payment approved by the Integrador simulator's POS, the CF-e issued by the SAT
// emulator with the acquirer of that POS, and the fiscal response of the card
// sent and stored after the document.
#include "VendaNoEmulador.h"
#include "fiscal/cfe/LeitorCFe.h"
#include "payment/Cartoes.h"
#include "payment/ui/FrmAguardapag.h"
#include "support/IntegradorSimulado.h"
#include "support/Modal.h"
#include "support/Valores.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

// Runs `passos` on the modal window named `nome` once it is the active one.
void quandoJanela(const QString& nome, std::function<void(QWidget*)> passos, int tentativas = 2000) {
  QTimer::singleShot(5, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->objectName() == nome) {
      passos(w);
    } else if (tentativas > 0) {
      quandoJanela(nome, passos, tentativas - 1);
    } else {
      ADD_FAILURE() << "window " << nome.toStdString() << " never opened";
    }
  });
}

class CartaoVenda : public VendaNoEmulador {
 protected:
  void SetUp() override {
    VendaNoEmulador::SetUp();
    if (IsSkipped()) return;
    casa.ajuste(s("MFE"), s("Input"), sim.entrada());
    casa.ajuste(s("MFE"), s("Output"), sim.saida());
    casa.ajuste(s("MFE"), s("Timeout"), s("10"));
    casa.ajuste(s("Emit"), s("CA"), s("chave-validador-demo"));
  }
  std::vector<fb::Row> consulta(const QString& sql, const QString& venda) {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, sql);
    st.set(s("V"), venda);
    std::vector<fb::Row> r = st.all();
    tx.commit();
    return r;
  }

  IntegradorSimulado sim;
};

TEST_F(CartaoVenda, CartaoDeCreditoAprovadoNoPosEmiteOCFeComACredenciadoraEEnviaARespostaFiscal) {
  abrir();
  enter(s(demo::kBarcodeNormal));
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  ASSERT_GT(total, Decimal());

  bool esperou = false;
  fechar([&](FrmFechaVenda& j) {
    quandoJanela(s("frmPesCartao"), [&](QWidget* lista) {
      lista->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(lista));
      quandoJanela(s("frmAguardapag"), [&](QWidget* w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        auto& espera = *static_cast<FrmAguardapag*>(w);
        tecla(w, Qt::Key_F5);  // the POS approved the exact amount
        EXPECT_EQ(espera.cabecalho()->text(), QString::fromUtf8(kCabecalhoAprovado));
        EXPECT_TRUE(espera.btGravar()->isEnabled());
        esperou = true;
        tecla(w, Qt::Key_F10);
      });
      tecla(lista, Qt::Key_Return);  // the first POS: "POS BALCAO 1", acquirer 5
    });
    digitar(&j, s("CARTAO CREDITO"));
    tecla(&j, Qt::Key_Return);
    if (j.focusWidget() == j.ceValor()) tecla(&j, Qt::Key_Return);
    ASSERT_TRUE(j.btReceber()->isEnabled());
    if (j.focusWidget() == j.btReceber())
      tecla(&j, Qt::Key_Return);
    else
      j.btReceber()->click();
  });
  EXPECT_TRUE(esperou);
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);

  const auto cab = consulta(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44);

  // The card group of the document: credit card, with the chosen POS's acquirer.
  const std::optional<DocumentoCFe> doc = lerDocumentoCFe(cab[0].text(s("XML")).toUtf8());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pagamentos.size(), 1);
  EXPECT_EQ(doc->pagamentos[0].cMP, s("03"));
  EXPECT_EQ(doc->pagamentos[0].vMP, total);
  EXPECT_EQ(doc->pagamentos[0].cAdmC, s("005"));

  const auto pag = consulta(s("select * from TBVENDASPAG where VENDA = :V"), cod);
  ASSERT_EQ(pag.size(), 1u);
  const fb::Row& l = pag[0];
  EXPECT_EQ(l.text(s("FORMA")).trimmed(), s("CARTAO CREDITO"));
  EXPECT_EQ(l.decimal(s("VALOR")), total);
  EXPECT_FALSE(l.text(s("SAT_IDPAG")).isEmpty());
  EXPECT_EQ(l.decimal(s("SAT_VALOR")), total);
  EXPECT_EQ(l.text(s("SAT_AUTORIZACAO")).size(), 6);
  EXPECT_EQ(l.text(s("SAT_BANDEIRA")), s("VISA"));
  EXPECT_EQ(l.text(s("SAT_ADQUERENTE")), s("STONE"));
  EXPECT_EQ(l.text(s("SAT_PAG_LOCAL")), s("N"));
  // The fiscal response was sent after the document and stored: nothing pending.
  EXPECT_GT(l.text(s("SAT_RESP_FISCAL")).toInt(), 0) << l.text(s("SAT_RESP_FISCAL")).toStdString();
  fb::Database db;
  db.attach(casa.venda());
  EXPECT_TRUE(respostasPendentes(db).empty());
}

}  // namespace
