#pragma once
// Exact amounts of the device: a scaled 64-bit integer with 8 decimal places,
// wide enough for quantity (4 places) times unit price (3 places) without loss.
#include <QString>
#include <cstdint>
#include <optional>

namespace satemu {

class Valor {
 public:
  static constexpr int64_t kEscala = 100000000;  // 10^8

  Valor() = default;
  static Valor bruto(int64_t v) {
    Valor r;
    r.v_ = v;
    return r;
  }
  static Valor inteiro(int64_t n) { return bruto(n * kEscala); }

  // "12", "12.5", "0.0065": digits, an optional point and at most `casas` places.
  // No sign, no exponent, no thousands separator (the layout's number format).
  static std::optional<Valor> ler(const QString& texto, int casas);

  int64_t bruto() const { return v_; }
  bool zero() const { return v_ == 0; }
  bool positivo() const { return v_ > 0; }
  Valor operator+(Valor o) const { return bruto(v_ + o.v_); }
  Valor operator-(Valor o) const { return bruto(v_ - o.v_); }
  Valor& operator+=(Valor o) {
    v_ += o.v_;
    return *this;
  }
  bool operator<(Valor o) const { return v_ < o.v_; }
  bool operator>(Valor o) const { return v_ > o.v_; }
  bool operator==(const Valor& o) const = default;
  Valor vezes(Valor o) const;  // exact to 8 places (lower places truncated)
  // (this * num) / den, truncated to 8 places; used to apportion discounts.
  Valor proporcao(Valor num, Valor den) const;

  // To `casas` places: rounding by ABNT NBR 5891 (an exact half goes to the even
  // neighbour) or truncation.
  Valor arredondado(int casas) const;
  Valor truncado(int casas) const;
  // Text with exactly `casas` places and a point ("10.50").
  QString texto(int casas) const;

 private:
  int64_t v_ = 0;
};

}  // namespace satemu
