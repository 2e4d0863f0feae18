#pragma once
// The serial-port window of the receipt printer ("Porta Serial"): the port and the
// serial parameters on a scratch copy. The handshaking and the two flow boxes follow
// each other. "&OK" accepts (port() and params() then hold the choice); "Cancelar"
// leaves the caller's values as they were.
#include <QDialog>
#include <QString>

#include "reports/PrinterPort.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace ventara {

class FrmPortaSerial : public QDialog {
 public:
  FrmPortaSerial(const QString& porta, const SerialParams& params, QWidget* parent = nullptr);

  QString porta() const;
  SerialParams params() const;

  // The fields, for the tests.
  QComboBox* portaSerial() const { return porta_; }
  QComboBox* baudRate() const { return baud_; }
  QComboBox* handshaking() const { return handshake_; }
  QCheckBox* hardFlow() const { return hard_; }
  QCheckBox* softFlow() const { return soft_; }

 private:
  void mostrarFluxo(int handshake);

  QComboBox* porta_;
  QComboBox* baud_;
  QComboBox* dataBits_;
  QComboBox* paridade_;
  QComboBox* stopBits_;
  QComboBox* handshake_;
  QCheckBox* hard_;
  QCheckBox* soft_;
  QSpinBox* buffer_;
  QSpinBox* espera_;
  SerialParams inicial_;
};

}  // namespace ventara
