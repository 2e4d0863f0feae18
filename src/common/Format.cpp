#include "common/Format.h"

#include <QStringList>

namespace ventara {
namespace {

struct Digits {
  bool negative = false;
  QString intDigits;   // no leading zeros ("" for zero)
  QString fracDigits;  // exactly `places` digits
};

// |v| rounded half away from zero to `places` (0..4), split into digit strings.
Digits split(Decimal v, int places) {
  int64_t scaled = v.toScaled(places);
  Digits d;
  d.negative = scaled < 0;
  uint64_t a = d.negative ? uint64_t(-(scaled + 1)) + 1 : uint64_t(scaled);
  uint64_t unit = 1;
  for (int i = 0; i < places; ++i) unit *= 10;
  uint64_t ip = a / unit;
  d.intDigits = ip ? QString::number(ip) : QString();
  if (places > 0) d.fracDigits = QString::number(a % unit).rightJustified(places, u'0');
  if (a == 0) d.negative = false;  // no "-0,00"
  return d;
}

QString group(const QString& digits) {
  QString out;
  qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += u'.';
    out += digits[i];
  }
  return out;
}

}  // namespace

QString formatFixed(Decimal v, int width, int places, bool grouped) {
  if (places < 0) places = 0;
  if (places > Decimal::kScale) places = Decimal::kScale;
  Digits d = split(v, places);
  QString ip = d.intDigits.isEmpty() ? QStringLiteral("0") : d.intDigits;
  QString s = (d.negative ? QStringLiteral("-") : QString()) + (grouped ? group(ip) : ip);
  if (places > 0) s += u',' + d.fracDigits;
  if (width < 0) return s.leftJustified(-width, u' ');
  return s.rightJustified(width, u' ');
}

QString formatMoney(Decimal v) { return formatFixed(v, 0, 2); }
QString formatQty(Decimal v) { return formatFixed(v, 0, 3); }
QString formatGrouped(Decimal v, int places) { return formatFixed(v, 0, places, true); }

QString formatPrintf(QStringView fmt, Decimal v) {
  if (fmt.size() < 2 || fmt.front() != u'%') return {};
  qsizetype i = 1;
  bool left = false;
  if (i < fmt.size() && fmt[i] == u'-') {
    left = true;
    ++i;
  }
  int width = 0, places = 2;
  while (i < fmt.size() && fmt[i].isDigit()) width = width * 10 + fmt[i++].digitValue();
  if (i < fmt.size() && fmt[i] == u'.') {
    ++i;
    places = 0;
    if (i >= fmt.size() || !fmt[i].isDigit()) return {};
    while (i < fmt.size() && fmt[i].isDigit()) places = places * 10 + fmt[i++].digitValue();
  }
  if (i != fmt.size() - 1 || width > 1000 || places > Decimal::kScale) return {};
  QChar kind = fmt[i].toLower();
  if (kind != u'f' && kind != u'n') return {};
  return formatFixed(v, left ? -width : width, places, kind == u'n');
}

QString formatFloat(QStringView pattern, Decimal v) {
  // First section only.
  qsizetype semi = -1;
  char16_t q0 = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    char16_t& q = q0;
    QChar c = pattern[i];
    if (q) { if (c == QChar(q)) q = 0; continue; }
    if (c == u'\'' || c == u'"') { q = c.unicode(); continue; }
    if (c == u';') { semi = i; break; }
  }
  QStringView pat = semi >= 0 ? pattern.left(semi) : pattern;

  // Locate the placeholder run and read its shape.
  qsizetype first = -1, last = -1, point = -1;
  int intZeros = 0, intPlaces = 0, fracZeros = 0, fracPlaces = 0;
  bool grouping = false;
  char16_t q1 = 0;
  for (qsizetype i = 0; i < pat.size(); ++i) {
    char16_t& q = q1;
    QChar c = pat[i];
    if (q) { if (c == QChar(q)) q = 0; continue; }
    if (c == u'\'' || c == u'"') { q = c.unicode(); continue; }
    if (c == u'0' || c == u'#') {
      if (first < 0) first = i;
      last = i;
      if (point < 0) {
        ++intPlaces;
        if (c == u'0' || intZeros > 0) ++intZeros;  // a '0' makes the rest to its right required
      } else {
        ++fracPlaces;
        if (c == u'0') fracZeros = fracPlaces;      // required up to the last '0'
      }
    } else if (c == u'.' && point < 0 && first >= 0) {
      point = i;
      last = i;
    } else if (c == u',' && point < 0) {
      // A comma anywhere before the decimal point asks for thousands grouping
      // (",0.00" as well as "#,##0.00") and is never printed itself.
      grouping = true;
      if (first >= 0) last = i;
    }
  }
  if (fracPlaces > Decimal::kScale) fracPlaces = Decimal::kScale;
  if (fracZeros > fracPlaces) fracZeros = fracPlaces;

  Digits d = split(v, fracPlaces);
  QString ip = d.intDigits;
  if (ip.size() < intZeros) ip = ip.rightJustified(intZeros, u'0');
  QString fp = d.fracDigits;
  while (fp.size() > fracZeros && fp.endsWith(u'0')) fp.chop(1);
  QString number;
  if (first >= 0) {
    number = grouping ? group(ip) : ip;
    if (!fp.isEmpty()) number += u',' + fp;
    if (d.negative) number.prepend(u'-');
  }

  auto literals = [](QStringView part) {
    QString out;
    char16_t q = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
      QChar c = part[i];
      if (q) {
        if (c == QChar(q)) q = 0;
        else out += c;
        continue;
      }
      if (c == u'\'' || c == u'"') { q = c.unicode(); continue; }
      if (c == u',') continue;  // thousands marker, not a literal
      out += c;
    }
    return out;
  };
  if (first < 0) return literals(pat);
  return literals(pat.left(first)) + number + literals(pat.mid(last + 1));
}

QString linhaItem(int item, QStringView descricao, Decimal preco, Decimal quantidade, Decimal total) {
  QString desc = descricao.left(38).toString().leftJustified(38, u' ');
  return QString::number(item).rightJustified(3, u'0') + u' ' + desc + formatFixed(preco, 8, 2) +
         formatFixed(quantidade, 7, 2) + u' ' + formatFixed(total, 7, 2);
}

std::optional<Decimal> parseAmount(QStringView typed) {
  QString t = typed.trimmed().toString();
  t.replace(u'.', u',');
  if (t.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  if (t[0] == u'-' || t[0] == u'+') ++i;
  int seps = 0, digits = 0, decimals = 0;
  for (qsizetype k = i; k < t.size(); ++k) {
    QChar c = t[k];
    if (c == u',') {
      if (++seps > 1) return std::nullopt;
    } else if (c >= u'0' && c <= u'9') {
      ++digits;
      if (seps) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  if (decimals > Decimal::kScale) {
    qsizetype comma = t.indexOf(u',');
    for (qsizetype k = comma + 1 + Decimal::kScale; k < t.size(); ++k)
      if (t[k] != u'0') return std::nullopt;
  }
  // One ',' at most: Decimal::parse takes it as the decimal separator.
  return Decimal::parse(t);
}

ValorDigitado lerValorDigitado(QStringView typed) {
  ValorDigitado r;
  const QString t = typed.trimmed().toString();
  if (t.isEmpty()) {
    r.valor = Decimal();
    return r;
  }
  const QString mostrado = t.size() > 20 ? t.left(20) + QStringLiteral("...") : t;
  auto recusa = [&](const QString& motivo) {
    r.motivo1 = QStringLiteral("Valor inválido: ") + mostrado;
    r.motivo2 = motivo;
    return r;
  };
  int seps = 0, inteiros = 0, decimais = 0;
  for (qsizetype k = 0; k < t.size(); ++k) {
    const QChar c = t[k];
    if (c == u',' || c == u'.') {
      if (++seps > 1) return recusa(QStringLiteral("Use uma só vírgula para os centavos"));
    } else if (c >= u'0' && c <= u'9') {
      (seps ? decimais : inteiros)++;
    } else if ((c == u'-' || c == u'+') && k == 0 && t.size() > 1) {
      if (c == u'-') return recusa(QStringLiteral("O valor não pode ser negativo"));
    } else {
      return recusa(QStringLiteral("Digite somente números e a vírgula"));
    }
  }
  if (inteiros + decimais == 0) return recusa(QStringLiteral("Digite somente números e a vírgula"));
  if (decimais > 2) return recusa(QStringLiteral("Use no máximo duas casas decimais"));
  // Leading zeros do not make a value larger.
  qsizetype fimInteira = t.indexOf(u',');
  if (fimInteira < 0) fimInteira = t.indexOf(u'.');
  QString inteira = fimInteira < 0 ? t : t.left(fimInteira);
  inteira.remove(u'+');
  while (inteira.size() > 1 && inteira.front() == u'0') inteira.remove(0, 1);
  const auto v = inteira.size() > 12 ? std::nullopt : parseAmount(t);
  if (!v || v->integerPart() > kMaiorValorDigitado) {
    r.motivo1 = QStringLiteral("Valor grande demais: ") + mostrado;
    r.motivo2 = QStringLiteral("O maior valor aceito é ") + formatGrouped(Decimal::fromInt(kMaiorValorDigitado) +
                                                                          Decimal::fromScaled(99, 2));
    return r;
  }
  r.valor = *v;
  return r;
}

std::optional<Decimal> parseDisplayed(QStringView shown) {
  QString t = shown.trimmed().toString();
  if (t.startsWith(u"R$")) t = t.mid(2).trimmed();
  if (t.isEmpty()) return std::nullopt;
  qsizetype i = (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
  qsizetype comma = t.indexOf(u',');
  if (comma >= 0 && t.indexOf(u',', comma + 1) >= 0) return std::nullopt;
  QString intPart = t.mid(i, (comma >= 0 ? comma : t.size()) - i);
  // Dots must group by three: "1.234.567".
  if (intPart.contains(u'.')) {
    const auto groups = intPart.split(u'.');
    if (groups[0].isEmpty() || groups[0].size() > 3) return std::nullopt;
    for (qsizetype g = 1; g < groups.size(); ++g)
      if (groups[g].size() != 3) return std::nullopt;
  }
  QString plain = t.left(i) + QString(intPart).remove(u'.') + (comma >= 0 ? t.mid(comma) : QString());
  return parseAmount(plain);
}

}  // namespace ventara
