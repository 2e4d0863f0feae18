#pragma once
// Embedded test databases: the schema is applied once per test program into a
// template file; each test that changes data works on its own copy.
#include "store/Schema.h"
#include "store/firebird/Firebird.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace ventara::test {

inline QTemporaryDir& testDir() {
  static QTemporaryDir dir;
  return dir;
}

// A template database built once by `fill` (schema applied before it runs);
// answers its path. Templates are keyed by name.
inline QString templateDatabase(const QString& name = QStringLiteral("schema"),
                                const std::function<void(fb::Database&)>& fill = {}) {
  static std::map<QString, QString> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  QString path = testDir().filePath(name + QStringLiteral("-template.fdb"));
  {
    fb::Database db;
    fb::CreateParams scratch;
    scratch.forcedWrites = false;
    db.create(path, {}, scratch);
    SchemaApplier(db).apply(SchemaApplier::builtinScripts());
    if (fill) fill(db);
  }
  made[name] = path;
  return path;
}

// A fresh copy of a template, opened.
inline std::unique_ptr<fb::Database> freshDatabase(const QString& templ = templateDatabase()) {
  static std::atomic<int> n{0};
  QString path = testDir().filePath(QStringLiteral("db-%1.fdb").arg(n++));
  if (!QFile::copy(templ, path)) throw std::runtime_error("cannot copy the template database");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  auto db = std::make_unique<fb::Database>();
  db->attach(path);
  return db;
}

}  // namespace ventara::test
