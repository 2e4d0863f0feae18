// Stock of the whole catalogue at a date (PC_ESTOQUES_DATA) and in the fiscal product table
// (PC_PAF_MERCADORIAS) against the per-product computation PC_EST_PRODUTO, on a generated
// database with every kind of product, movement and sale that changes the count.
#include "paf/ArquivosPaf.h"
#include "store/Schema.h"
#include "support/TestDatabase.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <map>

using namespace ventara;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

const QDate kBase(2025, 3, 15);

// The per-product computation, one call per product: what the catalogue procedures must match.
const char* const kOraculo = R"SQL(
SET TERM ^ ;
CREATE OR ALTER PROCEDURE T_ESTOQUE_POR_PRODUTO (ATE TIMESTAMP)
RETURNS (COD VARCHAR(8), ESTOQUE NUMERIC(18,3), ESTOQUE2 NUMERIC(18,2))
AS
BEGIN
    FOR SELECT P.COD FROM TBPRODUTOS P ORDER BY P.COD INTO :COD
    DO
    BEGIN
        EXECUTE PROCEDURE PC_EST_PRODUTO(:COD, :ATE) RETURNING_VALUES :ESTOQUE;
        ESTOQUE = COALESCE(ESTOQUE, 0);
        ESTOQUE2 = ESTOQUE;
        SUSPEND;
    END
END^
SET TERM ; ^
)SQL";

struct Sorteio {
  quint64 s = 20250315;
  int operator()(int m) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return int((s >> 33) % quint64(m));
  }
  template <class T>
  const T& de(std::initializer_list<T> l) {
    return l.begin()[(*this)(int(l.size()))];
  }
};

// 48 products in eight kinds (by code % 8): 0 without movement or sale, 1 plain with movements of
// every kind (some on a blank grade, some without date or time, inserted out of date order so the
// highest ID is not the latest), 2 moved only after every date checked, 3 grade product with two
// grade items and lines of its own, 4 kit of the products 2 and 3 after it, 5 kit without components,
// 6 component of two kits, 7 sold only. Sales of every state around the dates, items of every state,
// items without time or of a missing sale header.
void gerar(fb::Database& db) {
  SchemaApplier(db).apply({{S("oraculo"), S(kOraculo)}});
  fb::Transaction tx(db);
  Sorteio r;
  fb::Statement prod(tx, S("insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO, GRADE, COMPOSTO, ATIVO, MATPRIMA) "
                           "values (:COD, :D, 'UN', 10, :G, :C, :A, :M)"));
  fb::Statement grade(tx, S("insert into TBPRODGRADE (COD, PRODUTO, DESCRICAO, ATIVO) values (:COD, :P, 'X', 'S')"));
  fb::Statement comp(tx, S("insert into TBPRODCOMP (COD, PRODUTO, QUANT, PRODCOMP) values (:COD, :P, :Q, :K)"));
  fb::Statement mov(tx, S("insert into TBESTOQUESDET (PRODUTO, CODGRADE, DATA, HORA, TIPO, QUANT, ESTOQUE) "
                          "values (:P, :G, :DATA, :HORA, :T, :Q, :E)"));
  fb::Statement venda(tx, S("insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) "
                            "values (:COD, :DATA, :HORA, '00000001', :CANC, :TIPO, '01')"));
  fb::Statement item(tx, S("insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, TOTAL, "
                           "CANCELADA, DAV_CANCELADO, ITEN, TIPO_DOC, CODGRADE) values (:COD, :V, :P, :DATA, :HORA, "
                           ":Q, 10, 10, :CANC, :DAVC, 1, :TIPO, :G)"));
  auto cod = [](int i) { return QStringLiteral("9100%1").arg(i, 4, 10, QLatin1Char('0')); };
  auto gcod = [](int i, int g) { return QStringLiteral("G%1%2").arg(i, 5, 10, QLatin1Char('0')).arg(g); };
  auto setOuNulo = [](fb::Statement& st, const char* nome, const QString& v) {
    if (v == S("<null>"))
      st.setNull(S(nome));
    else
      st.set(S(nome), v);
  };
  const int kProdutos = 48;
  int ncomp = 0;
  for (int i = 0; i < kProdutos; ++i) {
    const int tipo = i % 8;
    prod.set(S("COD"), cod(i)).set(S("D"), QStringLiteral("PRODUTO %1").arg(i));
    setOuNulo(prod, "G", tipo == 3 ? S("S") : r.de({S("N"), S("<null>")}));
    setOuNulo(prod, "C", tipo == 4 || tipo == 5 ? S("SIM") : r.de({S("NAO"), S("<null>")}));
    prod.set(S("A"), i == 9 ? S("N") : S("S")).set(S("M"), i == 17 ? S("S") : S("N"));
    prod.execute();
    if (tipo == 3)
      for (int g = 1; g <= 2; ++g) grade.set(S("COD"), gcod(i, g)).set(S("P"), cod(i)).execute();
    if (tipo == 4) {
      comp.set(S("COD"), QString::number(++ncomp)).set(S("P"), cod(i + 3)).set(S("Q"), Decimal::fromInt(2))
          .set(S("K"), cod(i)).execute();
      comp.set(S("COD"), QString::number(++ncomp)).set(S("P"), cod(i + 2)).set(S("Q"), Decimal::fromScaled(5, 1))
          .set(S("K"), cod(i)).execute();
    }
    if (tipo == 6)  // also a component of the next block's kit
      comp.set(S("COD"), QString::number(++ncomp)).set(S("P"), cod(i)).set(S("Q"), Decimal::fromInt(3))
          .set(S("K"), cod(i + 6)).execute();
  }
  // Movements: the days around the dates checked, lines of the product and of grade items.
  for (int i = 0; i < kProdutos; ++i) {
    const int tipo = i % 8;
    if (tipo == 0 || tipo == 7) continue;
    const int n = tipo == 2 ? 2 : 2 + r(4);
    for (int k = 0; k < n; ++k) {
      const int dia = tipo == 2 ? 10 + r(5) : -20 + r(24);
      QString g = S("<null>");
      if (tipo == 3) g = r.de({S("<null>"), gcod(i, 1), gcod(i, 2), gcod(i, 2)});
      else if (r(4) == 0) g = r.de({S(""), S("G9999991")});  // a stray grade item does not count
      mov.set(S("P"), cod(i));
      setOuNulo(mov, "G", g);
      const QDate data = kBase.addDays(dia);
      const QTime hora(8 + r(10), 0);
      const bool exata = tipo == 1 && k == n - 1;  // the latest by ID
      if (r(12) == 0 && !exata)
        mov.setNull(S("DATA"));
      else
        mov.set(S("DATA"), data);
      if (r(6) == 0 && !exata)
        mov.setNull(S("HORA"));
      else
        mov.set(S("HORA"), hora);
      mov.set(S("T"), r.de({S("E"), S("S"), S("B"), S("A")})).set(S("Q"), Decimal::fromInt(1 + r(9)))
          .set(S("E"), Decimal::fromInt(r(40)) + Decimal::fromScaled(r(3) == 0 ? 25 : 0, 2));
      mov.execute();
      if (exata) {  // sold at the very moment of the movement: counts after it
        venda.set(S("COD"), QStringLiteral("W%1").arg(i, 7, 10, QLatin1Char('0'))).set(S("DATA"), data)
            .set(S("HORA"), hora).set(S("CANC"), S("N")).set(S("TIPO"), S("V"));
        venda.execute();
        item.set(S("COD"), QStringLiteral("W%1").arg(i)).set(S("V"), QStringLiteral("W%1").arg(i, 7, 10, QLatin1Char('0')))
            .set(S("P"), cod(i)).set(S("DATA"), data).set(S("HORA"), hora).set(S("Q"), Decimal::fromInt(1))
            .set(S("CANC"), S("N")).set(S("DAVC"), S("N")).set(S("TIPO"), S("V"));
        item.setNull(S("G"));
        item.execute();
      }
    }
  }
  // Sales: headers of every state; items of every state, some of them on a header that is missing.
  int nitem = 0;
  for (int v = 0; v < 160; ++v) {
    const QString cv = QStringLiteral("V%1").arg(v, 7, 10, QLatin1Char('0'));
    const int dia = -22 + r(28);
    if (v % 23 != 5) {
      venda.set(S("COD"), cv).set(S("DATA"), kBase.addDays(dia)).set(S("HORA"), QTime(8 + r(10), 30));
      setOuNulo(venda, "CANC", r.de({S("N"), S("N"), S("N"), S("S"), S("<null>")}));
      setOuNulo(venda, "TIPO", r.de({S("V"), S("V"), S("V"), S("P"), S("D"), S("<null>")}));
      venda.execute();
    }
    for (int k = 0, n = 1 + r(3); k < n; ++k) {
      const int p = r(kProdutos);
      QString g = r.de({S("<null>"), S("<null>"), S("")});
      if (p % 8 == 3) g = r.de({S("<null>"), gcod(p, 1), gcod(p, 2)});
      item.set(S("COD"), QString::number(++nitem)).set(S("V"), cv).set(S("P"), cod(p));
      item.set(S("DATA"), kBase.addDays(dia + (r(8) == 0 ? 1 : 0)));
      if (r(7) == 0)
        item.setNull(S("HORA"));
      else
        item.set(S("HORA"), QTime(7 + r(12), 15));
      item.set(S("Q"), Decimal::fromInt(1 + r(3)) + Decimal::fromScaled(r(4) == 0 ? 125 : 0, 3));
      setOuNulo(item, "CANC", r.de({S("N"), S("N"), S("N"), S("S"), S("<null>")}));
      setOuNulo(item, "DAVC", r.de({S("N"), S("N"), S("N"), S("S"), S("<null>")}));
      setOuNulo(item, "TIPO", r.de({S("V"), S("V"), S("V"), S("P"), S("<null>")}));
      setOuNulo(item, "G", g);
      item.execute();
    }
  }
  tx.commit();
}

fb::Database& banco() {
  static auto db = test::freshDatabase(test::templateDatabase(S("estoque-data"), gerar));
  return *db;
}

std::map<QString, Decimal> porProduto(fb::Transaction& tx, const QString& sql, const char* coluna,
                                      const QVariant& ate = {}) {
  fb::Statement st(tx, sql);
  if (st.hasParameter(S("ATE"))) {
    if (ate.isNull())
      st.setNull(S("ATE"));
    else
      st.set(S("ATE"), ate.toDateTime());
  }
  if (st.hasParameter(S("DT"))) st.set(S("DT"), ate.toDateTime().date().addDays(-1));
  std::map<QString, Decimal> m;
  for (const fb::Row& r : st.all()) m[r.text(S("COD"))] = r.decimal(S(coluna));
  return m;
}

TEST(EstoqueData, CadaDiaTemOEstoqueDoCalculoPorProduto) {
  fb::Transaction tx(banco());
  for (int dia : {-30, -15, -8, -3, -1, 0, 2, 20}) {
    const QDate dt = kBase.addDays(dia);
    const QVariant ate = QDateTime(dt.addDays(1), QTime(0, 0));
    const auto esperado = porProduto(tx, S("select COD, ESTOQUE from T_ESTOQUE_POR_PRODUTO(:ATE)"), "ESTOQUE", ate);
    fb::Statement st(tx, S("select COD, ESTOQUE from PC_ESTOQUES_DATA(:DT)"));
    st.set(S("DT"), dt);
    std::vector<QString> ordem;
    std::map<QString, Decimal> obtido;
    for (const fb::Row& r : st.all()) {
      ordem.push_back(r.text(S("COD")));
      obtido[ordem.back()] = r.decimal(S("ESTOQUE"));
    }
    EXPECT_TRUE(std::is_sorted(ordem.begin(), ordem.end())) << dt.toString(Qt::ISODate).toStdString();
    ASSERT_EQ(obtido.size(), 48u);
    EXPECT_EQ(obtido, esperado) << dt.toString(Qt::ISODate).toStdString();
  }
}

TEST(EstoqueData, ATabelaDoRelatorioFiscalTemOEstoqueAtual) {
  fb::Transaction tx(banco());
  auto esperado = porProduto(tx, S("select COD, ESTOQUE2 from T_ESTOQUE_POR_PRODUTO(:ATE)"), "ESTOQUE2");
  esperado.erase(S("91000009"));  // inactive
  esperado.erase(S("91000017"));  // raw material
  EXPECT_EQ(porProduto(tx, S("select COD, ESTOQUE from PC_PAF_MERCADORIAS"), "ESTOQUE"), esperado);
}

// The products of the SPED list of a period are those with at least one valid item in it (item
// neither cancelled nor of a cancelled DAV, of sale type, on a header that is neither cancelled
// nor a pre-sale/DAV, or on no header at all), each once, in code order.
TEST(EstoqueData, ProdutosDoMesSaoOsDeAlgumItemValido) {
  fb::Transaction tx(banco());
  for (const auto& [di, df] : {std::pair{-22, 6}, {-10, -10}, {-3, 1}, {30, 40}}) {
    fb::Statement esperado(tx, S("select distinct trim(D.PRODUTO) COD from TBVENDASDET D "
                                 "where D.DATA between :DI and :DF and coalesce(D.CANCELADA, 'N') <> 'S' "
                                 "and coalesce(D.DAV_CANCELADO, 'N') <> 'S' and coalesce(D.TIPO_DOC, 'V') = 'V' "
                                 "and not exists (select 1 from TBVENDAS V where V.COD = D.VENDA "
                                 "and (V.CANCELADA = 'S' or V.DOC_TIPO in ('P', 'D'))) order by 1"));
    fb::Statement obtido(tx, S("select COD from PC_SPED_PRODUTOS_MES(:DI, :DF)"));
    std::vector<QString> e, o;
    for (fb::Statement* st : {&esperado, &obtido}) {
      st->set(S("DI"), kBase.addDays(di)).set(S("DF"), kBase.addDays(df));
      for (const fb::Row& r : st->all()) (st == &esperado ? e : o).push_back(r.text(S("COD")));
    }
    EXPECT_EQ(o, e) << di << ".." << df;
    if (di == -22) EXPECT_GT(e.size(), 20u);
  }
}

// The SPED file's block H reads the products in stock at the end of a day: the rows of the stock at
// that date with stock above zero, with their unit and cost, in code order.
TEST(EstoqueData, InventarioDoSpedSaoOsProdutosComEstoqueNaData) {
  fb::Transaction tx(banco());
  const auto linhas = [&tx](const char* sql, const QDate& dt) {
    fb::Statement st(tx, S(sql));
    st.set(S("DT"), dt);
    std::vector<std::vector<QString>> v;
    for (const fb::Row& r : st.all())
      v.push_back({r.text(S("COD")), r.text(S("UND")), r.text(S("ESTOQUE")), r.text(S("CUSTO_C"))});
    return v;
  };
  for (int dia : {-30, -8, -1, 0, 2, 20}) {
    const QDate dt = kBase.addDays(dia);
    const auto esperado =
        linhas("select COD, UND, ESTOQUE, CUSTO_C from PC_ESTOQUES_DATA(:DT) where ESTOQUE > 0", dt);
    EXPECT_EQ(linhas("select COD, UND, ESTOQUE, CUSTO_C from PC_SPED_INVENTARIO(:DT)", dt), esperado)
        << dt.toString(Qt::ISODate).toStdString();
    if (dia == 20) EXPECT_GT(esperado.size(), 10u);
  }
}

// The fixture is not flat: each date sees kits, grade lines and sales cut by movements.
TEST(EstoqueData, OGeradoTemCasosQueContam) {
  fb::Transaction tx(banco());
  const auto hoje = porProduto(tx, S("select COD, ESTOQUE from T_ESTOQUE_POR_PRODUTO(:ATE)"), "ESTOQUE",
                               QDateTime(kBase.addDays(1), QTime(0, 0)));
  int negativos = 0, fracionados = 0;
  for (const auto& [c, e] : hoje) {
    negativos += e < Decimal();
    fracionados += e != e.rounded(0);
  }
  EXPECT_GT(negativos, 0);
  EXPECT_GT(fracionados, 0);
  EXPECT_NE(hoje.at(S("91000004")), Decimal());  // kit
  EXPECT_NE(hoje.at(S("91000003")), Decimal());  // grade product
}

// The running balance against the full count of the catalogue (PC_ESTOQUES_ATE), now and at moments
// around the fixture's dates (before, between and after its movements).
void conferirSaldo(fb::Database& db, const std::string& etapa) {
  fb::Transaction tx(db);
  std::vector<QVariant> momentos{QVariant()};
  for (int dia : {-30, -8, -1, 0, 2, 20}) momentos.push_back(QDateTime(kBase.addDays(dia), QTime(12, 0)));
  for (const QVariant& ate : momentos) {
    const auto esperado = porProduto(tx, S("select COD, ESTOQUE from PC_ESTOQUES_ATE(:ATE)"), "ESTOQUE", ate);
    const auto obtido = porProduto(tx, S("select COD, ESTOQUE from PC_ESTOQUES_SALDO(:ATE)"), "ESTOQUE", ate);
    ASSERT_EQ(obtido.size(), 48u) << etapa;
    EXPECT_EQ(obtido, esperado) << etapa << " " << ate.toDateTime().toString(Qt::ISODate).toStdString();
    // the whole count at a past date, in fewer rows
    EXPECT_EQ(porProduto(tx, S("select COD, ESTOQUE from PC_ESTOQUES_PASSADO(:ATE)"), "ESTOQUE", ate), esperado)
        << etapa << " (passado) " << ate.toDateTime().toString(Qt::ISODate).toStdString();
  }
}

int64_t contar(fb::Database& db, const char* sql) {
  fb::Transaction tx(db);
  return fb::Statement(tx, S(sql)).first()->integer(S("N"));
}

void executar(fb::Database& db, std::initializer_list<const char*> sqls, const fb::TxParams& params = {}) {
  fb::Transaction tx(db, params);
  for (const char* sql : sqls) fb::Statement(tx, S(sql)).execute();
  tx.commit();
}

// The balance is kept by the sale items, the headers and the movements: every change of the
// fixture's kinds, made after the balance was rebuilt or filled, still gives the rule's figures.
TEST(EstoqueData, OSaldoMantidoDaOEstoqueDaRegra) {
  auto db = test::freshDatabase(test::templateDatabase(S("estoque-data"), gerar));
  conferirSaldo(*db, "movimentos marcados");
  executar(*db, {"execute procedure PC_ESTSALDO_REFAZER"});
  ASSERT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  conferirSaldo(*db, "refeito");
  // A database made before the balance: bringing its schema up to date fills it.
  executar(*db, {"delete from TBESTSALDO"});
  SchemaApplier(*db).apply(SchemaApplier::builtinScripts());
  ASSERT_GT(contar(*db, "select count(*) N from TBESTSALDO"), 48);
  conferirSaldo(*db, "preenchido de um banco antigo");

  executar(*db, {
      // a sale after every movement, one before them, a pre-sale and a cancelled one
      "insert into TBVENDAS (COD, DATA, HORA, CANCELADA, DOC_TIPO) values ('N0000001', '2025-03-16', '12:00', 'N', 'V')",
      "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC, CODGRADE) values "
      "('N1', 'N0000001', '91000001', '2025-03-16', '11:00', 3, 'N', 'V', null)",
      "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC, CODGRADE) values "
      "('N2', 'N0000001', '91000003', '2025-03-16', '11:00', 2, 'N', 'V', 'G000031')",
      "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC, CODGRADE) values "
      "('N3', 'N0000001', '91000007', '2025-01-02', '11:00', 5, 'N', 'V', '')",
      "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC) values "
      "('N4', 'N0000002', '91000015', '2025-03-16', '10:00', 4, 'N', 'V')",
      "insert into TBVENDAS (COD, DATA, HORA, CANCELADA, DOC_TIPO) values ('N0000002', '2025-03-16', '12:00', 'N', 'P')",
      "insert into TBVENDAS (COD, DATA, HORA, CANCELADA, DOC_TIPO) values ('N0000003', '2025-03-16', '12:00', 'S', 'V')",
      "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC) values "
      "('N5', 'N0000003', '91000023', '2025-03-16', '10:00', 6, 'N', 'V')",
      // headers cancelled, turned into a pre-sale, back to a sale, recoded, deleted
      "update TBVENDAS set CANCELADA = 'S' where COD in ('V0000001', 'V0000002', 'V0000003')",
      "update TBVENDAS set DOC_TIPO = 'D' where COD in ('V0000004', 'V0000006')",
      "update TBVENDAS set CANCELADA = 'N', DOC_TIPO = 'V' where COD in ('V0000007', 'V0000008', 'V0000009', "
      "'V0000012', 'V0000013')",
      "update TBVENDAS set COD = 'X0000011' where COD = 'V0000011'",
      "delete from TBVENDAS where COD in ('V0000014', 'V0000015')",
      // items cancelled, restored, re-counted, moved to another product, line or day, deleted
      "update TBVENDASDET set CANCELADA = 'S' where COD in ('20', '21', '22')",
      "update TBVENDASDET set CANCELADA = 'N', DAV_CANCELADO = 'N', TIPO_DOC = 'V' where COD in ('30', '31', '32', '33')",
      "update TBVENDASDET set QUANTIDADE = QUANTIDADE + 2 where COD in ('40', '41')",
      "update TBVENDASDET set PRODUTO = '91000001', CODGRADE = null where COD in ('50', '51')",
      "update TBVENDASDET set CODGRADE = 'G000112' where COD = '52'",
      "update TBVENDASDET set DATA = DATA - 10, HORA = null where COD in ('60', '61')",
      "update TBVENDASDET set VENDA = 'V0000001' where COD = '62'",
      "delete from TBVENDASDET where COD in ('70', '71', '72')",
  });
  EXPECT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  conferirSaldo(*db, "vendas alteradas");

  // A stock count in a snapshot transaction rebuilds its lines at once; a movement written or
  // changed in read committed marks its line until the next rebuild.
  fb::TxParams foto;
  foto.isolation = fb::TxParams::Isolation::Snapshot;
  executar(*db,
           {"insert into TBESTOQUESDET (PRODUTO, CODGRADE, DATA, HORA, TIPO, QUANT, ESTOQUE) values "
            "('91000001', null, '2025-03-15', '13:00', 'B', 1, 50)",
            "insert into TBESTOQUESDET (PRODUTO, CODGRADE, DATA, HORA, TIPO, QUANT, ESTOQUE) values "
            "('91000011', 'G000112', '2025-03-14', '09:00', 'B', 1, 7)"},
           foto);
  EXPECT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  conferirSaldo(*db, "contagem");
  executar(*db, {"update TBESTOQUESDET set ESTOQUE = ESTOQUE + 5 where PRODUTO = '91000025'",
                 "delete from TBESTOQUESDET where PRODUTO = '91000033' and ID = (select max(ID) from TBESTOQUESDET "
                 "where PRODUTO = '91000033')"});
  EXPECT_GT(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  conferirSaldo(*db, "movimentos alterados");
  // So many lines marked (a whole count not yet folded in) that the whole catalogue is counted.
  {
    fb::Transaction tx(*db);
    fb::Statement mov(tx, S("insert into TBESTOQUESDET (PRODUTO, DATA, HORA, TIPO, QUANT, ESTOQUE) values "
                            "('91000041', '2025-03-10', '10:00', 'E', 1, :E)"));
    for (int i = 0; i < 1001; ++i) mov.set(S("E"), int64_t(i)).execute();
    tx.commit();
  }
  conferirSaldo(*db, "contagem inteira marcada");
  executar(*db, {"execute procedure PC_ESTSALDO_REFAZER"});
  conferirSaldo(*db, "refeito depois da contagem");
  // Without the movements of no date, the earliest movement is a real day: the items sold before
  // it are added up per line at once, and count only on the lines not moved before the moment.
  // Sold at the very moment of that movement: on its line (after the movement) and on a line never moved
  // (neither kit nor component).
  executar(*db, {"delete from TBESTOQUESDET where DATA is null",
                 "insert into TBVENDASDET (COD, PRODUTO, CODGRADE, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC) "
                 "select first 1 'M1', M.PRODUTO, M.CODGRADE, M.DATA, M.HORA, 2, 'N', 'V' from TBESTOQUESDET M "
                 "order by M.DATA + coalesce(M.HORA, time '00:00'), M.ID",
                 "insert into TBVENDASDET (COD, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC) "
                 "select 'M2', '91000008', DATA, HORA, 3, 'N', 'V' from TBVENDASDET where COD = 'M1'"});
  ASSERT_GT(contar(*db, "select count(*) N from TBVENDASDET D where D.DATA < (select min(M.DATA) from TBESTOQUESDET M)"),
            0);
  conferirSaldo(*db, "vendas antes do primeiro movimento");
  executar(*db, {"execute procedure PC_ESTSALDO_REFAZER"});
  conferirSaldo(*db, "vendas antes do primeiro movimento, refeito");
}

// Two registers selling the same product at once: the second one's item does not wait for (or
// fail on) the first one's balance row; its quantity waits in TBESTSALDO_PEND and still counts.
TEST(EstoqueData, DoisCaixasVendemOMesmoProdutoSemEsperar) {
  auto db = test::freshDatabase(test::templateDatabase(S("estoque-data"), gerar));
  executar(*db, {"execute procedure PC_ESTSALDO_REFAZER"});
  fb::Database outro;
  outro.attach(db->path());
  const char* item = "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, CANCELADA, TIPO_DOC) "
                     "values (:COD, :COD, '91000001', '2025-03-16', '10:00', 2, 'N', 'V')";
  fb::Transaction a(*db), b(outro);
  fb::Statement(a, S(item)).set(S("COD"), S("C1")).execute();
  ASSERT_NO_THROW(fb::Statement(b, S(item)).set(S("COD"), S("C2")).execute());
  b.commit();
  // a rebuild meanwhile passes over the held line and keeps its pending row
  ASSERT_NO_THROW(executar(outro, {"execute procedure PC_ESTSALDO_REFAZER"}));
  a.commit();
  EXPECT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 1);
  conferirSaldo(*db, "venda pendente");
  executar(*db, {"execute procedure PC_ESTSALDO_REFAZER"});
  EXPECT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  conferirSaldo(*db, "pendente dobrado no saldo");
}

// A stock count the back office wrote in read committed marks its lines; the fiscal files fold
// the marks into the balance before they read it, and the figures stay the rule's.
TEST(EstoqueData, MarcasDaContagemDobradasAntesDosArquivos) {
  auto db = test::freshDatabase(test::templateDatabase(S("estoque-data"), gerar));
  dobrarSaldoPendente(*db);
  ASSERT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  executar(*db, {"update TBESTOQUESDET set ESTOQUE = ESTOQUE + 5 where PRODUTO = '91000025'"});
  ASSERT_GT(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  dobrarSaldoPendente(*db);
  EXPECT_EQ(contar(*db, "select count(*) N from TBESTSALDO_PEND"), 0);
  conferirSaldo(*db, "marcas dobradas");
}

}  // namespace
