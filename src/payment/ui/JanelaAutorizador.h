#pragma once
// The supervisor authorisation on the window FrmAutoriza.
#include "payment/Autorizacao.h"

#include <QPointer>
#include <QWidget>

namespace ventara {

class Dialogs;

// Shows FrmAutoriza modally.
class JanelaAutorizador : public Autorizador {
 public:
  JanelaAutorizador(Operadores& operadores, Dialogs& dialogs, QWidget* parent);
  ResultadoAutorizacao Autorizar(const QString& titulo) override;

 private:
  Operadores& operadores_;
  Dialogs& dialogs_;
  QPointer<QWidget> parent_;
};

}  // namespace ventara
