#pragma once
// In production the NFC-e reaches the state through the state Integrador (Ceará): the
// same messages as the web service (enviNFe, consStatServ, consSitNFe), handed to the
// Integrador's component "NFCe" by files, one method per service:
//
//   Componente "NFCe", Metodo "NFeAutorizacao4" | "NFeStatusServico4" | "NFeConsultaProtocolo4"
//   Parametros: versaoDados = "4.00"; dados = the service's message (nfeDadosMsg content, CDATA)
//   Answer:     Codigo "AP" and the field "retorno" = the service's answer (SOAP or the ret* element)
//
// Any other answer code is the Integrador's refusal; no answer is a failure without
// an answer from the state, as a time-out of the web service.
#include <functional>
#include <memory>

#include "fiscal/nfce/TransporteNFCe.h"

namespace ventara {
struct FiscalSettings;
}
namespace ventara::integrador {
class Cliente;
}

namespace ventara::nfce {

inline constexpr const char* kComponenteNFCe = "NFCe";

class TransporteIntegrador : public TransporteNFCe {
 public:
  TransporteIntegrador(integrador::Cliente& cliente, bool homologacao, int cUF)
      : cliente_(cliente), homologacao_(homologacao), cUF_(cUF) {}
  RetornoSefaz autorizar(const QByteArray& nfeAssinada, int idLote) override;
  RetornoSefaz status() override;
  RetornoSefaz consultar(const QString& chave) override;

 private:
  RetornoSefaz pedir(const char* metodo, const QByteArray& envelope);
  integrador::Cliente& cliente_;
  bool homologacao_;
  int cUF_;
};

// The road of the environment: production with the Integrador goes through it;
// homologation (or no Integrador) talks to the web service over TLS.
std::unique_ptr<TransporteNFCe> criarTransporteNFCe(const ConfigTransporte& config, integrador::Cliente* integrador);

// Wraps every transport criarTransporteNFCe makes from now on (benchmarks: the time
// the state takes, apart from ours); an empty function stops it.
using EnvoltorioTransporteNFCe = std::function<std::unique_ptr<TransporteNFCe>(std::unique_ptr<TransporteNFCe>)>;
void setEnvoltorioTransporteNFCe(EnvoltorioTransporteNFCe envoltorio);

}  // namespace ventara::nfce
