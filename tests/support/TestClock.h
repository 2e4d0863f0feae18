#pragma once
// A settable clock and a wait that only records, for tests and benchmarks.
#include "common/Clock.h"

#include <vector>

namespace ventara {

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
