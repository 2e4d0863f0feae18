#pragma once
// The devices of the checkout as the terminal sees them: the shop scale
// (Balanca: switch on, weigh now), the fixed barcode reader (Leitor: switch
// on/off, codes handed to a function) and the cash drawer (Gaveta). Their
// protocols and drivers live in devices/; the terminal only asks. Weighing
// (F7, the automatic weighing) goes through Pesagem; key M through the drawer
// of the printer the settings name (GavetaDoTerminal).
#include "devices/Balanca.h"
#include "devices/Gaveta.h"
#include "devices/GavetaImpressora.h"
#include "devices/Leitor.h"
#include "devices/Pesagem.h"

namespace ventara {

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
