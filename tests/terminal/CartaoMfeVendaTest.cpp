// A whole sale with the MFE through the Integrador (model 3), typed into the real
// main window against the Integrador simulator: part in cash, the rest by a credit
// card the simulated POS approves; the CF-e issued by the simulator's fiscal core
// with both payments, the sale recorded, the card's fiscal response given once.
#include "VendaComCartao.h"
#include "fiscal/cfe/LeitorCFe.h"
#include "payment/Cartoes.h"
#include "payment/ui/FrmAguardapag.h"
#include "support/IntegradorSimulado.h"
#include "support/Valores.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

class CartaoMfeVenda : public VendaComCartao {
 protected:
  void SetUp() override {
    VendaComCartao::SetUp();
    if (IsSkipped()) return;
    if (!QFileInfo::exists(IntegradorSimulado::programa())) GTEST_SKIP() << "integrador-sim not built";
    sim = std::make_unique<IntegradorSimulado>();
    casa.ajuste(s("SAT"), s("Modelo"), s("3"));
    usarIntegrador(*sim);
  }
  void TearDown() override {
    VendaComCartao::TearDown();
    sim.reset();
  }
  std::unique_ptr<IntegradorSimulado> sim;
};

TEST_F(CartaoMfeVenda, DinheiroECartaoPeloIntegradorEmitemOCFeNoMfeERespondemAoIntegrador) {
  abrir();
  enter(s(demo::kBarcodeNormal));
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  ASSERT_GT(total, d("1"));
  const Decimal cartao = total - d("1");
  ASSERT_TRUE(sim->pos({s("Valor=") + cartao.toString(2)}));

  bool esperou = false;
  fechar([&](FrmFechaVenda& j) {
    digitar(&j, s("DINHEIRO"));
    tecla(&j, Qt::Key_Return);
    digitar(&j, s("1"));
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);  // "Receber": 1,00 in cash
    cartaoNoPos(j, [&](FrmAguardapag& espera) {
      EXPECT_EQ(espera.cabecalho()->text(), QString::fromUtf8(kCabecalhoAprovado));
      esperou = true;
    });
    if (j.isVisible() && j.btReceber()->isEnabled()) receber(j);
  });
  EXPECT_TRUE(esperou);
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);

  const auto cab = consulta(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  const QString chave = cab[0].text(s("CHAVE_DOC"));
  ASSERT_EQ(chave.size(), 44);
  // The document came from the simulator's fiscal core (model 3): its CF-e file is there.
  const std::optional<DocumentoCFe> doc = lerDocumentoCFe(cab[0].text(s("XML")).toUtf8());
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->pagamentos.size(), 2);
  EXPECT_EQ(doc->pagamentos[0].cMP, s("01"));
  EXPECT_EQ(doc->pagamentos[0].vMP, d("1"));
  EXPECT_EQ(doc->pagamentos[1].cMP, s("03"));
  EXPECT_EQ(doc->pagamentos[1].vMP, cartao);
  EXPECT_EQ(doc->pagamentos[1].cAdmC, s("005"));

  const auto pag = consulta(s("select * from TBVENDASPAG where VENDA = :V order by ID"), cod);
  ASSERT_EQ(pag.size(), 2u);
  const fb::Row& l = pag[1];
  EXPECT_EQ(l.text(s("FORMA")).trimmed(), s("CARTAO CREDITO"));
  EXPECT_EQ(l.decimal(s("SAT_VALOR")), cartao);
  const QString id = l.text(s("SAT_IDPAG")).trimmed();
  EXPECT_GT(l.text(s("SAT_RESP_FISCAL")).toInt(), 0);
  EXPECT_TRUE(pag[0].text(s("SAT_IDPAG")).trimmed().isEmpty());

  // The Integrador holds the response for that payment with the document's key.
  QFile estado(sim->estado() + s("/pagamentos.json"));
  ASSERT_TRUE(estado.open(QIODevice::ReadOnly));
  const QJsonObject p =
      QJsonDocument::fromJson(estado.readAll()).object().value(s("pagamentos")).toObject().value(id).toObject();
  EXPECT_EQ(p.value(s("chaveAcesso")).toString(), chave);
  EXPECT_EQ(p.value(s("respostaFiscal")).toInt(), l.text(s("SAT_RESP_FISCAL")).toInt());
}

}  // namespace
