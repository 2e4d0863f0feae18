#pragma once
// The clock and the busy wait, injected everywhere (ARCHITECTURE:
// "everything the outside world gives is injected").
#include <QDate>
#include <QDateTime>
#include <cstdint>
#include <vector>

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

// Settable clock for tests. now() and tickCount() stay where they are set unless
// advanced; with a tick step each tickCount() read first advances the counter by
// it (so a busy wait on this clock ends without real time passing).
class TestClock final : public Clock {
 public:
  explicit TestClock(QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)))
      : now_(std::move(now)) {}
  QDate today() const override { return now_.date(); }
  QDateTime now() const override { return now_; }
  uint32_t tickCount() const override {
    tick_ += step_;
    return tick_;
  }
  void setNow(const QDateTime& now) { now_ = now; }
  void setToday(const QDate& d) { now_.setDate(d); }
  void setTick(uint32_t t) { tick_ = t; }
  void setTickStep(uint32_t step) { step_ = step; }
  // Moves both the date-time and the tick counter on.
  void advance(int64_t ms) {
    now_ = now_.addMSecs(ms);
    tick_ += uint32_t(ms);
  }

 private:
  QDateTime now_;
  mutable uint32_t tick_ = 1000;
  uint32_t step_ = 0;
};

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
// TestClock, give it a tick step (setTickStep) or the counter never advances.
class SystemWaiter final : public Waiter {
 public:
  explicit SystemWaiter(const Clock& clock = systemClock()) : clock_(clock) {}
  void Aguardar(int ms) override;
  // The wait's end tick, or -1 when it returns at once (the overflow rule).
  static int64_t target(uint32_t start, int ms);

 private:
  const Clock& clock_;
};

// Records every wait and returns at once; with a TestClock it also advances it.
class RecordingWaiter final : public Waiter {
 public:
  explicit RecordingWaiter(TestClock* clock = nullptr) : clock_(clock) {}
  void Aguardar(int ms) override {
    waits_.push_back(ms);
    if (clock_ && ms > 0) clock_->advance(ms);
  }
  const std::vector<int>& waits() const { return waits_; }
  int64_t total() const {
    int64_t t = 0;
    for (int w : waits_) t += w;
    return t;
  }
  void clear() { waits_.clear(); }

 private:
  TestClock* clock_;
  std::vector<int> waits_;
};

}  // namespace ventara
