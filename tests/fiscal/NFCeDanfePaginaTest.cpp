// The DANFE NFC-e as a page report: written to PDF and read back (texts, paper
// width), the QR code of the note drawn as an image, and the receipt options
// ("QRCode na Lateral", "Imprimir Item em 1 linha") carried onto the page.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/DanfeNFCePagina.h"
#include "reports/PdfText.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

// Renders a DANFE NFC-e from a processed note as a page report and checks it twice: as a PDF read
// back by pdftext, and as a BandReport layout. notaLida signs a sample note, wraps it in nfeProc
// with a hand-written protNFe, and parses it with lerDanfeNFCe. algumComeca finds a text by its
// start and end, and imagem returns the first image on the first page. The same DanfeNFCe and
// ExtratoConfig drive imprimirDanfeNFCePagina and relatorioDanfeNFCe, so options set on the config
// apply to both outputs.
DanfeNFCe notaLida() {
  NFCeVenda v = test::vendaNFCe(2);
  v.itens[1].item.DESCRICAO = QStringLiteral("FEIJAO CARIOCA");
  v.destinatario = NFCeDestinatario{QStringLiteral("52998224725"), QStringLiteral("MARIA"), std::nullopt};
  const NFCeMontada m = MontarNFCe(v);
  QByteArray nfe = test::certificadoTeste().assinar(m.xml);
  // The XML declaration is cut off so the signed NFe can be embedded inside nfeProc.
  nfe = nfe.mid(nfe.indexOf("?>") + 2).trimmed();
  const QByteArray proc =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe +
      "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" + m.chave.toLatin1() +
      "</chNFe><dhRecbto>2026-12-14T10:31:00-03:00</dhRecbto><nProt>113260000000042</nProt><digVal>"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
      "</protNFe></nfeProc>";
  QString erro;
  const std::optional<DanfeNFCe> n = lerDanfeNFCe(proc, &erro);
  EXPECT_TRUE(n) << erro.toStdString();
  // On a parse failure an empty DanfeNFCe is returned after the failed expectation, so callers
  // still run to their own checks.
  return n.value_or(DanfeNFCe{});
}

bool algumComeca(const QStringList& textos, const QString& inicio, const QString& fim = {}) {
  for (const QString& t : textos)
    if (t.startsWith(inicio) && t.endsWith(fim)) return true;
  return false;
}

const ReportItem* imagem(const ReportLayout& l) {
  // value(0) yields an empty page when there is none, so a layout without pages gives null instead
  // of an out-of-range access.
  for (const ReportItem& i : l.pages.value(0).items)
    if (i.kind == ReportItem::Kind::Image) return &i;
  return nullptr;
}

}  // namespace

TEST(NFCeDanfePagina, PdfComOsTextosDaNotaNaLarguraDoRecibo) {
  const DanfeNFCe n = notaLida();
  QTemporaryDir dir;
  ExtratoConfig cfg;
  cfg.arquivoPdf = dir.filePath(QStringLiteral("danfe.pdf"));
  const ResultadoExtrato r = imprimirDanfeNFCePagina(n, cfg);
  ASSERT_TRUE(r.ok) << r.erro.toStdString();

  const QList<pdftext::Page> pdf = pdftext::readFile(cfg.arquivoPdf);
  ASSERT_EQ(pdf.size(), 1);
  EXPECT_NEAR(pdf[0].mediaBox.width(), 80 * 72 / 25.4, 2);  // 302 px at 96 dpi
  const QStringList& t = pdf[0].texts;
  for (const char* esperado : {"MERCADINHO VENTARA LTDA", "CNPJ: 11.222.333/0001-81 IE: 061234567",
                               "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR", "Consulte pela Chave de Acesso em",
                               "Protocolo de autorização: 113260000000042"})
    EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.join(u'\n').toStdString();
  // Two items of 10,00 give 20,00 to pay and, with no other payment, no change.
  EXPECT_TRUE(algumComeca(t, QStringLiteral("Valor a Pagar R$"), QStringLiteral("20,00"))) << t.join(u'\n').toStdString();
  EXPECT_TRUE(algumComeca(t, QStringLiteral("Troco R$"), QStringLiteral("0,00")));
  EXPECT_TRUE(algumComeca(t, QStringLiteral("00000102 FEIJAO CARIOCA")));
  EXPECT_TRUE(algumComeca(t, QStringLiteral("CONSUMIDOR - CPF 529.982.247-25")));
  // The grouped key may fit on one line or wrap, so the test accepts either a full 44-character
  // line or a line starting with the first 24 characters.
  EXPECT_TRUE(t.contains(ExtratoCFe::chaveEmGrupos(n.chave).left(44).trimmed()) ||
              algumComeca(t, ExtratoCFe::chaveEmGrupos(n.chave).left(24)))
      << t.join(u'\n').toStdString();

  // The QR code is the note's, drawn centred.
  const ReportLayout l = BandReport(relatorioDanfeNFCe(n, cfg)).layout();
  const ReportItem* qr = imagem(l);
  ASSERT_NE(qr, nullptr);
  EXPECT_EQ(qr->image, escpos::qrImage(n.qrCode.toUtf8(), 4, 0));
  // A left edge past 10 shows the image is not flush with the left margin.
  EXPECT_GT(qr->rect.left(), 10);

  // A folder that cannot be written: the reason, no success.
  cfg.arquivoPdf = QStringLiteral("/nao-existe/danfe.pdf");
  // The PDF cannot be created in a missing folder, so ok is false.
  EXPECT_FALSE(imprimirDanfeNFCePagina(n, cfg).ok);
}

TEST(NFCeDanfePagina, OpcoesDoReciboValemNaPagina) {
  const DanfeNFCe n = notaLida();
  ExtratoConfig cfg;
  cfg.qrLateral = true;
  cfg.itemUmaLinha = true;
  const ReportLayout l = BandReport(relatorioDanfeNFCe(n, cfg)).layout();
  const ReportItem* qr = imagem(l);
  ASSERT_NE(qr, nullptr);
  // With qrLateral the QR code starts at the left edge instead of the centre.
  EXPECT_NEAR(qr->rect.left(), 0, 0.5);
  // Item in one line: code, description and total on the same line.
  const QStringList t = l.pages[0].texts();
  EXPECT_TRUE(algumComeca(t, QStringLiteral("00000102 FEIJAO"), QStringLiteral("10,00"))) << t.join(u'\n').toStdString();
  cfg.itemUmaLinha = false;
  const QStringList duas = BandReport(relatorioDanfeNFCe(n, cfg)).layout().pages[0].texts();
  // With two lines per item, the code and description line carries no total, and the full
  // description stands alone on it.
  EXPECT_FALSE(algumComeca(duas, QStringLiteral("00000102 FEIJAO"), QStringLiteral("10,00")));
  EXPECT_TRUE(duas.contains(QStringLiteral("00000102 FEIJAO CARIOCA")));
}
