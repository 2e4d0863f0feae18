#include "payment/Autorizacao.h"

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

OperadorTemporario::OperadorTemporario(QString& operadorAtual, const QString& supervisor)
    : operadorAtual_(operadorAtual), salvo_(operadorAtual) {
  if (!supervisor.isEmpty()) operadorAtual_ = supervisor;
}

OperadorTemporario::~OperadorTemporario() { operadorAtual_ = salvo_; }

}  // namespace ventara
