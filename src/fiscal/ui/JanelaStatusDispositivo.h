#pragma once
// FrmStatusMFE, the device's operational status window ("MFE" → "Consultar
// Status"): caption "Ventara - Status do MFE", a read-only memo with the device's
// answer and "&Fechar". Not to be confused with FrmMFEstatus
// (JanelaProgressoEmissao.h), the progress of issuing a document.
#include <QDialog>
#include <QStringList>
#include <optional>

#include "fiscal/cfe/SatRetorno.h"

class QPlainTextEdit;

namespace ventara {

class SatDevice;

class FrmStatusMFE : public QDialog {
 public:
  explicit FrmStatusMFE(QWidget* parent = nullptr);

  QPlainTextEdit* mLog() const { return mLog_; }
  QStringList linhas() const;

  // ConsultarStatusMFE: sends ConsultarStatusOperacional and writes the answer into
  // the memo (see linhasStatus). `timeoutIntegrador` is the "TIMEOUT" line's value.
  SatRetorno ConsultarStatusMFE(SatDevice& sat, int sessao, const QString& codigoAtivacao,
                                int timeoutIntegrador);

  // The lines of a status answer (linhasStatusOperacional).
  static QStringList linhasStatus(const SatRetorno& r, std::optional<int> timeout, bool comIp = false);

 private:
  QPlainTextEdit* mLog_;
};

}  // namespace ventara
