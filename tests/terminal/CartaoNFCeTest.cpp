// Whole NFC-e sales typed into the real main window with the state Integrador
// simulator: a card paid sale whose fiscal response carries the authorised note's
// key and number (pending when the Integrador refuses it), and the production road,
// where the note reaches the state through the Integrador's "NFCe" component.
#include "VendaComCartao.h"
#include "common/Ini.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/NFCeAmostra.h"
#include "payment/Cartoes.h"
#include "payment/ui/FrmAguardapag.h"
#include "support/IntegradorSimulado.h"
#include "support/Valores.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QJsonObject>

using namespace ventara;
using namespace ventara::test;

namespace {

class CartaoNFCe : public VendaComCartao {
 protected:
  IntegradorSimulado integrador;
  std::unique_ptr<Simulador> sefaz;

  // NFC-e on, in `ambiente`; the web service simulator only in homologation.
  void configurar(const char* ambiente) {
    usarIntegrador(integrador);
    const bool homologacao = QByteArray(ambiente) == "taHomologacao";
    if (homologacao) sefaz = std::make_unique<Simulador>();
    nfce::ConfigTransporte t;
    if (sefaz) {
      t = sefaz->config();
    } else {
      t.certificadoPfx = pastaCertificados() + s("/cliente.pfx");
      t.senha = senhaPfx();
      t.caBundle = pastaCertificados() + s("/ca.pem");
    }
    ligarNFCe(t, ambiente, sefaz != nullptr, true);
  }
  void TearDown() override {
    VendaComCartao::TearDown();
    sefaz.reset();
  }
  // F paid with the credit card of the first POS, approved by the simulated POS.
  void pagarComCartao() {
    fechar([&](FrmFechaVenda& j) {
      cartaoNoPos(j);
      receber(j);
    });
  }
  QJsonObject pagamentoNoIntegrador(const QString& id) {
    QFile f(integrador.estado() + s("/pagamentos.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(s("pagamentos")).toObject().value(id).toObject();
  }
};

TEST_F(CartaoNFCe, CardPaidNFCeSendsTheFiscalResponseWithTheNoteKeyOrLeavesItPending) {
  configurar("taHomologacao");
  abrir();
  m->clock.setNow(QDateTime(QDate::currentDate(), QTime(10, 30)));
  for (const bool recusada : {false, true}) {
    SCOPED_TRACE(recusada ? "Integrador refuses the response" : "response stored");
    if (recusada) {
      ASSERT_TRUE(integrador.falha(s("malformada 1 RespostaFiscal")));
    }
    enter(s(demo::kBarcodeNormal));
    const QString cod = m->caixa.codVenda;
    m->dialogs.clear();
    pagarComCartao();
    EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);

    const auto cab = consulta(s("select CHAVE_DOC, NUMDOC, XML from TBVENDAS where COD = :V"), cod);
    ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
    const QString chave = cab[0].text(s("CHAVE_DOC")).trimmed();
    ASSERT_EQ(chave.mid(20, 2), s("65"));
    // The note's card group: credit card, VISA, the POS's authorisation.
    const QString xml = cab[0].text(s("XML"));
    EXPECT_TRUE(xml.contains(s("<tPag>03</tPag>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(s("<tBand>01</tBand>")));

    const auto pag = consulta(s("select * from TBVENDASPAG where VENDA = :V"), cod);
    ASSERT_EQ(pag.size(), 1u);
    const QString idPag = pag[0].text(s("SAT_IDPAG")).trimmed();
    EXPECT_TRUE(xml.contains(s("<cAut>") + pag[0].text(s("SAT_AUTORIZACAO")).trimmed() + s("</cAut>")));
    const QJsonObject noIntegrador = pagamentoNoIntegrador(idPag);
    if (!recusada) {
      EXPECT_GT(pag[0].text(s("SAT_RESP_FISCAL")).toInt(), 0);
      EXPECT_EQ(noIntegrador.value(s("chaveAcesso")).toString(), chave);
      EXPECT_EQ(noIntegrador.value(s("numeroDocumento")).toString(), cab[0].text(s("NUMDOC")).trimmed());
    } else {
      // Refused: the sale stands, the payment waits in the pending list.
      EXPECT_EQ(pag[0].text(s("SAT_RESP_FISCAL")).trimmed(), s("0"));
      fb::Database db;
      db.attach(casa.venda());
      const auto pendentes = respostasPendentes(db);
      ASSERT_EQ(pendentes.size(), 1u);
      EXPECT_EQ(pendentes[0].venda.trimmed(), cod);
    }
  }
}

TEST_F(CartaoNFCe, InProductionTheNoteGoesThroughTheIntegrador) {
  configurar("taProducao");  // no web service simulator: only the Integrador can reach the state
  abrir();
  m->clock.setNow(QDateTime(QDate::currentDate(), QTime(10, 30)));
  enter(s(demo::kBarcodeNormal));
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  m->dialogs.clear();
  ASSERT_TRUE(pagarEmDinheiro(total));
  const auto cab = consulta(s("select CHAVE_DOC, NUMDOC, XML from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  const QString xml = cab[0].text(s("XML"));
  EXPECT_TRUE(xml.contains(s("<tpAmb>1</tpAmb>")));
  EXPECT_TRUE(xml.contains(s("<nProt>")));
  EXPECT_EQ(cab[0].text(s("NUMDOC")).trimmed(), s("1"));
  QFile log(integrador.estado() + s("/integrador-sim.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("NFCe/NFeAutorizacao4"));
}

}  // namespace
