// Single installment, current-account debit, account summary and deleting
// what a sale recorded, against the demo shop.
#include "ContextoTeste.h"
#include "common/Format.h"
#include "payment/ClienteVenda.h"
#include "support/Valores.h"

#include <gmock/gmock.h>

namespace ventara {
namespace {

using test::ContextoTeste;

using ventara::test::D;

const QString kCredito = QString::fromLatin1(demo::kCustomerCredit);
const QString kConta = QString::fromLatin1(demo::kCustomerCurrentAccount);

// Makes inserts into `tabela` fail the first `vezes` times (a sequence counts
// across rollbacks); vezes < 0 fails always.
void falharInsercoes(ContextoTeste& c, const QString& tabela, int vezes) {
  c.sql(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
  c.sql(QStringLiteral("create sequence GEN_FALHA"));
  const QString cond = vezes < 0 ? QStringLiteral("1 = 1")
                                 : QStringLiteral("gen_id(GEN_FALHA, 1) <= %1").arg(vezes);
  c.sql(QStringLiteral("create trigger TR_FALHA_%1 for %1 before insert as begin if (%2) then exception EX_TESTE; end")
            .arg(tabela, cond));
}

Decimal saldoAberto(ContextoTeste& c, const QString& cliente) {
  fb::Transaction tx(c.banco());
  fb::Statement q(tx, QStringLiteral("select sum(VALOR) from TBCREDIARIO where PAGO = 'N' and CLIENTE = :C"));
  q.set(QStringLiteral("C"), cliente);
  auto r = q.first();
  return r->at(0).null ? Decimal() : r->at(0).decimal;
}

TEST(ParcelaUnica, GravaParcelaEHistorico) {
  struct Caso {
    const char* nome;
    const char* periodoSql;
    int dias;
  };
  const Caso casos[] = {{"option", "45", 45}, {"option unreadable", "null", 30}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ContextoTeste c;
    c.opcaoGeral(QStringLiteral("PERIODOPARCELA"), QString::fromLatin1(caso.periodoSql));
    const Decimal antes = saldoAberto(c, kCredito);
    ASSERT_TRUE(lancarParcelaUnica(c, c.venda(), D("123,45")));

    const auto p = c.linhas(QStringLiteral("select * from TBCREDIARIO where NUMERODOC = 'A0009001'"));
    ASSERT_EQ(p.size(), 1u);
    const fb::Row& r = p[0];
    EXPECT_EQ(r.text("COD").size(), 8);
    EXPECT_TRUE(r.text("COD").startsWith(u'A'));
    EXPECT_EQ(r.text("CLIENTE"), kCredito);
    EXPECT_EQ(r.date("DATA"), QDate(2024, 6, 10));
    EXPECT_EQ(r.date("VENCIMENTO"), QDate(2024, 6, 10).addDays(caso.dias));
    EXPECT_EQ(r.decimal("VALOR"), D("123,45"));
    EXPECT_EQ(r.decimal("VALORPRINCIPAL"), D("123,45"));
    EXPECT_EQ(r.decimal("JUROS"), D("0,33"));
    EXPECT_EQ(r.text("DOCUMENTO"), "PROMISSORIA");
    EXPECT_EQ(r.text("HISTORICO"), "COMPRA A PRAZO");
    EXPECT_EQ(r.text("VENDEDOR"), "00000002");
    EXPECT_EQ(r.decimal("COMISSAO"), Decimal());
    EXPECT_EQ(r.text("PAGO") + r.text("PARCIAL") + r.text("NEGATIVADO"), "NNN");
    EXPECT_EQ(r.text("COMISSAOPAGO"), "S");
    EXPECT_EQ(r.text("CCUSTO"), "0");
    EXPECT_EQ(r.integer("BAIXAS", -1), 0);
    EXPECT_EQ(r.integer("ATRAZO", -1), 0);

    const auto h = c.linhas(QStringLiteral("select * from TBHISTCLIENTE where DOC = 'A0009001'"));
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].text("DESCRICAO"), "COMPRA REALIZADA");
    EXPECT_EQ(h[0].decimal("VALOR"), D("123,45"));
    EXPECT_EQ(h[0].text("TIPO"), "D");
    EXPECT_EQ(h[0].text("CLIENTE"), kCredito);
    EXPECT_EQ(h[0].time("HORA"), QTime(10, 0, 0));
    EXPECT_EQ(h[0].decimal("SALDO"), antes + D("123,45"));
    EXPECT_EQ(saldoAberto(c, kCredito), antes + D("123,45"));
  }
}

TEST(ParcelaUnica, SeisTentativasSemDeixarMetade) {
  struct Caso {
    const char* nome;
    const char* tabela;
    int falhas;  // -1: always
    bool grava;
  };
  const Caso casos[] = {
      {"installment fails five times", "TBCREDIARIO", 5, true},
      {"history fails five times", "TBHISTCLIENTE", 5, true},
      {"installment always fails", "TBCREDIARIO", -1, false},
      {"history always fails: no installment without its history", "TBHISTCLIENTE", -1, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ContextoTeste c;
    falharInsercoes(c, QString::fromLatin1(caso.tabela), caso.falhas);
    EXPECT_EQ(lancarParcelaUnica(c, c.venda(), D("50")), caso.grava);
    const int64_t n = caso.grava ? 1 : 0;
    EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = 'A0009001'")), n);
    EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBHISTCLIENTE where DOC = 'A0009001'")), n);
    EXPECT_EQ(c.logDeErros().count(QStringLiteral("untFechaVenda - Linha 334")), caso.grava ? 5 : 6);
    EXPECT_TRUE(c.dialogs_.messages().empty());  // the caller shows the message
  }
}

TEST(ContaCorrente, DebitoComGuardaDeCincoSegundos) {
  ContextoTeste c;
  DadosCrediario v = c.venda(kConta);
  v.tipoCliente = QStringLiteral("CONTA CORRENTE");
  const auto lancar = [&] {
    return LancarNaConta(c, v, QStringLiteral("COMPRA REALIZADA"), D("80"), QStringLiteral("DEBITO"), D("25,50"));
  };
  const QString movimentos = QStringLiteral("select count(*) from TBCCHISTORICO where DOCUMENTO = 'A0009001'");

  EXPECT_EQ(lancar(), ResultadoConta::Lancado);
  c.clock_.advance(4999);
  EXPECT_EQ(lancar(), ResultadoConta::Repetido);
  EXPECT_EQ(c.contar(movimentos), 1);
  ASSERT_EQ(c.log.size(), 1u);
  EXPECT_EQ(c.log[0].texto, QStringLiteral("TENTOU LANÇAR OUTRA VEZ A0009001 CLI ") + kConta);
  EXPECT_EQ(c.log[0].ax1, Decimal::fromInt(100));
  c.clock_.advance(1);
  EXPECT_EQ(lancar(), ResultadoConta::Lancado);
  EXPECT_EQ(c.contar(movimentos), 2);

  const auto m = c.linhas(QStringLiteral("select * from TBCCHISTORICO where DOCUMENTO = 'A0009001' order by COD"));
  const fb::Row& r = m[0];
  EXPECT_EQ(r.text("COD").size(), 8);
  EXPECT_EQ(r.text("CLIENTE"), kConta);
  EXPECT_EQ(r.text("HISTORICO"), "COMPRA REALIZADA");
  EXPECT_EQ(r.date("DATA"), QDate(2024, 6, 10));
  EXPECT_EQ(r.decimal("VALOR"), D("25,50"));
  EXPECT_EQ(r.text("TIPO"), "DEBITO");
  EXPECT_EQ(r.decimal("SALDOANTES"), D("80"));
  EXPECT_TRUE(r.isNull("SALDO"));
  EXPECT_EQ(r.text("OPERACAO"), "00000001");
  EXPECT_EQ(r.text("VENDA"), "S");
  EXPECT_EQ(r.text("VENDEDOR"), "00000002");
  EXPECT_EQ(r.text("PAGA"), "S");
  EXPECT_EQ(r.text("PARCELAMENTO"), "N");
  EXPECT_EQ(r.text("NPARCELAMENTO"), "000000");
}

TEST(ContaCorrente, ErroNaoLancaERegistra) {
  ContextoTeste c;
  falharInsercoes(c, QStringLiteral("TBCCHISTORICO"), -1);
  EXPECT_EQ(LancarNaConta(c, c.venda(kConta), QStringLiteral("COMPRA REALIZADA"), {}, QStringLiteral("DEBITO"), D("10")),
            ResultadoConta::Erro);
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCCHISTORICO where DOCUMENTO = 'A0009001'")), 0);
  EXPECT_TRUE(c.logDeErros().contains(QStringLiteral("Erro 008")));
  EXPECT_TRUE(c.dialogs_.messages().empty());
}

TEST(ContaCorrente, SaldoDoCliente) {
  ContextoTeste c;
  c.sql(QStringLiteral("update TBCLIENTES set SALDOCC = 42.5 where COD = '%1'").arg(kConta));
  fb::Transaction tx(c.banco());
  EXPECT_EQ(saldoContaCorrente(tx, kConta), D("42,5"));
  EXPECT_EQ(saldoContaCorrente(tx, QStringLiteral("99999999")), std::nullopt);
}

TEST(Resumo, SaldoAntesCompraEAtual) {
  ContextoTeste c;
  // Credit account: pcsaldos.
  {
    fb::Transaction tx(c.banco());
    const Decimal antes = resumoConta(tx, QStringLiteral(" crediario "), kCredito, {}).saldoAtual;
    tx.commit();
    ASSERT_TRUE(lancarParcelaUnica(c, c.venda(), D("70")));
    fb::Transaction tx2(c.banco());
    const FigurasResumo f = resumoConta(tx2, QStringLiteral("CREDIARIO"), kCredito, antes);
    EXPECT_EQ(f.valorCompra, D("70"));
    EXPECT_EQ(f.saldoAtual, antes + D("70"));
    EXPECT_EQ(f.textos().valorCompra, QStringLiteral("70,00"));
  }
  // Current account: pcsaldoscc.
  {
    DadosCrediario v = c.venda(kConta, QStringLiteral("A0009002"));
    fb::Transaction tx(c.banco());
    const Decimal antes = resumoConta(tx, QStringLiteral("CONTA CORRENTE"), kConta, {}).saldoAtual;
    tx.commit();
    ASSERT_EQ(LancarNaConta(c, v, QStringLiteral("COMPRA REALIZADA"), antes, QStringLiteral("DEBITO"), D("12,34")),
              ResultadoConta::Lancado);
    fb::Transaction tx2(c.banco());
    const FigurasResumo f = resumoConta(tx2, QStringLiteral("CONTA CORRENTE"), kConta, antes);
    EXPECT_EQ(f.valorCompra, D("12,34"));
  }
}

TEST(Resumo, SoComRESMOEClienteRegistrado) {
  ContextoTeste c;
  fb::Transaction tx(c.banco());
  OptionsRow terminal = loadTerminalOptions(tx, QStringLiteral("01"));  // TIPOCREDIARIO "CREDIARIO"
  tx.commit();
  const Decimal antes = resumoConta(tx, QStringLiteral("CREDIARIO"), kCredito, {}).saldoAtual;
  tx.commit();
  ASSERT_TRUE(lancarParcelaUnica(c, c.venda(), D("40")));
  c.opcaoGeral(QStringLiteral("RESMO"), QStringLiteral("'S'"));
  const auto f = resumoAposVenda(c.banco(), c.opcoesGerais(), terminal, kCredito, antes);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->textos().saldoAntes, formatMoney(antes));
  EXPECT_EQ(f->textos().valorCompra, QStringLiteral("40,00"));
  EXPECT_FALSE(resumoAposVenda(c.banco(), c.opcoesGerais(), terminal, QStringLiteral("00000001"), {}));
  c.opcaoGeral(QStringLiteral("RESMO"), QStringLiteral("'N'"));
  EXPECT_FALSE(resumoAposVenda(c.banco(), c.opcoesGerais(), terminal, kCredito, antes));
}

TEST(ExcluirVenda, ApagaParcelasHistoricoEMovimentosDaVenda) {
  ContextoTeste c;
  ASSERT_TRUE(lancarParcelaUnica(c, c.venda(kCredito, QStringLiteral("A0009001")), D("10")));
  ASSERT_TRUE(lancarParcelaUnica(c, c.venda(kCredito, QStringLiteral("A0009002")), D("20")));
  ASSERT_EQ(LancarNaConta(c, c.venda(kConta, QStringLiteral("A0009001")), QStringLiteral("COMPRA REALIZADA"), {},
                          QStringLiteral("DEBITO"), D("5")),
            ResultadoConta::Lancado);
  ExcluirDadosVenda(c.banco(), QStringLiteral("A0009001"));
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = 'A0009001'")), 0);
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBHISTCLIENTE where DOC = 'A0009001'")), 0);
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCCHISTORICO where DOCUMENTO = 'A0009001'")), 0);
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = 'A0009002'")), 1);
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBHISTCLIENTE where DOC = 'A0009002'")), 1);
}

// Who can be attached for credit: situation × VIP × the F10 authorisation.
TEST(Elegibilidade, SituacaoVipEAutorizacao) {
  ContextoTeste c;
  const char* situacoes[] = {"", "INADIMPLENTE", "SPC", "NEGATIVADO", "FALECIDO", "OUTRA"};
  for (const char* sit : situacoes) {
    for (const char* vip : {"N", "S"}) {
      for (bool liberado : {false, true}) {
        const QString s = QString::fromLatin1(sit);
        SCOPED_TRACE(s.toStdString() + " VIP " + vip + (liberado ? " F10" : ""));
        c.sql(QStringLiteral("update TBCLIENTES set SITUACAO = '%1', VIP = '%2', LIMITE = 1500 where COD = '%3'")
                  .arg(s, QString::fromLatin1(vip), kCredito));
        const bool bloqueada = s == "INADIMPLENTE" || s == "SPC" || s == "NEGATIVADO";
        const bool aceito = s != "FALECIDO" && !(bloqueada && QLatin1String(vip) == "N" && !liberado);
        c.dialogs_.clear();
        fb::Transaction tx(c.banco());
        OpcoesAnexo op;
        op.limiteLiberado = liberado;
        op.mensagemCredito = QStringLiteral("PROCURE O CREDIARIO");
        const ResultadoAnexo r = AbrirCliente(tx, c.dialogs_, kCredito, op);
        EXPECT_EQ(r.anexado, aceito);
        EXPECT_EQ(r.clienteVenda, aceito ? kCredito : QStringLiteral("00000001"));
        EXPECT_EQ(r.painelVisivel, aceito);
        const bool recusouComMensagem = c.dialogs_.firstLines().contains(
            QStringLiteral("Cliente não habilitado para operações de crédito"));
        EXPECT_EQ(recusouComMensagem, !aceito);
        if (!aceito) {
          EXPECT_EQ(c.dialogs_.last()->linha3, s == "FALECIDO" ? QString() : QStringLiteral("PROCURE O CREDIARIO"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace ventara
