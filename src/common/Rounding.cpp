#include "common/Rounding.h"

#include <stdexcept>

namespace ventara {
namespace {

__int128 pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

void checkPlaces(int places) {
  if (places < 0 || places > Decimal::kScale) throw std::out_of_range("rounding places");
}

// A value that fits a Decimal; out-of-range results keep the argument (a failing
// computation returns the value).
bool fitsRaw(__int128 raw) { return raw >= INT64_MIN && raw <= INT64_MAX; }

}  // namespace

Decimal TruncarCentavos(Decimal x) {
  if (x.isNegative()) return x;
  // x × 100 + 0.0009 at scale 4; its integer part is the number of cents.
  __int128 scaled = __int128(x.raw()) * 100 + 9;
  __int128 cents = scaled / Decimal::kOne;
  __int128 raw = cents * (Decimal::kOne / 100);
  return fitsRaw(raw) ? Decimal::fromRaw(int64_t(raw)) : x;
}

Decimal roundHalfEven(Decimal x, int places) {
  checkPlaces(places);
  int64_t unit = int64_t(pow10(Decimal::kScale - places));
  int64_t q = x.raw() / unit, r = x.raw() % unit;
  int64_t ar = r < 0 ? -r : r;
  if (2 * ar > unit || (2 * ar == unit && (q % 2 != 0))) q += x.isNegative() ? -1 : 1;
  __int128 raw = __int128(q) * unit;
  return fitsRaw(raw) ? Decimal::fromRaw(int64_t(raw)) : x;
}

Decimal truncar(Decimal x, QStringView trucar) {
  if (x.isNegative()) return x;
  if (trucar == u"N") return roundHalfEven(x, 2);
  return TruncarCentavos(x);
}

Decimal arredondarABNT(__int128 value, int scale, int places) {
  checkPlaces(places);
  if (scale < 0 || scale > 18) throw std::out_of_range("ABNT scale");
  bool neg = value < 0;
  __int128 a = neg ? -value : value;
  __int128 kept;
  if (scale <= places) {
    kept = a * pow10(places - scale);
  } else {
    int k = scale - places;           // dropped digits
    __int128 unit = pow10(k);
    kept = a / unit;
    __int128 dropped = a % unit;
    __int128 half = unit / 2;         // 5 followed by k-1 zeros
    if (dropped > half) {
      // Beyond the half by at most 0.00001 of the kept place (10 × beyond / unit <= 1e-5,
      // the Delphi routine's measure) counts as the half itself.
      __int128 beyond = dropped - half;
      bool tie = beyond * 1000000 <= unit;
      if (!tie || kept % 2 != 0) ++kept;
    } else if (dropped == half) {
      if (kept % 2 != 0) ++kept;
    }
  }
  __int128 raw = kept * pow10(Decimal::kScale - places);
  if (neg) raw = -raw;
  if (!fitsRaw(raw)) throw std::overflow_error("ABNT rounding overflow");
  return Decimal::fromRaw(int64_t(raw));
}

Decimal arredondarABNT(Decimal x, int places) {
  return arredondarABNT(__int128(x.raw()), Decimal::kScale, places);
}

Decimal arredondarABNTProduto(Decimal a, Decimal b, int places) {
  return arredondarABNT(__int128(a.raw()) * b.raw(), 2 * Decimal::kScale, places);
}

}  // namespace ventara
