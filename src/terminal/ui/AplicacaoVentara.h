#pragma once
// The application object of the terminal: every event is delivered inside the
// error capture, so an unhandled error is filed and shown and the program goes on.
#include "store/ErrorCapture.h"

#include <QApplication>
#include <atomic>

namespace ventara {

class AplicacaoVentara : public QApplication {
 public:
  AplicacaoVentara(int& argc, char** argv);
  void setErrorCapture(ErrorCapture* erros) { erros_ = erros; }
  ErrorCapture* errorCapture() const { return erros_; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::atomic<ErrorCapture*> erros_{nullptr};
};

}  // namespace ventara
