#pragma once
// The cancellation of an authorised NFC-e at the state: the event 110111 (envEvento
// 1.00, one event in the batch), its infEvento signed with the shop's A1 certificate
// like the note, sent to NFeRecepcaoEvento4 through the NFC-e transport, and the
// answer (retEnvEvento: 128 for the batch; retEvento 135/155 registered, any other
// code refused with its reason). The registered event goes back as procEventoNFe.
// The justification, the key and the protocol are checked before anything is sent.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/CanceladorNFCe.h"
#include "fiscal/nfce/TransporteNFCe.h"

namespace ventara {
class Paths;
struct FiscalSettings;
}  // namespace ventara

namespace ventara::nfce {

struct PreparoNFCe;

// The event of `pedido` as sent, before its signature: envEvento with evento/infEvento
// of Id "ID110111" + key + "01". `homologacao` gives tpAmb; cOrgao and the issuer's
// CNPJ come from the key. The justification is sent with its runs of blanks reduced.
QByteArray montarEventoCancelamento(const PedidoCancelamentoNFCe& pedido, bool homologacao, int idLote = 1);

// What is wrong with `pedido` before it goes to the state; empty when nothing.
QString conferirPedidoCancelamento(const PedidoCancelamentoNFCe& pedido);

// Reads the service's answer; `eventoAssinado` is the envEvento sent (its evento goes
// into procEventoNFe). Throws std::runtime_error on an answer that cannot be read.
RespostaCancelamentoNFCe lerRetornoEvento(const QByteArray& resposta, const QByteArray& eventoAssinado);

// The "yyyy-MM-ddThh:mm:ss±hh:mm" of the layout, the offset always written.
QString dataHoraEvento(const QDateTime& d);

class CanceladorNFCeSefaz final : public CanceladorNFCe {
 public:
  // `transporte` and `certificado` outlive the canceller. `certificado` null: every
  // cancellation fails with `erroCertificado`.
  CanceladorNFCeSefaz(TransporteNFCe& transporte, const CertificadoA1* certificado, bool homologacao,
                      QString erroCertificado = {});
  RespostaCancelamentoNFCe cancelar(const PedidoCancelamentoNFCe& pedido) override;

  // The signed envEvento of the last cancellation tried (empty when none was signed).
  const QByteArray& eventoEnviado() const { return enviado_; }

 private:
  TransporteNFCe& transporte_;
  const CertificadoA1* certificado_;
  bool homologacao_;
  QString erroCertificado_;
  QByteArray enviado_;
};

// A canceller for the terminal, built from what the NFC-e emission uses: the transport
// settings and the certificate of ConfigurarNFCe (the event's address from
// "NFCeCFG.ini" [WebService] URLEvento when set, else the environment's table).
std::unique_ptr<CanceladorNFCe> criarCanceladorNFCe(PreparoNFCe preparo);
std::unique_ptr<CanceladorNFCe> criarCanceladorNFCe(const Paths& paths, const FiscalSettings& settings,
                                                    const QDate& hoje);

}  // namespace ventara::nfce
