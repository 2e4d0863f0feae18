#pragma once
// Maps the members of a plain struct to the fields of a dBase layout by field
// name, resolved once, so the typed work tables copy rows without name lookups.
#include <QDate>
#include <QString>

#include <initializer_list>
#include <limits>
#include <variant>
#include <vector>

#include "common/Decimal.h"
#include "store/dbf/DbfTable.h"

namespace ventara {

// Field kinds of the work tables. Integers are dBase numbers without decimals;
// floats keep the four places of Decimal, so money and quantities go in and
// out exactly.
namespace dbffield {
constexpr int kIntWidth = 11;
constexpr int kSmallIntWidth = 6;
constexpr int kFloatWidth = 20;
constexpr int kFloatDecimals = 4;
inline DbfField text(const char* name, int width) { return {QLatin1String(name), DbfType::Character, width, 0}; }
inline DbfField integer(const char* name) { return {QLatin1String(name), DbfType::Numeric, kIntWidth, 0}; }
inline DbfField smallInteger(const char* name) {
  return {QLatin1String(name), DbfType::Numeric, kSmallIntWidth, 0};
}
inline DbfField real(const char* name) { return {QLatin1String(name), DbfType::Float, kFloatWidth, kFloatDecimals}; }
inline DbfField date(const char* name) { return {QLatin1String(name), DbfType::Date, 8, 0}; }
}  // namespace dbffield

template <class S>
class DbfBinding {
 public:
  using Member = std::variant<QString S::*, Decimal S::*, QDate S::*, int S::*, int64_t S::*>;
  struct Entry {
    const char* name;
    Member member;
  };

  // Entries whose field is not in the layout are left out (Tb002 has no CANCEL).
  DbfBinding(const DbfLayout& layout, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      int i = layout.indexOf(QString::fromLatin1(e.name));
      if (i >= 0) bound_.push_back({i, e.member});
    }
  }

  void write(const S& s, DbfRecord& r) const {
    for (const Bound& b : bound_) {
      std::visit(
          [&](auto m) {
            using T = std::decay_t<decltype(s.*m)>;
            if constexpr (std::is_same_v<T, QString>) r.setText(b.index, s.*m);
            else if constexpr (std::is_same_v<T, Decimal>) r.setNumber(b.index, s.*m);
            else if constexpr (std::is_same_v<T, QDate>) r.setDate(b.index, s.*m);
            else r.setInteger(b.index, int64_t(s.*m));
          },
          b.member);
    }
  }

  void read(const DbfRecord& r, S& s) const {
    for (const Bound& b : bound_) {
      std::visit(
          [&](auto m) {
            using T = std::decay_t<decltype(s.*m)>;
            if constexpr (std::is_same_v<T, QString>) s.*m = r.text(b.index);
            else if constexpr (std::is_same_v<T, Decimal>) s.*m = r.number(b.index);
            else if constexpr (std::is_same_v<T, QDate>) s.*m = r.date(b.index);
            else {
              int64_t v = r.number(b.index).integerPart();
              if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
                throw DbfError(QStringLiteral("%1 in field %2 is out of range").arg(v).arg(r.layout()[b.index].name));
              s.*m = T(v);
            }
          },
          b.member);
    }
  }

 private:
  struct Bound {
    int index;
    Member member;
  };
  std::vector<Bound> bound_;
};

}  // namespace ventara
