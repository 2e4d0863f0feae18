#pragma once
// The cash drawer (key M). It hangs on a printer: the fiscal printer when that
// is active, otherwise the receipt printer's drawer port. Opening answers
// whether the command went out; the key ignores a failure.
#include <QString>

namespace ventara {

class Gaveta {
 public:
  virtual ~Gaveta() = default;
  // Sends the opening pulse; false (with `erro`) when nothing could be sent.
  virtual bool AbreGaveta(QString* erro = nullptr) = 0;
};

class GavetaAusente final : public Gaveta {
 public:
  bool AbreGaveta(QString* erro = nullptr) override {
    if (erro) *erro = QStringLiteral("Nenhuma impressora com gaveta configurada");
    return false;
  }
};

}  // namespace ventara
