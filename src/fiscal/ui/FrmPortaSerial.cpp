#include "fiscal/ui/FrmPortaSerial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace ventara {

FrmPortaSerial::FrmPortaSerial(const QString& porta, const SerialParams& params, QWidget* parent)
    : QDialog(parent), inicial_(params) {
  setWindowTitle(QStringLiteral("Porta Serial"));
  auto* f = new QFormLayout(this);
  porta_ = new QComboBox;
  porta_->setEditable(true);
  for (int i = 1; i <= 9; ++i) porta_->addItem(QStringLiteral("COM%1").arg(i));
  porta_->setCurrentText(porta);
  baud_ = new QComboBox;
  baud_->addItems({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600",
                   "115200"});
  baud_->setCurrentText(QString::number(params.baudRate));
  dataBits_ = new QComboBox;
  dataBits_->addItems({"5", "6", "7", "8"});
  dataBits_->setCurrentText(QString::number(params.dataBits));
  paridade_ = new QComboBox;
  paridade_->addItems({"None", "Odd", "Even", "Mark", "Space"});
  paridade_->setCurrentIndex(int(params.parity));
  stopBits_ = new QComboBox;
  stopBits_->addItems({"1", "1,5", "2"});
  stopBits_->setCurrentIndex(int(params.stopBits));
  handshake_ = new QComboBox;
  handshake_->addItems(
      {QStringLiteral("Nenhum"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS"), QStringLiteral("DTR/DSR")});
  handshake_->setCurrentIndex(int(params.handshake));
  hard_ = new QCheckBox(QStringLiteral("HardFlow"));
  soft_ = new QCheckBox(QStringLiteral("SoftFlow"));
  mostrarFluxo(handshake_->currentIndex());
  // The handshaking and the flow boxes follow each other.
  connect(handshake_, &QComboBox::currentIndexChanged, this, [this](int i) { mostrarFluxo(i); });
  connect(hard_, &QCheckBox::toggled, this,
          [this](bool on) { handshake_->setCurrentIndex(on ? 2 : (soft_->isChecked() ? 1 : 0)); });
  connect(soft_, &QCheckBox::toggled, this,
          [this](bool on) { handshake_->setCurrentIndex(on ? 1 : (hard_->isChecked() ? 2 : 0)); });
  buffer_ = new QSpinBox;
  buffer_->setRange(0, 999999);
  buffer_->setValue(params.sendBuffer);
  espera_ = new QSpinBox;
  espera_->setRange(0, 9999);
  espera_->setValue(params.bufferWaitMs);

  f->addRow(QStringLiteral("&Porta Serial"), porta_);
  f->addRow(QStringLiteral("&Baud rate (Bits por Segundo)"), baud_);
  f->addRow(QStringLiteral("&Data Bits (Bits de Dados)"), dataBits_);
  f->addRow(QStringLiteral("&Parity (Paridade)"), paridade_);
  f->addRow(QStringLiteral("&Stop Bits (Bits de Parada)"), stopBits_);
  f->addRow(QStringLiteral("&Handshaking (Controle de Fluxo)"), handshake_);
  f->addRow(hard_, soft_);
  auto* envio = new QGroupBox(QStringLiteral("Envio de Dados"));
  auto* fe = new QFormLayout(envio);
  fe->addRow(QStringLiteral("Buffer de Envio:"), buffer_);
  fe->addRow(QStringLiteral("Espera Buffer:"), espera_);
  f->addRow(envio);
  auto* bb = new QDialogButtonBox;
  bb->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  bb->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  f->addRow(bb);
}

void FrmPortaSerial::mostrarFluxo(int handshake) {
  QSignalBlocker b1(hard_), b2(soft_);
  hard_->setChecked(handshake == int(SerialParams::Handshake::RtsCts));
  soft_->setChecked(handshake == int(SerialParams::Handshake::XonXoff));
}

QString FrmPortaSerial::porta() const { return porta_->currentText(); }

SerialParams FrmPortaSerial::params() const {
  SerialParams p = inicial_;
  p.baudRate = baud_->currentText().toInt();
  p.dataBits = dataBits_->currentText().toInt();
  p.parity = SerialParams::Parity(paridade_->currentIndex());
  p.stopBits = SerialParams::StopBits(stopBits_->currentIndex());
  p.handshake = SerialParams::Handshake(handshake_->currentIndex());
  p.sendBuffer = buffer_->value();
  p.bufferWaitMs = espera_->value();
  return p;
}

}  // namespace ventara
