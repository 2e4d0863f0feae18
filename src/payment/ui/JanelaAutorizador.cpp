#include "payment/ui/JanelaAutorizador.h"

#include "payment/ui/FrmAutoriza.h"

namespace ventara {

JanelaAutorizador::JanelaAutorizador(Operadores& operadores, Dialogs& dialogs, QWidget* parent)
    : operadores_(operadores), dialogs_(dialogs), parent_(parent) {}

ResultadoAutorizacao JanelaAutorizador::Autorizar(const QString& titulo) {
  FrmAutoriza janela(operadores_, dialogs_, parent_);
  if (!titulo.isEmpty()) janela.setTitulo(titulo);
  if (janela.exec() != QDialog::Accepted) return {};
  return janela.resultado();
}

}  // namespace ventara
