#include "store/RecordDigest.h"

#include "common/Md5.h"

namespace ventara {
namespace {

// A number as the shop's Windows settings write it: comma decimal separator,
// no trailing zeros ("12,5", "10", "-0,125").
QString numberText(Decimal d) {
  QString s = d.toString(Decimal::kScale);
  if (s.contains(u'.')) {
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
  }
  s.replace(u'.', u',');
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("MM-dd-yyyy")); }

QString valueText(const fb::Value& v) {
  using K = fb::ColumnKind;
  switch (v.kind) {
    case K::Text:
      return v.null || v.text.isEmpty() ? QStringLiteral("NULL") : v.text;
    case K::SmallInt:
    case K::Integer:
    case K::BigInt:
      return v.null ? QStringLiteral("NULL") : QString::number(v.integer);
    case K::Exact:
    case K::Float:
      return v.null ? QStringLiteral("NULL") : numberText(v.decimal);
    case K::Date:
      return v.null || !v.date.isValid() ? QStringLiteral("NULL") : dateText(v.date);
    case K::Timestamp:
      if (v.null || !v.date.isValid()) return QStringLiteral("NULL");
      if (!v.time.isValid() || v.time == QTime(0, 0)) return dateText(v.date);
      return dateText(v.date) + u' ' + v.time.toString(QStringLiteral("HH:mm:ss"));
    case K::Time:
      return v.null || !v.time.isValid() ? QStringLiteral("NULL") : v.time.toString(QStringLiteral("HH:mm:ss"));
    default:
      return v.null ? QString() : v.text;
  }
}

}  // namespace

QString ConcatenarCampos(const std::vector<fb::Value>& values) {
  QString out;
  for (const fb::Value& v : values) out += valueText(v);
  while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  return out;
}

QString ConcatenarCampos(const fb::Row& row) {
  std::vector<fb::Value> values;
  for (int i = 0; i < row.size(); ++i) values.push_back(row.at(i));
  return ConcatenarCampos(values);
}

QString ConcatenarCampos(const fb::Row& row, const QStringList& columns) {
  std::vector<fb::Value> values;
  for (const QString& c : columns) {
    int i = row.indexOf(c);
    if (i >= 0) values.push_back(row.at(i));
  }
  return ConcatenarCampos(values);
}

QString md5Digest(const QString& text) { return md5HexText(text); }

fb::Value textValue(const QString& v) {
  fb::Value r;
  r.kind = fb::ColumnKind::Text;
  r.null = v.isNull();
  r.text = v;
  return r;
}

fb::Value integerValue(std::optional<int64_t> v) {
  fb::Value r;
  r.kind = fb::ColumnKind::Integer;
  r.null = !v;
  r.integer = v.value_or(0);
  r.decimal = Decimal::fromInt(r.integer);
  return r;
}

fb::Value decimalValue(std::optional<Decimal> v) {
  fb::Value r;
  r.kind = fb::ColumnKind::Exact;
  r.null = !v;
  r.decimal = v.value_or(Decimal());
  return r;
}

fb::Value dateValue(const QDate& v) {
  fb::Value r;
  r.kind = fb::ColumnKind::Date;
  r.null = !v.isValid();
  r.date = v;
  return r;
}

fb::Value timeValue(const QTime& v) {
  fb::Value r;
  r.kind = fb::ColumnKind::Time;
  r.null = !v.isValid();
  r.time = v;
  return r;
}

fb::Value timestampValue(const QDateTime& v) {
  fb::Value r;
  r.kind = fb::ColumnKind::Timestamp;
  r.null = !v.isValid();
  r.date = v.date();
  r.time = v.time();
  return r;
}

}  // namespace ventara
