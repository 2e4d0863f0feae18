#pragma once
// The cash operations as the main window reaches them (menu "Sistema"):
//   "Suprimento" (Ctrl+R) -> abrirMovimento(this, ctx, TipoMovimento::Suprimento)
//   "Sangria" (Ctrl+S)    -> abrirMovimento(this, ctx, TipoMovimento::Sangria)
//   "Consultar o caixa" (Ctrl+X) -> abrirCaixa(this, ctx)
#include "cash/Contexto.h"
#include "cash/ReforcoCaixa.h"

class QWidget;

namespace ventara::cash {

// The supply or withdrawal window; true when a movement was recorded.
bool abrirMovimento(QWidget* pai, Contexto& ctx, TipoMovimento tipo);
// The cash consult window; nothing happens while a sale is open.
void abrirCaixa(QWidget* pai, Contexto& ctx);

}  // namespace ventara::cash
