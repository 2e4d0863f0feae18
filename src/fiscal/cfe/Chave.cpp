#include "fiscal/cfe/Chave.h"

namespace ventara {

QString chaveSemPrefixo(const QString& chave) {
  return chave.startsWith(QLatin1String("CFe")) ? chave.mid(3) : chave;
}

}  // namespace ventara
