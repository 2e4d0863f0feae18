#pragma once
// Check digits: EAN-13, GTIN, CPF and CNPJ.
#include <QString>
#include <QStringView>

namespace ventara {

// left-pad with "0" to at least 13 characters; the last character is the
// check digit; the rest "000000000000" -> no; weights 3,1,3,... from the right.
// Any character other than a digit answers no (Delphi's conversion would fail).
bool ValidarEAN13(QStringView barras);

// all digits, length 8, 12, 13 or 14, GS1 check digit.
bool ValidarGTIN(QStringView gtin);

// exactly 11 digits (the mask characters '.', '-', '/' and spaces are
// ignored) with both check digits right and not all the same digit:
// "00000000000", "11111111111" … have right check digits but are no one's CPF
// ("00000000000" stands for "not identified").
bool CPF(QStringView cpf);
// exactly 14 digits (mask characters ignored) with both check digits right and
// not all the same digit.
bool ValidaCNPJ(QStringView cnpj);
// True when the digits of s are all the same (and there is at least one).
bool digitosRepetidos(QStringView s);

// The check digit(s) computed for the leading digits ("" when they are not 9 / 12 digits).
QString digitosCPF(QStringView nineDigits);
QString digitosCNPJ(QStringView twelveDigits);

// Display masks: 11 digits -> "999.999.999-99", 14 -> "99.999.999/9999-99";
// anything else is returned trimmed and unchanged.
QString formatarCPFCNPJ(QStringView doc);

}  // namespace ventara
