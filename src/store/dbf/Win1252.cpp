#include "store/dbf/Win1252.h"

namespace ventara::win1252 {
namespace {

// 0x80..0x9F; 0 marks the unassigned bytes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encodeOne(char32_t cp) {
  if (cp == 0) return '?';
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] != 0 && kHigh[i] == cp) return char(0x80 + i);
    if (kHigh[i] == 0 && cp == char32_t(0x80 + i)) return char(0x80 + i);
  }
  return '?';
}

}  // namespace

QByteArray encode(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char16_t c = text[i].unicode();
    char32_t cp = c;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
      ++i;
    }
    out.append(encodeOne(cp));
  }
  return out;
}

QString decode(QByteArrayView bytes) {
  QString out = QString::fromLatin1(bytes);  // right for every byte but 0x80-0x9F
  QChar* p = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) p[i] = QChar(kHigh[b - 0x80]);
  }
  return out;
}

}  // namespace ventara::win1252
