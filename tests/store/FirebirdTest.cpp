#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace ventara;

namespace {

struct FirebirdTest : ::testing::Test {
  std::unique_ptr<fb::Database> db = test::freshDatabase();
  void SetUp() override {
    fb::Transaction tx(*db);
    tx.executeImmediate(QStringLiteral(
        "create table T_TIPOS (ID integer, N3 numeric(18,3), N2 numeric(18,2), TXT varchar(40), CH char(8), "
        "D date, H time, TS timestamp, B blob sub_type 1, F double precision, S smallint)"));
    tx.commit();
  }
};

TEST_F(FirebirdTest, ValuesTravelExactlyBothWays) {
  fb::Transaction tx(*db);
  fb::Statement ins(tx, QStringLiteral("insert into T_TIPOS (ID, N3, N2, TXT, CH, D, H, TS, B, F, S) "
                                       "values (:id, :n3, :n2, :txt, :ch, :d, :h, :ts, :b, :f, :s)"));
  const QString big = QString(70000, u'x') + QStringLiteral("ção");
  struct Case {
    int id;
    const char* n3;
    const char* n2;
    QString txt;
  } cases[] = {
      {1, "0.001", "0.01", QStringLiteral("AÇÚCAR CRISTAL 1KG")},
      {2, "-123456789012.345", "99999999.99", QStringLiteral("Pão de queijo")},
      {3, "2.999", "0.29", QStringLiteral("")},
  };
  for (const Case& c : cases) {
    ins.set("id", c.id)
        .set("n3", *Decimal::parse(QString::fromLatin1(c.n3)))
        .set("n2", *Decimal::parse(QString::fromLatin1(c.n2)))
        .set("txt", c.txt)
        .set("ch", QStringLiteral("0001"))
        .set("d", QDate(2024, 2, 29))
        .set("h", QTime(23, 59, 58))
        .set("ts", QDateTime(QDate(2024, 3, 1), QTime(8, 5, 0)))
        .set("b", big)
        .set("f", 1.5)
        .set("s", 7)
        .execute();
  }
  tx.commit();
  fb::Statement sel(tx, QStringLiteral("select * from T_TIPOS where ID = :id"));
  for (const Case& c : cases) {
    auto r = sel.set("id", c.id).first();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->decimal("N3"), *Decimal::parse(QString::fromLatin1(c.n3))) << c.id;
    EXPECT_EQ(r->decimal("n2"), *Decimal::parse(QString::fromLatin1(c.n2))) << c.id;
    EXPECT_EQ(r->text("TXT"), c.txt);
    EXPECT_EQ(r->text("CH"), QStringLiteral("0001"));  // no CHAR padding
    EXPECT_EQ(r->date("D"), QDate(2024, 2, 29));
    EXPECT_EQ(r->time("H"), QTime(23, 59, 58));
    EXPECT_EQ(r->timestamp("TS"), QDateTime(QDate(2024, 3, 1), QTime(8, 5, 0)));
    EXPECT_EQ(r->text("B"), big);
    EXPECT_EQ(r->integer("S"), 7);
    EXPECT_EQ(r->at(r->indexOf("N3")).kind, fb::ColumnKind::Exact);
  }
}

TEST_F(FirebirdTest, NamedParametersRepeatAndCoerce) {
  fb::Transaction tx(*db);
  fb::Statement ins(tx, QStringLiteral("insert into T_TIPOS (ID, S, N2, TXT) values (:ID, :id, :valor, 'a '':x'' b')"));
  EXPECT_EQ(ins.parameterNames(), QStringList{QStringLiteral("ID")} << QStringLiteral("VALOR"));
  ins.set("id", QStringLiteral("12")).set("VALOR", QStringLiteral("3.456")).execute();  // text into numbers
  auto r = fb::Statement(tx, QStringLiteral("select ID, S, N2, TXT from T_TIPOS")).first();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->integer("ID"), 12);
  EXPECT_EQ(r->integer("S"), 12);
  EXPECT_EQ(r->decimal("N2"), Decimal::fromScaled(346, 2));  // the column rounds to its scale
  EXPECT_EQ(r->text("TXT"), QStringLiteral("a ':x' b"));

  // Every kind of value into narrower columns, with parameters after it.
  fb::Statement narrow(tx, QStringLiteral("insert into T_TIPOS (S, ID, N2, D, TXT) values (:s, :id, :n2, :d, :txt)"));
  narrow.set("s", int64_t(-3)).set("id", int64_t(2000000000)).set("n2", 2.5).set("d", QDate(2001, 1, 2)).set("txt", "z").execute();
  auto n = fb::Statement(tx, QStringLiteral("select S, ID, N2, D, TXT from T_TIPOS where TXT = 'z'")).first();
  ASSERT_TRUE(n);
  EXPECT_EQ(n->integer("S"), -3);
  EXPECT_EQ(n->integer("ID"), 2000000000);
  EXPECT_EQ(n->decimal("N2"), Decimal::fromScaled(25, 1));
  EXPECT_EQ(n->date("D"), QDate(2001, 1, 2));

  fb::Statement nul(tx, QStringLiteral("select count(*) from T_TIPOS where :x is null or ID = :x"));
  EXPECT_EQ(nul.setNull("x").first()->at(0).integer, 2);
  EXPECT_THROW(nul.set("nope", 1), fb::Error);
  fb::Statement unbound(tx, QStringLiteral("select * from T_TIPOS where ID = :never"));
  EXPECT_THROW(unbound.execute(), fb::Error);
}

TEST_F(FirebirdTest, ErrorsKeepTheirCodes) {
  auto other = std::make_unique<fb::Database>();
  other->attach(db->path());
  {
    fb::Transaction tx(*db);
    fb::Statement(tx, QStringLiteral("insert into T_TIPOS (ID) values (1)")).execute();
    tx.commit();
  }
  fb::Transaction a(*db), b(*other);
  fb::Statement(a, QStringLiteral("update T_TIPOS set S = 1 where ID = 1")).execute();
  try {
    fb::Statement(b, QStringLiteral("update T_TIPOS set S = 2 where ID = 1")).execute();
    FAIL() << "expected a lock conflict";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.isLockConflict()) << e.what();
  }
  a.rollback();

  try {
    fb::Statement(a, QStringLiteral("select * from TABELA_QUE_NAO_EXISTE")).execute();
    FAIL();
  } catch (const fb::Error& e) {
    EXPECT_FALSE(e.isLockConflict());
    EXPECT_NE(e.gdsCode(), 0);
  }

  fb::Database missing;
  EXPECT_THROW(missing.attach(test::testDir().filePath("nao-existe.fdb")), fb::Error);
}

TEST_F(FirebirdTest, PreparedStatementKeepsItsLayoutAcrossRuns) {
  fb::Transaction tx(*db);
  fb::Statement ins(tx, QStringLiteral("insert into T_TIPOS (ID, TXT, B) values (:id, :txt, :txt)"));
  // A longer text after a shorter one, then a null, through one prepared statement.
  const QString textos[] = {QStringLiteral("a"), QStringLiteral("AÇÚCAR CRISTAL DE CANA 1KG"), QString()};
  for (int i = 0; i < 3; ++i) {
    ins.set("id", i);
    if (textos[i].isNull()) ins.setNull("txt");
    else ins.set("txt", textos[i]);
    ins.execute();
  }
  fb::Statement sel(tx, QStringLiteral("select ID, TXT, TXT as txt2, ID as \"Id\", B from T_TIPOS where ID = :id"));
  for (int i = 0; i < 3; ++i) {
    auto r = sel.set("id", i).first();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("txt"), textos[i]) << i;
    EXPECT_EQ(r->text("Txt2"), textos[i]) << i;
    EXPECT_EQ(r->text("b"), textos[i]) << i;
    EXPECT_EQ(r->isNull("TXT"), textos[i].isNull()) << i;
    EXPECT_EQ(r->indexOf("id"), 0);  // the first of the names equal but for case
    EXPECT_EQ(r->indexOf("NOPE"), -1);
  }
}

// Text columns the database keeps in WIN1252 are read without the engine's
// conversion to UTF-8; whatever the road (table, view, join, a column added
// later), the text comes back as stored, and columns in other character sets,
// expressions and procedure outputs keep the engine's conversion.
TEST_F(FirebirdTest, TextComesBackAsStoredWhateverItsCharacterSet) {
  fb::Transaction tx(*db);
  tx.executeImmediate(QStringLiteral("create table T_TEXTOS (ID integer, CH char(40), VC varchar(40), "
                                     "U varchar(10) character set UTF8)"));
  tx.executeImmediate(QStringLiteral("create view V_TEXTOS as select ID, CH, VC from T_TEXTOS"));
  tx.executeImmediate(QStringLiteral(
      "create procedure P_TEXTOS returns (S varchar(40)) as begin select VC from T_TEXTOS where ID = 1 into :S; "
      "suspend; end"));
  tx.commit();
  // Latin-1 letters and the characters WIN1252 puts at 0x80-0x9F.
  const QString latino = QStringLiteral("AÇÚCAR ñ ü ß ÿ ×");
  const QString alto = QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
  const QString utf8 = QString::fromUtf8("→✓ 日本");
  fb::Statement ins(tx, QStringLiteral("insert into T_TEXTOS (ID, CH, VC, U) values (:id, :ch, :vc, :u)"));
  ins.set("id", 1).set("ch", latino).set("vc", alto).set("u", utf8).execute();
  ins.set("id", 2).set("ch", QStringLiteral("  ")).set("vc", QStringLiteral(" a ")).setNull("u").execute();
  tx.commit();

  struct Case {
    const char* sql;
    QString ch, vc, u;
  } cases[] = {
      {"select CH, VC, U from T_TEXTOS where ID = 1", latino, alto, utf8},
      {"select CH, VC, '→✓ 日本' as U from V_TEXTOS where ID = 1", latino, alto, utf8},
      {"select a.CH, b.VC, a.U from T_TEXTOS a join T_TEXTOS b on b.ID = a.ID where a.ID = 1", latino, alto, utf8},
      {"select trim(CH) as CH, VC || '' as VC, U from T_TEXTOS where ID = 1", latino, alto, utf8},
      {"select CH, VC, U from T_TEXTOS where ID = 2", QString(), QStringLiteral(" a "), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    fb::Statement sel(tx, QString::fromUtf8(c.sql));
    auto r = sel.first();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("CH"), c.ch);
    EXPECT_EQ(r->text("VC"), c.vc);
    EXPECT_EQ(r->text("U"), c.u);
  }
  fb::Statement proc(tx, QStringLiteral("select S from P_TEXTOS"));
  EXPECT_EQ(proc.first()->text("S"), alto);

  // A column added after the table's columns were first looked at.
  tx.commit();
  tx.executeImmediate(QStringLiteral("alter table T_TEXTOS add NOVA char(5)"));
  tx.commit();
  fb::Statement(tx, QStringLiteral("update T_TEXTOS set NOVA = 'Ã€' where ID = 1")).execute();
  fb::Statement nova(tx, QStringLiteral("select NOVA, CH from T_TEXTOS where ID = 1"));
  auto r = nova.first();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text("NOVA"), QString::fromUtf8("Ã€"));
  EXPECT_EQ(r->text("CH"), latino);
}

// The terminal talks to the shop's database in WIN1252: the same texts come and
// go as over UTF-8, and a character WIN1252 cannot hold is refused the same way.
TEST_F(FirebirdTest, Win1252ConnectionCarriesTheSameTexts) {
  fb::Database w;
  fb::ConnectParams params;
  params.characterSet = fb::CharacterSet::Win1252;
  w.attach(db->path(), params);
  const QString alto = QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
  const QString latino = QStringLiteral("AÇÚCAR ñ ü ß ÿ ×");
  const QString longo = QString(40000, u'y') + alto + latino;
  {
    fb::Transaction tx(w);
    fb::Statement ins(tx, QStringLiteral("insert into T_TIPOS (ID, TXT, CH, B) values (:id, :txt, :ch, :b)"));
    ins.set("id", 1).set("txt", alto).set("ch", QStringLiteral("Ç€ ")).set("b", longo).execute();
    tx.commit();
  }
  fb::Transaction tu(*db), tw(w);
  for (fb::Transaction* tx : {&tu, &tw}) {
    SCOPED_TRACE(tx == &tw ? "WIN1252" : "UTF8");
    fb::Statement sel(*tx, QStringLiteral("select TXT, CH, B, 'Pão' as LITERAL from T_TIPOS where TXT = :t and ID = 1"));
    auto r = sel.set("t", alto).first();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("TXT"), alto);
    EXPECT_EQ(r->text("CH"), QString::fromUtf8("Ç€"));
    EXPECT_EQ(r->text("B"), longo);
    EXPECT_EQ(r->text("LITERAL"), QStringLiteral("Pão"));
    // A character outside WIN1252 is an error the caller can tell, never a silent '?'.
    fb::Statement upd(*tx, QStringLiteral("update T_TIPOS set TXT = :t where ID = 1"));
    try {
      upd.set("t", QString::fromUtf8("seta →")).execute();
      ADD_FAILURE() << "a text WIN1252 cannot hold was stored";
    } catch (const fb::Error& e) {
      EXPECT_TRUE(e.isTransliteration()) << e.what();
    }
    EXPECT_EQ(sel.set("t", alto).first()->text("TXT"), alto);
  }
  // A binary blob (a document's XML) keeps the UTF-8 bytes it was given, any character included.
  tw.executeImmediate(QStringLiteral("create table T_BIN (ID integer, X blob)"));
  tw.commit();
  const QString xml = QString::fromUtf8("<xProd>AÇÚCAR → ✓</xProd>");
  fb::Statement(tw, QStringLiteral("insert into T_BIN (ID, X) values (1, :x)")).set("x", xml).execute();
  tw.commit();
  for (fb::Transaction* tx : {&tu, &tw}) {
    tx->commit();
    fb::Statement sel(*tx, QStringLiteral("select X from T_BIN where ID = 1"));
    EXPECT_EQ(sel.first()->text("X").toLatin1(), xml.toUtf8());
  }
}

TEST_F(FirebirdTest, TransactionsAreIndependentAndRetaining) {
  fb::Transaction writer(*db), reader(*db);
  fb::Statement ins(writer, QStringLiteral("insert into T_TIPOS (ID) values (:id)"));
  fb::Statement count(reader, QStringLiteral("select count(*) from T_TIPOS"));
  ins.set("id", 1).execute();
  EXPECT_EQ(count.first()->at(0).integer, 0);  // uncommitted work is not seen
  writer.commitRetaining();
  EXPECT_EQ(count.first()->at(0).integer, 1);  // read committed sees it at once
  ins.set("id", 2).execute();
  writer.rollback();
  EXPECT_EQ(count.first()->at(0).integer, 1);
  EXPECT_FALSE(writer.isActive());
}

TEST(SchemaTest, AppliesTwiceAndRestoresMissingColumns) {
  auto db = test::freshDatabase();
  {
    fb::Transaction tx(*db);
    tx.executeImmediate(QStringLiteral("alter table TBLOGPDV drop AX2"));
    tx.commit();
  }
  SchemaApplier applier(*db);
  applier.apply(SchemaApplier::builtinScripts());
  EXPECT_GT(applier.statementsRun(), 0);
  fb::Transaction tx(*db);
  fb::Statement st(tx, QStringLiteral("select AX2 from TBLOGPDV"));
  EXPECT_EQ(st.columnNames(), QStringList{QStringLiteral("AX2")});
}

TEST(SchemaTest, SplitsScriptsOnTheirTerminators) {
  const QString script = QStringLiteral(
      "-- a comment; not a statement\n"
      "create table A (X varchar(10) default ';');\n"
      "SET TERM ^ ;\n"
      "create or alter procedure P as begin /* ; */ exit; end^\n"
      "SET TERM ; ^\n"
      "create index IX on A (X);");
  QStringList parts = splitSqlScript(script);
  ASSERT_EQ(parts.size(), 3);
  EXPECT_TRUE(parts[0].startsWith(QLatin1String("create table A")));
  EXPECT_TRUE(parts[1].endsWith(QLatin1String("exit; end")));
  EXPECT_EQ(parts[2], QStringLiteral("create index IX on A (X)"));
}

TEST(DatabaseTest, TellsRemotePathsFromLocalOnes) {
  struct {
    const char* path;
    bool remote;
  } cases[] = {{"/var/db/x.fdb", false}, {"C:\\Dorvali\\Dados\\BDGERENTE.FDB", false}, {"x.fdb", false},
               {"servidor:C:\\Dados\\X.FDB", true}, {"10.0.0.5:/dados/x.fdb", true}, {"srv/3051:/d/x.fdb", true}};
  for (const auto& c : cases) EXPECT_EQ(fb::Database::isRemotePath(QString::fromLatin1(c.path)), c.remote) << c.path;
}

}  // namespace
