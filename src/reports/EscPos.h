#pragma once
// Receipt printers. A receipt (extract, DANFE, note) is built once as a
// PosDocument — lines with styles, rows of columns, QR code, bar code, image,
// cut, drawer pulse — and rendered by EscPosEncoder either to ESC/POS commands
// or, for the "ppTexto" model, to plain text without any control sequence.
//
// Every ESC model is driven with the Epson ESC/POS command set, which all the
// listed models understand in their ESC/POS mode; the Chinese-market models
// (ZJiang, GPrinter) are told to leave their double-byte character mode first.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <variant>

namespace ventara {

// Receipt-printer models, in the order of the settings list ([PosPrinter] Modelo).
enum class PosPrinterModel {
  ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox, ppEscDiebold,
  ppEscEpsonP2, ppCustomPos, ppEscPosStar, ppEscZJiang, ppEscGPrinter,
};
const QStringList& posPrinterModelNames();
// A list position to its model; out of range gives ppEscPosEpson (the default position 1).
PosPrinterModel posPrinterModelFromIndex(int index);

// Code pages, in the order of the settings list ([PosPrinter] PaginaDeCodigo).
enum class PosCodePage { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
const QStringList& posCodePageNames();
// A list position to its code page; out of range gives pcNone.
PosCodePage posCodePageFromIndex(int index);

// Text to the bytes of a code page. A character the page lacks degrades to its
// unaccented letter ("ã" -> "a", "Ç" -> "C"), typographic quotes and dashes to
// their ASCII look-alikes, "€" to "EUR", anything else to "?": never to a
// byte of another meaning. Control characters (tab, line breaks, ESC ...)
// become spaces, so text can never smuggle a printer command. pcNone is plain
// ASCII; pcUTF8 is UTF-8.
QByteArray encodePosText(QStringView text, PosCodePage page);
// The inverse for the single-byte pages (bytes without a character give U+FFFD);
// pcNone reads ASCII, pcUTF8 reads UTF-8.
QString decodePosText(const QByteArray& bytes, PosCodePage page);

enum class PosAlign { Left, Center, Right };

struct PosStyle {
  bool bold = false;
  bool doubleWidth = false;   // a line holds half the columns
  bool doubleHeight = false;
  PosAlign align = PosAlign::Left;
};

// One cell of a row of columns.
struct PosColumn {
  QString text;
  int width = 0;  // characters; the 0-width cells share what the fixed ones leave
  PosAlign align = PosAlign::Left;
};

// The receipt printer as set up ([PosPrinter] and the printer's fixed settings).
struct PosPrinterSettings {
  PosPrinterModel model = PosPrinterModel::ppEscPosEpson;
  PosCodePage codePage = PosCodePage::pcNone;
  int columns = 48;              // characters per line in the normal font
  int lineSpacing = 40;          // ESC 3 n (dots)
  int linesBetweenReceipts = 7;  // blank lines fed before the cut
  bool nativeQrCode = true;      // false: QR codes go as raster images (printers without GS ( k)
  int qrModuleSize = 4;          // dots per module, 1 … 16
  int qrErrorLevel = 0;          // 0 L, 1 M, 2 Q, 3 H
  int dotsPerLine = 576;         // printable width for images: 80 mm paper at 203 dpi
  int barcodeHeight = 50;        // dots

  // From the list positions of the settings window; out-of-range values keep the defaults.
  static PosPrinterSettings fromSettings(int modelo, int paginaDeCodigo, int colunas,
                                         int espacoLinhas, int linhasEntreCupons);
  bool plainText() const { return model == PosPrinterModel::ppTexto; }
};

class PosDocument {
 public:
  struct Text { QString text; PosStyle style; };
  struct Columns { QList<PosColumn> cells; PosStyle style; };
  struct Pair { QString left, right; PosStyle style; };
  struct Separator { QChar fill; };
  struct Feed { int lines; };
  struct QrCode { QByteArray data; PosAlign align; };
  struct Barcode { QByteArray data; PosAlign align; };
  struct Image { QImage image; PosAlign align; };
  struct Cut { bool partial; };
  struct Drawer {};
  using Element = std::variant<Text, Columns, Pair, Separator, Feed, QrCode, Barcode, Image, Cut, Drawer>;

  // A paragraph, word-wrapped to the line width; "\n" starts a new line; an empty text is a blank line.
  PosDocument& line(const QString& text, PosStyle style = {});
  // A row of cells, one space between cells; each cell wraps inside its width.
  PosDocument& columns(const QList<PosColumn>& cells, PosStyle style = {});
  // `left` and `right` on one line, `right` flush right ("TOTAL R$ ........ 12,50" without dots);
  // when both do not fit, `left` wraps and `right` goes flush right on the next line.
  PosDocument& pair(const QString& left, const QString& right, PosStyle style = {});
  PosDocument& separator(QChar fill = u'-');
  PosDocument& feed(int lines = 1);
  PosDocument& qrCode(const QByteArray& data, PosAlign align = PosAlign::Center);
  // CODE128 with its text below; digit-only data of even length uses code set C.
  PosDocument& barcode128(const QByteArray& data, PosAlign align = PosAlign::Center);
  PosDocument& image(const QImage& image, PosAlign align = PosAlign::Center);
  // Feeds the lines between receipts and cuts.
  PosDocument& cut(bool partial = true);
  PosDocument& openDrawer();

  const QList<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.isEmpty(); }

 private:
  QList<Element> elements_;
};

class EscPosEncoder {
 public:
  explicit EscPosEncoder(PosPrinterSettings settings = {}) : s_(std::move(settings)) {}
  const PosPrinterSettings& settings() const { return s_; }

  // The bytes for the printer: ESC/POS, or plain text in the code page for "ppTexto".
  QByteArray encode(const PosDocument& doc) const;
  // The document as plain-text lines (what "ppTexto" prints), e.g. for a log page.
  QStringList textLines(const PosDocument& doc) const;

 private:
  PosPrinterSettings s_;
};

// The ESC/POS commands themselves.
namespace escpos {
QByteArray initialize();                         // ESC @
QByteArray cancelDoubleByteMode();               // FS .
QByteArray selectCodePage(PosCodePage page);     // ESC t n; FS ( C (UTF-8); empty for pcNone
int codeTable(PosCodePage page);                 // the n of ESC t; -1 when none applies
QByteArray lineSpacing(int dots);                // ESC 3 n
QByteArray bold(bool on);                        // ESC E n
QByteArray characterSize(bool doubleWidth, bool doubleHeight);  // GS ! n
QByteArray align(PosAlign a);                    // ESC a n
QByteArray feedLines(int lines);                 // ESC d n (several commands past 255)
// GS ( k: model 2, module size, error level, store data, print.
QByteArray qrCode(const QByteArray& data, int moduleSize, int errorLevel);
// GS h, GS w, GS H, GS k 73: CODE128 with the text below.
QByteArray code128(const QByteArray& data, int height);
// GS v 0 raster, black where the image is dark; images wider than maxWidthDots are scaled down.
QByteArray rasterImage(const QImage& image, int maxWidthDots);
// The QR code as an image (libqrencode), one module = moduleSize pixels, 4-module quiet zone.
// A null image when the data cannot be encoded.
QImage qrImage(const QByteArray& data, int moduleSize, int errorLevel);
QByteArray cut(bool partial);                    // GS V m
QByteArray drawerPulse();                        // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off
}  // namespace escpos

}  // namespace ventara
