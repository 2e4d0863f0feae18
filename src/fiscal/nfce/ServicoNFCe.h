#pragma once
// What the settings page "NFCe" and the terminal's "Status Serviço NFCE" ask of the
// shop's certificate and of the state, without a window: the certificate loaded with
// the settings given (its holder and validity, or why it cannot be loaded, and the
// expiry warnings of the typed date) and the state's status service through the
// transport of the settings. The certificate's password and the CSC never reach the
// lines given back.
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

#include "fiscal/nfce/ConfigurarNFCe.h"

namespace ventara {
class Clock;
class Paths;
struct FiscalSettings;
}  // namespace ventara

namespace ventara::nfce {

// Builds the transport a status query goes through.
using FabricaTransporte = std::function<std::unique_ptr<TransporteNFCe>(const ConfigTransporte&)>;

struct ConferenciaCertificado {
  PreparoNFCe preparo;
  QStringList linhas;  // what is to be said of the certificate, one finding a line
};

// The lines of the certificate of `p` at `agora`: "Certificado: " + holder and "Válido
// até dd/MM/yyyy" (and "O certificado digital está vencido" past it), or why it could
// not be loaded; then the expiry warning of the typed date. No empty line.
QStringList linhasCertificado(const PreparoNFCe& p, const QDateTime& agora);

class ServicoNFCe {
 public:
  // `fabrica`: the transport of a status query (empty: the web service over TLS).
  explicit ServicoNFCe(FabricaTransporte fabrica = {});

  // ConfigurarNFCe with `settings` (the certificate loaded) and its lines.
  ConferenciaCertificado conferirCertificado(const Paths& paths, const FiscalSettings& settings,
                                             const Clock& clock) const;

  // The status service for `config`: the answer's lines, also appended to `progresso`;
  // "Falha: " + the reason when there is no answer.
  QStringList status(const ConfigTransporte& config, ProgressoCFe& progresso) const;

 private:
  FabricaTransporte fabrica_;
};

}  // namespace ventara::nfce
