#pragma once
// The one entry the payment window reaches (through the terminal's
// ContextoPagamento::lancarCrediario) for an amount received as "CREDIARIO":
//   - a "CONTA CORRENTE" customer: one debit "COMPRA REALIZADA" of the amount on
//     the current account (balance before = TBCLIENTES.SALDOCC), guarded against
//     a double posting within 5 seconds;
//   - any other customer with PARCELAUNICA other than "N": one installment;
//   - PARCELAUNICA "N": the installment window (JanelaParcelas, given by the
//     windows: FrmLancaConta::executar over the payment window).
// Shows the messages of a failure and answers false (the attempt stops: the
// payment window puts the focus back on the form); true = the amount is posted.
#include "payment/credito/Crediario.h"

#include <functional>

namespace ventara {

// The installment window over an opened account: true = installments saved.
using JanelaParcelas = std::function<bool(LancaConta&)>;

// Without a window (`janela` empty) an amount that needs one is refused with a message.
bool lancarCrediario(ContextoCrediario& ctx, const DadosCrediario& venda, Decimal valor,
                     const JanelaParcelas& janela);

// The same for what the payment window hands over (ContextoPagamento::lancarCrediario).
inline bool lancarCrediario(ContextoCrediario& ctx, const EntradaPagamento& venda, Decimal valor,
                            const JanelaParcelas& janela) {
  return lancarCrediario(ctx, DadosCrediario::de(venda), valor, janela);
}

}  // namespace ventara
