/*
 * Opens the supply or withdrawal window and the cash consult window modally; the consult does
 * nothing while a sale is open.
 */
#include "cash/ui/Entradas.h"

#include "cash/ui/FrmCaixa.h"
#include "cash/ui/FrmReforcoCaixa.h"

namespace ventara::cash {

bool abrirMovimento(QWidget* pai, Contexto& ctx, TipoMovimento tipo) {
  FrmReforcoCaixa janela(ctx, tipo, pai);
  return janela.exec() == QDialog::Accepted;
}

void abrirCaixa(QWidget* pai, Contexto& ctx) {
  if (ctx.vendendo()) return;
  FrmCaixa janela(ctx, pai);
  janela.exec();
}

}  // namespace ventara::cash
