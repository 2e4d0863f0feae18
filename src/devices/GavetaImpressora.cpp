#include "devices/GavetaImpressora.h"

namespace ventara {

GavetaImpressora::GavetaImpressora(const QString& porta, const QString& params, int modelo, const Paths* paths)
    : porta_(porta, paths), texto_(posPrinterModelFromIndex(modelo) == PosPrinterModel::ppTexto) {
  porta_.setSerialParams(SerialParams::parse(params));
  porta_.setTimeoutMs(kTimeoutGavetaMs);
  // A file port keeps what was printed before: the pulse is added, never a rewrite.
  porta_.setFileMode(PrinterPort::FileMode::Append);
}

QByteArray GavetaImpressora::pulso() { return escpos::drawerPulse(); }

bool GavetaImpressora::AbreGaveta(QString* erro) {
  if (texto_) {
    if (erro) *erro = QStringLiteral("A impressora em modo texto não abre a gaveta");
    return false;
  }
  const PortResult r = porta_.write(pulso());
  if (!r.ok && erro) *erro = r.error;
  return r.ok;
}

std::unique_ptr<Gaveta> gavetaDaImpressora(const QString& porta, const QString& params, int modelo,
                                           const Paths* paths) {
  if (porta.trimmed().isEmpty() || posPrinterModelFromIndex(modelo) == PosPrinterModel::ppTexto) return nullptr;
  return std::make_unique<GavetaImpressora>(porta, params, modelo, paths);
}

bool GavetaDoTerminal::AbreGaveta(QString* erro) {
  if (fiscal_ && fiscal_->ativa()) return fiscal_->AbreGaveta(erro);
  if (recibo_) return recibo_->AbreGaveta(erro);
  return GavetaAusente().AbreGaveta(erro);
}

}  // namespace ventara
