#pragma once
// The numbers of the NFC-e per series (TBNFCE_SERIES: the last number confirmed).
// A number drawn and not yet confirmed is held for the run: a note that failed for a
// reason other than a duplicate leaves it drawn, so the next sale uses it again.
#include <QString>

namespace ventara::fb {
class Database;
}

namespace ventara::nfce {

class NumeracaoNFCe {
 public:
  NumeracaoNFCe(fb::Database& db, int serie) : db_(db), serie_(serie) {}

  // ProximoNumeroNFCe: the held number, or the stored one + 1 (a new series starts its
  // row at 0 and gives 1). As text, 8 characters padded with "0". Throws fb::Error.
  QString ProximoNumeroNFCe();
  // ConfirmarNumeroNFCe: after an authorised note, stores the held number when it is
  // greater than the stored one, and lets it go.
  void ConfirmarNumeroNFCe();
  // SaltarNumeroNFCe: after a duplicate rejection, the stored number goes up by one and
  // the held number is let go: the next draw gives the following number.
  void SaltarNumeroNFCe();

  int numeroNFCe() const { return numero_; }  // -1 when none is held
  int serie() const { return serie_; }

 private:
  fb::Database& db_;
  int serie_;
  int numero_ = -1;
};

}  // namespace ventara::nfce
