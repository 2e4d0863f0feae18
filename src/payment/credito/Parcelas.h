#pragma once
// The money and date rules of installments, without database or window:
// splitting an amount into n installments, the codes, due dates and history
// texts of a generated set, and the edits of the installment window (a value
// that redistributes the rest, a first due date that moves the others).
//
// Installments always truncate to cents (truncarParcela). Whatever the
// truncation leaves over goes to the first installment (100,00 in 3 gives
// 33,34 + 33,33 + 33,33), and the sum of a set always equals the amount: the
// few cent differences the rule itself cannot place (an edited value whose
// rest does not split evenly) go to the last installment.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "common/Decimal.h"

namespace ventara {

inline constexpr int kMaxParcelas = 99;  // the code and the history carry the number in 2 digits

// n installments of `valor` (valor > 0, 1 <= n): every installment is the
// quotient truncated to cents, the first takes what the truncation left; the
// sum equals `valor`. Empty for invalid arguments.
std::vector<Decimal> valoresParcelas(Decimal valor, int n);

// The values after installment `editada` (0-based) was set to `novo`: every
// other installment becomes (total − novo) / (n − 1) truncated to cents, and
// the last of them takes the cents that make the sum equal `total`.
// nullopt when the edit cannot be spread: a single installment, a value not
// above zero or not below the total, or a rest below one cent per installment.
std::optional<std::vector<Decimal>> redistribuirValores(const std::vector<Decimal>& valores, int editada,
                                                        Decimal novo, Decimal total);

// Due date of installment k (1-based): the account date + k × period days.
inline QDate vencimentoParcela(const QDate& dataConta, int k, int periodo) {
  return dataConta.addDays(qint64(k) * periodo);
}

// The due dates after the first one was set to `primeira`: the following ones
// get primeira + 1 × period, + 2 × period ... (days, not months).
std::vector<QDate> moverVencimentos(const std::vector<QDate>& vencimentos, const QDate& primeira, int periodo);

// "COMPRA PARCELADA " + " " + "01" + "/" + "03".
QString historicoParcela(const QString& historico, int k, int n);
// Base code (6 characters of counter "CONTASR") + k in 2 digits.
QString codigoParcela(const QString& base, int k);

// The checks made on leaving "Período", in their order; the message lines of the
// first that fails, or an empty list.
QStringList validarParcelamento(int parcelas, int periodo);

}  // namespace ventara
