#include <gtest/gtest.h>

#include <QImage>

#include "reports/EscPos.h"

using namespace ventara;

namespace {

QByteArray B(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out += char(b);
  return out;
}

QByteArray text(const char* utf8, PosCodePage page) { return encodePosText(QString::fromUtf8(utf8), page); }

}  // namespace

TEST(EscPos, CommandBytes) {
  const std::tuple<const char*, QByteArray, QByteArray> cases[] = {
      {"init", escpos::initialize(), B({0x1B, '@'})},
      {"cp437", escpos::selectCodePage(PosCodePage::pc437), B({0x1B, 't', 0})},
      {"cp850", escpos::selectCodePage(PosCodePage::pc850), B({0x1B, 't', 2})},
      {"cp860", escpos::selectCodePage(PosCodePage::pc860), B({0x1B, 't', 3})},
      {"cp852", escpos::selectCodePage(PosCodePage::pc852), B({0x1B, 't', 18})},
      {"cp1252", escpos::selectCodePage(PosCodePage::pc1252), B({0x1B, 't', 16})},
      {"utf8", escpos::selectCodePage(PosCodePage::pcUTF8), B({0x1C, '(', 'C', 2, 0, 48, 2})},
      {"none", escpos::selectCodePage(PosCodePage::pcNone), QByteArray()},
      {"bold on", escpos::bold(true), B({0x1B, 'E', 1})},
      {"bold off", escpos::bold(false), B({0x1B, 'E', 0})},
      {"double both", escpos::characterSize(true, true), B({0x1D, '!', 0x11})},
      {"double height", escpos::characterSize(false, true), B({0x1D, '!', 0x01})},
      {"normal size", escpos::characterSize(false, false), B({0x1D, '!', 0x00})},
      {"center", escpos::align(PosAlign::Center), B({0x1B, 'a', 1})},
      {"right", escpos::align(PosAlign::Right), B({0x1B, 'a', 2})},
      {"spacing", escpos::lineSpacing(40), B({0x1B, '3', 40})},
      {"feed 300", escpos::feedLines(300), B({0x1B, 'd', 255, 0x1B, 'd', 45})},
      {"partial cut", escpos::cut(true), B({0x1D, 'V', 1})},
      {"full cut", escpos::cut(false), B({0x1D, 'V', 0})},
      {"drawer", escpos::drawerPulse(), B({0x1B, 'p', 0, 25, 250})},
  };
  for (const auto& [name, got, want] : cases) EXPECT_EQ(got.toHex(' '), want.toHex(' ')) << name;
}

TEST(EscPos, QrCodeAndBarcodeLayout) {
  // GS ( k: model 2, module size 4, error level L (48), store "ABC" (3 + 3 bytes), print.
  const QByteArray qr = B({0x1D, '(', 'k', 4, 0, 49, 65, 50, 0,
                           0x1D, '(', 'k', 3, 0, 49, 67, 4,
                           0x1D, '(', 'k', 3, 0, 49, 69, 48,
                           0x1D, '(', 'k', 6, 0, 49, 80, 48, 'A', 'B', 'C',
                           0x1D, '(', 'k', 3, 0, 49, 81, 48});
  EXPECT_EQ(escpos::qrCode("ABC", 4, 0).toHex(' '), qr.toHex(' '));
  // The stored length spans two bytes past 255 (CF-e QR contents are ~450 bytes).
  const QByteArray longQr = escpos::qrCode(QByteArray(450, 'x'), 4, 3);
  EXPECT_EQ(longQr.mid(25, 8).toHex(' '), B({0x1D, '(', 'k', 453 & 0xFF, 453 >> 8, 49, 80, 48}).toHex(' '));
  EXPECT_EQ(longQr.at(24), char(51));  // level H

  const QByteArray head = B({0x1D, 'h', 50, 0x1D, 'w', 2, 0x1D, 'H', 2, 0x1D, 'k', 73});
  // Digits of even length pack in pairs (code set C): an access key fits the paper.
  EXPECT_EQ(escpos::code128("12345678", 50).toHex(' '), (head + B({6, '{', 'C', 12, 34, 56, 78})).toHex(' '));
  // Anything else is code set B, a literal brace doubled, bytes outside ASCII as '?'.
  EXPECT_EQ(escpos::code128("A{1\x80", 50).toHex(' '), (head + B({7, '{', 'B', 'A', '{', '{', '1', '?'})).toHex(' '));
}

TEST(EscPos, SmallReceiptEncodesToTheExpectedSequence) {
  PosPrinterSettings s;
  s.codePage = PosCodePage::pc850;
  s.columns = 32;
  s.linesBetweenReceipts = 3;
  PosDocument doc;
  doc.line(QString::fromUtf8("LOJA AÇÃO"), {.bold = true, .align = PosAlign::Center})
      .pair(QStringLiteral("TOTAL R$"), QStringLiteral("12,50"))
      .line(QStringLiteral("GRANDE"), {.doubleWidth = true, .doubleHeight = true})
      .qrCode("ABC")
      .cut()
      .openDrawer();

  QByteArray want = B({0x1B, '@', 0x1B, 't', 2, 0x1B, '3', 40});
  want += B({0x1B, 'E', 1}) + QByteArray(11, ' ') + "LOJA A" + B({0x80, 0xC7}) + "O\n";
  want += B({0x1B, 'E', 0}) + "TOTAL R$" + QByteArray(19, ' ') + "12,50\n";
  want += B({0x1D, '!', 0x11}) + "GRANDE\n";
  want += B({0x1D, '!', 0x00}) + B({0x1B, 'a', 1}) + escpos::qrCode("ABC", 4, 0) + B({0x1B, 'a', 0});
  want += B({0x1B, 'd', 3, 0x1D, 'V', 1});
  want += B({0x1B, 'p', 0, 25, 250});
  EXPECT_EQ(EscPosEncoder(s).encode(doc).toHex(' '), want.toHex(' '));
}

TEST(EscPos, ModelsAndPagesChangeThePreamble) {
  PosDocument doc;
  doc.line(QString::fromUtf8("ção"));
  PosPrinterSettings s;
  s.model = PosPrinterModel::ppEscZJiang;  // Chinese-market printers start in double-byte mode
  s.codePage = PosCodePage::pc860;
  EXPECT_TRUE(EscPosEncoder(s).encode(doc).startsWith(B({0x1B, '@', 0x1C, '.', 0x1B, 't', 3})));
  s.model = PosPrinterModel::ppEscPosEpson;
  s.codePage = PosCodePage::pcUTF8;
  const QByteArray utf8 = EscPosEncoder(s).encode(doc);
  EXPECT_TRUE(utf8.startsWith(B({0x1B, '@', 0x1C, '(', 'C', 2, 0, 48, 2})));
  EXPECT_TRUE(utf8.contains(QString::fromUtf8("ção\n").toUtf8()));
  s.codePage = PosCodePage::pcNone;  // no table chosen, plain ASCII
  EXPECT_TRUE(EscPosEncoder(s).encode(doc).endsWith(B({0x1B, '3', 40}) + "cao\n"));

  const PosPrinterSettings fromIni = PosPrinterSettings::fromSettings(0, 4, 40, 30, 5);
  EXPECT_EQ(fromIni.model, PosPrinterModel::ppTexto);
  EXPECT_EQ(fromIni.codePage, PosCodePage::pc860);
  EXPECT_EQ(fromIni.columns, 40);
  const PosPrinterSettings bad = PosPrinterSettings::fromSettings(11, 7, 0, 256, -1);
  EXPECT_EQ(bad.model, PosPrinterModel::ppEscPosEpson);
  EXPECT_EQ(bad.codePage, PosCodePage::pcNone);
  EXPECT_EQ(bad.columns, 48);
  EXPECT_EQ(bad.lineSpacing, 40);
  EXPECT_EQ(bad.linesBetweenReceipts, 7);
  EXPECT_EQ(posPrinterModelNames().at(int(PosPrinterModel::ppEscGPrinter)), QStringLiteral("ppEscGPrinter"));
  EXPECT_EQ(posCodePageNames().at(int(PosCodePage::pc1252)), QStringLiteral("pc1252"));
}

TEST(EscPos, PortugueseTextInEachCodePage) {
  const char* input = "Ação É útil: pão, maçã, avô, você, à, ñ, nº 1ª €";
  // Expected bytes per page; characters a page lacks lose their accent, "€" becomes "EUR".
  const std::tuple<PosCodePage, const char*, const char*> cases[] = {
      {PosCodePage::pc437, "4187616f209020a374696c3a2070616f2c206d6187612c206176932c20766f63882c20852c20a42c206ea72031a620455552",
       "Açao É útil: pao, maça, avô, você, à, ñ, nº 1ª EUR"},
      {PosCodePage::pc850, "4187c66f209020a374696c3a2070c66f2c206d6187c62c206176932c20766f63882c20852c20a42c206ea72031a620455552",
       "Ação É útil: pão, maçã, avô, você, à, ñ, nº 1ª EUR"},
      {PosCodePage::pc852, "4187616f209020a374696c3a2070616f2c206d6187612c206176932c20766f63652c20612c206e2c206e6f20316120455552",
       "Açao É útil: pao, maça, avô, voce, a, n, no 1a EUR"},
      {PosCodePage::pc860, "4187846f209020a374696c3a2070846f2c206d6187842c206176932c20766f63882c20852c20a42c206ea72031a620455552",
       "Ação É útil: pão, maçã, avô, você, à, ñ, nº 1ª EUR"},
      {PosCodePage::pc1252, "41e7e36f20c920fa74696c3a2070e36f2c206d61e7e32c206176f42c20766f63ea2c20e02c20f12c206eba2031aa2080",
       "Ação É útil: pão, maçã, avô, você, à, ñ, nº 1ª €"},
      {PosCodePage::pcNone, nullptr, "Acao E util: pao, maca, avo, voce, a, n, no 1a EUR"},
      {PosCodePage::pcUTF8, nullptr, "Ação É útil: pão, maçã, avô, você, à, ñ, nº 1ª €"},
  };
  for (const auto& [page, hex, back] : cases) {
    const QByteArray bytes = text(input, page);
    if (hex) {
      EXPECT_EQ(bytes.toHex(), QByteArray(hex)) << posCodePageNames().at(int(page)).toStdString();
    }
    EXPECT_EQ(decodePosText(bytes, page), QString::fromUtf8(back)) << posCodePageNames().at(int(page)).toStdString();
  }
  // Never a stray command or an unrelated glyph: controls become spaces, unknown signs '?',
  // typographic quotes and dashes their ASCII look-alikes.
  EXPECT_EQ(text("A\x1B@B\tC\rD", PosCodePage::pc850), QByteArray("A @B C D"));
  EXPECT_EQ(text("“Ok” – ‘x’…", PosCodePage::pc437), QByteArray("\"Ok\" - 'x'..."));
  EXPECT_EQ(text("漢☺ő", PosCodePage::pc860), QByteArray("??o"));
  EXPECT_EQ(text("漢", PosCodePage::pc860).size(), 1);
}

TEST(EscPos, LinesWrapAndAlignToTheColumns) {
  PosPrinterSettings s;
  s.model = PosPrinterModel::ppTexto;
  s.columns = 20;
  PosDocument doc;
  doc.line(QStringLiteral("um dois tres quatro cinco seis"))
      .line(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
      .line(QStringLiteral("meio"), {.align = PosAlign::Center})
      .line(QStringLiteral("fim"), {.align = PosAlign::Right})
      .line(QStringLiteral("a  b\n\nc"))
      .pair(QStringLiteral("TOTAL"), QStringLiteral("1.234,56"))
      .pair(QStringLiteral("DESCRICAO COMPRIDA DO ITEM"), QStringLiteral("99,99"))
      .columns({{QStringLiteral("001"), 3}, {QStringLiteral("ARROZ TIPO 1 5KG"), 0}, {QStringLiteral("21,90"), 6, PosAlign::Right}})
      .separator(u'=');
  const QStringList want = {
      QStringLiteral("um dois tres quatro"),
      QStringLiteral("cinco seis"),
      QStringLiteral("ABCDEFGHIJKLMNOPQRST"),
      QStringLiteral("UVWXYZ"),
      QStringLiteral("        meio"),
      QStringLiteral("                 fim"),
      QStringLiteral("a  b"),  // inner spacing of a line that fits is kept
      QString(),
      QStringLiteral("c"),
      QStringLiteral("TOTAL       1.234,56"),
      QStringLiteral("DESCRICAO COMPRIDA"),
      QStringLiteral("DO ITEM        99,99"),
  };
  const QStringList got = EscPosEncoder(s).textLines(doc);
  ASSERT_GE(got.size(), 15);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << i;
  // Columns: 3 + 9 (the share left) + 6 with single spaces; the middle cell wraps.
  EXPECT_EQ(got[12], QStringLiteral("001 ARROZ      21,90"));
  EXPECT_EQ(got[13], QStringLiteral("    TIPO 1"));
  EXPECT_EQ(got[14], QStringLiteral("    5KG"));
  EXPECT_EQ(got.last(), QString(20, u'='));
  for (const QString& l : got) EXPECT_LE(l.size(), 20) << l.toStdString();

  // Double width on the printer holds half the columns.
  s.model = PosPrinterModel::ppEscPosEpson;
  PosDocument wide;
  wide.line(QStringLiteral("UM DOIS TRES QUATRO"), {.doubleWidth = true});
  const QByteArray bytes = EscPosEncoder(s).encode(wide);
  EXPECT_TRUE(bytes.contains("UM DOIS\nTRES\nQUATRO\n")) << bytes.toStdString();  // 10 of the 20 columns
}

TEST(EscPos, PlainTextModelWritesNoControlBytes) {
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::black);
  PosDocument doc;
  doc.image(logo)
      .line(QString::fromUtf8("EXTRATO No. 000123 do CF-e-SAT"), {.bold = true, .doubleHeight = true, .align = PosAlign::Center})
      .separator()
      .pair(QStringLiteral("TOTAL R$"), QStringLiteral("12,50"), {.bold = true})
      .barcode128("35240311111111111111591234567890123456789012")
      .qrCode("35240311111111111111|20240305101010|12.50||assinatura")
      .feed(2)
      .cut()
      .openDrawer();
  PosPrinterSettings s;
  s.model = PosPrinterModel::ppTexto;
  s.codePage = PosCodePage::pc850;
  s.linesBetweenReceipts = 2;
  const EscPosEncoder enc(s);
  const QByteArray bytes = enc.encode(doc);
  for (char c : bytes) ASSERT_TRUE(uchar(c) >= 0x20 || c == '\n') << int(uchar(c));

  const QStringList lines = enc.textLines(doc);
  EXPECT_EQ(decodePosText(bytes, PosCodePage::pc850), lines.join(u'\n') + u'\n');
  EXPECT_EQ(lines.first(), QStringLiteral("         EXTRATO No. 000123 do CF-e-SAT"));
  EXPECT_EQ(lines[1], QString(48, u'-'));
  EXPECT_EQ(lines[2], QStringLiteral("TOTAL R$") + QString(35, u' ') + QStringLiteral("12,50"));
  EXPECT_EQ(lines[3], QStringLiteral("  35240311111111111111591234567890123456789012"));
  EXPECT_TRUE(lines[4].contains(QStringLiteral("35240311111111111111|20240305101010")));
  EXPECT_EQ(lines[5], QString(21, u' ') + QStringLiteral("atura"));  // the QR contents, hard-wrapped, centred
  EXPECT_EQ(lines.size(), 6 + 2 + 2);  // the feed and the lines before the cut are blank
}

TEST(EscPos, QrCodeAsRasterImageWhenThePrinterHasNoNativeQr) {
  const QByteArray data = "https://satsp.fazenda.sp.gov.br/COMSAT/Public/ConsultaPublica";
  const QImage qr = escpos::qrImage(data, 4, 0);
  ASSERT_FALSE(qr.isNull());
  // Version 4 at level L holds the URL: 33 modules plus a 4-module quiet zone on each side.
  EXPECT_EQ(qr.width(), (33 + 8) * 4);
  EXPECT_EQ(qr.pixel(16, 16), qRgb(0, 0, 0));          // finder pattern corner
  EXPECT_EQ(qr.pixel(15, 15), qRgb(255, 255, 255));    // quiet zone

  PosPrinterSettings s;
  s.nativeQrCode = false;
  PosDocument doc;
  doc.qrCode(data);
  const QByteArray bytes = EscPosEncoder(s).encode(doc);
  EXPECT_FALSE(bytes.contains(B({0x1D, '(', 'k'})));
  // GS v 0, 21 bytes (164 dots) per row, 128 rows then 36 rows; the first printed row is the
  // top of the quiet zone (white) and row 16 starts the finder pattern at dot 16.
  const qsizetype at = bytes.indexOf(B({0x1D, 'v', '0', 0}));
  ASSERT_GE(at, 0);
  EXPECT_EQ(bytes.mid(at + 4, 4).toHex(' '), B({21, 0, 128, 0}).toHex(' '));
  const QByteArray rows = bytes.mid(at + 8, 21 * 128);
  EXPECT_EQ(rows.left(21), QByteArray(21, '\0'));
  EXPECT_EQ(uchar(rows[16 * 21 + 2]), 0xFF);  // dots 16..23 of row 16: black
  EXPECT_EQ(uchar(rows[16 * 21 + 1]), 0x00);  // dots 8..15: quiet zone
  const qsizetype second = bytes.indexOf(B({0x1D, 'v', '0', 0}), at + 1);
  EXPECT_EQ(bytes.mid(second + 4, 4).toHex(' '), B({21, 0, 36, 0}).toHex(' '));

  // A wide image is scaled to the printable width.
  QImage wide(1000, 10, QImage::Format_RGB32);
  wide.fill(Qt::white);
  EXPECT_EQ(escpos::rasterImage(wide, 576).mid(4, 4).toHex(' '), B({72, 0, 6, 0}).toHex(' '));
}
