// The balance the customer panel and the account summary show is the one of
// the account the customer uses (installments or current account), whatever
// the terminal's TIPOCREDIARIO says.
#include "ContextoTeste.h"
#include "common/Format.h"
#include "payment/ClienteVenda.h"

#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::ContextoTeste;

const QString kCredito = QString::fromLatin1(demo::kCustomerCredit);
const QString kConta = QString::fromLatin1(demo::kCustomerCurrentAccount);

Decimal total(ContextoTeste& c, const QString& sql, const QString& cliente) {
  fb::Transaction tx(c.banco());
  fb::Statement q(tx, sql);
  q.set(QStringLiteral("C"), cliente);
  const auto r = q.first();
  return r ? r->decimal(QStringLiteral("TOTAL")) : Decimal();
}
Decimal saldoConta(ContextoTeste& c, const QString& cliente) {
  return total(c, QStringLiteral("select TOTAL from pcsaldoscc where CLI = :C"), cliente);
}
Decimal saldoParcelas(ContextoTeste& c, const QString& cliente) {
  return total(c, QStringLiteral("select TOTAL from pcsaldos(:C)"), cliente);
}

TEST(SaldoDaConta, PainelEResumoMostramAContaQueOClienteUsa) {
  struct Caso {
    const char* cliente;
    const char* tipoCrediario;  // the terminal option
    bool contaCorrente;         // the customer's own account
  };
  const Caso casos[] = {
      {demo::kCustomerCurrentAccount, "CREDIARIO", true},
      {demo::kCustomerCurrentAccount, "CONTA CORRENTE", true},
      {demo::kCustomerCredit, "CONTA CORRENTE", false},
      {demo::kCustomerCredit, "CREDIARIO", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(k.cliente), QLatin1String(k.tipoCrediario)).toStdString());
    ContextoTeste c;
    const QString cliente = QString::fromLatin1(k.cliente);
    const Decimal antes = k.contaCorrente ? saldoConta(c, cliente) : saldoParcelas(c, cliente);
    ASSERT_GT(antes, Decimal()) << "the demo customer owes something on its account";

    // The customer panel, from the main window and from the payment window.
    {
      fb::Transaction tx(c.banco());
      const ResultadoAnexo r = AbrirCliente(tx, c.dialogs_, cliente);
      ASSERT_TRUE(r.anexado);
      EXPECT_EQ(r.painel.saldoDevedor, formatMoney(antes));
      EXPECT_EQ(r.resumo.saldoAntes, formatMoney(antes));
      const ResultadoAnexo p = AbrirClientePagamento(tx, c.dialogs_, cliente);
      EXPECT_EQ(p.saldoAntes, antes);
      tx.commit();
    }

    // A credit sale of 12,34 on that account, then the summary.
    DadosCrediario v = c.venda(cliente, QStringLiteral("A0009003"));
    if (k.contaCorrente) {
      v.tipoCliente = QStringLiteral("CONTA CORRENTE");
      ASSERT_EQ(LancarNaConta(c, v, QStringLiteral("COMPRA REALIZADA"), antes, QStringLiteral("DEBITO"),
                              *Decimal::parse(QStringLiteral("12,34"))),
                ResultadoConta::Lancado);
    } else {
      ASSERT_TRUE(lancarParcelaUnica(c, v, *Decimal::parse(QStringLiteral("12,34"))));
    }
    c.opcaoGeral(QStringLiteral("RESMO"), QStringLiteral("'S'"));
    OptionsRow terminal;
    {
      c.sql(QStringLiteral("update TBOPCOES set TIPOCREDIARIO = '%1'").arg(QLatin1String(k.tipoCrediario)));
      fb::Transaction tx(c.banco());
      terminal = loadTerminalOptions(tx, QString::fromLatin1(demo::kTerminal));
      tx.commit();
    }
    const auto f = resumoAposVenda(c.banco(), c.opcoesGerais(), terminal, cliente, antes);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->textos().saldoAntes, formatMoney(antes));
    EXPECT_EQ(f->textos().valorCompra, QStringLiteral("12,34"));
    EXPECT_EQ(f->textos().saldoAtual, formatMoney(antes + *Decimal::parse(QStringLiteral("12,34"))));
  }
}

// A code without customer row: the terminal's option still picks the balance.
TEST(SaldoDaConta, SemClienteOTipoDoTerminalDecide) {
  ContextoTeste c;
  fb::Transaction tx(c.banco());
  EXPECT_EQ(resumoConta(tx, QStringLiteral("CREDIARIO"), QStringLiteral("99999999"), {}).saldoAtual, Decimal());
  EXPECT_EQ(resumoConta(tx, QStringLiteral("CONTA CORRENTE"), QStringLiteral("99999999"), {}).saldoAtual, Decimal());
  tx.commit();
}

// The demo shop: every current-account customer's stored balance (what the
// payment window hands to the debit as "balance before") is the balance its
// movements give, and none of them has installments.
TEST(SaldoDaConta, LojaDeDemonstracaoCoerente) {
  ContextoTeste c;
  const auto clientes = c.linhas(QStringLiteral(
      "select COD, SALDOCC from TBCLIENTES where upper(trim(TIPO)) = 'CONTA CORRENTE' order by COD"));
  ASSERT_GE(clientes.size(), 2u);
  int comSaldo = 0;
  for (const fb::Row& r : clientes) {
    const QString cod = r.text(QStringLiteral("COD"));
    SCOPED_TRACE(cod.toStdString());
    EXPECT_EQ(r.decimal(QStringLiteral("SALDOCC")), saldoConta(c, cod));
    EXPECT_EQ(saldoParcelas(c, cod), Decimal());
    if (saldoConta(c, cod) > Decimal()) ++comSaldo;
  }
  EXPECT_GT(comSaldo, 0);
  EXPECT_EQ(saldoConta(c, kCredito), Decimal());
}

}  // namespace
}  // namespace ventara
