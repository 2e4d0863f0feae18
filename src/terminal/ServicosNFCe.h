#pragma once
// The NFC-e services of the terminal's menus: the canceller of an authorised note (the
// after-sale windows) and the state's status service ("Status Serviço NFCE"), from the
// settings of the moment. Opening a list builds nothing: the settings are read, the
// certificate loaded and the transport made when a note is actually cancelled or the
// status is asked.
#include <QStringList>
#include <memory>

#include "fiscal/nfce/CanceladorNFCe.h"

namespace ventara {

class ProgressoCFe;
class Terminal;

class ServicosNFCe {
 public:
  explicit ServicosNFCe(Terminal& terminal);
  ~ServicosNFCe();

  // The canceller of an after-sale window opening now; never null, and cheap. Its first
  // cancellation builds the real one with the settings of that moment (a certificate
  // that cannot be loaded refuses each cancellation with the reason). Settings no
  // canceller can be built from refuse it with "Cancelamento de NFC-e indisponível
  // neste terminal", the reason going to the error file. The canceller handed out
  // before is dropped.
  CanceladorNFCe* cancelador();

  // The NFC-e switch of the settings.
  bool habilitada() const;

  // The status service through the transport of the settings of the moment (the state
  // Integrador in production when the terminal has one, else the web service over
  // TLS): the answer's lines, also appended to `progresso`; "Falha: " +
  // the reason when there is no answer.
  QStringList consultarStatus(ProgressoCFe& progresso);

 private:
  Terminal& terminal_;
  std::unique_ptr<CanceladorNFCe> cancelador_;
};

}  // namespace ventara
