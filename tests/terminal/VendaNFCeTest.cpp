// A whole NFC-e sale typed into the real main window, sent to the state's web
// service simulator (tools/sefaz-sim) with the shop's test certificate: the
// sale row carries the note's key, number and protocol, the note is saved with
// its protocol, and the number is confirmed for the next sale.
#include "VendaComCartao.h"
#include "common/Ini.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/EmissaoNFCe.h"
#include "support/Valores.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

using namespace ventara;
using namespace ventara::test;

namespace {

class VendaNFCe : public VendaComCartao {
 protected:
  std::unique_ptr<Simulador> sefaz;

  void SetUp() override {
    VendaComCartao::SetUp();
    if (IsSkipped()) return;
    sefaz = std::make_unique<Simulador>();
    ligarNFCe(sefaz->config(), "taHomologacao", true, false);
  }
  void TearDown() override {
    VendaComCartao::TearDown();
    sefaz.reset();
  }
};

TEST_F(VendaNFCe, VendaEmitidaComoNFCeGravaChaveNumeroEProtocolo) {
  abrir();
  // Today, inside the validity of the test certificate.
  m->clock.setNow(QDateTime(QDate::currentDate(), QTime(10, 30)));
  // Two sales in a row: the second takes the next number.
  for (const char* numero : {"1", "2"}) {
    SCOPED_TRACE(numero);
    enter(s(demo::kBarcodeNormal));
    const QString cod = m->caixa.codVenda;
    const Decimal total = m->caixa.totalCalculado;
    ASSERT_GT(total, Decimal());
    m->dialogs.clear();
    ASSERT_TRUE(pagarEmDinheiro(total));

    const auto cab = consulta(s("select CHAVE_DOC, NUMDOC, MODELO, XML, XML_PATH, VALORLIQUIDO from TBVENDAS "
                                "where COD = :V"),
                              cod);
    QStringList mensagens;
    for (const auto& msg : m->dialogs.messages()) mensagens << msg.text();
    ASSERT_EQ(cab.size(), 1u) << mensagens.join(u'\n').toStdString();
    const QString chave = cab[0].text(s("CHAVE_DOC")).trimmed();
    ASSERT_EQ(chave.size(), 44) << m->dialogs.firstLines().join(u'|').toStdString();
    EXPECT_EQ(chave.mid(20, 2), s("65"));  // the NFC-e model in the key
    EXPECT_EQ(cab[0].text(s("NUMDOC")).trimmed(), s(numero));
    EXPECT_EQ(cab[0].text(s("MODELO")).trimmed(), s("60"));
    EXPECT_EQ(cab[0].decimal(s("VALORLIQUIDO")), total);
    // The protocol the state gave, in the row's note and in the saved file.
    const QString xml = cab[0].text(s("XML"));
    EXPECT_TRUE(xml.contains(s("<nProt>"))) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(chave));
    // Saved in the month's folder of the sales folder.
    const QString arquivo = QDir(Paths(casa.home()).vendasDir())
                                .filePath(m->clock.now().toString(s("yyyyMM")) + u'/' +
                                          cab[0].text(s("XML_PATH")).trimmed());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_TRUE(f.readAll().contains("<protNFe"));
    EXPECT_EQ(consulta(s("select COD from TBVENDASDET where VENDA = :V"), cod).size(), 1u);
    // Nothing left pending, the DANFE printed, the window free.
    EXPECT_FALSE(QFileInfo::exists(nfce::arquivoPendenciaNFCe(Paths(casa.home()).dataDir())));
    EXPECT_GT(QFileInfo(cupom()).size(), 0);
    EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
    QFile::remove(cupom());
  }
}

}  // namespace
