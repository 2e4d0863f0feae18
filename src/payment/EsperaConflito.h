#pragma once
// Rows that several registers write at once (a customer's balance, a voucher):
// a lock conflict with another register's transaction is tried again after a
// short pause, for at most about a second (kEsperaConflitoPagamentoMs); then the
// conflict reaches the caller, which tells the operator. The other register
// holds such a row only for the few milliseconds of its own posting.
#include "store/firebird/Firebird.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace ventara {

inline constexpr int kEsperaConflitoPagamentoMs = 1000;

inline std::atomic<int>& contadorConflitosPagamento() {
  static std::atomic<int> conflitos{0};
  return conflitos;
}
// Lock conflicts met and retried by the payment postings of this process.
inline int conflitosRepetidosPagamento() { return contadorConflitosPagamento().load(); }

template <class F>
auto repetirEmConflito(F&& f) -> decltype(f()) {
  QElapsedTimer espera;
  espera.start();
  for (;;) {
    try {
      return f();
    } catch (const fb::Error& e) {
      if (!e.isLockConflict() || espera.elapsed() >= kEsperaConflitoPagamentoMs) throw;
      ++contadorConflitosPagamento();
      QThread::msleep(10);
    }
  }
}

}  // namespace ventara
