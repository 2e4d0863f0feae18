#pragma once
// Switching on the shop scale and the fixed barcode reader at start-up. The
// device protocols live with the devices; the start-up only asks them to start.
#include <QString>

namespace ventara {

class Balanca {
 public:
  virtual ~Balanca() = default;
  // Configures the scale (model "TOLEDO", "URANO", "FILIZOLA"; serial port) and
  // switches it on; false when it cannot start.
  virtual bool ligar(const QString& modelo, const QString& porta) = 0;
  virtual void desligar() {}
};

class Leitor {
 public:
  virtual ~Leitor() = default;
  // Opens the barcode reader on `porta` and switches it on; false when it cannot.
  virtual bool ligar(const QString& porta) = 0;
  virtual void desligar() {}
};

// No device support in this build: a configured device does not start.
class BalancaAusente final : public Balanca {
 public:
  bool ligar(const QString&, const QString&) override { return false; }
};
class LeitorAusente final : public Leitor {
 public:
  bool ligar(const QString&) override { return false; }
};

}  // namespace ventara
