#pragma once
// Named record counters (TBCODIGOS2) shared by every terminal of a sale
// database. Each draw runs in a short transaction of its own and is committed
// at once; a draw that meets another terminal's uncommitted draw of the same
// counter is tried again after a short pause, for at most about a second
// (kEsperaConflitoMs); then it fails with the lock-conflict error.
#include "store/firebird/Firebird.h"

#include <map>
#include <memory>

namespace ventara {

class Counters {
 public:
  explicit Counters(fb::Database& db);
  ~Counters();

  // The next value of the counter `name` (compared in upper case) as text
  // left-padded with "0" to `width`; a longer value is returned whole.
  // Throws fb::Error (isLockConflict() for a simultaneous draw).
  QString ProximoCodigo(const QString& name, int width = 8);

  // Counters whose values only need to be unique (item codes) may be drawn in
  // blocks: one committed draw reserves `block` values for this terminal, and
  // the next draws are handed out from memory. Values a terminal does not use
  // become gaps, which codes have anyway. block <= 1 draws one at a time.
  void setReserva(const QString& name, int block);

  // Sale and installment codes: the terminal letter followed by characters 2
  // to 8 of the 8-digit counter value.
  static QString codigoComLetra(const QString& letra, const QString& valor);

  // How long a draw keeps trying while another terminal holds the counter.
  static constexpr int kEsperaConflitoMs = 1000;
  // Lock conflicts met and retried by the draws of this process.
  static int conflitosRepetidos();

 private:
  struct Bloco {
    int tamanho = 1;
    int64_t proximo = 0, ultimo = -1;  // values still in hand: proximo..ultimo
  };
  int64_t draw(const QString& campo, int quantidade);
  int64_t drawUmaVez(const QString& campo, int quantidade);

  fb::Transaction tx_;
  std::unique_ptr<fb::Statement> update_, insert_;
  std::map<QString, Bloco> blocos_;
};

}  // namespace ventara
