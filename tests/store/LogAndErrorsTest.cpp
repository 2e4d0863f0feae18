#include "common/Clock.h"
#include "common/Dialogs.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"
#include "support/TestDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ventara;

namespace {

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int nextFile() {
  static int n = 0;
  return ++n;
}

struct LogTest : ::testing::Test {
  std::unique_ptr<fb::Database> db = test::freshDatabase();
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScriptedDialogs dialogs;
  QString errorFile = test::testDir().filePath(QStringLiteral("EPDV-%1.log").arg(nextFile()));
  ErrorCapture errors{errorFile, clock, &dialogs};
  Counters counters{*db};
  OperationLog log{*db, counters, clock, errors, dialogs};
};

TEST_F(LogTest, WritesOneCommittedRowPerEvent) {
  log.setOperador(QStringLiteral("OPERADOR_COMPRIDO"));
  ASSERT_TRUE(log.addLog(QStringLiteral("VENDA FINALIZADA A0000042"), Decimal::fromInt(100), Decimal::fromInt(90)));
  ASSERT_TRUE(log.addLog(QStringLiteral("VENDA INICIADA A0000043")));

  fb::Transaction tx(*db);
  auto rows = fb::Statement(tx, QStringLiteral("select * from TBLOGPDV order by COD")).all();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text("COD"), QStringLiteral("00000001"));
  EXPECT_EQ(rows[0].date("DATA"), QDate(2024, 3, 5));
  EXPECT_EQ(rows[0].time("HORA"), QTime(14, 30, 15));
  EXPECT_EQ(rows[0].text("USR"), QStringLiteral("OPERADOR"));  // as much as the column holds
  EXPECT_EQ(rows[0].decimal("AX1"), Decimal::fromInt(100));
  EXPECT_EQ(rows[0].decimal("AX2"), Decimal::fromInt(90));
  EXPECT_EQ(rows[1].decimal("AX1"), Decimal());
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(LogTest, AFailedRowShowsErro0020AndTheCallerGoesOn) {
  {
    fb::Transaction tx(*db);
    tx.executeImmediate(QStringLiteral("drop table TBLOGPDV"));
    tx.commit();
  }
  EXPECT_FALSE(log.addLog(QStringLiteral("VENDA INICIADA A1")));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].linha3, QStringLiteral("ERRO N°: 0020"));
  const QString entry = readAll(errorFile);
  EXPECT_TRUE(entry.startsWith(QStringLiteral("Janela Ativa: frmPrincipal - Gravar qrLog em addLog()\r\n"))) << entry.toStdString();
  EXPECT_TRUE(errors.ShowExcep());
}

TEST_F(LogTest, ErrorEntriesAppendInTheirFormat) {
  errors.setUserName(QStringLiteral("Ventara"));
  errors.setFormAtual(QStringLiteral("Form Principal"));
  errors.handle(QStringLiteral("primeiro"));
  errors.captureSilently(QStringLiteral("Erro 005"), QStringLiteral("segundo"));
  errors.handle(QStringLiteral("terceiro"));

  const QString expected = QStringLiteral(
      "Janela Ativa: Form Principal\r\nUsuário: Ventara\r\nData e Hora: 05/03/2024 14:30:15\r\n"
      "Mensagem: primeiro\r\n********************************\r\n\r\n"
      "Janela Ativa: Erro 005\r\nUsuário: Ventara\r\nData e Hora: 05/03/2024 14:30:15\r\n"
      "Mensagem: segundo\r\n********************************\r\n\r\n"
      "Janela Ativa: Erro 005\r\nUsuário: Ventara\r\nData e Hora: 05/03/2024 14:30:15\r\n"
      "Mensagem: terceiro\r\n********************************\r\n\r\n");
  EXPECT_EQ(readAll(errorFile), expected);
  // The silent capture showed nothing; the errors before and after it were shown.
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].linha1, QStringLiteral("primeiro"));
  EXPECT_EQ(dialogs.messages()[1].linha1, QStringLiteral("terceiro"));
}

TEST_F(LogTest, EntriesWithoutPlaceOrUserLeaveThoseLinesOut) {
  errors.runSilently(QString(), [] { throw std::runtime_error("falhou"); });
  EXPECT_EQ(readAll(errorFile), QStringLiteral("Data e Hora: 05/03/2024 14:30:15\r\nMensagem: falhou\r\n"
                                               "********************************\r\n\r\n"));
}

}  // namespace
