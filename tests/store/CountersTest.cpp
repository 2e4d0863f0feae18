#include "store/Counters.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSet>
#include <thread>

using namespace ventara;

namespace {

void setCounter(fb::Database& db, const QString& name, const QVariant& cod) {
  fb::Transaction tx(db);
  fb::Statement(tx, QStringLiteral("delete from TBCODIGOS2 where TABELA = :t")).set("t", name).execute();
  fb::Statement(tx, QStringLiteral("insert into TBCODIGOS2 (TABELA, COD) values (:t, :c)"))
      .set("t", name)
      .setVariant("c", cod)
      .execute();
  tx.commit();
}

TEST(CountersTest, DrawsPaddedValues) {
  auto db = test::freshDatabase();
  Counters counters(*db);
  setCounter(*db, QStringLiteral("VENDAS"), 41);
  setCounter(*db, QStringLiteral("CONTASR"), 1234567);
  setCounter(*db, QStringLiteral("CAIXA"), QVariant());  // an empty value restarts at 1

  struct {
    const char* name;
    int width;
    const char* expected;
  } draws[] = {
      {"Vendas", 8, "00000042"}, {"vendas", 8, "00000043"},  // names compare in upper case
      {"logpdv", 8, "00000001"}, {"LOGPDV", 8, "00000002"},  // a new counter starts at 1
      {"CONTASR", 6, "1234568"},                             // longer than the width: not cut
      {"caixa", 8, "00000001"},  {"caixas", 8, "00000001"},  // "caixa" and "caixas" differ
  };
  for (const auto& d : draws)
    EXPECT_EQ(counters.ProximoCodigo(QString::fromLatin1(d.name), d.width), QString::fromLatin1(d.expected))
        << d.name;

  fb::Transaction tx(*db);
  auto r = fb::Statement(tx, QStringLiteral("select COD from TBCODIGOS2 where TABELA = 'VENDAS'")).first();
  EXPECT_EQ(r->integer("COD"), 43);  // committed at once, independently of any other work
}

TEST(CountersTest, ReservedBlocksAreHandedOutUniquely) {
  auto db1 = test::freshDatabase();
  fb::Database db2;
  db2.attach(db1->path());
  Counters a(*db1), b(db2);
  a.setReserva(QStringLiteral("vendasdet"), 5);
  b.setReserva(QStringLiteral("VENDASDET"), 5);
  QStringList got;
  for (int i = 0; i < 7; ++i) got << a.ProximoCodigo(QStringLiteral("vendasdet"));
  got << b.ProximoCodigo(QStringLiteral("vendasdet")) << a.ProximoCodigo(QStringLiteral("vendasdet"));
  // a: 1..5 then 6..10 (6, 7 used); b reserves 11..15; a goes on with 8.
  EXPECT_EQ(got, QStringList({"00000001", "00000002", "00000003", "00000004", "00000005", "00000006",
                              "00000007", "00000011", "00000008"}));
  Counters c(*db1);  // no reservation: one draw, after every block
  EXPECT_EQ(c.ProximoCodigo(QStringLiteral("vendasdet")), QStringLiteral("00000016"));
}

TEST(CountersTest, SaleCodeKeepsTheLetterAndSevenDigits) {
  EXPECT_EQ(Counters::codigoComLetra(QStringLiteral("A"), QStringLiteral("00012345")), QStringLiteral("A0012345"));
  EXPECT_EQ(Counters::codigoComLetra(QStringLiteral("B"), QStringLiteral("12")), QStringLiteral("B0000012"));
}

TEST(CountersTest, TwoConnectionsNeverGetTheSameValue) {
  auto db1 = test::freshDatabase();
  fb::Database db2;
  db2.attach(db1->path());
  Counters c1(*db1), c2(db2);
  c1.ProximoCodigo(QStringLiteral("vendasdet"));

  constexpr int kDraws = 300;
  QStringList got1, got2;
  int conflicts = 0;
  std::atomic<int> conflicts2{0};
  std::thread t([&] {
    for (int i = 0; i < kDraws; ++i) {
      try {
        got2 << c2.ProximoCodigo(QStringLiteral("vendasdet"));
      } catch (const fb::Error& e) {
        ASSERT_TRUE(e.isLockConflict()) << e.what();
        ++conflicts2;
      }
    }
  });
  for (int i = 0; i < kDraws; ++i) {
    try {
      got1 << c1.ProximoCodigo(QStringLiteral("vendasdet"));
    } catch (const fb::Error& e) {
      ASSERT_TRUE(e.isLockConflict()) << e.what();
      ++conflicts;
    }
  }
  t.join();
  QSet<QString> all;
  for (const QString& v : got1 + got2) all.insert(v);
  EXPECT_EQ(all.size(), got1.size() + got2.size()) << "a value was drawn twice";
  EXPECT_EQ(got1.size() + got2.size() + conflicts + conflicts2, 2 * kDraws);
  EXPECT_GT(got1.size() + got2.size(), kDraws);
}

}  // namespace
