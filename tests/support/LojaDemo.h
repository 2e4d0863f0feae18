#pragma once
// Fixtures on a fresh copy of the demo shop's database, one per test.
#include "payment/ContextoFalso.h"
#include "payment/ContextoPagamento.h"
#include "store/firebird/Firebird.h"
#include "support/DemoTemplate.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace ventara::test {

// The demo shop with one transaction open on it and scripted dialogs.
class LojaDemoComTransacao : public ::testing::Test {
 protected:
  void SetUp() override {
    db = freshDatabase(demoTemplate());
    tx = std::make_unique<fb::Transaction>(*db);
  }
  std::unique_ptr<fb::Database> db;
  std::unique_ptr<fb::Transaction> tx;  // after its database: goes first
  ScriptedDialogs dialogs;
};

// The demo shop seen by the payment of a sale: its context double and the
// values the payment gives back.
class PagamentoNaLojaDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    db = freshDatabase(demoTemplate());
    ctx = std::make_unique<ContextoFalso>(*db);
  }
  std::unique_ptr<fb::Database> db;
  std::unique_ptr<ContextoFalso> ctx;
  ValoresPagamento valores;
};

}  // namespace ventara::test
