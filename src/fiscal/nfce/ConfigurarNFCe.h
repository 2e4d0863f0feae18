#pragma once
// ConfigurarNFCe: what the emission needs from the settings — the web-service
// addresses of the environment (homologation: AM; production: CE), the shop's A1
// certificate from "NFCeCFG.ini" with the expiry warning, the CA bundle the server is
// checked against, and the folder of the notes' XML. And the status service query.
//
// "NFCeCFG.ini" [WebService] (optional): CABundle (PEM file of the authorities; empty:
// the system's), URLAutorizacao and URLStatus (a training terminal pointed at
// tools/sefaz-sim). The password is read here and handed only to the certificate and
// the transport.
#include <QDate>
#include <QStringList>
#include <optional>

#include "fiscal/EnvioCFe.h"
#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/TransporteNFCe.h"

namespace ventara {
class Paths;
struct FiscalSettings;
}  // namespace ventara

namespace ventara::nfce {

struct PreparoNFCe {
  ConfigTransporte transporte;
  std::optional<CertificadoA1> certificado;
  QString erroCertificado;                  // why it could not be loaded (never the password)
  std::optional<AvisoCertificado> aviso;    // the expiry warning to show, if any
  QString pastaXml;                         // the sales folder
};

PreparoNFCe ConfigurarNFCe(const Paths& paths, const FiscalSettings& settings, const QDate& hoje);

// The status service ("Status Serviço NFCE", button "Status"): the answer's lines,
// also appended to the progress window. A failed query gives "Falha: " + the reason.
QStringList ConsultarStatusNFCe(TransporteNFCe& transporte, ProgressoCFe& progresso);

}  // namespace ventara::nfce
