// `ventara-db upgrade` on a database made by an older schema: the parked-item
// key that wrapped at 32 767 becomes a BIGINT that never wraps, with its rows,
// its primary key and the quantities of its items.
#include "store/Schema.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace ventara;

namespace {

// The scripts as an older release shipped them: a SMALLINT key filled modulo
// 32 767 and quantities of three places.
std::vector<SchemaScript> scriptsAntigos() {
  std::vector<SchemaScript> scripts = SchemaApplier::builtinScripts();
  for (SchemaScript& s : scripts) {
    if (s.name == QLatin1String("04_sales.sql")) {
      const qsizetype i = s.text.indexOf(QLatin1String("CREATE TABLE TBVENDASADET"));
      EXPECT_GE(i, 0);
      QString resto = s.text.mid(i);
      resto.replace(QLatin1String("ID BIGINT NOT NULL"), QLatin1String("ID SMALLINT NOT NULL"));
      resto.replace(QLatin1String("QUANTIDADE NUMERIC(18,4)"), QLatin1String("QUANTIDADE NUMERIC(18,3)"));
      s.text = s.text.left(i) + resto;
    } else if (s.name == QLatin1String("10_generators.sql")) {
      s.text.replace(QLatin1String("NEW.ID = NEXT VALUE FOR GEN_TBVENDASADET_ID;"),
                     QLatin1String("NEW.ID = MOD(NEXT VALUE FOR GEN_TBVENDASADET_ID - 1, 32767) + 1;"));
    }
  }
  return scripts;
}

struct Coluna {
  int64_t tipo, escala;
};

Coluna coluna(fb::Database& db, const char* tabela, const char* nome) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("select f.rdb$field_type T, f.rdb$field_scale E from rdb$relation_fields r "
                                      "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                      "where r.rdb$relation_name = :t and r.rdb$field_name = :c"));
  st.set(QStringLiteral("t"), QString::fromLatin1(tabela)).set(QStringLiteral("c"), QString::fromLatin1(nome));
  const auto r = st.first();
  if (!r) return {-1, -1};
  return {r->integer(QStringLiteral("T")), r->integer(QStringLiteral("E"))};
}

void executar(fb::Database& db, const QString& sql) {
  fb::Transaction tx(db);
  tx.executeImmediate(sql);
  tx.commit();
}

int64_t inserirItem(fb::Database& db, const char* quantidade) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("insert into TBVENDASADET (PRODUTO, QUANTIDADE) values ('00000001', %1) "
                                      "returning ID")
                           .arg(QString::fromLatin1(quantidade)));
  st.execute();
  const int64_t id = st.row().integer(QStringLiteral("ID"));
  tx.commit();
  return id;
}

TEST(SchemaUpgrade, ChaveDosItensGuardadosDeixaDeDarAVolta) {
  const QString caminho = test::testDir().filePath(QStringLiteral("antigo.fdb"));
  fb::Database db;
  fb::CreateParams rapido;
  rapido.forcedWrites = false;
  db.create(caminho, {}, rapido);
  SchemaApplier(db).apply(scriptsAntigos());
  ASSERT_EQ(coluna(db, "TBVENDASADET", "ID").tipo, 7);  // SMALLINT

  // The older database: a row from long ago, and the sequence near the wrap.
  executar(db, QStringLiteral("insert into TBVENDASADET (ID, PRODUTO, QUANTIDADE) values (1, '00000009', 1.234)"));
  executar(db, QStringLiteral("alter sequence GEN_TBVENDASADET_ID restart with 32766"));
  EXPECT_EQ(inserirItem(db, "2.5"), 32767);
  // The next one wraps onto the old row: every park fails from here on.
  EXPECT_THROW(inserirItem(db, "1"), fb::Error);

  SchemaApplier(db).apply(SchemaApplier::builtinScripts());
  EXPECT_EQ(coluna(db, "TBVENDASADET", "ID").tipo, 16);  // BIGINT
  EXPECT_EQ(coluna(db, "TBVENDASADET", "QUANTIDADE").escala, -4);
  EXPECT_EQ(coluna(db, "TBVENDASDET", "ID").tipo, 8);    // INTEGER keys stay
  {
    fb::Transaction tx(db);
    fb::Statement pk(tx, QStringLiteral("select rdb$constraint_type T from rdb$relation_constraints "
                                        "where rdb$constraint_name = 'PK_TBVENDASADET'"));
    const auto r = pk.first();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text(QStringLiteral("T")).trimmed(), QStringLiteral("PRIMARY KEY"));
    pk.close();
    fb::Statement velhos(tx, QStringLiteral("select ID, PRODUTO, QUANTIDADE from TBVENDASADET order by ID"));
    const std::vector<fb::Row> linhas = velhos.all();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].integer(QStringLiteral("ID")), 1);
    EXPECT_EQ(linhas[0].decimal(QStringLiteral("QUANTIDADE")), *Decimal::parse(u"1.234"));
    EXPECT_EQ(linhas[1].integer(QStringLiteral("ID")), 32767);
    EXPECT_EQ(linhas[1].decimal(QStringLiteral("QUANTIDADE")), *Decimal::parse(u"2.5"));
  }

  // New parked items go past 32 767 and keep a label weight's four places.
  const int64_t novo = inserirItem(db, "0.2814");
  EXPECT_GT(novo, 32767);
  EXPECT_GT(inserirItem(db, "1"), novo);
  {
    fb::Transaction tx(db);
    fb::Statement q(tx, QStringLiteral("select QUANTIDADE from TBVENDASADET where ID = :ID"));
    q.set(QStringLiteral("ID"), novo);
    EXPECT_EQ(q.first()->decimal(QStringLiteral("QUANTIDADE")), *Decimal::parse(u"0.2814"));
  }
  // The key stays unique.
  EXPECT_THROW(executar(db, QStringLiteral("insert into TBVENDASADET (ID) values (1)")), fb::Error);

  // Upgrading again changes nothing more.
  SchemaApplier(db).apply(SchemaApplier::builtinScripts());
  EXPECT_EQ(coluna(db, "TBVENDASADET", "ID").tipo, 16);
  fb::Transaction tx(db);
  fb::Statement n(tx, QStringLiteral("select count(*) from TBVENDASADET"));
  EXPECT_EQ(n.first()->at(0).integer, 4);
}

}  // namespace
