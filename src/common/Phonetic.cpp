#include "common/Phonetic.h"

#include "common/Text.h"

namespace ventara {
namespace {

QChar digitFor(QChar c) {
  switch (c.toUpper().unicode()) {
    case u'C': case u'K': case u'Q': case u'S': case u'X': case u'Z': return u'1';
    case u'E': case u'I': case u'Y': return u'2';
    case u'L': case u'U': case u'V': case u'W': return u'3';
    case u'G': case u'J': return u'4';
    case u'B': case u'F': return u'5';
    case u'M': case u'N': return u'6';
    case u'D': case u'R': case u'T': return u'7';
    default: return QChar();
  }
}

}  // namespace

QString CodigoFonetico(QStringView texto) {
  QString s = delphiTrim(texto);
  if (s.size() <= 2) return {};

  // 2.1 final "D" removed; then a final "T".
  if (s.endsWith(u'D')) s.chop(1);
  if (s.endsWith(u'T')) s.chop(1);
  // 2.2 final "TH" -> "TE"; final "US" -> "OS".
  if (s.endsWith(u"TH")) s[s.size() - 1] = u'E';
  if (s.endsWith(u"US")) s[s.size() - 2] = u'O';
  // 2.3 first "NUE" -> "NOE".
  if (qsizetype i = s.indexOf(u"NUE"); i >= 0) s[i + 1] = u'O';
  // 2.4 an "I" after the first "D" when a character follows it that is no vowel,
  // no "D" and no apostrophe.
  if (qsizetype i = s.indexOf(u'D'); i >= 0 && i < s.size() - 1) {
    static const QString keep = QStringLiteral("AEIOUD'");
    if (!keep.contains(s[i + 1])) s.insert(i + 1, u'I');
  }
  // 2.5 "GN" -> "GUIN" (first one).
  if (qsizetype i = s.indexOf(u"GN"); i >= 0) s.insert(i + 1, u"UI");

  // 3-4 code, dropping a digit equal to the last one in the code; at most 8.
  QString code;
  for (QChar c : s) {
    if (code.size() >= 8) break;
    QChar d = digitFor(c);
    if (d.isNull()) continue;
    if (!code.isEmpty() && code.back() == d) continue;
    code += d;
  }
  // 5 pad to 8 with spaces, then trim: the code itself.
  return code;
}

}  // namespace ventara
