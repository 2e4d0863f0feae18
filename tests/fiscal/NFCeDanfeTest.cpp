// The DANFE NFC-e on the receipt printer, read from an authorised note.
#include <gtest/gtest.h>

#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/DanfeNFCe.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

QByteArray notaAutorizada(NFCeVenda v) {
  const NFCeMontada m = MontarNFCe(v);
  QByteArray nfe = test::certificadoTeste().assinar(m.xml);
  nfe = nfe.mid(nfe.indexOf("?>") + 2).trimmed();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         nfe + "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" + m.chave.toLatin1() +
         "</chNFe><dhRecbto>2026-12-14T10:31:00-03:00</dhRecbto><nProt>113260000000042</nProt><digVal>"
         "AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
         "</protNFe></nfeProc>";
}

}  // namespace

TEST(NFCeDanfe, BobinaComItensTotaisChaveProtocoloEQrCode) {
  NFCeVenda v = test::vendaNFCe(2);
  v.destinatario = NFCeDestinatario{QStringLiteral("52998224725"), QStringLiteral("MARIA"), std::nullopt};
  const QByteArray xml = notaAutorizada(v);
  QString erro;
  const std::optional<DanfeNFCe> n = lerDanfeNFCe(xml, &erro);
  ASSERT_TRUE(n) << erro.toStdString();
  EXPECT_EQ(n->itens.size(), 2u);
  EXPECT_EQ(n->nProt, u"113260000000042");
  EXPECT_EQ(n->vNF, Decimal::fromInt(20));

  ExtratoConfig cfg;
  cfg.pos = PosPrinterSettings::fromSettings(0, 0, 48, 40, 3);  // plain text
  const QString texto = QString::fromLatin1(ExtratoCFe(cfg).bytes(documentoDanfeNFCe(*n, cfg)));
  for (const char* esperado : {"DANFE NFC-e - Documento Auxiliar", "EMITIDA EM AMBIENTE DE HOMOLOGACAO",
                               "ARROZ TIPO 1", "Qtde. total de itens", "Valor a Pagar R$", "Dinheiro", "Troco R$",
                               "Consulte pela Chave de Acesso em", "www.sefaz.am.gov.br/nfce/consulta",
                               "CONSUMIDOR - CPF 529.982.247-25 NF-E EMITIDA EM", "NFC-e n", "Protocolo de autoriza",
                               "113260000000042", "Tributos Totais Incidentes"})
    EXPECT_TRUE(texto.contains(QString::fromLatin1(esperado))) << esperado << "\n" << texto.toStdString();
  EXPECT_TRUE(texto.contains(ExtratoCFe::chaveEmGrupos(n->chave).left(44)));
  EXPECT_FALSE(texto.contains(QStringLiteral("Descrica\n")));

  // An ESC/POS model prints the QR code by its own command (GS ( k) with the text of the note.
  cfg.pos = PosPrinterSettings::fromSettings(1, 0, 48, 40, 3);
  const QByteArray esc = ExtratoCFe(cfg).bytes(documentoDanfeNFCe(*n, cfg));
  EXPECT_TRUE(esc.contains(QByteArrayLiteral("\x1d(k"))) << esc.toHex().left(400).toStdString();
  EXPECT_TRUE(esc.contains(n->qrCode.toLatin1()));

  EXPECT_FALSE(lerDanfeNFCe("<CFe/>", &erro));
}
