#pragma once
// Money to cents (truncar, the truncation of money and installments)
// and the ABNT NBR 5891 rounding of the fiscal item values.
//
// These rules were first written for floating point. Decimal holds the values the
// database and the operator give exactly, so the rules are applied to the exact
// value: "+ 0.0009" still guards the truncation (it matters only for values with
// more than four places, i.e. the exact products below), and half-to-even decides
// ties of the exact value (the binary artefacts of a double are not reproduced:
// 1,135 rounds to 1,14, where a double 1.135 = 1.13499999... would give 1,13).
#include <QStringView>

#include "common/Decimal.h"

namespace ventara {

// for x >= 0 the integer part of x × 100 + 0.0009, divided by 100;
// a negative value is returned unchanged. 2,999 -> 2,99; -1,239 -> -1,239.
Decimal TruncarCentavos(Decimal x);

// Installments always truncate: the same rule.
inline Decimal truncarParcela(Decimal x) { return TruncarCentavos(x); }

// `truncar` under the terminal option TRUCAR: negative -> unchanged;
// TRUCAR "N" -> rounded to 2 places half to even; any other text -> TruncarCentavos.
// (Exactly "N": the option is a one-character flag that the terminal writes in capitals.)
Decimal truncar(Decimal x, QStringView trucar);

// Round to `places` (0..4), ties to the even neighbour (Delphi RoundTo/banker's).
// Used by RatearDesconto (rate to 4 places, shares to 2).
Decimal roundHalfEven(Decimal x, int places);

// ABNT NBR 5891 to `places` (0..4): the dropped part below half goes down, above
// half goes up; exactly half (a 5 followed by zeros) makes the kept last digit even.
// A remainder beyond the half of at most 0.00001 of the kept last place counts as
// the half itself (the floating-point tolerance of the Delphi routine, as it
// measures it); it can only occur for the exact products below.
Decimal arredondarABNT(Decimal x, int places);

// The same on an exact value value × 10^-scale (scale 0..18), e.g. a product of
// two Decimals at scale 8 with nothing rounded away first.
Decimal arredondarABNT(__int128 value, int scale, int places);

// ABNT rounding of a × b computed exactly (qCom × vUnCom -> vItem; v × percent).
Decimal arredondarABNTProduto(Decimal a, Decimal b, int places);

}  // namespace ventara
