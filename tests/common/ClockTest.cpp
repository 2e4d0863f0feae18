#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "common/Clock.h"
#include "support/TestClock.h"

using namespace ventara;

TEST(Clock, TestClockIsSettable) {
  TestClock c(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
  EXPECT_EQ(c.today(), QDate(2024, 3, 5));
  c.advance(1000);
  EXPECT_EQ(c.today(), QDate(2024, 3, 6));
  EXPECT_EQ(c.now().time(), QTime(0, 0, 0));
  c.setToday(QDate(2025, 1, 1));
  EXPECT_EQ(c.now(), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)));
  c.setTick(10);
  EXPECT_EQ(c.tickCount(), 10u);
  c.setTickStep(5);
  EXPECT_EQ(c.tickCount(), 15u);
  EXPECT_EQ(c.tickCount(), 20u);
}

TEST(Clock, BusyWaitOverflowRule) {
  // when start + ms does not fit a signed 32-bit number the wait returns at once.
  const std::tuple<uint32_t, int, int64_t> cases[] = {
      {1000, 500, 1500},
      {0, 0, -1},              // nothing to wait
      {1000, -5, -1},          // negative: at once
      {2147483000u, 647, 2147483647},
      {2147483000u, 648, -1},  // one past INT32_MAX
      {2147483648u, 1, -1},    // tick counter past 2^31
      {4294967295u, 1, -1},
      {0, 2147483647, 2147483647},
  };
  for (const auto& [start, ms, end] : cases)
    EXPECT_EQ(SystemWaiter::target(start, ms), end) << start << "+" << ms;
}

TEST(Clock, SystemWaiterLoopsOnTheTickCounter) {
  TestClock c;
  c.setTick(1000);
  c.setTickStep(100);  // each read advances 100 ms
  SystemWaiter w(c);
  w.Aguardar(1000);
  EXPECT_GE(c.tickCount(), 2000u);
  c.setTick(2147483600u);
  uint32_t before = c.tickCount();
  w.Aguardar(15000);  // overflow rule: returns after one read
  EXPECT_EQ(c.tickCount(), before + 200);
}

TEST(Clock, SystemWaiterRealTime) {
  SystemWaiter w;
  QElapsedTimer t;
  t.start();
  w.Aguardar(30);
  EXPECT_GE(t.elapsed(), 29);
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_NE(systemClock().tickCount(), 0u);
}

TEST(Clock, RecordingWaiter) {
  TestClock c;
  QDateTime start = c.now();
  RecordingWaiter w(&c);
  w.Aguardar(15000);
  w.Aguardar(40);
  w.Aguardar(0);
  EXPECT_EQ(w.waits(), (std::vector<int>{15000, 40, 0}));
  EXPECT_EQ(w.total(), 15040);
  EXPECT_EQ(start.msecsTo(c.now()), 15040);
  RecordingWaiter plain;
  plain.Aguardar(5);
  EXPECT_EQ(plain.waits().size(), 1u);
}
