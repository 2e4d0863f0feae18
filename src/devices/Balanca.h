#pragma once
// The shop scale as the terminal sees it: switched on with a model and a port,
// asked for one weight at a time. A reading is a weight above zero or one of the
// status codes below; a scale that stopped answering on its port (cable pulled)
// reads as switched off, and the terminal configures it again.
#include <QString>

#include "common/Decimal.h"

namespace ventara {

// Status codes of the scale's last reading, and what the operator is told.
inline constexpr int kPesoSobrepeso = -10;
inline constexpr int kPesoNegativo = -2;
inline constexpr int kPesoInstavel = -1;
inline constexpr int kPesoNaoLeu = 0;

struct LeituraBalanca {
  enum class Situacao {
    Lido,       // `peso` holds the weight (> 0)
    Status,     // no weight: `codigo` says why (-10, -2, -1, 0)
    Desligada,  // the scale is off or its port failed during the reading
  };
  Situacao situacao = Situacao::Desligada;
  Decimal peso;          // kg, three places
  int codigo = kPesoNaoLeu;

  static LeituraBalanca lido(Decimal kg) { return {Situacao::Lido, kg, 1}; }
  static LeituraBalanca status(int c) { return {Situacao::Status, Decimal(), c}; }
  static LeituraBalanca desligada() { return {}; }
  bool temPeso() const { return situacao == Situacao::Lido && peso > Decimal(); }
};

class Balanca {
 public:
  virtual ~Balanca() = default;
  // Configures the scale (model "TOLEDO", "URANO", "FILIZOLA"; serial port) and
  // switches it on; false when it cannot start.
  virtual bool ligar(const QString& modelo, const QString& porta) = 0;
  virtual void desligar() {}
  virtual bool ligada() const { return false; }
  // Asks for one weight and waits at most `timeoutMs` for the answer.
  virtual LeituraBalanca lerPeso(int timeoutMs) { return LeituraBalanca::desligada(); }
};

}  // namespace ventara
