// ventara-db as a shop's technician runs it: clear messages, non-zero exits,
// and never a half-created database.
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

using namespace ventara;

namespace {

struct ToolRun {
  int exitCode;
  QString out, err;
};

ToolRun ventaraDb(const QStringList& args) {
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ventara-db"), args);
  p.waitForFinished(120000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(VentaraDbTool, CreatesUpgradesAndFillsADatabase) {
  const QString db = test::testDir().filePath(QStringLiteral("tool.fdb"));
  ToolRun created = ventaraDb({QStringLiteral("create"), db});
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  EXPECT_EQ(ventaraDb({QStringLiteral("upgrade"), db}).exitCode, 0);
  ToolRun demo = ventaraDb({QStringLiteral("demo"), db});
  ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
  EXPECT_TRUE(demo.out.contains(QStringLiteral("supervisor:")));
  EXPECT_EQ(ventaraDb({QStringLiteral("generate"), db, QStringLiteral("--products"), QStringLiteral("50"),
                       QStringLiteral("--sales"), QStringLiteral("20")})
                .exitCode,
            0);
}

TEST(VentaraDbTool, RefusesBadInputWithAMessage) {
  const QString existing = test::templateDatabase();
  const qint64 sizeBefore = QFileInfo(existing).size();
  const QString nowhere = test::testDir().filePath(QStringLiteral("nao/existe/x.fdb"));
  const QString missing = test::testDir().filePath(QStringLiteral("ausente.fdb"));
  struct {
    QStringList args;
    int exit;
    const char* message;
  } cases[] = {
      {{QStringLiteral("apagar"), missing}, 2, "uso:"},
      {{QStringLiteral("create")}, 2, "uso:"},
      {{QStringLiteral("create"), existing}, 1, "já existe"},
      {{QStringLiteral("create"), nowhere}, 1, "ventara-db:"},
      {{QStringLiteral("upgrade"), missing}, 1, "ventara-db:"},
      {{QStringLiteral("demo"), missing}, 1, "ventara-db:"},
      {{QStringLiteral("generate"), missing, QStringLiteral("--products"), QStringLiteral("x")}, 2, "número"},
  };
  for (const auto& c : cases) {
    ToolRun r = ventaraDb(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.join(u' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
  }
  EXPECT_EQ(QFileInfo(existing).size(), sizeBefore);
  EXPECT_FALSE(QFileInfo::exists(nowhere));
  EXPECT_FALSE(QFileInfo::exists(missing));
}

}  // namespace
