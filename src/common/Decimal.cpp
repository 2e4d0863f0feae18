#include "common/Decimal.h"

#include <cmath>
#include <stdexcept>

namespace ventara {
namespace {

constexpr int64_t kPow10[] = {1LL,
                              10LL,
                              100LL,
                              1000LL,
                              10000LL,
                              100000LL,
                              1000000LL,
                              10000000LL,
                              100000000LL,
                              1000000000LL,
                              10000000000LL,
                              100000000000LL,
                              1000000000000LL,
                              10000000000000LL,
                              100000000000000LL,
                              1000000000000000LL,
                              10000000000000000LL,
                              100000000000000000LL,
                              1000000000000000000LL};

// n / d rounded half away from zero (d > 0).
__int128 divRound(__int128 n, __int128 d) {
  __int128 q = n / d;
  __int128 r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += (n < 0) ? -1 : 1;
  return q;
}

}  // namespace

Decimal Decimal::fromScaled(int64_t value, int scale) {
  if (scale < 0 || scale > 18) throw std::out_of_range("Decimal scale");
  if (scale <= kScale) return fromRaw(value * kPow10[kScale - scale]);
  return fromRaw(int64_t(divRound(value, kPow10[scale - kScale])));
}

Decimal Decimal::fromDouble(double v) {
  return fromRaw(static_cast<int64_t>(std::llround(v * double(kOne))));
}

std::optional<Decimal> Decimal::parse(QStringView text) {
  QStringView t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool neg = false;
  if (t.front() == u'-' || t.front() == u'+') {
    neg = t.front() == u'-';
    t = t.mid(1);
  }
  if (t.isEmpty()) return std::nullopt;
  qsizetype lastDot = t.lastIndexOf(u'.'), lastComma = t.lastIndexOf(u',');
  qsizetype sep = std::max(lastDot, lastComma);
  QChar sepChar = sep >= 0 ? t[sep] : QChar();
  // A lone separator kind that repeats ("1.234.567") is a thousands separator.
  if (sep >= 0 && t.count(sepChar) > 1) sep = -1;
  __int128 intPart = 0;
  int64_t frac = 0;
  int fracDigits = 0;
  bool anyDigit = false, roundUp = false;
  for (qsizetype i = 0; i < t.size(); ++i) {
    QChar c = t[i];
    if (i == sep) continue;
    if (c == u'.' || c == u',') {
      if (sep >= 0 && i > sep) return std::nullopt;  // grouping after the decimals
      continue;                                       // thousands separator
    }
    if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    int d = c.unicode() - '0';
    anyDigit = true;
    if (sep >= 0 && i > sep) {
      if (fracDigits < kScale) {
        frac = frac * 10 + d;
        ++fracDigits;
      } else if (fracDigits == kScale) {
        roundUp = d >= 5;
        ++fracDigits;
      }
    } else {
      intPart = intPart * 10 + d;
      if (intPart > __int128(INT64_MAX / kOne)) return std::nullopt;
    }
  }
  if (!anyDigit) return std::nullopt;
  while (fracDigits < kScale) {
    frac *= 10;
    ++fracDigits;
  }
  __int128 raw = intPart * kOne + frac + (roundUp ? 1 : 0);
  if (raw > __int128(INT64_MAX)) return std::nullopt;  // e.g. "922337203685477,9999"
  return fromRaw(int64_t(neg ? -raw : raw));
}

int64_t Decimal::toScaled(int scale) const {
  if (scale < 0 || scale > kScale) throw std::out_of_range("Decimal scale");
  return int64_t(divRound(raw_, kPow10[kScale - scale]));
}

Decimal Decimal::truncated(int places) const {
  if (places < 0 || places > kScale) throw std::out_of_range("Decimal places");
  int64_t unit = kPow10[kScale - places];
  return fromRaw(raw_ / unit * unit);
}

Decimal Decimal::rounded(int places) const {
  if (places < 0 || places > kScale) throw std::out_of_range("Decimal places");
  int64_t unit = kPow10[kScale - places];
  return fromRaw(int64_t(divRound(raw_, unit) * unit));
}

QString Decimal::toString(int places) const {
  int64_t v = toScaled(places);
  bool neg = v < 0;
  uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  uint64_t unit = uint64_t(kPow10[places]);
  QString s = QString::number(a / unit);
  if (places > 0) s += u'.' + QString::number(a % unit).rightJustified(places, u'0');
  return neg ? u'-' + s : s;
}

Decimal Decimal::operator*(Decimal o) const {
  return fromRaw(int64_t(divRound(__int128(raw_) * o.raw_, kOne)));
}

Decimal Decimal::operator/(Decimal o) const {
  if (o.raw_ == 0) throw std::domain_error("division by zero");
  __int128 n = __int128(raw_) * kOne;
  __int128 d = o.raw_;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return fromRaw(int64_t(divRound(n, d)));
}

}  // namespace ventara
