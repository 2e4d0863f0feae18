#pragma once
// The one entry the payment window reaches (through the terminal's
// ContextoPagamento::lancarCrediario) for an amount received as "CREDIARIO":
//   - a "CONTA CORRENTE" customer: one debit "COMPRA REALIZADA" of the amount on
//     the current account (balance before = TBCLIENTES.SALDOCC), guarded against
//     a double posting within 5 seconds;
//   - any other customer with PARCELAUNICA other than "N": one installment;
//   - PARCELAUNICA "N": the installment window.
// Shows the messages of a failure and answers false (the attempt stops: the
// payment window puts the focus back on the form); true = the amount is posted.
#include "payment/credito/Crediario.h"

#include <functional>

class QWidget;

namespace ventara {

// The installment window as the entry point opens it (tests give their own).
using JanelaParcelas = std::function<bool(LancaConta&, QWidget*)>;

bool lancarCrediario(ContextoCrediario& ctx, const DadosCrediario& venda, Decimal valor, QWidget* parent = nullptr,
                     const JanelaParcelas& janela = {});

// The same for what the payment window hands over (ContextoPagamento::lancarCrediario).
inline bool lancarCrediario(ContextoCrediario& ctx, const EntradaPagamento& venda, Decimal valor,
                            QWidget* parent = nullptr) {
  return lancarCrediario(ctx, DadosCrediario::de(venda), valor, parent);
}

}  // namespace ventara
