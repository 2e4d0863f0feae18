#pragma once
// Cancelling an authorised NFC-e: the cancellation event (110111) sent to the
// state's event service. The cancellation of a sale asks this of the state and
// records the answer; the event itself (built, signed, sent) lives behind this
// interface.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ventara {

struct PedidoCancelamentoNFCe {
  QString chave;          // the note's 44-digit access key
  QString protocolo;      // the note's authorisation protocol
  QString justificativa;  // typed by the operator, 15 to 255 characters
  QDateTime quando;       // the event's date and time
};

struct RespostaCancelamentoNFCe {
  // The state registered the cancellation (cStat 135, or 155 out of time but accepted).
  bool registrado = false;
  QString cStat, motivo;
  QString protocolo;   // the event's protocol
  QByteArray xml;      // the event with its answer (procEventoNFe), to store
  QString erro;        // a refusal before or while talking to the state
};

class CanceladorNFCe {
 public:
  virtual ~CanceladorNFCe() = default;
  virtual RespostaCancelamentoNFCe cancelar(const PedidoCancelamentoNFCe& pedido) = 0;
};

}  // namespace ventara
