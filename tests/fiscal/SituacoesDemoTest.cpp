// Every tax situation of the demo shop's products (ICMS situation, CSOSN, CFOP,
// PIS/COFINS CSTs, services) sold through the builder to the SAT emulator, under
// the Simples Nacional and under the normal regime: the unit issues each sale,
// with the total the sale recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"
#include "fiscal/cfe/SatClient.h"
#include "store/dbf/Tb001.h"
#include "store/firebird/Firebird.h"
#include "support/TestDatabase.h"
#include "DemoData.h"

using namespace ventara;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

struct Produto {
  QString cod, descricao, und, barras, situacao;
  Decimal preco;
};

// One product per distinct combination of the columns that decide the taxes.
std::map<QString, Produto> situacoesDaLoja(fb::Transaction& tx) {
  std::map<QString, Produto> r;
  fb::Statement st(tx, QStringLiteral(
                           "SELECT COD, DESCRICAO, UND, BARRAS, PRECO, SIT_TRIBUTARIA, CSON, CFOP, CSTPIS, CSTCOFINS, "
                           "PIS, CONFINS, SERVICO, ISSQN FROM TBPRODUTOS WHERE ATIVO = 'S' ORDER BY COD"));
  for (const fb::Row& p : st.all()) {
    const QString chave = QStringList{p.text("SIT_TRIBUTARIA"), p.text("CSON"), p.text("CFOP"), p.text("CSTPIS"),
                                      p.text("CSTCOFINS"), p.decimal("PIS").toString(2),
                                      p.decimal("CONFINS").toString(2), p.text("SERVICO"),
                                      p.decimal("ISSQN").toString(2)}
                              .join(u'/');
    if (r.count(chave)) continue;
    r[chave] = Produto{p.text("COD").trimmed(), p.text("DESCRICAO").trimmed(), p.text("UND").trimmed(),
                       p.text("BARRAS").trimmed(), chave, p.decimal("PRECO")};
  }
  return r;
}

class SituacoesDemo : public ::testing::TestWithParam<int> {};

TEST_P(SituacoesDemo, CadaSituacaoEhEmitida) {
  const int regime = GetParam();  // 0 Simples Nacional, 1 normal regime
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("SATEMU_HOME", home.path().toUtf8());
  SatClient sat(QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so", 15000);
  ASSERT_TRUE(sat.carregada()) << sat.erro().toStdString();
  // The unit's taxpayer in the same regime (created with its defaults by a first command).
  ASSERT_EQ(sat.ConsultarSAT(1).codigo, 8000);
  if (regime == 1) {
    QFile ini(home.filePath("satemu.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray t = ini.readAll();
    ini.close();
    t.replace("RegimeTributario=1", "RegimeTributario=3");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(t);
  }

  auto db = test::freshDatabase(test::templateDatabase("demo", [](fb::Database& d) { loadDemoShop(d); }));
  fb::Transaction tx(*db);
  FiscalSettings settings;
  settings.emitente.CNPJ = "11222333000181";
  settings.emitente.IE = "061234567";
  settings.emitente.RegTributario = regime;
  settings.emitente.RegTribISSQN = 5;  // ME/EPP of the Simples Nacional: not a code of the layout
  const auto situacoes = situacoesDaLoja(tx);
  ASSERT_GE(situacoes.size(), 4u) << "taxed, substitution, exempt and service at least";

  int n = 0, sessao = 10;
  for (const auto& [chave, p] : situacoes) {
    SCOPED_TRACE(p.cod.toStdString() + " " + chave.toStdString());
    // One sale of the product, and one with a desired price (the row's total below the price).
    for (const bool desejado : {false, true}) {
      const QString cod = QStringLiteral("S%1").arg(++n, 7, 10, QChar(u'0'));
      ItemVenda i;
      i.PRODUTO = p.cod;
      i.DESCRICAO = p.descricao;
      i.UND = p.und;
      i.BARRAS = p.barras;
      i.QUANTIDADE = dec("3");
      i.PRECO = p.preco;
      i.TOTALBRUTO = (p.preco * dec("3")).rounded(2);
      i.DESCONTO = desejado ? dec("0.10") : Decimal();
      i.TOTAL = i.TOTALBRUTO - i.DESCONTO;
      fb::Statement(tx, QStringLiteral("INSERT INTO TBVENDAS (COD, VALORBRUTO) VALUES (:C, :V)"))
          .set("C", cod)
          .set("V", i.TOTAL)
          .execute();
      fb::Statement(tx, QStringLiteral("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES (:C, 'DINHEIRO', :V)"))
          .set("C", cod)
          .set("V", i.TOTAL)
          .execute();
      const CFeSale venda = loadCFeSale(tx, cod, {i}, settings);
      ASSERT_EQ(venda.itens.size(), 1u);
      const CFeMontado m = CFeBuilder::MontarCFe(venda);
      ASSERT_TRUE(m.ok) << m.erroLinha1.toStdString() << " / " << m.erroLinha2.toStdString();
      const SatRetorno r = sat.EnviarDadosVenda(++sessao, QStringLiteral("12345678"), m.xml.toUtf8());
      ASSERT_EQ(r.codigo, 6000) << r.bruto.toStdString() << "\n" << m.xml.toStdString();
      EXPECT_TRUE(r.valido) << r.erro.toStdString();
      EXPECT_EQ(r.valorTotal(), i.TOTAL.toString(2)) << "the document's total is the sale's";
    }
  }
  qunsetenv("SATEMU_HOME");
}

INSTANTIATE_TEST_SUITE_P(Regimes, SituacoesDemo, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 0 ? std::string("SimplesNacional") : std::string("RegimeNormal");
                         });

}  // namespace
