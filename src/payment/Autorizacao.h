#pragma once
// Supervisor authorisation: the one entry point callers use (the window-backed
// implementation is payment/ui/JanelaAutorizador) and the operator stand-in
// while an authorised action runs.
#include "payment/Operadores.h"

#include <QString>

namespace ventara {

class Autorizador {
 public:
  virtual ~Autorizador() = default;
  // Asks for a supervisor's password under `titulo`; granted when `autorizado`.
  virtual ResultadoAutorizacao Autorizar(const QString& titulo) = 0;
};

// While alive, the current operator name is the authorising supervisor's (left as
// it is when the grant came from the daily code, which names no user); the saved
// name is put back on destruction.
class OperadorTemporario {
 public:
  OperadorTemporario(QString& operadorAtual, const QString& supervisor);
  ~OperadorTemporario();
  OperadorTemporario(const OperadorTemporario&) = delete;
  OperadorTemporario& operator=(const OperadorTemporario&) = delete;

 private:
  QString& operadorAtual_;
  QString salvo_;
};

}  // namespace ventara
