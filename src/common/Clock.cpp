#include "common/Clock.h"

#include <QElapsedTimer>
#include <chrono>
#include <limits>
#include <thread>

namespace ventara {

uint32_t SystemClock::tickCount() const {
  // QElapsedTimer's reference is the monotonic clock (ms since boot on Linux).
  QElapsedTimer t;
  t.start();
  return uint32_t(t.msecsSinceReference());
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

int64_t SystemWaiter::target(uint32_t start, int ms) {
  if (ms <= 0) return -1;
  // Delphi: start := GetTickCount read into a signed 32-bit Integer; start + ms must fit it.
  int64_t end = int64_t(start) + ms;
  if (int64_t(start) > std::numeric_limits<int32_t>::max() ||
      end > std::numeric_limits<int32_t>::max())
    return -1;
  return end;
}

void SystemWaiter::Aguardar(int ms) {
  int64_t end = target(clock_.tickCount(), ms);
  if (end < 0) return;
  while (int64_t(clock_.tickCount()) < end) {
    if (&clock_ == &systemClock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace ventara
