#include "fiscal/integrador/PresencaIntegrador.h"

#include "common/Dialogs.h"

namespace ventara {

bool VerificarIntegrador(const std::function<bool()>& localizar, Dialogs& dialogs) {
  const QString nao = QStringLiteral("Não foi possivel encontrar o Integrador Fiscal");
  const QString inicie = QStringLiteral("Inicie o integrador e clique OK");
  bool achou = localizar();
  if (!achou) {
    dialogs.aviso(nao, inicie);
    achou = localizar();
  }
  if (!achou) {
    dialogs.aviso(QStringLiteral("Ainda não foi possivel encontrar o Integrador Fiscal"), inicie);
    achou = localizar();
  }
  if (!achou) {
    dialogs.aviso(nao, QStringLiteral("O Programa será fechaodo"));
    return false;
  }
  dialogs.aviso(QStringLiteral("Integrador está presente"));
  return true;
}

}  // namespace ventara
