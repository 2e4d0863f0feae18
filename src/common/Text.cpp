#include "common/Text.h"

#include <QStringDecoder>

namespace ventara {
namespace {

// 0x80..0x9F of code page 1252; 0 = undefined (kept as the C1 control).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QChar baseLetter(QChar c) {
  switch (c.unicode()) {
    case u'Á': case u'À': case u'Â': case u'Ã': case u'Ä': case u'Å': return u'A';
    case u'á': case u'à': case u'â': case u'ã': case u'ä': case u'å': case u'ª': return u'a';
    case u'É': case u'È': case u'Ê': case u'Ë': return u'E';
    case u'é': case u'è': case u'ê': case u'ë': return u'e';
    case u'Í': case u'Ì': case u'Î': case u'Ï': return u'I';
    case u'í': case u'ì': case u'î': case u'ï': return u'i';
    case u'Ó': case u'Ò': case u'Ô': case u'Õ': case u'Ö': return u'O';
    case u'ó': case u'ò': case u'ô': case u'õ': case u'ö': case u'º': return u'o';
    case u'Ú': case u'Ù': case u'Û': case u'Ü': return u'U';
    case u'ú': case u'ù': case u'û': case u'ü': return u'u';
    case u'Ç': return u'C';
    case u'ç': return u'c';
    case u'Ñ': return u'N';
    case u'ñ': return u'n';
    case u'Ý': case u'Ÿ': return u'Y';
    case u'ý': case u'ÿ': return u'y';
    default: return c;
  }
}

}  // namespace

QString delphiTrim(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= u' ') ++b;
  while (e > b && s[e - 1].unicode() <= u' ') --e;
  return s.mid(b, e - b).toString();
}

QString removerAcentos(QStringView s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) out += baseLetter(c);
  return out;
}

QString upperCase(QStringView s) { return s.toString().toUpper(); }

QString padLeft(QStringView s, qsizetype width, QChar fill, bool truncate) {
  if (s.size() >= width) return (truncate ? s.left(std::max<qsizetype>(width, 0)) : s).toString();
  return QString(width - s.size(), fill) + s.toString();
}

QString padRight(QStringView s, qsizetype width, QChar fill, bool truncate) {
  if (s.size() >= width) return (truncate ? s.left(std::max<qsizetype>(width, 0)) : s).toString();
  return s.toString() + QString(width - s.size(), fill);
}

QString copy(QStringView s, qsizetype index, qsizetype count) {
  if (count <= 0) return {};
  if (index < 1) index = 1;
  if (index > s.size()) return {};
  qsizetype start = index - 1;
  return s.mid(start, std::min(count, s.size() - start)).toString();
}

bool contains(QStringView s, QStringView sub) { return !sub.isEmpty() && s.contains(sub); }

QString keepOnly(QStringView s, QStringView set) {
  QString out;
  for (QChar c : s)
    if (set.contains(c)) out += c;
  return out;
}

QString somenteDigitos(QStringView s) { return keepOnly(s, u"0123456789"); }

QString fromWin1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    char16_t u = b;
    if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0) u = kCp1252High[b - 0x80];
    out += QChar(u);
  }
  return out;
}

QByteArray toWin1252(QStringView s) {
  QByteArray out;
  out.reserve(s.size());
  for (QChar c : s) {
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += char(u);
      continue;
    }
    char b = '?';
    for (int i = 0; i < 32; ++i) {
      if (kCp1252High[i] == u || (kCp1252High[i] == 0 && u == 0x80 + i)) {
        b = char(0x80 + i);
        break;
      }
    }
    out += b;
  }
  return out;
}

QString decodeUtf8OrWin1252(const QByteArray& bytes) {
  QByteArray b = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(b);
  if (!utf8.hasError()) return s;
  return fromWin1252(b);
}

bool soDigitos(QStringView s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace ventara
