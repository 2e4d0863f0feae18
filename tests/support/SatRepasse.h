#pragma once
// A device that forwards every command to another one, with hooks run before
// and after each (named by the command): tests throw fault switches mid-sale
// with it, benchmarks time the unit's own share.
#include "fiscal/cfe/SatDevice.h"

#include <functional>

namespace ventara::test {

class SatRepasse final : public SatDevice {
 public:
  explicit SatRepasse(SatDevice& d) : d_(d) {}
  std::function<void(const char*)> antes, depois;

#define VENTARA_REPASSA(nome, assinatura, args) \
  SatRetorno nome assinatura override {         \
    if (antes) antes(#nome);                    \
    SatRetorno r = d_.nome args;                \
    if (depois) depois(#nome);                  \
    return r;                                   \
  }
  VENTARA_REPASSA(AtivarSAT, (int s, int sc, const QString& c, const QString& j, int uf), (s, sc, c, j, uf))
  VENTARA_REPASSA(ComunicarCertificadoICPBRASIL, (int s, const QString& c, const QString& x), (s, c, x))
  VENTARA_REPASSA(EnviarDadosVenda, (int s, const QString& c, const QByteArray& x), (s, c, x))
  VENTARA_REPASSA(CancelarUltimaVenda, (int s, const QString& c, const QString& k, const QByteArray& x),
                  (s, c, k, x))
  VENTARA_REPASSA(ConsultarSAT, (int s), (s))
  VENTARA_REPASSA(TesteFimAFim, (int s, const QString& c, const QByteArray& x), (s, c, x))
  VENTARA_REPASSA(ConsultarStatusOperacional, (int s, const QString& c), (s, c))
  VENTARA_REPASSA(ConsultarNumeroSessao, (int s, const QString& c, int n), (s, c, n))
  VENTARA_REPASSA(ConfigurarInterfaceDeRede, (int s, const QString& c, const QByteArray& x), (s, c, x))
  VENTARA_REPASSA(AssociarAssinatura, (int s, const QString& c, const QString& v, const QString& a), (s, c, v, a))
  VENTARA_REPASSA(AtualizarSoftwareSAT, (int s, const QString& c), (s, c))
  VENTARA_REPASSA(ExtrairLogs, (int s, const QString& c), (s, c))
  VENTARA_REPASSA(BloquearSAT, (int s, const QString& c), (s, c))
  VENTARA_REPASSA(DesbloquearSAT, (int s, const QString& c), (s, c))
  VENTARA_REPASSA(TrocarCodigoDeAtivacao, (int s, const QString& c, int o, const QString& n, const QString& k),
                  (s, c, o, n, k))
#undef VENTARA_REPASSA

 private:
  SatDevice& d_;
};

}  // namespace ventara::test
