#pragma once
// The end asked by the system (SIGTERM: shutdown, a service manager stopping
// the terminal). The signal handler only writes a byte into a pipe; the end
// itself runs on the window thread, from the event loop, once no window of the
// terminal is waiting for an answer: Terminal::encerrarPorSinal parks an open
// sale, closes the databases and ends with exit code 0.
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;

namespace ventara {

class Terminal;

class FimPorSinal : public QObject {
 public:
  // Installs the handler of SIGTERM (after the databases are open: their
  // library installs handlers of its own).
  explicit FimPorSinal(Terminal& terminal, QObject* parent = nullptr);
  ~FimPorSinal() override;  // the previous handler back

  // True while a window waits for the operator (a modal window, a menu): the
  // end waits for it. Unset: never.
  std::function<bool()> ocupado;
  // Asks the open windows to close as Esc would (each window once).
  std::function<void()> fecharJanelas;

  bool pedido() const { return pedido_; }

 private:
  void sinal();
  void tentar();

  Terminal& terminal_;
  QSocketNotifier* notificador_ = nullptr;
  QTimer nova_;
  bool pedido_ = false;
};

}  // namespace ventara
