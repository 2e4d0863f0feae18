#pragma once
// What the page "NFCe" of the settings window does beyond its fields: the
// certificate checks (the PFX loaded with its password, its holder and validity
// shown on the page, the expiry warnings of the typed date), the button "Status" that
// queries the state's status service, and the caption of the path when the
// certificate does not come from a PFX ("Usar OpenSSL" off). The certificate's
// password and the CSC stay in their masked fields: nothing here writes them to the
// page, the log or a message.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "fiscal/nfce/ConfigurarNFCe.h"
#include "fiscal/nfce/ServicoNFCe.h"

class QLabel;
class QPushButton;

namespace ventara {

class Clock;
class FrmMFEstatus;
class FrmSAT;

class PaginaNFCe : public QObject {
 public:
  using FabricaTransporte = nfce::FabricaTransporte;

  // Adds the certificate line and the button "Status" to the page of `janela` and
  // runs the checks once, quietly. `transporte` builds the web-service client (empty:
  // the real one over TLS).
  PaginaNFCe(FrmSAT& janela, const Clock& clock, FabricaTransporte transporte = {});
  ~PaginaNFCe() override;

  // ConfigurarNFCe with the window's fields: loads the certificate and shows what it
  // found on the page (holder, validity, why it cannot be loaded, the expiry warning).
  // `avisar` (after "Gravar"): the same lines also go to the page "Log de Comandos".
  nfce::PreparoNFCe configurar(bool avisar);

  // "Status": the status service's answer on the page "Log de Comandos" and the
  // progress window; the lines, or "Falha: " + the reason.
  QStringList Status();

  QLabel* certificado() const { return lblCertificado_; }
  QPushButton* botaoStatus() const { return btnStatus_; }

  // The caption of "Caminho" with "Usar OpenSSL" off (a certificate of the Windows store).
  static QString rotuloNumeroSerie();

 private:
  void atualizarRotuloCaminho();

  FrmSAT& janela_;
  const Clock& clock_;
  nfce::ServicoNFCe servico_;
  QLabel* lblCertificado_ = nullptr;
  QPushButton* btnStatus_ = nullptr;
  QLabel* lblCaminho_ = nullptr;
  FrmMFEstatus* progresso_ = nullptr;
};

}  // namespace ventara
