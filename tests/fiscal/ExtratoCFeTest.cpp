// The CF-e extracts of documents issued by the real SAT emulator (libsatemu.so in a
// temporary SATEMU_HOME): read back from the device's XML, rendered to ESC/POS bytes
// and to PDF, and printed through the form the settings choose.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "common/Decimal.h"
#include "common/Format.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/CFeAmostra.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/SatClient.h"
#include "reports/Code128Leitura.h"
#include "reports/PdfText.h"

using namespace ventara;

namespace {

// Issues one sale and its cancellation through the device emulator loaded from the lib folder
// beside the test binary, caches both parsed documents in a function-local static, and checks how
// ExtratoCFe turns them into receipt bytes, text lines and page reports. The emitidos() lambda
// runs once, on first use from any fixture's SetUp, with SATEMU_HOME pointed at a temporary
// directory that is removed when the lambda returns. Each ExtratoTest asserts that both documents
// exist before its body runs, so a failed load or emission stops every fixture test with the
// recorded error. Receipt tests search the ESC/POS output for texts encoded in code page 850,
// while page-report tests render a PDF into the fixture's own temporary folder and read its text
// back.
Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// Builds a sample item with the last argument of test::itemAmostra left empty; prices and
// quantities are decimal strings with a dot.
CFeItem item(const char* produto, const char* descricao, const char* preco, const char* qtd) {
  return test::itemAmostra(produto, descricao, preco, qtd, "");
}

// One sale and its cancellation, issued once by the emulator for the whole suite.
struct Emitidos {
  // Raw device answers; codigo 6000 for the sale and 7000 for the cancellation are the only
  // results this file treats as success.
  SatRetorno venda, cancelamento;
  // Filled only when the matching answer succeeded and its XML parsed; SetUp asserts on both.
  std::optional<DocumentoCFe> cfe, canc;
  // Holds the failure text: the library load error, the builder's two lines, the raw sale answer,
  // or a parse message.
  QString erro;
};

const Emitidos& emitidos() {
  // Function-local static, so the emulator is driven once per test process, on first call, and
  // every test sees the same two documents.
  static const Emitidos e = [] {
    Emitidos r;
    // The temporary home must live through all SatClient calls; it is destroyed at the end of the
    // lambda, after the variable is cleared.
    QTemporaryDir home;
    qputenv("SATEMU_HOME", home.path().toUtf8());
    SatClient sat(QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so", 5000);
    // A library that fails to load leaves both documents empty, so every fixture test then fails
    // in SetUp with this message.
    if (!sat.carregada()) {
      r.erro = sat.erro();
      // Each early return clears SATEMU_HOME so nothing later sees a directory that is about to be
      // deleted.
      qunsetenv("SATEMU_HOME");
      return r;
    }
    CFeSale s;
    s.codVenda = "A0000001";
    s.config = test::configAmostra();
    // The first item is 2 × 10.50 = 21.00, checked as vProd; the second, 0.333 at 9.99, is
    // expected on the receipt as 0,33 UN X 9,99.
    s.itens = {item("00000101", "ARROZ TIPO 1", "10.50", "2"), item("00000202", "PÃO FRANCÊS", "9.99", "0.333")};
    s.destinatario = CFeDestinatario{"529.982.247-25", "CLIENTE TESTE"};
    s.descontoVenda = dec("1");
    // Payments total 23.33 with change 5; the read-back test expects the cash row as 25, that is
    // 20 plus the change.
    s.pagamentos = {{"DINHEIRO", dec("20")}, {"CARTAO DEBITO", dec("3.33")}};
    s.trocoVenda = dec("5");
    s.linhaOperador = "OPERADOR: MARIA";
    const CFeMontado m = CFeBuilder::MontarCFe(s);
    // Builder failures carry two message lines, joined here as the error.
    if (!m.ok) {
      r.erro = m.erroLinha1 + " / " + m.erroLinha2;
      qunsetenv("SATEMU_HOME");
      return r;
    }
    r.venda = sat.EnviarDadosVenda(4321, QStringLiteral("12345678"), m.xml.toUtf8());
    // Only a 6000 answer carries a sale document, so the cancellation is attempted only then,
    // using that sale's consultation key.
    if (r.venda.codigo == 6000) {
      r.cfe = lerDocumentoCFe(r.venda.documento, &r.erro);
      // chaveConsulta() carries a three-character prefix that the tests strip with mid(3) when
      // comparing with DocumentoCFe::chave.
      const QString chCanc = r.venda.chaveConsulta();
      // The cancellation request is built by hand: the key to cancel as chCanc, the software house
      // CNPJ and signature from the sample config, and the sale's consumer CPF as digits only.
      const QByteArray dados =
          QStringLiteral("<CFeCanc><infCFe chCanc=\"%1\"><ide><CNPJ>%2</CNPJ><signAC>%3</signAC>"
                         "<numeroCaixa>001</numeroCaixa></ide><emit/><dest><CPF>52998224725</CPF></dest>"
                         "<total/><infAdic/></infCFe></CFeCanc>")
              .arg(chCanc, s.config.cnpjSwH, s.config.signAC)
              .toUtf8();
      r.cancelamento = sat.CancelarUltimaVenda(4322, QStringLiteral("12345678"), chCanc, dados);
      // A parse failure here writes erro and leaves canc empty; a refused cancellation leaves erro
      // empty.
      if (r.cancelamento.codigo == 7000) r.canc = lerDocumentoCFe(r.cancelamento.documento, &r.erro);
    } else {
      // The raw answer is kept so SetUp prints what the device said.
      r.erro = r.venda.bruto;
    }
    qunsetenv("SATEMU_HOME");
    return r;
  }();
  return e;
}

class ExtratoTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp skips the test body on failure, so cfe() and canc() are never dereferenced on
  // an empty optional inside a running test.
  void SetUp() override {
    const Emitidos& e = emitidos();
    ASSERT_TRUE(e.cfe.has_value()) << e.erro.toStdString();
    // The raw cancellation answer is appended because a refused cancellation leaves erro empty.
    ASSERT_TRUE(e.canc.has_value()) << e.erro.toStdString() << e.cancelamento.bruto.toStdString();
    ASSERT_TRUE(dir_.isValid());
  }
  // Both accessors read the shared static, not a per-test copy.
  const DocumentoCFe& cfe() const { return *emitidos().cfe; }
  const DocumentoCFe& canc() const { return *emitidos().canc; }

  // Receipt-printer settings with usarFortes off; fromSettings gets model 1, code page 2, 48
  // columns, then 40 and 7, the same numbers as the EspacoLinhas and LinhasEntreCupons defaults.
  static ExtratoConfig configPos() {
    ExtratoConfig c;
    c.usarFortes = false;
    c.pos = PosPrinterSettings::fromSettings(1, 2 /* pc850 */, 48, 40, 7);
    return c;
  }
  // Renders the definition to arquivo and returns every text run of every page in order; the
  // optional outputs get the page count and the first page's media box. A render failure is only
  // an EXPECT, so reading goes on and the caller sees fewer or no texts.
  static QStringList textosPdf(const ReportDefinition& def, const QString& arquivo, int* paginas = nullptr,
                               QSizeF* tamanho = nullptr) {
    QString erro;
    EXPECT_TRUE(BandReport(def).renderPdf(arquivo, &erro)) << erro.toStdString();
    const QList<pdftext::Page> pdf = pdftext::readFile(arquivo);
    if (paginas) *paginas = int(pdf.size());
    if (tamanho && !pdf.isEmpty()) *tamanho = pdf.first().mediaBox;
    QStringList out;
    for (const auto& p : pdf) out << p.texts;
    return out;
  }
  // The key's groups as the extract writes them, split where a 48-column line breaks.
  static QString grupos(const QString& chave) { return ExtratoCFe::chaveEmGrupos(chave); }

  // Per-test folder for the PDFs and the port file, removed after each test.
  QTemporaryDir dir_;
};

// Looks for the text as the printer receives it, encoded in the given code page, so accented
// labels match only under the right page.
bool contem(const QByteArray& bytes, const QString& texto, PosCodePage pagina = PosCodePage::pc850) {
  return bytes.contains(encodePosText(texto, pagina));
}

}  // namespace

TEST_F(ExtratoTest, TheDeviceDocumentIsReadBackWithItsQrCodeData) {
  const SatRetorno& r = emitidos().venda;
  const DocumentoCFe& c = cfe();
  EXPECT_FALSE(c.cancelamento);
  // The answer's key has the three-character prefix the parsed key lacks.
  EXPECT_EQ(c.chave, r.chaveConsulta().mid(3));
  // The total is compared as text with two decimals.
  EXPECT_EQ(c.vCFe.toString(2), r.valorTotal());
  EXPECT_EQ(c.documentoConsumidor(), "52998224725");
  EXPECT_EQ(c.destNome, "CLIENTE TESTE");
  EXPECT_EQ(c.emitente.CNPJ, "11222333000181");
  EXPECT_FALSE(c.emitente.xNome.isEmpty());
  ASSERT_EQ(c.itens.size(), 2);
  EXPECT_EQ(c.itens[1].nItem, 2);
  EXPECT_EQ(c.itens[1].xProd.left(3), "PAO");  // accents removed by the builder
  EXPECT_EQ(c.itens[0].vProd, dec("21"));
  EXPECT_EQ(c.vDescSubtot, dec("1"));
  ASSERT_EQ(c.pagamentos.size(), 2);
  EXPECT_EQ(c.pagamentos[0].cMP, "01");
  EXPECT_EQ(c.pagamentos[0].vMP, dec("25"));  // 20 + the change on the last cash row
  EXPECT_EQ(c.vTroco, dec("5"));
  EXPECT_TRUE(c.infCpl.contains("OPERADOR: MARIA"));
  // The tax estimate under the cited law must be present and positive.
  EXPECT_GT(c.vCFeLei12741, Decimal());
  // The QR code carries exactly what the device answered.
  const QByteArray esperado = (r.chaveConsulta().mid(3) + '|' + r.timeStamp() + '|' + r.valorTotal() + '|' +
                               r.cpfCnpj() + '|' + r.assinaturaQRCode())
                                  .toUtf8();
  EXPECT_EQ(c.qrCode(), esperado);

  const DocumentoCFe& k = canc();
  EXPECT_TRUE(k.cancelamento);
  // The cancellation has its own key, points back to the sale's key and emission time, and repeats
  // the sale's total.
  EXPECT_EQ(k.chaveCancelada, c.chave);
  EXPECT_NE(k.chave, c.chave);
  EXPECT_EQ(k.emissaoCancelada, c.emissao);
  EXPECT_EQ(k.vCFe, c.vCFe);
  EXPECT_EQ(k.qrCode(), (emitidos().cancelamento.chaveConsulta().mid(3) + '|' +
                         emitidos().cancelamento.timeStamp() + '|' + emitidos().cancelamento.valorTotal() + '|' +
                         emitidos().cancelamento.cpfCnpj() + '|' + emitidos().cancelamento.assinaturaQRCode())
                            .toUtf8());
}

TEST(ExtratoLeitura, TextsThatAreNoCFeAreRefused) {
  // Each input must be refused with a message: empty text, non-XML, another document type, a CFe
  // without infCFe, an Id too short or with a letter, an unclosed document, and a DOCTYPE
  // declaring an entity.
  const char* casos[] = {
      "",
      "não é xml",
      "<NFe><infNFe Id=\"NFe35260111222333000181590000000000000000000000\"/></NFe>",
      "<CFe><ide/></CFe>",
      "<CFe><infCFe Id=\"CFe123\"><ide/></infCFe></CFe>",
      "<CFe><infCFe Id=\"CFe3526011122233300018159000000000000000000000X\"/></CFe>",
      "<CFe><infCFe Id=\"CFe35260111222333000181590000040190000010000012\"><ide><nCFe>1</nCFe></ide>",
      "<!DOCTYPE x [<!ENTITY a \"b\">]><CFe><infCFe Id=\"&a;\"/></CFe>",
  };
  for (const char* xml : casos) {
    QString erro;
    EXPECT_FALSE(lerDocumentoCFe(QByteArray(xml), &erro).has_value()) << xml;
    EXPECT_FALSE(erro.isEmpty()) << xml;
  }
  // An infCFe holding only a well-formed Id is accepted; absent fields give empty parts and a 0.00
  // total in the QR data.
  const auto minimo =
      lerDocumentoCFe("<CFe><infCFe Id=\"CFe35260111222333000181590000040190000010000012\"/></CFe>");
  ASSERT_TRUE(minimo.has_value());
  EXPECT_TRUE(minimo->itens.isEmpty());
  EXPECT_EQ(minimo->qrCode(), "35260111222333000181590000040190000010000012||0.00||");
}

TEST_F(ExtratoTest, SaleExtractOnTheReceiptPrinter) {
  const ExtratoCFe ext(configPos());
  // bytes() encodes the document that documentoVenda() builds; texto() below gives the receipt as
  // plain lines for layout checks.
  const QByteArray b = ext.bytes(ext.documentoVenda(cfe()));
  const DocumentoCFe& c = cfe();
  // Each label must appear encoded in pc850; quantities print with two decimals, so 0.333 shows as
  // 0,33, and amounts use the decimal comma.
  for (const QString& t : {QStringLiteral("Extrato No. ") + c.nCFe, QStringLiteral("CUPOM FISCAL ELETRÔNICO - SAT"),
                           QStringLiteral("#|COD|DESC|"), QStringLiteral("QTD|UN|VL UN R$|(VL TR R$)*|"),
                           QStringLiteral("VL ITEM R$"), QStringLiteral("001 00000101 ARROZ TIPO 1"),
                           QStringLiteral("2,00 UN X 10,50"),
                           QStringLiteral("0,33 UN X 9,99"), QStringLiteral("Desconto sobre subtotal"),
                           QStringLiteral("TOTAL R$"), QStringLiteral("Dinheiro"), QStringLiteral("Cartão de Débito"),
                           QStringLiteral("Troco R$"), QStringLiteral("OPERADOR: MARIA"),
                           QStringLiteral("CPF/CNPJ do Consumidor: 529.982.247-25"),
                           QStringLiteral("(conforme Lei Fed. 12.741/2012)"), QStringLiteral("SAT No. ") + c.nserieSAT,
                           c.emissao.toString("dd/MM/yyyy - HH:mm:ss"), QStringLiteral("Até aqui, nos ajudou o senhor"),
                           QStringLiteral("Ventara 3.0"), formatGrouped(c.vCFe, 2)})
    EXPECT_TRUE(contem(b, t)) << t.toStdString();
  // The key in groups of four (two lines of 48 columns), CODE128 of each half, the QR code.
  const QStringList linhas = ext.texto(c);
  // Joined and whitespace-collapsed so the key's groups match although they wrap over two lines.
  EXPECT_TRUE(linhas.join(' ').simplified().contains(grupos(c.chave))) << linhas.join('\n').toStdString();
  // Total, change and the discount, shown negative, each fill one 48-column line: label at the
  // left, value right-aligned after a space.
  for (const auto& [rotulo, valor] : {std::pair{"TOTAL R$", c.vCFe}, std::pair{"Troco R$", dec("5")},
                                       std::pair{"Desconto sobre subtotal", dec("-1")}})
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) {
      return l.startsWith(QLatin1String(rotulo)) && l.size() == 48 && l.endsWith(u' ' + formatGrouped(valor, 2));
    })) << rotulo;
  // The key goes out as two CODE128 codes split at character 22, height 50.
  EXPECT_TRUE(b.contains(escpos::code128(c.chave.left(22).toLatin1(), 50)));
  EXPECT_TRUE(b.contains(escpos::code128(c.chave.mid(22).toLatin1(), 50)));
  // QR module size 4 and error level 0, the same values ExtratoConfig::from gives.
  EXPECT_TRUE(b.contains(escpos::qrCode(c.qrCode(), 4, 0)));
  EXPECT_TRUE(b.endsWith(escpos::cut(true)) || b.contains(escpos::cut(true)));
  // The shop logo goes first, as a raster image.
  ExtratoConfig comLogo = configPos();
  // A 120 by 40 black image; its raster bytes are looked up with the printer's dotsPerLine, as the
  // extract builds them.
  comLogo.logo = QImage(120, 40, QImage::Format_RGB32);
  comLogo.logo.fill(Qt::black);
  const QByteArray bl = ExtratoCFe(comLogo).bytes(ExtratoCFe(comLogo).documentoVenda(c));
  const qsizetype posLogo = bl.indexOf(escpos::rasterImage(comLogo.logo, comLogo.pos.dotsPerLine));
  EXPECT_GE(posLogo, 0);
  // The logo must come before the emitter's name in the byte stream.
  EXPECT_LT(posLogo, bl.indexOf(encodePosText(c.emitente.xNome, PosCodePage::pc850)));
  // Without a logo in the config, no such raster appears.
  EXPECT_FALSE(b.contains(escpos::rasterImage(comLogo.logo, comLogo.pos.dotsPerLine)));
  // A test-environment document says so.
  EXPECT_EQ(c.tpAmb, 2);
  EXPECT_TRUE(contem(b, QStringLiteral("= T E S T E =")));
}

TEST_F(ExtratoTest, ReceiptOptionsForItemsAndKey) {
  struct Caso {
    bool itemUmaLinha, chaveUmaLinha;
  } casos[] = {{false, false}, {true, true}};
  for (const Caso& caso : casos) {
    ExtratoConfig cfg = configPos();
    cfg.itemUmaLinha = caso.itemUmaLinha;
    cfg.chaveUmaLinha = caso.chaveUmaLinha;
    const QStringList l = ExtratoCFe(cfg).texto(cfe());
    // The first item on one line: number, code, quantity × price, and the item value 21,00 at the
    // end.
    const bool itemJunto = std::any_of(l.begin(), l.end(), [](const QString& s) {
      return s.startsWith("001 00000101") && s.contains("2,00 UN X 10,50") && s.trimmed().endsWith("21,00");
    });
    EXPECT_EQ(itemJunto, caso.itemUmaLinha);
    // The key appears whole on one line only when chaveUmaLinha is on; otherwise it is printed in
    // groups.
    EXPECT_EQ(l.contains(cfe().chave) || std::any_of(l.begin(), l.end(),
                                                     [&](const QString& s) { return s.trimmed() == cfe().chave; }),
              caso.chaveUmaLinha);
    // No option may push a line past 48 columns.
    for (const QString& s : l) EXPECT_LE(s.size(), 48) << s.toStdString();
  }
}

TEST_F(ExtratoTest, SummarisedAndCancellationReceipts) {
  const ExtratoCFe ext(configPos());
  // The summarised extract keeps the total and the QR code but drops the item table, the items and
  // the payments.
  const QByteArray resumido = ext.bytes(ext.documentoResumido(cfe()));
  EXPECT_TRUE(contem(resumido, QStringLiteral("TOTAL R$")));
  EXPECT_TRUE(resumido.contains(escpos::qrCode(cfe().qrCode(), 4, 0)));
  for (const char* fora : {"#|COD|DESC|", "ARROZ", "Troco R$", "Dinheiro"})
    EXPECT_FALSE(contem(resumido, QString::fromLatin1(fora))) << fora;

  // With the cancelled sale supplied, the cancellation shows both data blocks and both documents'
  // codes.
  const QByteArray b = ext.bytes(ext.documentoCancelamento(canc(), &cfe()));
  for (const QString& t : {QStringLiteral("CANCELAMENTO"), QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"),
                           QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"),
                           QStringLiteral("Extrato No. ") + canc().nCFe, QStringLiteral("TOTAL R$")})
    EXPECT_TRUE(contem(b, t)) << t.toStdString();
  // Both documents: key, bar codes and QR code of each.
  for (const DocumentoCFe* d : {&cfe(), &canc()}) {
    EXPECT_TRUE(b.contains(escpos::code128(d->chave.left(22).toLatin1(), 50)));
    EXPECT_TRUE(b.contains(escpos::code128(d->chave.mid(22).toLatin1(), 50)));
    EXPECT_TRUE(b.contains(escpos::qrCode(d->qrCode(), 4, 0)));
  }
  // A cancellation document carries no environment: the sale it cancels decides "= T E S T E =".
  EXPECT_FALSE(emitidos().cancelamento.documento.contains("<tpAmb>"));
  EXPECT_TRUE(cfe().homologacao());
  EXPECT_TRUE(contem(b, QStringLiteral("= T E S T E =")));
  // Swapping environments shows the sale's tpAmb decides: a production sale with a test-marked
  // cancellation prints no banner.
  DocumentoCFe producao = cfe();
  producao.tpAmb = 1;
  DocumentoCFe cancComAmbiente = canc();
  cancComAmbiente.tpAmb = 2;
  EXPECT_FALSE(contem(ext.bytes(ext.documentoCancelamento(cancComAmbiente, &producao)), QStringLiteral("= T E S T E =")));

  // Without the cancelled CF-e at hand only the cancellation's own QR code is printed.
  const QByteArray so = ext.bytes(ext.documentoCancelamento(canc()));
  EXPECT_FALSE(so.contains(escpos::qrCode(cfe().qrCode(), 4, 0)));
  EXPECT_TRUE(so.contains(escpos::qrCode(canc().qrCode(), 4, 0)));
  // The cancelled key's bar codes still print, taken from the cancellation's own reference to it.
  EXPECT_TRUE(so.contains(escpos::code128(cfe().chave.left(22).toLatin1(), 50)));
}

TEST_F(ExtratoTest, PageReportExtractsReadBackFromPdf) {
  // A default config; the relatorio* calls always build page reports.
  const ExtratoCFe ext{ExtratoConfig{}};
  const DocumentoCFe& c = cfe();
  int paginas = 0;
  QSizeF tamanho;
  const QStringList venda = textosPdf(ext.relatorioVenda(c), dir_.filePath("venda.pdf"), &paginas, &tamanho);
  EXPECT_EQ(paginas, 1);
  // 302 pixels at 96 dpi become 226.5 points, checked within 1.5.
  EXPECT_NEAR(tamanho.width(), 302 * 72.0 / 96.0, 1.5);  // 80 mm wide
  const QString tudo = venda.join('\n');
  for (const QString& t : {QStringLiteral("Extrato No. ") + c.nCFe, QStringLiteral("CUPOM FISCAL ELETRÔNICO - SAT"),
                           QStringLiteral("#|COD|DESC|"), QStringLiteral("QTD|UN|VL UN R$|(VL TR R$)*|"),
                           QStringLiteral("001 00000101 ARROZ TIPO 1"), QStringLiteral("TOTAL R$"),
                           QStringLiteral("Troco R$"), QStringLiteral("Cartão de Débito"), QStringLiteral("5,00"),
                           QStringLiteral("SAT No. ") + c.nserieSAT, QStringLiteral("Ventara 3.0"),
                           QStringLiteral("Até aqui, nos ajudou o senhor"), formatGrouped(c.vCFe, 2)})
    EXPECT_TRUE(venda.contains(t) || tudo.contains(t)) << t.toStdString();
  // The key's groups must come out as one whole run.
  EXPECT_TRUE(venda.contains(grupos(c.chave))) << tudo.toStdString();

  const QStringList resumido = textosPdf(ext.relatorioResumido(c), dir_.filePath("resumido.pdf"));
  EXPECT_TRUE(resumido.contains(grupos(c.chave)));
  EXPECT_FALSE(resumido.join('\n').contains("ARROZ"));

  const QStringList cancelamento =
      textosPdf(ext.relatorioCancelamento(canc(), &c), dir_.filePath("canc.pdf"), &paginas);
  EXPECT_EQ(paginas, 1);
  EXPECT_TRUE(cancelamento.contains("CANCELAMENTO"));
  EXPECT_TRUE(cancelamento.contains(grupos(c.chave)));
  EXPECT_TRUE(cancelamento.contains(grupos(canc().chave)));
}

// The bar codes a page report draws, read back as a scanner would.
static QList<QByteArray> codigosDeBarras(const ReportDefinition& def) {
  QList<QByteArray> lidos;
  // Only title-band images are scanned; images that decode to nothing are skipped, so the list
  // keeps the order of the title elements.
  for (const ReportElement& e : def.title.elements)
    if (e.kind == ReportElement::Kind::Image && !e.image.isNull()) {
      const QByteArray d = teste::lerImagemCode128(e.image);
      if (!d.isEmpty()) lidos << d;
    }
  return lidos;
}

TEST_F(ExtratoTest, PageReportCarriesTheKeyAsReadableCode128) {
  const ExtratoCFe ext{ExtratoConfig{}};
  const QByteArray chave = cfe().chave.toLatin1(), chaveCanc = canc().chave.toLatin1();
  // Exactly two codes per key, halves in order; for the cancellation the sale's key comes before
  // the cancellation's.
  EXPECT_EQ(codigosDeBarras(ext.relatorioVenda(cfe())), (QList<QByteArray>{chave.left(22), chave.mid(22)}));
  EXPECT_EQ(codigosDeBarras(ext.relatorioResumido(cfe())), (QList<QByteArray>{chave.left(22), chave.mid(22)}));
  EXPECT_EQ(codigosDeBarras(ext.relatorioCancelamento(canc(), &cfe())),
            (QList<QByteArray>{chave.left(22), chave.mid(22), chaveCanc.left(22), chaveCanc.mid(22)}));
}

TEST_F(ExtratoTest, PrintingFollowsUsarFortes) {
  // Receipt printer: the bytes go to the port (a file here).
  ExtratoConfig pos = configPos();
  // The port is a file path; the second print lands after the first.
  pos.porta = dir_.filePath("ecf.txt");
  const ExtratoCFe bobina(pos);
  ASSERT_TRUE(bobina.ImprimirExtrato(cfe()));
  ASSERT_TRUE(bobina.ImprimirExtratoCancelamento(canc(), &cfe()));
  QFile f(pos.porta);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The port receives exactly bytes() of each document, in call order, and nothing else.
  EXPECT_EQ(f.readAll(), bobina.bytes(bobina.documentoVenda(cfe())) +
                             bobina.bytes(bobina.documentoCancelamento(canc(), &cfe())));

  // Page report: to the PDF file (stands for the preview or printer).
  ExtratoConfig rel;
  // With arquivoPdf set the page report is written to that file.
  rel.arquivoPdf = dir_.filePath("extrato.pdf");
  ASSERT_TRUE(ExtratoCFe(rel).ImprimirExtratoResumido(cfe()));
  const QList<pdftext::Page> pdf = pdftext::readFile(rel.arquivoPdf);
  ASSERT_EQ(pdf.size(), 1);
  EXPECT_TRUE(pdf.first().texts.contains(grupos(cfe().chave)));

  // A port that cannot be written is reported, not thrown.
  pos.porta = dir_.filePath("nao/existe/ecf.txt");
  // ResultadoExtrato, used as a bool by the ASSERTs above, carries ok and the error text.
  const ResultadoExtrato falha = ExtratoCFe(pos).ImprimirExtrato(cfe());
  EXPECT_FALSE(falha.ok);
  EXPECT_FALSE(falha.erro.isEmpty());
}

TEST(ExtratoConfig, TakesThePrintingSettings) {
  FiscalSettings s;
  s.fortes.UsarFortes = false;
  s.fortes.Largura = 400;
  s.fortes.Preview = false;
  s.printer.Name = "Caixa";
  s.posPrinter.Modelo = 0;
  s.posPrinter.PaginaDeCodigo = 6;
  s.posPrinter.Colunas = 42;
  s.posPrinter.Porta = "/tmp/ecf.txt";
  s.escPos.ImprimirChaveUmaLinha = true;
  s.escPos.QRLateral = true;
  const ExtratoConfig c = ExtratoConfig::from(s);
  EXPECT_FALSE(c.usarFortes);
  EXPECT_EQ(c.largura, 400);
  EXPECT_FALSE(c.preview);
  EXPECT_EQ(c.impressora, "Caixa");
  EXPECT_EQ(c.pos.model, PosPrinterModel::ppTexto);
  EXPECT_EQ(c.pos.codePage, PosCodePage::pc1252);
  EXPECT_EQ(c.pos.columns, 42);
  EXPECT_EQ(c.porta, "/tmp/ecf.txt");
  EXPECT_TRUE(c.chaveUmaLinha);
  EXPECT_TRUE(c.qrLateral);
  // Fields the settings do not hold keep their ExtratoConfig defaults: item on one line off, QR
  // module 4, level 0, no logo.
  EXPECT_FALSE(c.itemUmaLinha);
  EXPECT_EQ(c.pos.qrModuleSize, 4);
  EXPECT_EQ(c.pos.qrErrorLevel, 0);
  EXPECT_TRUE(c.logo.isNull());
}
