#pragma once
// Opening the cash drawer. The drawer is wired to a printer's drawer port:
//   - the fiscal printer, when one is active (GavetaImpressoraFiscal: this
//     system drives no fiscal printer yet; whoever adds one implements it);
//   - otherwise the receipt printer ([PosPrinter] of the settings), with the
//     ESC/POS drawer pulse written to its port.
#include <QString>

#include <memory>

#include "devices/Gaveta.h"
#include "reports/EscPos.h"
#include "reports/PrinterPort.h"

namespace ventara {

class Paths;

// A write to the printer's port never holds the window longer than this.
inline constexpr int kTimeoutGavetaMs = 2000;

class GavetaImpressora final : public Gaveta {
 public:
  // `porta`, `params` and `modelo` as [PosPrinter] Porta, ParamsString and Modelo.
  GavetaImpressora(const QString& porta, const QString& params, int modelo, const Paths* paths = nullptr);
  bool AbreGaveta(QString* erro = nullptr) override;
  // The bytes sent for one opening.
  static QByteArray pulso();

 private:
  PrinterPort porta_;
  bool texto_;
};

// The receipt printer's drawer, or null when no receipt printer with ESC/POS
// is configured (no port, or the plain-text model, which cannot pulse).
std::unique_ptr<Gaveta> gavetaDaImpressora(const QString& porta, const QString& params, int modelo,
                                           const Paths* paths = nullptr);

class GavetaImpressoraFiscal : public Gaveta {
 public:
  // The fiscal printer is active (switched on and answering).
  virtual bool ativa() const = 0;
};

// What key M opens: the fiscal printer's drawer when that printer is active,
// else the receipt printer's, else nothing (answers false).
class GavetaDoTerminal final : public Gaveta {
 public:
  explicit GavetaDoTerminal(std::unique_ptr<Gaveta> recibo, GavetaImpressoraFiscal* fiscal = nullptr)
      : recibo_(std::move(recibo)), fiscal_(fiscal) {}
  void setFiscal(GavetaImpressoraFiscal* fiscal) { fiscal_ = fiscal; }
  void setRecibo(std::unique_ptr<Gaveta> recibo) { recibo_ = std::move(recibo); }
  bool AbreGaveta(QString* erro = nullptr) override;

 private:
  std::unique_ptr<Gaveta> recibo_;
  GavetaImpressoraFiscal* fiscal_;
};

}  // namespace ventara
