// A registered customer whose CPF is a run of one digit ("00000000000" is the
// shop's "not identified") is no buyer on the CF-e; a real CPF is.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "DemoData.h"
#include "DemoShop.h"
#include "fiscal/CFeAmostra.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"
#include "store/firebird/Firebird.h"
#include "support/TestDatabase.h"

using namespace ventara;

namespace {

// The <dest> group of the document built for the sale of customer `cliente`.
QString destDoCliente(fb::Transaction& tx, const QString& cliente) {
  CFeContexto ctx;
  ctx.cadastradoVisivel = true;
  ctx.clienteCadastrado = cliente;
  CFeSale s = loadCFeSale(tx, QStringLiteral("A0000001"), {}, FiscalSettings{}, ctx);
  s.config = test::configAmostra();
  s.itens = {test::itemAmostra()};
  s.pagamentos = {{QStringLiteral("DINHEIRO"), test::decimal("10")}};
  const CFeMontado m = CFeBuilder::MontarCFe(s);
  EXPECT_TRUE(m.ok) << m.erroLinha1.toStdString();
  static const QRegularExpression dest(QStringLiteral("<dest\\s*/>|<dest>.*?</dest>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  return dest.match(m.xml).captured(0);
}

TEST(CompradorDoCFe, RepeatedDigitsAreNoBuyer) {
  auto db = test::freshDatabase(
      test::templateDatabase(QStringLiteral("demo"), [](fb::Database& d) { loadDemoShop(d); }));
  fb::Transaction tx(*db);
  fb::Statement(tx, QStringLiteral("insert into TBCLIENTES (COD, NOME, CPF) values "
                                   "('00000901', 'CPF REPETIDO', '111.111.111-11')")).execute();
  fb::Statement(tx, QStringLiteral("insert into TBCLIENTES (COD, NOME, CPF) values "
                                   "('00000902', 'CPF VALIDO', '529.982.247-25')")).execute();

  for (const QString cliente : {QString::fromLatin1(demo::kCustomerNoCpf), QStringLiteral("00000901")}) {
    SCOPED_TRACE(cliente.toStdString());
    const QString dest = destDoCliente(tx, cliente);
    EXPECT_FALSE(dest.isEmpty());
    EXPECT_FALSE(dest.contains(QStringLiteral("CPF"))) << dest.toStdString();
  }
  EXPECT_TRUE(destDoCliente(tx, QStringLiteral("00000902")).contains(QStringLiteral("<CPF>52998224725</CPF>")));
}

}  // namespace
