#pragma once
// The shop scale on a serial port (models of ProtocoloBalanca.h). Each reading
// asks once and waits for the answer frame up to the time-out, never longer; a
// port that fails (cable pulled, device gone) switches the scale off, and the
// next weighing configures it again.
#include <QString>
#include <memory>

#include "devices/Balanca.h"
#include "devices/PortaSerial.h"
#include "devices/ProtocoloBalanca.h"

class QSerialPort;

namespace ventara {

class BalancaSerial final : public Balanca {
 public:
  static constexpr int kBaud = 2400;

  BalancaSerial();
  ~BalancaSerial() override;

  // The model must be one of the option texts; an unknown one answers false
  // and changes nothing.
  bool ligar(const QString& modelo, const QString& porta) override;
  void desligar() override;
  bool ligada() const override;
  LeituraBalanca lerPeso(int timeoutMs) override;

  // Where "COMn" ports are on this machine ([Portas] of the settings).
  void setPortas(MapaDePortas portas) { portas_ = std::move(portas); }
  // Why the last ligar failed (for the error log).
  const QString& ultimoErro() const { return erro_; }

 private:
  std::unique_ptr<QSerialPort> porta_;
  ModeloBalanca modelo_ = ModeloBalanca::balToledo;
  QString erro_;
  MapaDePortas portas_;
};

}  // namespace ventara
