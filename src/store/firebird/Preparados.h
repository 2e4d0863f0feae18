#pragma once
// Statements prepared on their first use and kept: the engine keeps a prepared
// statement across the commits of its transaction object, so work that runs on
// every sale prepares its statements once per connection instead of once per sale.
#include "store/firebird/Firebird.h"

#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

namespace ventara::fb {

// Hands out the statement for a text, prepared on `tx` (the caller keeps it for
// as long as the statement is in use).
using Preparador = std::function<Statement&(const QString& sql)>;

class Preparados {
 public:
  explicit Preparados(Transaction& tx) : tx_(tx) {}
  Preparados(const Preparados&) = delete;
  Preparados& operator=(const Preparados&) = delete;

  // The same text gives the same statement; a text the engine refuses throws
  // (fb::Error) and is tried again on the next call.
  Statement& operator()(const QString& sql) {
    std::unique_ptr<Statement>& st = feitos_[sql];
    if (!st) {
      try {
        st = std::make_unique<Statement>(tx_, sql);
      } catch (...) {
        feitos_.erase(sql);
        throw;
      }
    }
    return *st;
  }
  Preparador preparador() {
    return [this](const QString& sql) -> Statement& { return (*this)(sql); };
  }
  Transaction& transacao() const { return tx_; }

 private:
  Transaction& tx_;
  std::unordered_map<QString, std::unique_ptr<Statement>> feitos_;
};

}  // namespace ventara::fb
