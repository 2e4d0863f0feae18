// The demo shop of ventara-db and the generated data sets, on real embedded databases.
#include "DemoData.h"
#include "DemoShop.h"
#include "common/Documents.h"
#include "common/Phonetic.h"
#include "store/Counters.h"
#include "support/TestDatabase.h"
#include "support/DemoTemplate.h"
#include "support/Valores.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ventara;

namespace {

using ventara::test::demoTemplate;

int64_t count(fb::Database& db, const QString& sql) {
  fb::Transaction tx(db);
  fb::Statement st(tx, sql);
  auto r = st.first();
  return r ? r->at(0).integer : -1;
}

std::optional<fb::Row> row(fb::Database& db, const QString& sql) {
  fb::Transaction tx(db);
  fb::Statement st(tx, sql);
  return st.first();
}

using ventara::test::s;

// A digest of the rows a generated data set is made of.
QByteArray checksum(fb::Database& db) {
  static const char* const queries[] = {
      "select COD, DESCRICAO, BARRAS, REFERENCIA, PRECO, GRADE, PESAVEL from TBPRODUTOS order by COD",
      "select COD, PRODUTO, BARRAS from TBPRODGRADE order by COD",
      "select COD, DATA, HORA, CAIXA, CLIENTE, VALORBRUTO, DESCONTO, VALORLIQUIDO, CHAVE_DOC from TBVENDAS order by COD",
      "select VENDA, ITEN, COD, PRODUTO, QUANTIDADE, PRECO, TOTAL, CODGRADE from TBVENDASDET order by VENDA, ITEN",
      "select VENDA, COD, FORMA, VALOR from TBVENDASPAG order by COD",
      "select PRODUTO, CODGRADE, ESTOQUE from TBESTOQUESDET order by PRODUTO, CODGRADE, ID",
      "select COD, DESCRICAO, AX1, AX2 from TBLOGPDV order by COD",
  };
  QCryptographicHash h(QCryptographicHash::Sha256);
  fb::Transaction tx(db);
  for (const char* q : queries) {
    fb::Statement st(tx, s(q));
    st.execute();
    while (st.fetch())
      for (int i = 0; i < st.row().size(); ++i) h.addData((st.row().variant(i).toString() + u'|').toUtf8());
  }
  return h.result();
}

TEST(DemoData, HasTheShopsRegistrations) {
  auto db = test::freshDatabase(demoTemplate());
  struct Case {
    const char* what;
    const char* sql;
    int64_t min, max;
  };
  const Case cases[] = {
      {"products", "select count(*) from TBPRODUTOS", 1900, 2100},
      {"weighable products with a scale code", "select count(*) from TBPRODUTOS where PESAVEL = 'S' and CODBALANCA is not null", 20, 100},
      {"grade products", "select count(*) from TBPRODUTOS where GRADE = 'S'", 10, 100},
      {"grade items", "select count(*) from TBPRODGRADE", 50, 500},
      {"products on promotion now", "select count(*) from TBPRODUTOS where PROMOCAO = 'S' and VALIPROM >= current_date", 20, 400},
      {"services", "select count(*) from TBPRODUTOS where SERVICO = 'S' and ISSQN > 0", 3, 20},
      {"products without any stock movement", "select count(*) from TBPRODUTOS p where coalesce(p.GRADE, 'N') <> 'S' and not exists (select 1 from TBESTOQUESDET m where m.PRODUTO = p.COD)", 10, 200},
      {"customers", "select count(*) from TBCLIENTES", 190, 210},
      {"current-account customers", "select count(*) from TBCLIENTES where TIPO = 'CONTA CORRENTE'", 5, 50},
      {"open installments", "select count(*) from TBCREDIARIO where PAGO = 'N'", 20, 2000},
      {"overdue installments", "select count(*) from TBCREDIARIO where PAGO = 'N' and VENCIMENTO < current_date", 3, 2000},
      {"current-account movements", "select count(*) from TBCCHISTORICO", 3, 500},
      {"active sellers", "select count(*) from TBVENDEDORES where ATIVO = 'S'", 2, 20},
      {"terminal option rows", "select count(*) from TBOPCOES", 2, 2},
      {"general option row", "select count(*) from TBOPCOESGERAIS", 1, 1},
      {"card terminals", "select count(*) from TB_MFE_POS", 1, 10},
      {"acquirers keyed by a card terminal", "select count(*) from TBCARTOES c where exists (select 1 from TB_MFE_POS p where p.CHAVEREQUISICAO = c.CHAVE)", 1, 10},
      {"cities of Ceara", "select count(*) from IBGE_MUNICIPIOS where COD_MUN_IBGE between 2300000 and 2399999 and COD_UF_IBGE = 23", 184, 184},
      {"states", "select count(*) from IBGE_UF_ESTADO", 27, 27},
      {"NCM rows", "select count(*) from NCM", 40, 500},
      {"issuer rows", "select count(*) from TB_SPEDF_EMPRESA", 1, 1},
      {"accountant rows", "select count(*) from TB_SPEDF_CONT", 1, 1},
  };
  for (const Case& c : cases) {
    const int64_t n = count(*db, s(c.sql));
    EXPECT_GE(n, c.min) << c.what;
    EXPECT_LE(n, c.max) << c.what;
  }
}

TEST(DemoData, KeyRowsAreThoseTheTerminalNeeds) {
  auto db = test::freshDatabase(demoTemplate());
  using namespace demo;

  auto walkIn = row(*db, QStringLiteral("select * from TBCLIENTES where COD = '%1'").arg(s(kCustomerWalkIn)));
  ASSERT_TRUE(walkIn);

  auto op = row(*db, QStringLiteral("select * from TBUSER where NOME = '%1'").arg(s(kOperatorLogin)));
  ASSERT_TRUE(op);
  EXPECT_EQ(op->text("SENHA"), s(kOperatorPassword));
  EXPECT_EQ(op->text("ECF"), "N");  // no cancel permission
  EXPECT_EQ(op->text("LIMITE"), "N");
  EXPECT_GT(op->integer("ACESSO"), 1);

  auto sup = row(*db, QStringLiteral("select * from TBUSER where NOME = '%1'").arg(s(kSupervisorLogin)));
  ASSERT_TRUE(sup);
  EXPECT_EQ(sup->text("SENHA"), s(kSupervisorPassword));
  EXPECT_EQ(sup->integer("ACESSO"), 1);
  EXPECT_EQ(sup->text("LIMITE"), "S");
  EXPECT_EQ(sup->text("ECF"), "S");

  for (auto [caixa, letra] : {std::pair{kTerminal, kTerminalLetter}, std::pair{kTerminal2, kTerminal2Letter}}) {
    auto o = row(*db, QStringLiteral("select * from TBOPCOES where CAIXA = '%1'").arg(s(caixa)));
    ASSERT_TRUE(o) << caixa;
    EXPECT_EQ(o->text("CX"), s(letra));
    EXPECT_EQ(o->integer("TM"), 0);
    EXPECT_EQ(o->text("TRUCAR"), "S");
    EXPECT_EQ(o->text("BALANCA"), "N");
    EXPECT_EQ(o->text("TIPOCREDIARIO"), "CREDIARIO");
    for (const char* forma : {"DINHEIRO", "CHEQUE", "CREDIARIO", "TROCA"})
      EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBFINALIZADORA where CAIXA = '%1' and DESCRICAO = '%2'")
                               .arg(s(caixa), s(forma))),
                1)
          << caixa << " " << forma;
  }

  auto g = row(*db, QStringLiteral("select * from TBOPCOESGERAIS"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->text("CARGA"), "N");
  EXPECT_EQ(g->text("USAR_COD_VENDA"), "S");
  EXPECT_EQ(g->text("TIPOETIQUETA"), "1");
  EXPECT_EQ(g->decimal("DESCONTOMAXIMO"), Decimal::fromInt(10));
  EXPECT_EQ(g->integer("PERIODOPARCELA"), 30);
  EXPECT_EQ(g->text("PARCELAUNICA"), "N");

  auto e = row(*db, QStringLiteral("select * from TB_SPEDF_EMPRESA"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text("REGIME"), "crtSimplesNacional");
  EXPECT_EQ(e->text("UF"), "CE");
  EXPECT_EQ(e->integer("COD_MUNICIPIO"), 2304400);
  EXPECT_TRUE(ValidaCNPJ(e->text("CNPJ")));
  EXPECT_EQ(e->integer("NFE"), 0);
}

TEST(DemoData, ShowcaseCodesOfDemoShopHeader) {
  auto db = test::freshDatabase(demoTemplate());
  using namespace demo;
  fb::Transaction tx(*db);
  auto stock = [&](const char* cod) {
    fb::Statement st(tx, QStringLiteral("select ESTOQUE from PC_BUSCAR_ESTOQUE(:COD)"));
    st.set("COD", s(cod));
    return st.first()->decimal("ESTOQUE");
  };
  auto product = [&](const char* cod) {
    fb::Statement st(tx, QStringLiteral("select * from TBPRODUTOS where COD = :COD"));
    st.set("COD", s(cod));
    return st.first();
  };

  for (auto [cod, barras] : {std::pair{kProductNormal, kBarcodeNormal}, std::pair{kProductSubstitution, kBarcodeSubstitution},
                             std::pair{kProductWithoutStock, kBarcodeWithoutStock},
                             std::pair{kProductPromotion, kBarcodePromotion}}) {
    auto p = product(cod);
    ASSERT_TRUE(p) << cod;
    EXPECT_EQ(p->text("BARRAS"), s(barras)) << cod;
  }
  EXPECT_GT(stock(kProductNormal), Decimal::fromInt(10));
  EXPECT_EQ(stock(kProductWithoutStock), Decimal());
  EXPECT_EQ(product(kProductSubstitution)->text("CSON"), "0500");

  // The scale label: layout 1 = "2", scale code (2-5), price in cents (6-12), check digit.
  const QString label = s(kScaleLabel);
  EXPECT_TRUE(ValidarEAN13(label));
  EXPECT_EQ(label.mid(1, 4), s(kScaleCodeWeighable));
  auto w = product(kProductWeighable);
  EXPECT_EQ(w->text("CODBALANCA"), s(kScaleCodeWeighable));
  EXPECT_EQ(w->text("UND"), "KG");
  EXPECT_EQ(product(kProductBread)->text("PESAVEL"), "S");

  auto promo = product(kProductPromotion);
  EXPECT_EQ(promo->text("PROMOCAO"), "S");
  EXPECT_LT(promo->decimal("PRECOPOM"), promo->decimal("PRECO"));
  EXPECT_GT(promo->date("VALIPROM"), QDate::currentDate());

  EXPECT_EQ(product(kProductService)->text("SERVICO"), "S");
  EXPECT_GT(stock(kProductService), Decimal());

  fb::Statement grade(tx, QStringLiteral("select CODGRADE, ESTOQUE from PC_LISTA_PRODUTOS(:DSC) where COD = :COD "
                                          "and CODGRADE is not null"));
  grade.set("DSC", product(kProductGrade)->text("DESCRICAO") + u'%').set("COD", s(kProductGrade));
  std::map<QString, Decimal> lines;
  for (const fb::Row& r : grade.all()) lines[r.text("CODGRADE")] = r.decimal("ESTOQUE");
  EXPECT_EQ(lines.size(), 8u);
  EXPECT_GT(lines[s(kGradeItemWithStock)], Decimal());
  EXPECT_EQ(lines[s(kGradeItemWithoutStock)], Decimal());

  struct Customer {
    const char* cod;
    const char* situacao;
    const char* vip;
  };
  for (const Customer& c : {Customer{kCustomerDefaulting, "INADIMPLENTE", "N"}, Customer{kCustomerSpc, "SPC", "N"},
                            Customer{kCustomerNegativado, "NEGATIVADO", "N"}, Customer{kCustomerDeceased, "FALECIDO", "N"},
                            Customer{kCustomerVip, "INADIMPLENTE", "S"}, Customer{kCustomerCredit, "NORMAL", "N"}}) {
    fb::Statement st(tx, QStringLiteral("select SITUACAO, VIP from TBCLIENTES where COD = :C"));
    st.set("C", s(c.cod));
    auto r = st.first();
    ASSERT_TRUE(r) << c.cod;
    EXPECT_EQ(r->text("SITUACAO"), s(c.situacao)) << c.cod;
    EXPECT_EQ(r->text("VIP"), s(c.vip)) << c.cod;
  }
  auto saldo = [&](const char* cod) {
    fb::Statement st(tx, QStringLiteral("select * from pcsaldos(:CLIENTE)"));
    st.set("CLIENTE", s(cod));
    return *st.first();
  };
  EXPECT_GT(saldo(kCustomerCredit).decimal("TOTAL"), Decimal());
  EXPECT_GT(saldo(kCustomerCredit).decimal("LIMITE"), Decimal());
  EXPECT_GT(saldo(kCustomerDefaulting).decimal("VENCIDOS"), Decimal());
  EXPECT_LT(saldo(kCustomerOverLimit).decimal("LIMITE"), Decimal());
  fb::Statement cc(tx, QStringLiteral("select TOTAL from pcsaldoscc where CLI = :CLIENTE"));
  cc.set("CLIENTE", s(kCustomerCurrentAccount));
  EXPECT_GT(cc.first()->decimal("TOTAL"), Decimal());
  EXPECT_FALSE(CPF(saldo(kCustomerInvalidCpf).text("CPF")));
  EXPECT_EQ(saldo(kCustomerNoCpf).text("CPF"), "00000000000");
  EXPECT_TRUE(ValidaCNPJ(saldo(kCustomerCompany).text("CNPJ")));
}

TEST(DemoData, EveryProductCanBeSold) {
  auto db = test::freshDatabase(demoTemplate());
  struct Case {
    const char* fault;
    const char* sql;
  };
  const Case cases[] = {
      {"NCM missing from the NCM table", "select count(*) from TBPRODUTOS p where not exists (select 1 from NCM n where n.NCMCOD = p.NCM)"},
      {"no CFOP", "select count(*) from TBPRODUTOS where coalesce(CFOP, '') = ''"},
      {"CSOSN/CFOP not valid for the Simples Nacional",
       "select count(*) from TBPRODUTOS where not ((CSON in ('0102', '0101') and CFOP in ('5101', '5102', '5103')) or "
       "(CSON = '0500' and CFOP in ('5405', '5656', '5403')))"},
      {"no ICMS, description or unit, or no price",
       "select count(*) from TBPRODUTOS where ICMS is null or DESCRICAO is null or UND is null or PRECO <= 0"},
      {"duplicate barcode",
       "select count(*) from (select BARRAS from (select BARRAS from TBPRODUTOS union all select BARRAS from TBPRODGRADE) "
       "group by BARRAS having count(*) > 1)"},
      {"duplicate scale code", "select count(*) from (select CODBALANCA from TBPRODUTOS where CODBALANCA is not null group by 1 having count(*) > 1)"},
      {"negative stock", "select count(*) from PC_ESTOQUES_DATA(current_date) where ESTOQUE < 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(count(*db, s(c.sql)), 0) << c.fault;

  fb::Transaction tx(*db);
  fb::Statement st(tx, QStringLiteral("select BARRAS from TBPRODUTOS union all select BARRAS from TBPRODGRADE"));
  st.execute();
  int n = 0;
  while (st.fetch()) {
    ++n;
    EXPECT_TRUE(ValidarEAN13(st.row().text("BARRAS"))) << st.row().text("BARRAS").toStdString();
  }
  EXPECT_GT(n, 1900);
}

TEST(DemoData, CustomerPhoneticCodeIsThatOfTheName) {
  auto db = test::freshDatabase(demoTemplate());
  fb::Transaction tx(*db);
  fb::Statement st(tx, QStringLiteral("select COD, NOME, FONEMA from TBCLIENTES"));
  st.execute();
  int n = 0, accented = 0;
  while (st.fetch()) {
    ++n;
    const QString nome = st.row().text("NOME");
    if (nome.contains(QRegularExpression(QStringLiteral("[ÀÁÂÃÇÉÊÍÓÔÕÚ]")))) ++accented;
    EXPECT_EQ(st.row().text("FONEMA"), CodigoFonetico(nome)) << st.row().text("COD").toStdString();
  }
  EXPECT_GE(n, 190);
  EXPECT_GT(accented, 0);  // the accented names survive the WIN1252 database
}

TEST(DemoData, CountersStartAboveTheLoadedCodes) {
  auto db = test::freshDatabase(demoTemplate());
  Counters counters(*db);
  const QString venda = Counters::codigoComLetra(s(demo::kTerminalLetter), counters.ProximoCodigo(QStringLiteral("Vendas")));
  const QString item = QString::number(counters.ProximoCodigo(QStringLiteral("vendasdet")).toLongLong());
  const QString pag = counters.ProximoCodigo(QStringLiteral("fpag"));
  const QString log = counters.ProximoCodigo(QStringLiteral("logpdv"));
  const QString mov = counters.ProximoCodigo(QStringLiteral("MOVCC"));
  const QString parcela = counters.ProximoCodigo(QStringLiteral("CONTASR"), 6);
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBVENDAS where COD = '%1'").arg(venda)), 0);
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBVENDASDET where COD = '%1'").arg(item)), 0);
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBVENDASPAG where COD = '%1'").arg(pag)), 0);
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBLOGPDV where COD = '%1'").arg(log)), 0);
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBCCHISTORICO where COD = '%1'").arg(mov)), 0);
  EXPECT_EQ(count(*db, QStringLiteral("select count(*) from TBCREDIARIO where COD starting with '%1'").arg(parcela)), 0);
  EXPECT_GT(count(*db, QStringLiteral("select count(*) from TBVENDAS")), 0);
}

TEST(DemoData, GeneratedDataIsDeterministicAndContinuesTheCounters) {
  const QString templ = demoTemplate();
  auto a = test::freshDatabase(templ);
  auto b = test::freshDatabase(templ);
  std::vector<QString> messages;
  DemoStats sa = generateData(*a, 500, 300, [&](const QString& m) { messages.push_back(m); });
  DemoStats sb = generateData(*b, 500, 300);
  EXPECT_EQ(sa.products, 500);
  EXPECT_EQ(sa.sales, 300);
  EXPECT_GT(sa.items, 300 * 3);
  EXPECT_LT(sa.items, 300 * 8);
  EXPECT_EQ(sa.items, sb.items);
  EXPECT_GE(messages.size(), 10u);  // every tenth of products and of sales
  EXPECT_EQ(checksum(*a), checksum(*b));

  struct Case {
    const char* what;
    const char* sql;
    int64_t expected;
  };
  const Case cases[] = {
      {"products", "select count(*) from TBPRODUTOS", 2500},
      {"terminals used", "select count(distinct CAIXA) from TBVENDAS", 4},
      {"sales whose payments do not add up", "select count(*) from TBVENDAS v where v.VALORLIQUIDO <> (select sum(p.VALOR) from TBVENDASPAG p where p.VENDA = v.COD)", 0},
      {"sales without two log rows", "select count(*) from TBVENDAS v where coalesce(v.DOC_TIPO, 'V') = 'V' and (select count(*) from TBLOGPDV l where l.DESCRICAO like '% ' || v.COD) <> 2", 0},
      {"invalid or duplicate barcodes", "select count(*) from (select BARRAS from (select BARRAS from TBPRODUTOS union all select BARRAS from TBPRODGRADE) group by BARRAS having count(*) > 1)", 0},
      {"negative stock", "select count(*) from PC_ESTOQUES_DATA(current_date) where ESTOQUE < 0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(count(*a, s(c.sql)), c.expected) << c.what;

  // A second set on the same database clashes with nothing and the terminal
  // then draws codes that are still free.
  DemoStats again = generateData(*a, 50, 20);
  EXPECT_EQ(again.sales, 20);
  EXPECT_EQ(count(*a, QStringLiteral("select count(*) from TBPRODUTOS")), 2550);
  Counters counters(*a);
  const QString venda = Counters::codigoComLetra(QStringLiteral("C"), counters.ProximoCodigo(QStringLiteral("Vendas")));
  EXPECT_EQ(count(*a, QStringLiteral("select count(*) from TBVENDAS where substring(COD from 2) = '%1'").arg(venda.mid(1))), 0);
  EXPECT_EQ(count(*a, QStringLiteral("select count(*) from TBPRODUTOS where COD >= '%1'")
                          .arg(counters.ProximoCodigo(QStringLiteral("PRODUTOS")))),
            0);
  EXPECT_EQ(count(*a, QStringLiteral("select count(*) from TBLOGPDV where COD >= '%1'")
                          .arg(counters.ProximoCodigo(QStringLiteral("logpdv")))),
            0);
}

}  // namespace
