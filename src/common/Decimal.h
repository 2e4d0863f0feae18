#pragma once
// Exact decimal for money and quantities: a signed 64-bit integer scaled by
// 10^4. Four places hold every NUMERIC(18,2)/(18,3) of the database exactly
// and leave room for the intermediate products of pricing.
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

namespace ventara {

class Decimal {
 public:
  static constexpr int kScale = 4;
  static constexpr int64_t kOne = 10000;

  constexpr Decimal() = default;
  static constexpr Decimal fromRaw(int64_t raw) { Decimal d; d.raw_ = raw; return d; }
  static constexpr Decimal fromInt(int64_t v) { return fromRaw(v * kOne); }
  // value × 10^-scale (scale may be 0..18); digits past the fourth place round half away from zero.
  static Decimal fromScaled(int64_t value, int scale);
  // Nearest decimal to a double (half away from zero at the fourth place). Only
  // for values that arrive as floating point from outside (device answers).
  static Decimal fromDouble(double v);
  // "12", "-3,5", "1.234,56", "1234.56", " 7 " (pt_BR or C notation). A text with
  // both '.' and ',' takes the last one as the decimal separator. No exponent.
  // Empty or malformed text, or more than four decimals that are not zeros
  // beyond the fourth, gives nullopt; extra decimals are rounded half away from zero.
  static std::optional<Decimal> parse(QStringView text);

  constexpr int64_t raw() const { return raw_; }
  // The value at another scale (0..4), rounded half away from zero.
  int64_t toScaled(int scale) const;
  double toDouble() const { return double(raw_) / double(kOne); }
  int64_t integerPart() const { return raw_ / kOne; }

  constexpr bool isZero() const { return raw_ == 0; }
  constexpr bool isNegative() const { return raw_ < 0; }
  constexpr Decimal abs() const { return fromRaw(raw_ < 0 ? -raw_ : raw_); }

  // Places 0..4. truncated: toward zero. rounded: half away from zero.
  Decimal truncated(int places) const;
  Decimal rounded(int places) const;

  // Plain text with '.' and exactly `places` decimals (rounded), e.g. "-12.50".
  QString toString(int places = kScale) const;

  constexpr Decimal operator-() const { return fromRaw(-raw_); }
  constexpr Decimal operator+(Decimal o) const { return fromRaw(raw_ + o.raw_); }
  constexpr Decimal operator-(Decimal o) const { return fromRaw(raw_ - o.raw_); }
  // Product and quotient keep four places, rounded half away from zero.
  Decimal operator*(Decimal o) const;
  Decimal operator/(Decimal o) const;  // division by zero throws std::domain_error
  Decimal& operator+=(Decimal o) { raw_ += o.raw_; return *this; }
  Decimal& operator-=(Decimal o) { raw_ -= o.raw_; return *this; }
  Decimal& operator*=(Decimal o) { return *this = *this * o; }
  Decimal& operator/=(Decimal o) { return *this = *this / o; }

  constexpr auto operator<=>(const Decimal&) const = default;
  constexpr bool operator==(const Decimal&) const = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace ventara
