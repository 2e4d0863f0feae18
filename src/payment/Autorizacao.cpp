#include "payment/Autorizacao.h"

namespace ventara {

OperadorTemporario::OperadorTemporario(QString& operadorAtual, const QString& supervisor)
    : operadorAtual_(operadorAtual), salvo_(operadorAtual) {
  if (!supervisor.isEmpty()) operadorAtual_ = supervisor;
}

OperadorTemporario::~OperadorTemporario() { operadorAtual_ = salvo_; }

}  // namespace ventara
