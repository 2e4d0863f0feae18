#pragma once
// Applies the sale-database schema scripts (isql syntax) idempotently:
// tables are created when missing and given their missing columns when
// present; sequences, indexes and constraints are created when missing;
// procedures, triggers, views and exceptions are created or altered. A column
// declared wider than it is (a larger integer, more decimals) is widened with
// its data.
#include "store/firebird/Firebird.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ventara {

struct SchemaScript {
  QString name;
  QString text;
};

// Splits an isql script into statements, following SET TERM.
QStringList splitSqlScript(const QString& script);

class SchemaApplier {
 public:
  explicit SchemaApplier(fb::Database& db) : db_(db) {}
  // Scripts are applied in the given order; each statement is committed on its own.
  // Throws fb::Error naming the script and statement that failed.
  void apply(const std::vector<SchemaScript>& scripts);
  int statementsRun() const { return run_; }

  // The scripts built into the program (db/schema/*.sql), in name order.
  static std::vector<SchemaScript> builtinScripts();
  // The scripts of a folder, in name order.
  static std::vector<SchemaScript> scriptsIn(const QString& dir);

 private:
  void applyStatement(fb::Transaction& tx, const QString& sql);
  bool exists(fb::Transaction& tx, const QString& query, const QString& name);
  void widen(fb::Transaction& tx, const QString& table, const QString& column, const QString& item);
  fb::Database& db_;
  int run_ = 0;
};

}  // namespace ventara
