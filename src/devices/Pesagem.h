#pragma once
// Weighing on the shop scale (F7, and the automatic weighing of a weighable
// product): what goes into the quantity field and what the operator is told.
// A weight is taken only from a stable reading above zero; a reading with a
// status code never becomes the quantity.
#include <QString>

#include "common/Decimal.h"
#include "devices/Balanca.h"

namespace ventara {

// Time the scale has to answer one weighing.
inline constexpr int kTimeoutPesagemMs = 3000;
// How long the wait window shows a status text (it also closes at a key).
inline constexpr int kAvisoPesoMs = 2500;

// The operator's text for a status code of the scale; empty for other codes.
QString textoStatusPeso(int codigo);
// The weight as the quantity field shows it: "##0.000" ("1,250").
QString quantidadeDoPeso(Decimal kg);

struct ResultadoPesagem {
  enum class Aviso {
    Nenhum,      // a weight was read
    Espera,      // the status text in the wait window (kAvisoPesoMs, or a key)
    Informacao,  // information message (the scale is off: it was configured again)
  };
  bool pesou = false;
  Decimal peso;           // when pesou
  QString quantidade;     // when pesou: the quantity field's new text
  int codigo = kPesoNaoLeu;  // when !pesou and aviso == Espera
  Aviso aviso = Aviso::Nenhum;
  QString mensagem;
};

class Pesagem {
 public:
  explicit Pesagem(Balanca& balanca) : balanca_(balanca) {}

  // The terminal's options MODELO and PORTA (kept for configuring again).
  void setConfiguracao(const QString& modelo, const QString& porta) {
    modelo_ = modelo;
    porta_ = porta;
  }
  // Applies the model and the port and switches the scale on.
  bool ConfigurarBalanca();
  // Weighs now. Scale off (or lost during the reading): it is configured again,
  // and "Verifique as configurações da balança" is the answer, with no weight.
  ResultadoPesagem LerPesoStart(int timeoutMs = kTimeoutPesagemMs);

 private:
  Balanca& balanca_;
  QString modelo_, porta_;
};

}  // namespace ventara
