#pragma once
// The clock and the busy wait, injected everywhere (ARCHITECTURE:
// "everything the outside world gives is injected").
#include <QDate>
#include <QDateTime>
#include <cstdint>

namespace ventara {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDate today() const = 0;
  virtual QDateTime now() const = 0;
  // Milliseconds since an arbitrary start, 32 bits wide like Windows GetTickCount
  // (wraps after 49.7 days).
  virtual uint32_t tickCount() const = 0;
};

class SystemClock final : public Clock {
 public:
  QDate today() const override { return QDate::currentDate(); }
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  uint32_t tickCount() const override;  // monotonic, ms since boot
};

// The one system clock of the process.
Clock& systemClock();

// The busy wait `Aguardar`.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Aguardar(int ms) = 0;
};

// read the tick counter and loop until it has advanced by `ms`, processing
// no window messages. When start + ms does not fit a signed 32-bit number (a tick
// counter past 2^31, or a huge ms) it returns at once; ms <= 0 returns at once.
// The loop yields the processor for ~1 ms per turn instead of spinning hot. On a
// clock that does not advance by itself, give it a tick step or the wait never ends.
class SystemWaiter final : public Waiter {
 public:
  explicit SystemWaiter(const Clock& clock = systemClock()) : clock_(clock) {}
  void Aguardar(int ms) override;
  // The wait's end tick, or -1 when it returns at once (the overflow rule).
  static int64_t target(uint32_t start, int ms);

 private:
  const Clock& clock_;
};

}  // namespace ventara
