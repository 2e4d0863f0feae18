#include "store/PathFiles.h"
#include "store/RecordDigest.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ventara;

namespace {

TEST(RecordDigestTest, ConvertsEachValueByItsKind) {
  std::vector<fb::Value> values = {
      textValue(QStringLiteral("A0000042")),
      textValue(QString()),                             // empty text
      integerValue(7),
      integerValue(std::nullopt),                       // unreadable integer
      decimalValue(Decimal::fromScaled(12500, 3)),     // 12,5
      decimalValue(Decimal::fromInt(10)),              // 10
      decimalValue(Decimal::fromScaled(-125, 3)),      // -0,125
      dateValue(QDate(2024, 3, 5)),
      timestampValue(QDateTime(QDate(2024, 12, 1), QTime(0, 0))),  // no time part: as a date
      timestampValue(QDateTime(QDate(2024, 12, 1), QTime(9, 5, 7))),
      timeValue(QTime(14, 0, 9)),
      dateValue(QDate()),
      textValue(QStringLiteral("fim   ")),  // trimmed at the end
  };
  EXPECT_EQ(ConcatenarCampos(values),
            QStringLiteral("A0000042NULL7NULL12,510-0,12503-05-202412-01-202412-01-2024 09:05:0714:00:09NULLfim"));
  EXPECT_EQ(md5Digest(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(RecordDigestTest, RowsFromTheDatabaseGiveTheSameText) {
  auto db = test::freshDatabase();
  fb::Transaction tx(*db);
  auto row = fb::Statement(tx, QStringLiteral("select cast('X' as varchar(5)) as A, cast(2.50 as numeric(18,2)) as B, "
                                              "cast(null as integer) as C, date '2024-01-31' as D from rdb$database"))
                 .first();
  ASSERT_TRUE(row);
  EXPECT_EQ(ConcatenarCampos(*row), QStringLiteral("X2,5NULL01-31-2024"));
  EXPECT_EQ(ConcatenarCampos(*row, {QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("NAO_HA")}),
            QStringLiteral("01-31-2024X"));
}

TEST(PathFilesTest, ReadsTheFirstRecord) {
  struct {
    QByteArray content;
    bool ok;
    QString caminho, caixa;
  } cases[] = {
      {"servidor:C:\\Dorvali\\Dados\\BDGERENTE.FDB;01;C:\\img\r\n", true,
       QStringLiteral("servidor:C:\\Dorvali\\Dados\\BDGERENTE.FDB"), QStringLiteral("01")},
      {"\n\"/dados/x.fdb\";\"CX 2\"\n", true, QStringLiteral("/dados/x.fdb"), QStringLiteral("CX 2")},
      {"/dados/x.fdb\n", true, QStringLiteral("/dados/x.fdb"), QString()},
      {"/d.fdb;123456789012\n", true, QStringLiteral("/d.fdb"), QStringLiteral("12345678")},  // cut to 8
      {"", false, {}, {}},
      {"\n  \n", false, {}, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    QString file = test::testDir().filePath(QStringLiteral("Config-%1.dat").arg(n++));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();
    auto r = readPathFile(file);
    ASSERT_EQ(r.has_value(), c.ok) << c.content.toStdString();
    if (r) {
      EXPECT_EQ(r->caminho, c.caminho);
      EXPECT_EQ(r->caixa, c.caixa);
    }
  }
  EXPECT_FALSE(readPathFile(test::testDir().filePath(QStringLiteral("nao-existe.dat"))));

  QString out = test::testDir().filePath(QStringLiteral("server.dat"));
  ASSERT_TRUE(writePathFile(out, {QStringLiteral("host:/x.fdb"), QStringLiteral("01"), {}}));
  EXPECT_EQ(readPathFile(out)->caminho, QStringLiteral("host:/x.fdb"));
}

}  // namespace
