/*
 * Prints a receipt document by encoding it with the printer settings and writing the bytes to the
 * configured port.
 */
#include "cash/ImpressoraPorta.h"

#include "reports/PrinterPort.h"

namespace ventara::cash {

ImpressoraPorta::ImpressoraPorta(PosPrinterSettings config, QString porta, QString parametrosSerial, int tempoLimiteMs,
                                 const Paths* paths)
    : config_(std::move(config)),
      porta_(std::move(porta)),
      parametros_(std::move(parametrosSerial)),
      tempoLimiteMs_(tempoLimiteMs),
      paths_(paths) {}

// A fresh port is opened for each print, with the serial text parsed again each time. The error
// text is copied only when erro is given, and the result is the port's ok flag.
bool ImpressoraPorta::imprimir(const PosDocument& documento, QString* erro) {
  PrinterPort porta(porta_, paths_);
  porta.setSerialParams(SerialParams::parse(parametros_));
  porta.setTimeoutMs(tempoLimiteMs_);
  const PortResult r = porta.write(EscPosEncoder(config_).encode(documento));
  if (!r.ok && erro) *erro = r.error;
  return r.ok;
}

}  // namespace ventara::cash
