#include "payment/Seguranca.h"

namespace ventara {

SegurancaConfig lerSeguranca(const IniFile& ini) {
  const QString secao = QString::fromLatin1(kSecaoSeguranca);
  SegurancaConfig c;
  c.senhaServicoHash = ini.readString(secao, QStringLiteral("SenhaServico"), QString());
  c.segredoCodigoDiario = ini.readString(secao, QStringLiteral("SegredoCodigoDiario"), QString());
  return c;
}

}  // namespace ventara
