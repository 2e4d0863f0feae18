#pragma once
// pt_BR number texts (decimal comma, thousands dot) on Decimal, no double.
// Every format of the program goes through here:
//   "#0.00", "0.00", "R$ 0.00", "0.000", "##0.000", "##0.00", "###.##", "0,00"-style
//   display patterns -> formatFloat (Delphi FormatFloat subset);
//   "%8.2f", "%6.3f", "%8.2n", "%10.2f" -> formatPrintf (Delphi Format subset).
// Rounding to the shown places is half away from zero, as Delphi's text conversion.
#include <QString>
#include <QStringView>
#include <optional>

#include "common/Decimal.h"

namespace ventara {

// "#0.00": "12,50", "0,00", "-3,10", no thousands separator.
QString formatMoney(Decimal v);
// Quantities with three decimals: "1,000", "0,250".
QString formatQty(Decimal v);
// "1.234,56": thousands-grouped with `places` decimals (the "%n" form without width).
QString formatGrouped(Decimal v, int places = 2);

// Delphi FormatFloat with the pt_BR separators. Pattern characters: '0' (digit
// always shown), '#' (digit shown when significant), '.' (decimal point, the first
// one), ',' (thousands grouping when anywhere before the point), text in '...' or
// "..." and any other character are copied as literals ("R$ 0.00" -> "R$ 12,50").
// Only the first ';'-section is used. "###.##" of 0 gives "" (as Delphi).
QString formatFloat(QStringView pattern, Decimal v);

// Delphi Format of one value: "%[-][width][.prec](f|n)" -> right-aligned in `width`
// ("-": left-aligned), `prec` decimals (default 2), 'n' with thousands dots.
// "%8.2f" of 12.5 -> "   12,50"; "%8.2n" of 1234.5 -> "1.234,50". An invalid
// pattern yields an empty text.
QString formatPrintf(QStringView fmt, Decimal v);
// The same with the pieces given: width, decimals, thousands grouping.
QString formatFixed(Decimal v, int width, int places, bool grouped = false);

// item-list line (fixed pitch): item number left-padded with "0" to 3, a
// space, the first 38 characters of the description right-padded with spaces, the
// price "#0.00" in 8, the quantity "#0.00" in 7, a space, the total "#0.00" in 7
// (numbers left-padded with spaces; a wider number is kept whole).
QString linhaItem(int item, QStringView descricao, Decimal preco, Decimal quantidade, Decimal total);

// The key an amount field stores for a typed key: "." becomes "," (Conventions).
inline QChar amountKey(QChar typed) { return typed == u'.' ? QChar(u',') : typed; }

// A typed amount: "12", "12,5", "12.5" (the typed '.' is the decimal comma), "-3,25",
// surrounding spaces ignored. At most one separator, digits only otherwise, at most
// four decimals (extra non-zero decimals are refused). Empty or garbage -> nullopt.
std::optional<Decimal> parseAmount(QStringView typed);

// A money amount typed by the operator into an amount field, checked so that a
// mistake is named instead of read as 0,00: digits with at most one decimal
// comma (a typed '.' is the comma), at most two decimals, no sign, not above
// kMaiorValorDigitado. Empty text is 0. When refused, `valor` is empty and
// `motivo` holds the two lines that say what was wrong.
struct ValorDigitado {
  std::optional<Decimal> valor;
  QString motivo1, motivo2;
  explicit operator bool() const { return valor.has_value(); }
};
inline constexpr int64_t kMaiorValorDigitado = 999999999;  // 999.999.999,99 and below
ValorDigitado lerValorDigitado(QStringView typed);

// A number shown by this program ("1.234,56", "12,50", "R$ 3,00", "  12,50") back to
// a Decimal: the "R$" prefix and spaces are ignored, '.' groups thousands, ',' is
// the decimal separator. nullopt on anything else.
std::optional<Decimal> parseDisplayed(QStringView shown);

}  // namespace ventara
