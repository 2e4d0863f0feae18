// A whole card sale typed into the real main window: the POS chosen, the
// payment approved by the Integrador simulator's POS, the CF-e issued by the SAT
// emulator with the acquirer of that POS, and the fiscal response of the card
// sent and stored after the document.
#include "VendaComCartao.h"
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

class CartaoVenda : public VendaComCartao {
 protected:
  void SetUp() override {
    VendaComCartao::SetUp();
    if (IsSkipped()) return;
    usarIntegrador(sim);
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
    cartaoNoPos(j, [&](FrmAguardapag& espera) {  // the POS approved the exact amount
      EXPECT_EQ(espera.cabecalho()->text(), QString::fromUtf8(kCabecalhoAprovado));
      EXPECT_TRUE(espera.btGravar()->isEnabled());
      esperou = true;
    });
    ASSERT_TRUE(j.btReceber()->isEnabled());
    receber(j);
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
