#pragma once
// The fixed barcode reader as the terminal sees it: switched on on a port, it
// hands every code read (without its prefix and terminator) to the function
// given, one code at a time and in the order scanned.
#include <QString>

#include <functional>
#include <memory>

namespace ventara {

class Leitor {
 public:
  virtual ~Leitor() = default;
  // Opens the barcode reader on `porta` and switches it on; false when it cannot.
  virtual bool ligar(const QString& porta) = 0;
  // Switches the reader off: the port is closed; codes already read and not yet
  // handed over wait for the next ligar.
  virtual void desligar() {}
  virtual bool ligado() const { return false; }
  // Where the codes go (the main window's LeitorLeCodigo, or a window of its own).
  virtual void setAoLerCodigo(std::function<void(const QString&)> aoLer) {}
  // Asked before each code is handed over: false keeps the code (and the ones
  // after it) waiting, e.g. while a modal window is open over the sale.
  virtual void setPodeEntregar(std::function<bool()> pode) {}
  // A reader of the same kind for a window that opens its own on the same port
  // (the price consultation), with no pause between codes; null when none.
  virtual std::unique_ptr<Leitor> novoLeitor() const { return nullptr; }
};

}  // namespace ventara
