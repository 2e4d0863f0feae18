#pragma once
// The receipt printer of the cash report on its port: the document encoded for
// the printer's model (ESC/POS, or plain text for "ppTexto") and written to the
// port of the settings ([PosPrinter] Porta, ParamsString).
#include "cash/Contexto.h"
#include "reports/EscPos.h"

namespace ventara {
class Paths;
}

namespace ventara::cash {

class ImpressoraPorta : public ImpressoraRecibo {
 public:
  // `paths` (may be null) maps Windows file paths of the port to this machine.
  ImpressoraPorta(PosPrinterSettings config, QString porta, QString parametrosSerial = {}, int tempoLimiteMs = 10000,
                  const Paths* paths = nullptr);
  bool imprimir(const PosDocument& documento, QString* erro) override;

 private:
  PosPrinterSettings config_;
  QString porta_, parametros_;
  int tempoLimiteMs_;
  const Paths* paths_;
};

}  // namespace ventara::cash
