#pragma once
// A hand-made day of terminal "01" on 05/03/2024, with what the plain sums of
// the cash table would get wrong: a sale whose receipts were written net (from
// its payment rows) and that also has a change row, a sale written gross by
// another program with its change row, and a sale cancelled after payment.
// Terminal "02" and the day before have rows of their own.
#include "cash/ContextoCaixa.h"

namespace ventara::test {

inline const QDate kDia(2024, 3, 5);
inline const QDate kVespera(2024, 3, 4);

inline void montarDia(fb::Database& db) {
  const QString um = QStringLiteral("01");
  gravarCaixa(db, {"01", "2024-03-05", "TROCO INICIAL", "DINHEIRO", "CREDITO", "100"});
  gravarCaixa(db, {"01", "2024-03-05", "SANGRIA PARA O COFRE", "DINHEIRO", "DEBITO", "30"});
  // Net 50,00 paid 30,00 cash (40,00 handed over) and 20,00 by debit card.
  gravarVenda(db, QStringLiteral("A9100001"), kDia, um, dec("50"),
              {{QStringLiteral("DINHEIRO"), dec("30")}, {QStringLiteral("CARTAO DEBITO"), dec("20")}});
  gravarCaixa(db, {"01", "2024-03-05", "TROCO DO CLIENTE", "DINHEIRO", "DEBITO", "10", "S", "A9100001"});
  // Net 40,00 written by another program with the 50,00 handed over, and its change.
  gravarVenda(db, QStringLiteral("A9100002"), kDia, um, dec("40"), {});
  gravarCaixa(db, {"01", "2024-03-05", "VENDA A9100002", "DINHEIRO", "CREDITO", "50", "S", "A9100002"});
  gravarCaixa(db, {"01", "2024-03-05", "Troco do cliente", "DINHEIRO", "DEBITO", "10", "S", "A9100002"});
  // Paid by cheque, then cancelled.
  gravarVenda(db, QStringLiteral("A9100003"), kDia, um, dec("25"), {{QStringLiteral("CHEQUE"), dec("25")}}, true);
  gravarVenda(db, QStringLiteral("A9100004"), kDia, um, dec("12.34"), {{QStringLiteral("CHEQUE"), dec("12.34")}});
  // Not this drawer's.
  gravarCaixa(db, {"02", "2024-03-05", "TROCO INICIAL", "DINHEIRO", "CREDITO", "500"});
  gravarCaixa(db, {"01", "2024-03-04", "TROCO INICIAL", "DINHEIRO", "CREDITO", "70"});
  gravarVenda(db, QStringLiteral("A9100005"), kVespera, um, dec("8.90"), {{QStringLiteral("CARTAO CREDITO"), dec("8.90")}});
}

}  // namespace ventara::test
