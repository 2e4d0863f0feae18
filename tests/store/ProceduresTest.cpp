// The stored procedures of the sale database: the columns they answer with and,
// for those that compute or change something, their figures on a small fixture.
#include "DemoData.h"
#include "store/Schema.h"
#include "support/TestDatabase.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

using namespace ventara;

namespace {

using ventara::test::s;

// Rows of the fixture; dates are relative to today. Product 90000001 has a
// count of 10 ten days ago, a valid sale of 3 after it (plus a cancelled item,
// a cancelled sale, a DAV and a sale before the count that do not count), then
// a new count of 20 yesterday morning and a sale of 1 after it: stock 19.
const char* const kFixture = R"SQL(
insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO, ICMS, NCM, GRADE, ATIVO, SIT_TRIBUTARIA, SERVICO, BARRAS, CFOP, CSON)
  values ('90000001', 'ZZTESTE ARROZ', 'UN', 10, 18, '10063021', 'N', 'S', '000', 'N', '7891234999998', '5102', '0102');
insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO, ICMS, NCM, GRADE, ATIVO, SIT_TRIBUTARIA, SERVICO)
  values ('90000002', 'ZZTESTE CAMISA', 'UN', 50, 18, '61091000', 'S', 'S', '000', 'N');
insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO, ICMS, NCM, GRADE, ATIVO, COMPOSTO)
  values ('90000003', 'ZZTESTE KIT ARROZ', 'UN', 19, 18, '10063021', 'N', 'S', 'SIM');
insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO, ICMS, NCM, GRADE, ATIVO)
  values ('90000004', 'ZZTESTE FEIJAO', 'UN', 10, 18, '07133319', 'N', 'S');
insert into TBPRODCOMP (COD, PRODUTO, QUANT, PRODCOMP) values ('90000001', '90000001', 2, '90000003');
insert into TBPRODGRADE (COD, PRODUTO, DESCRICAO, ATIVO) values ('99000001', '90000002', 'AZUL P', 'S');
insert into TBPRODGRADE (COD, PRODUTO, DESCRICAO, ATIVO) values ('99000002', '90000002', 'AZUL M', 'S');

insert into TBESTOQUESDET (PRODUTO, DATA, HORA, TIPO, QUANT, ESTOQUE) values ('90000001', current_date - 10, '08:00', 'B', 10, 10);
insert into TBESTOQUESDET (PRODUTO, CODGRADE, DATA, HORA, TIPO, QUANT, ESTOQUE) values ('90000002', '99000001', current_date - 10, '08:00', 'B', 5, 5);
insert into TBESTOQUESDET (PRODUTO, CODGRADE, DATA, HORA, TIPO, QUANT, ESTOQUE) values ('90000002', '99000002', current_date - 10, '08:00', 'B', 3, 3);

insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA, ECF, VALORBRUTO) values ('Z0000001', current_date - 5, '10:00', '90000001', 'N', 'V', '01', '900004019', 30);
insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) values ('Z0000002', current_date - 5, '10:00', '00000001', 'S', 'V', '01');
insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) values ('Z0000003', current_date - 5, '10:00', '00000001', 'N', 'D', '01');
insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) values ('Z0000004', current_date - 12, '10:00', '00000001', 'N', 'V', '01');
insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) values ('Z0000005', current_date - 5, '11:00', '00000001', 'N', 'V', '01');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, LIQUIDO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values ('1', 'Z0000001', '90000001', current_date - 5, '10:05', 3, 10, 10, 30, 'N', 1, 'V');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, LIQUIDO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values ('2', 'Z0000001', '90000001', current_date - 5, '10:05', 2, 10, 10, 20, 'S', 2, 'V');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values ('3', 'Z0000002', '90000001', current_date - 5, '10:05', 2, 10, 20, 'N', 1, 'V');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values ('4', 'Z0000003', '90000001', current_date - 5, '10:05', 1, 10, 10, 'N', 1, 'D');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values ('5', 'Z0000004', '90000001', current_date - 12, '10:05', 4, 10, 40, 'N', 1, 'V');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN, TIPO_DOC, CODGRADE) values ('6', 'Z0000005', '90000002', current_date - 5, '11:05', 2, 50, 100, 'N', 1, 'V', '99000001');

insert into TBESTOQUESDET (PRODUTO, DATA, HORA, TIPO, QUANT, ESTOQUE) values ('90000001', current_date - 1, '08:00', 'B', 20, 20);
insert into TBVENDAS (COD, DATA, HORA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) values ('Z0000006', current_date - 1, '11:00', '00000001', 'N', 'V', '02');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, HORA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN, TIPO_DOC) values ('7', 'Z0000006', '90000001', current_date - 1, '11:05', 1, 10, 10, 'N', 1, 'V');

insert into TBCLIENTES (COD, NOME, ENDERECO, TIPO, LIMITE, VIP, DATA_CAD, CPF) values ('90000001', 'ZZTESTE CREDIARIO', 'RUA A, 1', 'CREDIARIO', 1000, 'N', date '2020-01-02', '52998224725');
insert into TBCLIENTES (COD, NOME, ENDERECO, TIPO, LIMITE, VIP, DATA_CAD) values ('90000002', 'ZZTESTE CONTA', 'RUA B, 2', 'CONTA CORRENTE', 500, 'N', date '2021-03-04');
insert into TBCREDIARIO (COD, CLIENTE, DATA, VALOR, VENCIMENTO, PAGO) values ('Z0000101', '90000001', current_date - 40, 100, current_date + 10, 'N');
insert into TBCREDIARIO (COD, CLIENTE, DATA, VALOR, VENCIMENTO, PAGO) values ('Z0000102', '90000001', current_date - 40, 50, current_date - 1, 'N');
insert into TBCREDIARIO (COD, CLIENTE, DATA, VALOR, VENCIMENTO, PAGO) values ('Z0000103', '90000001', current_date - 30, 200, current_date - 20, 'S');
insert into TBCCHISTORICO (COD, CLIENTE, DATA, VALOR, TIPO, DOCUMENTO) values ('Z0000111', '90000002', current_date - 40, 300, 'DEBITO', 'Z0000401');
insert into TBCCHISTORICO (COD, CLIENTE, DATA, VALOR, TIPO, DOCUMENTO) values ('Z0000112', '90000002', current_date - 10, 100, 'CREDITO', 'Z0000401');
insert into TBCCHISTORICO (COD, CLIENTE, DATA, VALOR, TIPO, DOCUMENTO) values ('Z0000113', '90000002', current_date, 50, 'DEBITO', 'Z0000402');

insert into TBVENDAS (COD, DATA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA, DAV_NUM, DAV_STATUS, VALORBRUTO) values ('Z0000301', current_date, '00000001', 'N', 'D', '01', '555', 'F', 10);
insert into TBVENDAS (COD, DATA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA, DAV_NUM, DAV_STATUS, VALORBRUTO) values ('Z0000302', current_date, '00000001', 'N', 'P', '01', '555', 'F', 10);
)SQL";

// Two sales with one row in every table a sale writes to.
const char* const kSaleData = R"SQL(
insert into TBVENDAS (COD, DATA, CLIENTE, CANCELADA, DOC_TIPO, CAIXA) values ('%1', current_date, '90000001', 'N', 'V', '01');
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN) values ('%1', '%1', '90000004', current_date, 1, 10, 10, 'N', 1);
insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, QUANTIDADE, PRECO, TOTAL, CANCELADA, ITEN) values ('%1', '%1', '90000004', current_date, 1, 10, 10, 'S', 2);
insert into TBVENDASPAG (COD, VENDA, FORMA, VALOR, DATA, CANCELADA) values ('%1', '%1', 'DINHEIRO', 4, current_date, 'N');
insert into TBVENDASPAG (COD, VENDA, FORMA, VALOR, DATA, CANCELADA) values ('%1', '%1', 'DINHEIRO', 6, current_date, 'N');
insert into TBVENDASPAG (COD, VENDA, FORMA, VALOR, DATA, CANCELADA) values ('%1', '%1', 'CHEQUE', 9, current_date, 'S');
insert into TBVENDASPAG (COD, VENDA, FORMA, VALOR, DATA, CANCELADA) values ('%1', '%1', 'CREDIARIO', 5, current_date, 'N');
insert into TBCAIXA (COD, CAIXA, DATA, CODVENDA, VALOR, VENDA, TIPO, CONTA) values ('%1', '01', current_date, '%1', 10, 'S', 'DINHEIRO', 'CREDITO');
insert into TBCARTOESCONTAS (COD, VENDA, CLIENTE, DATA, VALOR, PAGO) values ('%1', '%1', '90000001', current_date, 10, 'N');
insert into TBCREDIARIO (COD, CLIENTE, DATA, VALOR, VENCIMENTO, PAGO, NUMERODOC) values ('%1', '90000001', current_date, 5, current_date + 30, 'N', '%1');
insert into TBCCHISTORICO (COD, CLIENTE, DATA, VALOR, TIPO, DOCUMENTO) values ('%1', '90000002', current_date, 5, 'DEBITO', '%1');
insert into TBHISTCLIENTE (DESCRICAO, DATA, VALOR, DOC, CLIENTE, TIPO) values ('COMPRA REALIZADA', current_date, 5, '%1', '90000001', 'D');
)SQL";

QString fixtureTemplate() {
  return test::templateDatabase(QStringLiteral("procedures"), [](fb::Database& db) {
    loadDemoShop(db);
    fb::Transaction tx(db);
    for (const QString& sql : splitSqlScript(s(kFixture))) tx.executeImmediate(sql);
    for (const char* venda : {"Z0000201", "Z0000202"})
      for (const QString& sql : splitSqlScript(s(kSaleData).arg(s(venda)))) tx.executeImmediate(sql);
    tx.commit();
  });
}

int64_t count(fb::Database& db, const QString& sql) {
  fb::Transaction tx(db);
  fb::Statement st(tx, sql);
  return st.first()->at(0).integer;
}

// "NAME TYPE, ..." of a procedure's inputs (kind 0) or outputs (kind 1).
QString signature(fb::Database& db, const QString& proc, int kind) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral(
                           "select trim(pp.RDB$PARAMETER_NAME) as N, f.RDB$FIELD_TYPE as T, f.RDB$FIELD_SUB_TYPE as ST, "
                           "f.RDB$FIELD_PRECISION as P, f.RDB$FIELD_SCALE as SC, f.RDB$CHARACTER_LENGTH as L "
                           "from RDB$PROCEDURE_PARAMETERS pp join RDB$FIELDS f on f.RDB$FIELD_NAME = pp.RDB$FIELD_SOURCE "
                           "where pp.RDB$PROCEDURE_NAME = :P and pp.RDB$PARAMETER_TYPE = %1 "
                           "order by pp.RDB$PARAMETER_NUMBER")
                           .arg(kind));
  st.set("P", proc.toUpper());
  QStringList out;
  for (const fb::Row& r : st.all()) {
    const int64_t t = r.integer("T"), sub = r.integer("ST"), len = r.integer("L");
    QString type;
    switch (t) {
      case 7: type = sub ? QStringLiteral("NUMERIC(4,%1)").arg(-r.integer("SC")) : QStringLiteral("SMALLINT"); break;
      case 8: type = sub ? QStringLiteral("NUMERIC(9,%1)").arg(-r.integer("SC")) : QStringLiteral("INTEGER"); break;
      case 16:
        type = sub ? QStringLiteral("NUMERIC(%1,%2)").arg(r.integer("P")).arg(-r.integer("SC")) : QStringLiteral("BIGINT");
        break;
      case 14: type = QStringLiteral("CHAR(%1)").arg(len); break;
      case 37: type = QStringLiteral("VARCHAR(%1)").arg(len); break;
      case 12: type = QStringLiteral("DATE"); break;
      case 13: type = QStringLiteral("TIME"); break;
      case 35: type = QStringLiteral("TIMESTAMP"); break;
      case 261: type = QStringLiteral("BLOB"); break;
      default: type = QStringLiteral("TYPE%1").arg(t);
    }
    out << r.text("N") + u' ' + type;
  }
  return out.join(QStringLiteral(", "));
}

TEST(Procedures, SelectableOnesAnswerWithTheirColumns) {
  auto db = test::freshDatabase(fixtureTemplate());
  struct Case {
    const char* proc;
    const char* select;
    const char* columns;  // with types where they are fixed; names only otherwise
  };
  const char* const saldos =
      "CLI VARCHAR(8), NOME VARCHAR(60), TOTAL NUMERIC(18,3), ENDERECO VARCHAR(60), LIMITE NUMERIC(18,3), DATA DATE, "
      "ULTCRED DATE, TIPO VARCHAR(15), VENCIDOS NUMERIC(18,3), VIP VARCHAR(1), CPF CHAR(15), CNPJ VARCHAR(15), "
      "BAIRRO VARCHAR(30), CIDADE VARCHAR(30)";
  const char* const lista10 =
      "COD VARCHAR(8), BARRAS VARCHAR(14), REFERENCIA VARCHAR(20), MARCA VARCHAR(20), CURVA CHAR(1), UND VARCHAR(2), "
      "DESCRICAO VARCHAR(200), PRECO NUMERIC(18,3), CUSTO_C NUMERIC(18,3), APLICACAO VARCHAR(100)";
  const Case cases[] = {
      {"PC_BUSCAR_ESTOQUE", "select * from PC_BUSCAR_ESTOQUE('90000001')", "ESTOQUE NUMERIC(18,2)"},
      {"PC_LISTA_PRODUTOS", "select * from PC_LISTA_PRODUTOS('ZZ%')",
       "COD VARCHAR(8), BARRAS VARCHAR(14), REFERENCIA VARCHAR(20), MARCA VARCHAR(20), CURVA CHAR(1), UND VARCHAR(2), "
       "DESCRICAO VARCHAR(200), PRECO NUMERIC(18,3), CUSTO_C NUMERIC(18,3), APLICACAO VARCHAR(100), LOCAL VARCHAR(6), "
       "ESTOQUE NUMERIC(18,2), CODGRADE VARCHAR(8), MATPRIMA VARCHAR(1), ITEMCONSUMO VARCHAR(1), IMOBILIZADO VARCHAR(1)"},
      {"PC_ESTOQUES", "select * from PC_ESTOQUES('ZZ%')", lista10},
      {"PCSALDOS", "select * from pcsaldos('90000001')", saldos},
      {"PCSALDOSCC", "select * from pcsaldoscc",
       "CLI VARCHAR(8), NOME VARCHAR(50), TOTAL NUMERIC(18,3), ENDERECO VARCHAR(60), LIMITE NUMERIC(18,3), DATA DATE, "
       "ULTCRED DATE, TIPO VARCHAR(15), VENCIDOS NUMERIC(18,3), VIP VARCHAR(1)"},
      {nullptr, "select * from PC_PRODUTOS_VENDA('Z0000201')", "COD, DESCRICAO, QUANTIDADE, TOTAL, PRECO, ID"},
      {nullptr, "select * from PC_VENDAS_PAG('Z0000201')", "DESCRICAO, TOTAL"},
      {"PC_ESTOQUES_DATA", "select * from PC_ESTOQUES_DATA(current_date)",
       "COD VARCHAR(8), BARRAS VARCHAR(14), REFERENCIA VARCHAR(20), APLICACAO VARCHAR(100), MARCA VARCHAR(20), "
       "CURVA CHAR(1), UND VARCHAR(2), ESTOQUE NUMERIC(18,3), DESCRICAO VARCHAR(60), CUSTO_C NUMERIC(18,3), "
       "PRECO NUMERIC(18,3), GRUPO VARCHAR(20), ESTOQUEMIN NUMERIC(18,2), ESTOQUEIDEAL NUMERIC(18,2), MD5 VARCHAR(32)"},
      {"PC_PAF_MERCADORIAS", "select * from PC_PAF_MERCADORIAS",
       "ID INTEGER, COD VARCHAR(8), GTIM VARCHAR(14), UND VARCHAR(2), ESTOQUE NUMERIC(18,2), DESCRICAO VARCHAR(60), "
       "PRECO NUMERIC(18,2), IAT CHAR(1), ST VARCHAR(4), IPPT CHAR(1), SERVICO CHAR(1), ALICOTA NUMERIC(18,2), "
       "ECF VARCHAR(20), MD5 CHAR(1)"},
      {"PC_SPED_CLIENTES_MES", "select * from pc_sped_clientes_mes(current_date - 30, current_date)",
       "COD VARCHAR(10), NOME VARCHAR(80), CPF VARCHAR(15), RG VARCHAR(15), ENDERECO VARCHAR(100), NUM VARCHAR(4), "
       "COMPLEMENTO VARCHAR(100), BAIRRO VARCHAR(30), TIPO VARCHAR(15), CNPJ VARCHAR(15), IE VARCHAR(15)"},
      {"PC_SPED_PRODUTOS_MES", "select * from PC_SPED_PRODUTOS_MES(current_date - 30, current_date)",
       "COD VARCHAR(8), DESCRICAO VARCHAR(100), BARRAS VARCHAR(14), UNIDADE VARCHAR(15), ICMS NUMERIC(18,2)"},
      {"PC_SPED_PRODS", "select * from PC_SPED_PRODS('90000001')",
       "COD VARCHAR(8), UNIDADE VARCHAR(2), DESCRICAO VARCHAR(50)"},
      {"PC_SPED_PROD_REDUCAO", "select * from PC_SPED_PROD_REDUCAO(1, current_date - 5)",
       "PRODUTO VARCHAR(8), QUANTIDADE NUMERIC(18,2), TOTAL NUMERIC(18,2)"},
  };
  fb::Transaction tx(*db);
  for (const Case& c : cases) {
    fb::Statement st(tx, s(c.select));
    QStringList names;
    for (const QString& n : s(c.columns).split(QStringLiteral(", "))) names << n.section(u' ', 0, 0);
    EXPECT_EQ(st.columnNames(), names) << c.select;
    EXPECT_NO_THROW(st.all()) << c.select;
    if (c.proc && s(c.columns).contains(u' ')) {
      EXPECT_EQ(signature(*db, s(c.proc), 1), s(c.columns)) << c.proc;
    }
  }

  // The fiscal lists of documents and items answer with every column of their table.
  fb::Statement vendas(tx, QStringLiteral("select * from TBVENDAS"));
  fb::Statement paf(tx, QStringLiteral("select * from PC_VENDAS_PAF(current_date - 30, current_date)"));
  EXPECT_EQ(paf.columnNames(), vendas.columnNames());
  fb::Statement itens(tx, QStringLiteral("select * from TBVENDASDET"));
  fb::Statement pafDet(tx, QStringLiteral("select * from PC_VENDASDET_PAF('Z0000001')"));
  QStringList a = pafDet.columnNames(), b = itens.columnNames();
  a.sort();
  b.sort();
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a.contains(QStringLiteral("ID")));
}

TEST(Procedures, ExecutableOnesTakeTheirNamedInputs) {
  auto db = test::freshDatabase(fixtureTemplate());
  const std::pair<const char*, const char*> cases[] = {
      {"PC_EXCLUIR_DADOS_VENDA", "CDVENDA"},
      {"PC_CANCELA_PV_DAV", "VENDA, STATUS, TIPO"},
      {"PC_DAV_FINALIZADO", "MODELO, MARCA, COO, VENDA, NUMFAB"},
      {"PC_ATUALIZA_VALOR_DAV", "COD, VALOR"},
      {"PC_ESTOQUES_DATA_PROD", "PROD, DT"},
  };
  for (auto [proc, inputs] : cases) {
    QStringList names;
    for (const QString& p : signature(*db, s(proc), 0).split(QStringLiteral(", "))) names << p.section(u' ', 0, 0);
    EXPECT_EQ(names.join(QStringLiteral(", ")), s(inputs)) << proc;
  }
}

TEST(Procedures, StockComesFromMovementsAndValidSales) {
  auto db = test::freshDatabase(fixtureTemplate());
  fb::Transaction tx(*db);
  auto stock = [&](const char* cod) {
    fb::Statement st(tx, QStringLiteral("select * from PC_BUSCAR_ESTOQUE(:COD)"));
    st.set("COD", s(cod));
    return st.first()->decimal("ESTOQUE");
  };
  // Last count 20 minus the sale after it; the earlier sales belong to the earlier count.
  EXPECT_EQ(stock("90000001"), Decimal::fromInt(19));
  // Grade product: 5 - 2 sold of the first item + 3 of the second.
  EXPECT_EQ(stock("90000002"), Decimal::fromInt(6));
  // Kit of two units of 90000001: whole kits only.
  EXPECT_EQ(stock("90000003"), Decimal::fromInt(9));
  EXPECT_EQ(stock("99999999"), Decimal());

  struct AtDate {
    int daysAgo;
    int64_t expected;
  };
  // End of each day: the count of day -10, the valid sale of 3 on day -5 (cancelled items,
  // the cancelled sale and the DAV do not count), the new count of 20 yesterday and its sale.
  for (const AtDate& c : {AtDate{7, 10}, AtDate{5, 7}, AtDate{2, 7}, AtDate{1, 19}, AtDate{0, 19}}) {
    fb::Statement st(tx, QStringLiteral("select ESTOQUE from PC_ESTOQUES_DATA(current_date - %1) where COD = '90000001'")
                             .arg(c.daysAgo));
    EXPECT_EQ(st.first()->decimal("ESTOQUE"), Decimal::fromInt(c.expected)) << c.daysAgo << " days ago";
  }

  fb::Statement lista(tx, QStringLiteral("select CODGRADE, DESCRICAO, ESTOQUE from PC_LISTA_PRODUTOS('ZZTESTE CAMISA%') "
                                         "where CODGRADE is not null order by CODGRADE"));
  auto rows = lista.all();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text("DESCRICAO"), "ZZTESTE CAMISA AZUL P");
  EXPECT_EQ(rows[0].decimal("ESTOQUE"), Decimal::fromInt(3));
  EXPECT_EQ(rows[1].decimal("ESTOQUE"), Decimal::fromInt(3));
  fb::Statement contains(tx, QStringLiteral("select COD, ESTOQUE from PC_LISTA_PRODUTOS('%ARROZ') where COD = '90000001'"));
  auto arroz = contains.first();
  ASSERT_TRUE(arroz);
  EXPECT_EQ(arroz->decimal("ESTOQUE"), Decimal::fromInt(19));

  fb::Statement part(tx, QStringLiteral("execute procedure PC_ESTOQUES_DATA_PROD(:PROD, current_date - 5)"));
  part.set("PROD", QStringLiteral("90000001"));
  part.execute();
  part.execute();  // a second call replaces the row
  fb::Statement parcial(tx, QStringLiteral("select ESTOQUE, DATA from TB_PAT_EST_PARCIAL where PRODUTO = '90000001'"));
  auto p = parcial.all();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].decimal("ESTOQUE"), Decimal::fromInt(7));
  EXPECT_EQ(p[0].date("DATA"), QDate::currentDate().addDays(-5));

  fb::Statement merc(tx, QStringLiteral("select COD, ST, ALICOTA, ESTOQUE from PC_PAF_MERCADORIAS where COD in "
                                        "('90000001', '00000002', '00000003', '00000007') order by COD"));
  std::map<QString, std::pair<QString, Decimal>> m;
  for (const fb::Row& r : merc.all()) m[r.text("COD")] = {r.text("ST"), r.decimal("ALICOTA")};
  EXPECT_EQ(m[QStringLiteral("90000001")], std::make_pair(QStringLiteral("T"), Decimal::fromInt(18)));
  EXPECT_EQ(m[QStringLiteral("00000002")], std::make_pair(QStringLiteral("F"), Decimal()));
  EXPECT_EQ(m[QStringLiteral("00000003")], std::make_pair(QStringLiteral("I"), Decimal()));
  EXPECT_EQ(m[QStringLiteral("00000007")], std::make_pair(QStringLiteral("S"), Decimal::fromInt(5)));
}

TEST(Procedures, CustomerBalancesFollowInstallmentsAndPayments) {
  auto db = test::freshDatabase(fixtureTemplate());
  auto saldo = [&] {
    fb::Transaction tx(*db);
    fb::Statement st(tx, QStringLiteral("select * from pcsaldos('90000001')"));
    auto rows = st.all();
    EXPECT_EQ(rows.size(), 1u);
    return rows.at(0);
  };
  // Open: 100 (due in 10 days), 50 (due yesterday) and the 5 of each fixture sale; 200 paid.
  fb::Row r = saldo();
  EXPECT_EQ(r.text("CLI"), "90000001");
  EXPECT_EQ(r.text("NOME"), "ZZTESTE CREDIARIO");
  EXPECT_EQ(r.decimal("TOTAL"), Decimal::fromInt(160));
  EXPECT_EQ(r.decimal("VENCIDOS"), Decimal::fromInt(50));
  EXPECT_EQ(r.decimal("LIMITE"), Decimal::fromInt(840));
  EXPECT_EQ(r.date("DATA"), QDate(2020, 1, 2));
  EXPECT_EQ(r.date("ULTCRED"), QDate::currentDate());
  EXPECT_EQ(r.text("CPF"), "52998224725");

  {
    fb::Transaction tx(*db);
    tx.executeImmediate(QStringLiteral("update TBCREDIARIO set PAGO = 'S', VALORPAGO = VALOR where COD = 'Z0000102'"));
    tx.commit();
  }
  r = saldo();
  EXPECT_EQ(r.decimal("TOTAL"), Decimal::fromInt(110));
  EXPECT_EQ(r.decimal("VENCIDOS"), Decimal());
  EXPECT_EQ(r.decimal("LIMITE"), Decimal::fromInt(890));

  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from pcsaldos('99999999')")), 0);

  // Current account: debits 300 (40 days ago), 50 (today) and 5 of each fixture sale; a credit of 100.
  // Overdue: the debits older than the 30-day collection period, less the credits.
  fb::Transaction tx(*db);
  fb::Statement cc(tx, QStringLiteral("select * from pcsaldoscc where CLI = :CLIENTE"));
  cc.set("CLIENTE", QStringLiteral("90000002"));
  auto c = cc.first();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->decimal("TOTAL"), Decimal::fromInt(260));
  EXPECT_EQ(c->decimal("VENCIDOS"), Decimal::fromInt(200));
  EXPECT_EQ(c->decimal("LIMITE"), Decimal::fromInt(240));
  EXPECT_EQ(c->date("ULTCRED"), QDate::currentDate());
  EXPECT_EQ(c->text("TIPO"), "CONTA CORRENTE");
}

TEST(Procedures, SaleListsAndDeletingTheDataOfASale) {
  auto db = test::freshDatabase(fixtureTemplate());
  {
    fb::Transaction tx(*db);
    fb::Statement itens(tx, QStringLiteral("select * from PC_PRODUTOS_VENDA(:cod)"));
    itens.set("cod", QStringLiteral("Z0000201"));
    auto rows = itens.all();
    ASSERT_EQ(rows.size(), 1u);  // the cancelled item is left out
    EXPECT_EQ(rows[0].text("COD"), "90000004");
    EXPECT_EQ(rows[0].text("DESCRICAO"), "ZZTESTE FEIJAO");
    EXPECT_EQ(rows[0].decimal("QUANTIDADE"), Decimal::fromInt(1));
    EXPECT_EQ(rows[0].decimal("TOTAL"), Decimal::fromInt(10));

    fb::Statement pag(tx, QStringLiteral("select * from PC_VENDAS_PAG(:cod) order by DESCRICAO"));
    pag.set("cod", QStringLiteral("Z0000201"));
    std::map<QString, Decimal> formas;
    for (const fb::Row& r : pag.all()) formas[r.text("DESCRICAO")] = r.decimal("TOTAL");
    const std::map<QString, Decimal> expected{{QStringLiteral("CREDIARIO"), Decimal::fromInt(5)},
                                              {QStringLiteral("DINHEIRO"), Decimal::fromInt(10)}};
    EXPECT_EQ(formas, expected);  // summed per form, the cancelled cheque left out
  }

  const char* const tables[][2] = {
      {"TBVENDASPAG", "VENDA"},      {"TBVENDASDET", "VENDA"},        {"TBCAIXA", "CODVENDA"},
      {"TBCARTOESCONTAS", "VENDA"},  {"TBCREDIARIO", "NUMERODOC"},    {"TBCCHISTORICO", "DOCUMENTO"},
      {"TBHISTCLIENTE", "DOC"},
  };
  auto rowsOf = [&](const char* table, const char* column, const char* venda) {
    return count(*db, QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(s(table), s(column), s(venda)));
  };
  std::map<QString, int64_t> before;
  for (const auto& t : tables) before[s(t[0])] = rowsOf(t[0], t[1], "Z0000202");
  const int64_t others = count(*db, QStringLiteral("select count(*) from TBVENDASDET"));
  {
    fb::Transaction tx(*db);
    fb::Statement st(tx, QStringLiteral("execute procedure PC_EXCLUIR_DADOS_VENDA(:CDVENDA)"));
    st.set("CDVENDA", QStringLiteral("Z0000201"));
    st.execute();
    st.set("CDVENDA", QStringLiteral(""));  // an empty code deletes nothing
    st.execute();
    tx.commit();
  }
  for (const auto& t : tables) {
    EXPECT_EQ(rowsOf(t[0], t[1], "Z0000201"), 0) << t[0];
    EXPECT_EQ(rowsOf(t[0], t[1], "Z0000202"), before[s(t[0])]) << t[0];
    EXPECT_GT(before[s(t[0])], 0) << t[0];
  }
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBVENDASDET")), others - 2);
}

TEST(Procedures, DocumentStatusAndValueOfDavs) {
  auto db = test::freshDatabase(fixtureTemplate());
  auto davRow = [&](const char* cod) {
    fb::Transaction tx(*db);
    fb::Statement st(tx, QStringLiteral("select * from TBVENDAS where COD = :C"));
    st.set("C", s(cod));
    return *st.first();
  };
  {
    fb::Transaction tx(*db);
    fb::Statement cancela(tx, QStringLiteral("execute procedure PC_CANCELA_PV_DAV(:VENDA, :STATUS, :TIPO)"));
    cancela.set("VENDA", QStringLiteral("555")).set("STATUS", QStringLiteral("P")).set("TIPO", QStringLiteral("D"));
    cancela.execute();
    tx.commit();
  }
  EXPECT_EQ(davRow("Z0000301").text("DAV_STATUS"), "P");
  EXPECT_EQ(davRow("Z0000302").text("DAV_STATUS"), "F");  // the pre-sale of the same number stays

  {
    fb::Transaction tx(*db);
    fb::Statement fin(tx, QStringLiteral("execute procedure PC_DAV_FINALIZADO(:MODELO, :MARCA, :COO, :VENDA, :NUMFAB)"));
    fin.set("MODELO", QStringLiteral("MFE")).set("MARCA", QStringLiteral("MFE")).set("COO", QStringLiteral("000123"));
    fin.set("VENDA", QStringLiteral("555")).set("NUMFAB", QStringLiteral("900004019"));
    fin.execute();
    fb::Statement valor(tx, QStringLiteral("execute procedure PC_ATUALIZA_VALOR_DAV(:COD, :VALOR)"));
    valor.set("COD", QStringLiteral("Z0000301")).set("VALOR", Decimal::fromScaled(9950, 2));
    valor.execute();
    tx.commit();
  }
  fb::Row dav = davRow("Z0000301");
  EXPECT_EQ(dav.text("DAV_STATUS"), "F");
  EXPECT_EQ(dav.text("DAV_ECF_MODELO"), "MFE");
  EXPECT_EQ(dav.text("DAV_ECF_COO"), "000123");
  EXPECT_EQ(dav.text("ECF"), "900004019");
  EXPECT_EQ(dav.decimal("VALORBRUTO"), Decimal::fromScaled(9950, 2));
  EXPECT_EQ(davRow("Z0000302").decimal("VALORBRUTO"), Decimal::fromInt(10));
}

TEST(Procedures, FiscalListsOfAPeriod) {
  auto db = test::freshDatabase(fixtureTemplate());
  fb::Transaction tx(*db);
  auto codes = [&](const QString& sql, const QString& column) {
    fb::Statement st(tx, sql);
    QStringList out;
    for (const fb::Row& r : st.all()) out << r.text(column);
    return out;
  };
  const QStringList vendas = codes(QStringLiteral("select COD from PC_VENDAS_PAF(current_date - 6, current_date - 4)"),
                                   QStringLiteral("COD"));
  EXPECT_TRUE(vendas.contains(QStringLiteral("Z0000001")));
  EXPECT_TRUE(vendas.contains(QStringLiteral("Z0000003")));  // DAVs too
  EXPECT_FALSE(vendas.contains(QStringLiteral("Z0000004")));  // out of the period

  EXPECT_EQ(codes(QStringLiteral("select ITEN from PC_VENDASDET_PAF('Z0000001')"), QStringLiteral("ITEN")),
            (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

  const QStringList clientes = codes(
      QStringLiteral("select COD from pc_sped_clientes_mes(current_date - 6, current_date - 4)"), QStringLiteral("COD"));
  EXPECT_TRUE(clientes.contains(QStringLiteral("90000001")));
  EXPECT_FALSE(clientes.contains(QStringLiteral("00000001")));

  const QStringList produtos = codes(
      QStringLiteral("select COD from PC_SPED_PRODUTOS_MES(current_date - 6, current_date - 4)"), QStringLiteral("COD"));
  EXPECT_EQ(produtos.count(QStringLiteral("90000001")), 1);

  fb::Statement prods(tx, QStringLiteral("select * from PC_SPED_PRODS('90000001')"));
  auto p = prods.first();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->text("UNIDADE"), "UN");
  EXPECT_EQ(p->text("DESCRICAO"), "ZZTESTE ARROZ");

  // Printer 1 is the device 900004019: the valid item of the sale of day -5 (the cancelled one left out).
  fb::Statement red(tx, QStringLiteral("select * from PC_SPED_PROD_REDUCAO(1, current_date - 5) where PRODUTO = '90000001'"));
  auto r = red.all();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].decimal("QUANTIDADE"), Decimal::fromInt(3));
  EXPECT_EQ(r[0].decimal("TOTAL"), Decimal::fromInt(30));
}

}  // namespace
