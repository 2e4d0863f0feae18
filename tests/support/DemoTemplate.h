#pragma once
// The template database of the demo shop, built once per test run.
#include "DemoShop.h"
#include "support/TestDatabase.h"

namespace ventara::test {

inline QString demoTemplate() {
  return templateDatabase(QStringLiteral("demo"), [](fb::Database& db) { loadDemoShop(db); });
}

}  // namespace ventara::test
