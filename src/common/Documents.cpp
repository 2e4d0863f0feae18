#include "common/Documents.h"

#include "common/Text.h"

namespace ventara {
namespace {

bool allDigits(QStringView s) {
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

int dv(int sum) {
  int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

// Mask characters removed; nullopt-like empty when anything else is present.
QString cleanDoc(QStringView s) {
  QString out;
  for (QChar c : s) {
    if (c >= u'0' && c <= u'9') out += c;
    else if (c == u'.' || c == u'-' || c == u'/' || c == u' ') continue;
    else return {};
  }
  return out;
}

}  // namespace

bool ValidarEAN13(QStringView barras) {
  if (!allDigits(barras)) return false;
  QString t = barras.toString();
  if (t.size() < 13) t = t.rightJustified(13, u'0');
  int check = t.back().digitValue();
  QStringView rest = QStringView(t).chopped(1);
  if (rest == u"000000000000") return false;
  int sum = 0, w = 3;
  for (qsizetype i = rest.size() - 1; i >= 0; --i) {
    sum += rest[i].digitValue() * w;
    w = w == 3 ? 1 : 3;
  }
  int d = sum % 10;
  return (d == 0 ? 0 : 10 - d) == check;
}

bool ValidarGTIN(QStringView gtin) {
  qsizetype n = gtin.size();
  if (!(n == 8 || n == 12 || n == 13 || n == 14) || !allDigits(gtin)) return false;
  int sum = 0;
  for (qsizetype i = 0; i < n - 1; ++i) {
    // From the left: 1,3,1,3... for 13 digits, 3,1,3,1... for the others; in every
    // case the digit just before the check digit weighs 3.
    int w = ((n - 2 - i) % 2 == 0) ? 3 : 1;
    sum += gtin[i].digitValue() * w;
  }
  int check = (10 - sum % 10) % 10;
  return check == gtin[n - 1].digitValue();
}

QString digitosCPF(QStringView nine) {
  if (nine.size() != 9 || !allDigits(nine)) return {};
  int s1 = 0, s2 = 0;
  for (int i = 0; i < 9; ++i) {
    s1 += nine[i].digitValue() * (10 - i);
    s2 += nine[i].digitValue() * (11 - i);
  }
  int d1 = dv(s1);  // 11 - r of 10 or 11 -> 0
  s2 += d1 * 2;
  int d2 = dv(s2);
  return QString::number(d1) + QString::number(d2);
}

QString digitosCNPJ(QStringView twelve) {
  if (twelve.size() != 12 || !allDigits(twelve)) return {};
  static constexpr int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  int s1 = 0, s2 = 0;
  for (int i = 0; i < 12; ++i) {
    s1 += twelve[i].digitValue() * w1[i];
    s2 += twelve[i].digitValue() * w2[i];
  }
  int d1 = dv(s1);
  s2 += d1 * w2[12];
  int d2 = dv(s2);
  return QString::number(d1) + QString::number(d2);
}

bool CPF(QStringView cpf) {
  QString d = cleanDoc(cpf);
  if (d.size() != 11 || digitosRepetidos(d)) return false;
  return digitosCPF(QStringView(d).left(9)) == QStringView(d).right(2);
}

bool ValidaCNPJ(QStringView cnpj) {
  QString d = cleanDoc(cnpj);
  if (d.size() != 14 || digitosRepetidos(d)) return false;
  return digitosCNPJ(QStringView(d).left(12)) == QStringView(d).right(2);
}

bool digitosRepetidos(QStringView s) {
  QString d = somenteDigitos(s);
  if (d.isEmpty()) return false;
  for (QChar c : d)
    if (c != d[0]) return false;
  return true;
}

QString formatarCPFCNPJ(QStringView doc) {
  QString t = doc.trimmed().toString();
  if (!allDigits(t)) return t;
  if (t.size() == 11)
    return t.mid(0, 3) + u'.' + t.mid(3, 3) + u'.' + t.mid(6, 3) + u'-' + t.mid(9, 2);
  if (t.size() == 14)
    return t.mid(0, 2) + u'.' + t.mid(2, 3) + u'.' + t.mid(5, 3) + u'/' + t.mid(8, 4) + u'-' +
           t.mid(12, 2);
  return t;
}

}  // namespace ventara
