// Two cards of different card terminals in one sale: each card group of the CF-e
// carries the acquirer of its own terminal (by the payment id of its row), a card
// without a known payment id the sale's.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"
#include "store/firebird/Firebird.h"
#include "support/TestDatabase.h"

using namespace ventara;

namespace {

TEST(IntegradorCredenciadora, CadaCartaoLevaACredenciadoraDoSeuPos) {
  auto db = test::freshDatabase();
  fb::Transaction tx(*db);
  auto exec = [&](const char* sql) { fb::Statement(tx, QString::fromUtf8(sql)).execute(); };
  exec("INSERT INTO TBPRODUTOS (COD, DESCRICAO, NCM, CFOP, CSON, CSTPIS, PIS, CSTCOFINS, CONFINS) "
       "VALUES ('00000001', 'ARROZ', '10063021', '5102', '0102', '01', 0.65, '01', 3.00)");
  exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR, SAT_IDPAG) VALUES ('A0000009', 'CARTAO CREDITO', 4, '1001')");
  exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('A0000009', 'DINHEIRO', 1)");
  exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR, SAT_IDPAG) VALUES ('A0000009', 'CARTAO DEBITO', 3, '1002')");
  exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('A0000009', 'CARTAO CREDITO', 2)");

  ItemVenda item;
  item.PRODUTO = "00000001";
  item.DESCRICAO = "ARROZ";
  item.PRECO = *Decimal::parse(u"10");
  item.QUANTIDADE = *Decimal::parse(u"1");
  item.UND = "UN";
  FiscalSettings cfg;
  cfg.emitente.CNPJ = "11222333000181";
  CFeContexto ctx;
  ctx.codigoCredenciadora = 18;  // the last card's, as the payment window leaves it
  ctx.credenciadoras = {{QStringLiteral("1001"), 5}, {QStringLiteral("1002"), 18}};

  const CFeMontado m = CFeBuilder::MontarCFe(loadCFeSale(tx, "A0000009", {item}, cfg, ctx));
  ASSERT_TRUE(m.ok) << m.erroLinha2.toStdString();
  QStringList grupos;
  const QRegularExpression re(QStringLiteral("<MP>(.*?)</MP>"), QRegularExpression::DotMatchesEverythingOption);
  for (auto it = re.globalMatch(m.xml); it.hasNext();) {
    const QString g = it.next().captured(1);
    const auto cmp = QRegularExpression(QStringLiteral("<cMP>(\\d+)</cMP>")).match(g).captured(1);
    const auto adm = QRegularExpression(QStringLiteral("<cAdmC>(\\d+)</cAdmC>")).match(g).captured(1);
    grupos << cmp + u'/' + adm;
  }
  EXPECT_EQ(grupos, (QStringList{"03/005", "01/", "04/018", "03/018"})) << m.xml.toStdString();
}

}  // namespace
