#include "reports/EscPos.h"

#include <qrencode.h>

#include <QHash>
#include <array>
#include <algorithm>
#include <optional>

#include "common/Text.h"
#include "reports/CodePageTables.h"

namespace ventara {
namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;

const char16_t* upperHalf(PosCodePage page) {
  switch (page) {
    case PosCodePage::pc437: return codepages::kCp437;
    case PosCodePage::pc850: return codepages::kCp850;
    case PosCodePage::pc852: return codepages::kCp852;
    case PosCodePage::pc860: return codepages::kCp860;
    case PosCodePage::pc1252: return codepages::kCp1252;
    default: return nullptr;
  }
}

// Unicode -> byte for the upper half of a single-byte page, built once per page.
std::optional<char> lookup(PosCodePage page, char32_t cp) {
  const char16_t* half = upperHalf(page);
  if (!half) return std::nullopt;
  static const auto maps = [] {
    std::array<QHash<char32_t, char>, 7> m;
    for (PosCodePage p : {PosCodePage::pc437, PosCodePage::pc850, PosCodePage::pc852,
                          PosCodePage::pc860, PosCodePage::pc1252}) {
      const char16_t* h = upperHalf(p);
      for (int i = 0; i < 128; ++i)
        if (h[i]) m[size_t(p)].insert(h[i], char(0x80 + i));
    }
    return m;
  }();
  auto it = maps[size_t(page)].constFind(cp);
  if (it == maps[size_t(page)].constEnd()) return std::nullopt;
  return *it;
}

// The ASCII stand-in for a character the code page lacks.
QByteArray asciiFallback(char32_t cp) {
  const QString s = QString::fromUcs4(&cp, 1);
  const QString base = removerAcentos(s);
  if (base != s && base.size() == 1 && base[0].unicode() < 0x80) return base.toLatin1();
  switch (cp) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: case 0x00B4: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: case 0x00AB: case 0x00BB: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x2022: return "*";
    case 0x00B7: return ".";
    case 0x20AC: return "EUR";
    case 0x00A0: return " ";
    case 0x00B0: return "o";
    case 0x00D7: return "x";
    case 0x00A9: return "(C)";
    case 0x00AE: return "(R)";
    case 0x00DF: return "ss";
    case 0x00C6: return "AE";
    case 0x00E6: return "ae";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x00D8: return "O";
    case 0x00F8: return "o";
    default: break;
  }
  // Any other Latin letter with a mark: its base letter.
  const QString d = s.normalized(QString::NormalizationForm_D);
  if (!d.isEmpty() && d[0].unicode() >= 0x20 && d[0].unicode() < 0x7F) return QByteArray(1, char(d[0].unicode()));
  return "?";
}

bool isControl(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

// Word wrap to `width` characters: a line that fits is kept as written (inner
// spacing included); a longer one breaks at its last space within the width, or
// hard at the width when a word is longer.
QStringList wrap(const QString& text, int width) {
  width = std::max(1, width);
  QStringList out;
  const QStringList paragraphs = text.split(u'\n');
  for (QString rest : paragraphs) {
    rest.remove(u'\r');
    while (rest.endsWith(u' ')) rest.chop(1);
    bool any = false;
    while (rest.size() > width) {
      qsizetype cut = rest.lastIndexOf(u' ', width);
      QString head;
      if (cut > 0) {
        head = rest.left(cut);
        rest = rest.mid(cut + 1);
      } else {
        head = rest.left(width);
        rest = rest.mid(width);
      }
      while (head.endsWith(u' ')) head.chop(1);
      qsizetype lead = 0;
      while (lead < rest.size() && rest[lead] == u' ') ++lead;
      rest.remove(0, lead);
      out << head;
      any = true;
    }
    if (!rest.isEmpty() || !any) out << rest;
  }
  return out;
}

QString alignIn(const QString& s, int width, PosAlign a, bool padRight) {
  const qsizetype free = std::max<qsizetype>(0, width - s.size());
  switch (a) {
    case PosAlign::Center: {
      QString r = QString(free / 2, u' ') + s;
      return padRight ? r + QString(free - free / 2, u' ') : r;
    }
    case PosAlign::Right: return QString(free, u' ') + s;
    case PosAlign::Left: break;
  }
  return padRight ? s + QString(free, u' ') : s;
}

QStringList alignLines(const QStringList& lines, int width, PosAlign a) {
  QStringList out;
  for (const QString& l : lines) out << alignIn(l, width, a, false);
  return out;
}

QStringList columnLines(const QList<PosColumn>& cells, int width) {
  if (cells.isEmpty()) return {QString()};
  const int n = int(cells.size());
  const int avail = std::max(0, width - (n - 1));
  int fixed = 0, flexible = 0;
  for (const PosColumn& c : cells) {
    if (c.width > 0) fixed += c.width;
    else ++flexible;
  }
  const int share = flexible ? std::max(1, (avail - fixed) / flexible) : 0;
  int shareLeft = flexible ? std::max(flexible, avail - fixed) : 0;
  QList<QStringList> wrapped;
  QList<int> widths;
  int rows = 1;
  for (const PosColumn& c : cells) {
    int w = c.width;
    if (w <= 0) {
      --flexible;
      w = flexible == 0 ? std::max(1, shareLeft) : share;
      shareLeft -= w;
    }
    widths << w;
    wrapped << wrap(c.text, w);
    rows = std::max(rows, int(wrapped.last().size()));
  }
  QStringList out;
  for (int r = 0; r < rows; ++r) {
    QString line;
    for (int i = 0; i < n; ++i) {
      if (i) line += u' ';
      const QString cell = r < wrapped[i].size() ? wrapped[i][r] : QString();
      line += alignIn(cell, widths[i], cells[i].align, true);
    }
    while (line.endsWith(u' ')) line.chop(1);
    out << line;
  }
  return out;
}

QStringList pairLines(const QString& left, const QString& right, int width) {
  QStringList lines = wrap(left, width);
  QString& last = lines.last();
  if (last.size() + 1 + right.size() <= width) {
    last = last + QString(width - last.size() - right.size(), u' ') + right;
  } else {
    for (const QString& r : wrap(right, width)) lines << alignIn(r, width, PosAlign::Right, false);
  }
  return lines;
}

// Text lines of the elements that print text; nullopt for the others.
struct TextLayout {
  int columns;
  bool plain;  // plain text: no double width, the whole line is available
  int width(const PosStyle& s) const { return (!plain && s.doubleWidth) ? std::max(1, columns / 2) : columns; }

  std::optional<QStringList> operator()(const PosDocument::Element& e) const {
    if (auto t = std::get_if<PosDocument::Text>(&e)) {
      const int w = width(t->style);
      return alignLines(wrap(t->text, w), w, t->style.align);
    }
    if (auto c = std::get_if<PosDocument::Columns>(&e)) return columnLines(c->cells, width(c->style));
    if (auto p = std::get_if<PosDocument::Pair>(&e)) return pairLines(p->left, p->right, width(p->style));
    if (auto s = std::get_if<PosDocument::Separator>(&e)) return QStringList{QString(columns, s->fill)};
    return std::nullopt;
  }
};

PosStyle styleOf(const PosDocument::Element& e) {
  if (auto t = std::get_if<PosDocument::Text>(&e)) return t->style;
  if (auto c = std::get_if<PosDocument::Columns>(&e)) return c->style;
  if (auto p = std::get_if<PosDocument::Pair>(&e)) return p->style;
  return {};
}

QByteArray bytes(std::initializer_list<int> b) {
  QByteArray out;
  out.reserve(int(b.size()));
  for (int v : b) out += char(v);
  return out;
}

}  // namespace

// ---- lists of the settings ----

const QStringList& posPrinterModelNames() {
  static const QStringList names = {
      QStringLiteral("ppTexto"),      QStringLiteral("ppEscPosEpson"), QStringLiteral("ppEscBematech"),
      QStringLiteral("ppEscDaruma"),  QStringLiteral("ppEscVox"),      QStringLiteral("ppEscDiebold"),
      QStringLiteral("ppEscEpsonP2"), QStringLiteral("ppCustomPos"),   QStringLiteral("ppEscPosStar"),
      QStringLiteral("ppEscZJiang"),  QStringLiteral("ppEscGPrinter")};
  return names;
}

PosPrinterModel posPrinterModelFromIndex(int index) {
  if (index < 0 || index >= posPrinterModelNames().size()) return PosPrinterModel::ppEscPosEpson;
  return PosPrinterModel(index);
}

const QStringList& posCodePageNames() {
  static const QStringList names = {QStringLiteral("pcNone"), QStringLiteral("pc437"),
                                    QStringLiteral("pc850"),  QStringLiteral("pc852"),
                                    QStringLiteral("pc860"),  QStringLiteral("pcUTF8"),
                                    QStringLiteral("pc1252")};
  return names;
}

PosCodePage posCodePageFromIndex(int index) {
  if (index < 0 || index >= posCodePageNames().size()) return PosCodePage::pcNone;
  return PosCodePage(index);
}

PosPrinterSettings PosPrinterSettings::fromSettings(int modelo, int paginaDeCodigo, int colunas,
                                                    int espacoLinhas, int linhasEntreCupons) {
  PosPrinterSettings s;
  s.model = posPrinterModelFromIndex(modelo);
  s.codePage = posCodePageFromIndex(paginaDeCodigo);
  if (colunas >= 1 && colunas <= 999) s.columns = colunas;
  if (espacoLinhas >= 0 && espacoLinhas <= 255) s.lineSpacing = espacoLinhas;
  if (linhasEntreCupons >= 0 && linhasEntreCupons <= 255) s.linesBetweenReceipts = linhasEntreCupons;
  return s;
}

// ---- text encoding ----

QByteArray encodePosText(QStringView text, PosCodePage page) {
  const QList<uint> cps = text.toUcs4();
  if (page == PosCodePage::pcUTF8) {
    QString clean;
    for (char32_t cp : cps) {
      if (isControl(cp)) clean += u' ';
      else if (cp <= 0x10FFFF) clean += QString::fromUcs4(&cp, 1);
    }
    return clean.toUtf8();
  }
  QByteArray out;
  out.reserve(cps.size());
  for (char32_t cp : cps) {
    if (isControl(cp)) out += ' ';
    else if (cp < 0x80) out += char(cp);
    else if (auto b = lookup(page, cp)) out += *b;
    else out += asciiFallback(cp);
  }
  return out;
}

QString decodePosText(const QByteArray& bytes, PosCodePage page) {
  if (page == PosCodePage::pcUTF8) return QString::fromUtf8(bytes);
  const char16_t* half = upperHalf(page);
  QString out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const uchar b = uchar(c);
    if (b < 0x80) out += QChar(b);
    else if (half && half[b - 0x80]) out += QChar(half[b - 0x80]);
    else out += QChar(0xFFFD);
  }
  return out;
}

// ---- document ----

PosDocument& PosDocument::line(const QString& text, PosStyle style) {
  elements_ << Text{text, style};
  return *this;
}
PosDocument& PosDocument::columns(const QList<PosColumn>& cells, PosStyle style) {
  elements_ << Columns{cells, style};
  return *this;
}
PosDocument& PosDocument::pair(const QString& left, const QString& right, PosStyle style) {
  elements_ << Pair{left, right, style};
  return *this;
}
PosDocument& PosDocument::separator(QChar fill) {
  elements_ << Separator{fill};
  return *this;
}
PosDocument& PosDocument::feed(int lines) {
  if (lines > 0) elements_ << Feed{lines};
  return *this;
}
PosDocument& PosDocument::qrCode(const QByteArray& data, PosAlign align) {
  elements_ << QrCode{data, align};
  return *this;
}
PosDocument& PosDocument::barcode128(const QByteArray& data, PosAlign align) {
  elements_ << Barcode{data, align};
  return *this;
}
PosDocument& PosDocument::image(const QImage& image, PosAlign align) {
  elements_ << Image{image, align};
  return *this;
}
PosDocument& PosDocument::cut(bool partial) {
  elements_ << Cut{partial};
  return *this;
}
PosDocument& PosDocument::openDrawer() {
  elements_ << Drawer{};
  return *this;
}

// ---- encoder ----

QStringList EscPosEncoder::textLines(const PosDocument& doc) const {
  const TextLayout layout{s_.columns, true};
  QStringList out;
  for (const PosDocument::Element& e : doc.elements()) {
    if (auto lines = layout(e)) {
      out << *lines;
    } else if (auto f = std::get_if<PosDocument::Feed>(&e)) {
      for (int i = 0; i < f->lines; ++i) out << QString();
    } else if (auto q = std::get_if<PosDocument::QrCode>(&e)) {
      // No graphics on a text printer: the QR contents are printed for reading.
      out << alignLines(wrap(QString::fromLatin1(q->data), s_.columns), s_.columns, q->align);
    } else if (auto b = std::get_if<PosDocument::Barcode>(&e)) {
      out << alignLines(wrap(QString::fromLatin1(b->data), s_.columns), s_.columns, b->align);
    } else if (std::holds_alternative<PosDocument::Cut>(e)) {
      for (int i = 0; i < s_.linesBetweenReceipts; ++i) out << QString();
    }
  }
  return out;
}

QByteArray EscPosEncoder::encode(const PosDocument& doc) const {
  if (s_.plainText()) {
    QByteArray out;
    for (const QString& l : textLines(doc)) out += encodePosText(l, s_.codePage) + '\n';
    return out;
  }

  QByteArray out = escpos::initialize();
  if ((s_.model == PosPrinterModel::ppEscZJiang || s_.model == PosPrinterModel::ppEscGPrinter) &&
      s_.codePage != PosCodePage::pcUTF8)
    out += escpos::cancelDoubleByteMode();
  out += escpos::selectCodePage(s_.codePage);
  out += escpos::lineSpacing(s_.lineSpacing);

  PosStyle current;
  auto setStyle = [&](const PosStyle& st) {
    if (st.bold != current.bold) out += escpos::bold(st.bold);
    if (st.doubleWidth != current.doubleWidth || st.doubleHeight != current.doubleHeight)
      out += escpos::characterSize(st.doubleWidth, st.doubleHeight);
    current = st;
  };

  const TextLayout layout{s_.columns, false};
  for (const PosDocument::Element& e : doc.elements()) {
    if (auto lines = layout(e)) {
      setStyle(styleOf(e));
      for (const QString& l : *lines) out += encodePosText(l, s_.codePage) + '\n';
    } else if (auto f = std::get_if<PosDocument::Feed>(&e)) {
      out += escpos::feedLines(f->lines);
    } else if (auto q = std::get_if<PosDocument::QrCode>(&e)) {
      setStyle({});
      out += escpos::align(q->align);
      if (s_.nativeQrCode) {
        out += escpos::qrCode(q->data, s_.qrModuleSize, s_.qrErrorLevel);
      } else {
        out += escpos::rasterImage(escpos::qrImage(q->data, s_.qrModuleSize, s_.qrErrorLevel), s_.dotsPerLine);
      }
      out += escpos::align(PosAlign::Left);
    } else if (auto b = std::get_if<PosDocument::Barcode>(&e)) {
      setStyle({});
      out += escpos::align(b->align);
      out += escpos::code128(b->data, s_.barcodeHeight);
      out += escpos::align(PosAlign::Left);
    } else if (auto im = std::get_if<PosDocument::Image>(&e)) {
      out += escpos::align(im->align);
      out += escpos::rasterImage(im->image, s_.dotsPerLine);
      out += escpos::align(PosAlign::Left);
    } else if (auto c = std::get_if<PosDocument::Cut>(&e)) {
      out += escpos::feedLines(s_.linesBetweenReceipts);
      out += escpos::cut(c->partial);
    } else if (std::holds_alternative<PosDocument::Drawer>(e)) {
      out += escpos::drawerPulse();
    }
  }
  return out;
}

// ---- commands ----

namespace escpos {

QByteArray initialize() { return bytes({ESC, '@'}); }
QByteArray cancelDoubleByteMode() { return bytes({FS, '.'}); }

int codeTable(PosCodePage page) {
  switch (page) {
    case PosCodePage::pc437: return 0;
    case PosCodePage::pc850: return 2;
    case PosCodePage::pc860: return 3;
    case PosCodePage::pc1252: return 16;
    case PosCodePage::pc852: return 18;
    default: return -1;
  }
}

QByteArray selectCodePage(PosCodePage page) {
  if (page == PosCodePage::pcUTF8) return bytes({FS, '(', 'C', 2, 0, 48, 2});
  const int n = codeTable(page);
  return n < 0 ? QByteArray() : bytes({ESC, 't', n});
}

QByteArray lineSpacing(int dots) { return bytes({ESC, '3', std::clamp(dots, 0, 255)}); }
QByteArray bold(bool on) { return bytes({ESC, 'E', on ? 1 : 0}); }
QByteArray characterSize(bool doubleWidth, bool doubleHeight) {
  return bytes({GS, '!', (doubleWidth ? 0x10 : 0) | (doubleHeight ? 0x01 : 0)});
}
QByteArray align(PosAlign a) {
  return bytes({ESC, 'a', a == PosAlign::Center ? 1 : a == PosAlign::Right ? 2 : 0});
}

QByteArray feedLines(int lines) {
  QByteArray out;
  while (lines > 0) {
    const int n = std::min(lines, 255);
    out += bytes({ESC, 'd', n});
    lines -= n;
  }
  return out;
}

QByteArray qrCode(const QByteArray& data, int moduleSize, int errorLevel) {
  const int stored = int(data.size()) + 3;
  QByteArray out;
  out += bytes({GS, '(', 'k', 4, 0, 49, 65, 50, 0});                           // model 2
  out += bytes({GS, '(', 'k', 3, 0, 49, 67, std::clamp(moduleSize, 1, 16)});    // module size
  out += bytes({GS, '(', 'k', 3, 0, 49, 69, 48 + std::clamp(errorLevel, 0, 3)}); // error level
  out += bytes({GS, '(', 'k', stored & 0xFF, (stored >> 8) & 0xFF, 49, 80, 48});  // store
  out += data;
  out += bytes({GS, '(', 'k', 3, 0, 49, 81, 48});                              // print
  return out;
}

QByteArray code128(const QByteArray& data, int height) {
  const bool digitsOnly = !data.isEmpty() && data.size() % 2 == 0 &&
                          std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
  QByteArray symbol;
  if (digitsOnly) {
    symbol = "{C";
    for (qsizetype i = 0; i + 1 < data.size() && symbol.size() + 1 <= 255; i += 2)
      symbol += char((data[i] - '0') * 10 + (data[i + 1] - '0'));
  } else {
    symbol = "{B";
    for (char c : data) {
      if (c < 0x20 || c > 0x7E) c = '?';
      const int need = c == '{' ? 2 : 1;
      if (symbol.size() + need > 255) break;
      symbol += c;
      if (c == '{') symbol += '{';  // a literal brace is doubled
    }
  }
  QByteArray out;
  out += bytes({GS, 'h', std::clamp(height, 1, 255)});
  out += bytes({GS, 'w', 2});
  out += bytes({GS, 'H', 2});  // text below the bars
  out += bytes({GS, 'k', 73, int(symbol.size())});
  out += symbol;
  return out;
}

QByteArray rasterImage(const QImage& source, int maxWidthDots) {
  if (source.isNull()) return {};
  QImage img = source;
  if (maxWidthDots > 0 && img.width() > maxWidthDots)
    img = img.scaledToWidth(maxWidthDots, Qt::SmoothTransformation);
  img = img.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  const int rowBytes = (w + 7) / 8;
  QByteArray out;
  constexpr int kBand = 128;  // rows per command: small enough for any printer's buffer
  for (int top = 0; top < h; top += kBand) {
    const int rows = std::min(kBand, h - top);
    out += bytes({GS, 'v', '0', 0, rowBytes & 0xFF, (rowBytes >> 8) & 0xFF, rows & 0xFF, (rows >> 8) & 0xFF});
    for (int y = top; y < top + rows; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      QByteArray row(rowBytes, '\0');
      for (int x = 0; x < w; ++x) {
        const QRgb p = line[x];
        if (qAlpha(p) >= 128 && qGray(p) < 128) row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
      }
      out += row;
    }
  }
  return out;
}

QImage qrImage(const QByteArray& data, int moduleSize, int errorLevel) {
  if (data.isEmpty()) return {};
  const QRecLevel level = QRecLevel(std::clamp(errorLevel, 0, 3));
  QRcode* code = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, level);
  if (!code) return {};
  const int m = std::clamp(moduleSize, 1, 16);
  constexpr int kQuiet = 4;
  const int side = (code->width + 2 * kQuiet) * m;
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        for (int dy = 0; dy < m; ++dy)
          for (int dx = 0; dx < m; ++dx)
            img.setPixel((x + kQuiet) * m + dx, (y + kQuiet) * m + dy, qRgb(0, 0, 0));
  QRcode_free(code);
  return img;
}

QByteArray cut(bool partial) { return bytes({GS, 'V', partial ? 1 : 0}); }
QByteArray drawerPulse() { return bytes({ESC, 'p', 0, 25, 250}); }

}  // namespace escpos
}  // namespace ventara
