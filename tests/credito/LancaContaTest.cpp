// The installment window's model: generation, edits, "&Gravar" and
// "&Cancelar" inside one transaction, the work table.
#include "ContextoTeste.h"
#include "payment/credito/Parcelas.h"
#include "support/Valores.h"

#include <gmock/gmock.h>

namespace ventara {
namespace {

using test::ContextoTeste;
using Fim = LancaConta::Fim;

using ventara::test::D;

const QString kDoc = QStringLiteral("A0009001");
const QString kParcelasDaVenda = QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = 'A0009001'");

void falharInsercoes(ContextoTeste& c, const QString& tabela, const QString& cond) {
  c.sql(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
  c.sql(QStringLiteral("create trigger TR_FALHA for %1 before insert as begin if (%2) then exception EX_TESTE; end")
            .arg(tabela, cond));
}

TEST(LancaConta, AberturaPreencheATabelaDeTrabalho) {
  {
    ContextoTeste c;
    LancaConta lc(c, c.venda(), D("100"));
    ASSERT_TRUE(lc.abrir());
    EXPECT_EQ(lc.periodo(), 30);  // PERIODOPARCELA of the demo shop
  }
  ContextoTeste c2;
  c2.opcaoGeral(QStringLiteral("PERIODOPARCELA"), QStringLiteral("null"));
  LancaConta lc(c2, c2.venda(), D("100"));
  ASSERT_TRUE(lc.abrir());
  EXPECT_EQ(lc.conta().CLIENTE, QString::fromLatin1(demo::kCustomerCredit));
  EXPECT_FALSE(lc.conta().NOME.isEmpty());
  EXPECT_NE(lc.conta().NOME, QStringLiteral("CLIENTE DE TESTE"));  // the name comes from pcsaldos
  EXPECT_EQ(lc.conta().VALOR, D("100"));
  EXPECT_EQ(lc.conta().HISTORICO, QStringLiteral("COMPRA PARCELADA "));
  EXPECT_EQ(lc.periodo(), 31);
  EXPECT_EQ(lc.dataConta(), QDate(2024, 6, 10));
}

TEST(LancaConta, GeraParcelasNaTransacaoDaJanela) {
  struct Caso {
    const char* valor;
    int n, periodo;
    std::vector<const char*> valores;
    std::vector<QDate> vencimentos;
  };
  const Caso casos[] = {
      {"100,00", 3, 30, {"33,34", "33,33", "33,33"}, {QDate(2024, 7, 10), QDate(2024, 8, 9), QDate(2024, 9, 8)}},
      {"10,00", 3, 7, {"3,34", "3,33", "3,33"}, {QDate(2024, 6, 17), QDate(2024, 6, 24), QDate(2024, 7, 1)}},
      {"9,00", 2, 90, {"4,50", "4,50"}, {QDate(2024, 9, 8), QDate(2024, 12, 7)}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.valor);
    ContextoTeste c;
    LancaConta lc(c, c.venda(), D(caso.valor));
    ASSERT_TRUE(lc.abrir());
    lc.setDocumento(QStringLiteral("carne"));
    EXPECT_TRUE(c.carne);
    EXPECT_EQ(lc.sairPeriodo(caso.n, caso.periodo), Fim::Continua);
    ASSERT_EQ(lc.parcelas().size(), size_t(caso.n));
    const QString base = lc.parcelas()[0].cod.left(6);
    for (int k = 0; k < caso.n; ++k) {
      const ParcelaConta& p = lc.parcelas()[size_t(k)];
      EXPECT_EQ(p.valor, D(caso.valores[size_t(k)]));
      EXPECT_EQ(p.vencimento, caso.vencimentos[size_t(k)]);
      EXPECT_EQ(p.cod, base + QString::number(k + 1).rightJustified(2, u'0'));
      EXPECT_EQ(p.historico, historicoParcela(QStringLiteral("COMPRA PARCELADA "), k + 1, caso.n));
    }
    // Nothing is visible outside the window's transaction before "&Gravar".
    EXPECT_EQ(c.contar(kParcelasDaVenda), 0);
    EXPECT_EQ(lc.gravar(), Fim::Sim);
    const auto rows = c.linhas(QStringLiteral("select * from TBCREDIARIO where NUMERODOC = 'A0009001' order by COD"));
    ASSERT_EQ(rows.size(), size_t(caso.n));
    for (int k = 0; k < caso.n; ++k) {
      const fb::Row& r = rows[size_t(k)];
      EXPECT_EQ(r.decimal("VALOR"), D(caso.valores[size_t(k)]));
      EXPECT_EQ(r.decimal("VALORPRINCIPAL"), D(caso.valores[size_t(k)]));
      EXPECT_EQ(r.date("VENCIMENTO"), caso.vencimentos[size_t(k)]);
      EXPECT_EQ(r.date("DATA"), QDate(2024, 6, 10));
      EXPECT_EQ(r.text("DOCUMENTO"), "CARNE");
      EXPECT_EQ(r.decimal("JUROS"), D("0,33"));
      EXPECT_EQ(r.text("PAGO") + r.text("PARCIAL") + r.text("NEGATIVADO"), "NNN");
      EXPECT_EQ(r.text("VENDEDOR"), "00000002");
    }
    const auto h = c.linhas(QStringLiteral("select * from TBHISTCLIENTE where DOC = 'A0009001'"));
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].text("DESCRICAO"), QStringLiteral("COMPRA PARCELADA - %1x").arg(caso.n));
    EXPECT_EQ(h[0].decimal("VALOR"), D(caso.valor));
    const int64_t saldo = c.contar(QStringLiteral(
        "select cast(sum(VALOR) * 1000 as bigint) from TBCREDIARIO where PAGO = 'N' and CLIENTE = '00000002'"));
    EXPECT_EQ(h[0].decimal("SALDO"), Decimal::fromRaw(saldo * 10));
    EXPECT_TRUE(Tb003(c.pastaDados()).rows().empty());
  }
}

TEST(LancaConta, RegerarSubstituiAsParcelas) {
  ContextoTeste c;
  LancaConta lc(c, c.venda(), D("100"));
  ASSERT_TRUE(lc.abrir());
  ASSERT_EQ(lc.sairPeriodo(4, 30), Fim::Continua);
  ASSERT_EQ(lc.sairPeriodo(2, 15), Fim::Continua);
  ASSERT_EQ(lc.parcelas().size(), 2u);
  ASSERT_EQ(lc.gravar(), Fim::Sim);
  EXPECT_EQ(c.contar(kParcelasDaVenda), 2);
  EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = 'A0009001' and "
                                    "VENCIMENTO = '2024-06-25'")),
            1);
}

TEST(LancaConta, PeriodoInvalidoNaoGera) {
  ContextoTeste c;
  LancaConta lc(c, c.venda(), D("100"));
  ASSERT_TRUE(lc.abrir());
  EXPECT_EQ(lc.sairPeriodo(3, 6), Fim::Continua);
  EXPECT_FALSE(lc.gerado());
  EXPECT_EQ(c.dialogs_.last()->text(), QStringLiteral("O Intervalo entre as parcelas|Deve ser maior que 7 dias|"));
  EXPECT_EQ(lc.gravar(), Fim::Continua);  // nothing to save yet
}

TEST(LancaConta, EditarValorEVencimentos) {
  ContextoTeste c;
  LancaConta lc(c, c.venda(), D("100"));
  ASSERT_TRUE(lc.abrir());
  ASSERT_EQ(lc.sairPeriodo(4, 30), Fim::Continua);

  EXPECT_TRUE(lc.editarValor(0, D("50")));
  std::vector<Decimal> v;
  for (const auto& p : lc.parcelas()) v.push_back(p.valor);
  EXPECT_EQ(v, (std::vector<Decimal>{D("50"), D("16,66"), D("16,66"), D("16,68")}));
  EXPECT_EQ(lc.soma(), D("100"));

  EXPECT_FALSE(lc.editarValor(1, D("100")));  // refused with a message, nothing changed
  EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("Valor da parcela inválido"));
  EXPECT_EQ(lc.parcelas()[1].valor, D("16,66"));

  EXPECT_TRUE(lc.editarVencimento(0, QDate(2024, 7, 15)));
  EXPECT_EQ(lc.parcelas()[1].vencimento, QDate(2024, 8, 14));
  EXPECT_EQ(lc.parcelas()[2].vencimento, QDate(2024, 9, 13));
  EXPECT_TRUE(lc.editarVencimento(2, QDate(2024, 9, 20)));  // only that row
  EXPECT_EQ(lc.parcelas()[3].vencimento, QDate(2024, 10, 13));

  // A due date before the account date asks; "No" discards the edit.
  c.dialogs_.answerMessage(kMrNo);
  EXPECT_FALSE(lc.editarVencimento(1, QDate(2024, 6, 1)));
  EXPECT_EQ(c.dialogs_.last()->text(), QStringLiteral("O Vencimento é anterior a data da compra|Deseja continuar?|"));
  EXPECT_EQ(lc.parcelas()[1].vencimento, QDate(2024, 8, 14));
  c.dialogs_.answerMessage(kMrYes);
  EXPECT_TRUE(lc.editarVencimento(1, QDate(2024, 6, 1)));

  ASSERT_EQ(lc.gravar(), Fim::Sim);
  const auto rows = c.linhas(QStringLiteral("select VALOR, VENCIMENTO from TBCREDIARIO where NUMERODOC = 'A0009001' "
                                            "order by COD"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].decimal("VALOR"), D("50"));
  EXPECT_EQ(rows[3].decimal("VALOR"), D("16,68"));
  EXPECT_EQ(rows[1].date("VENCIMENTO"), QDate(2024, 6, 1));
  EXPECT_EQ(rows[2].date("VENCIMENTO"), QDate(2024, 9, 20));
}

TEST(LancaConta, DataDaContaInvalida) {
  ContextoTeste c;
  LancaConta lc(c, c.venda(), D("100"));
  ASSERT_TRUE(lc.abrir());
  EXPECT_FALSE(lc.setDataConta(QStringLiteral("31/02/2024")));
  EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("Data inválida"));
  EXPECT_TRUE(lc.setDataConta(QStringLiteral("01/07/2024")));
  ASSERT_EQ(lc.sairPeriodo(1, 30), Fim::Continua);
  EXPECT_EQ(lc.parcelas()[0].vencimento, QDate(2024, 7, 31));
}

TEST(LancaConta, CancelarPerguntaEDesfaz) {
  ContextoTeste c;
  LancaConta lc(c, c.venda(), D("100"));
  ASSERT_TRUE(lc.abrir());
  ASSERT_EQ(lc.sairPeriodo(3, 30), Fim::Continua);
  c.dialogs_.answerMessage(kMrNo);
  EXPECT_EQ(lc.cancelar(), Fim::Continua);
  EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("Tem certeza que deseja cancelar"));
  c.dialogs_.answerMessage(kMrYes);
  EXPECT_EQ(lc.cancelar(), Fim::Nao);
  EXPECT_EQ(c.contar(kParcelasDaVenda), 0);
  EXPECT_TRUE(Tb003(c.pastaDados()).rows().empty());
}

TEST(LancaConta, FalhasNaoDeixamParcelasGravadas) {
  struct Caso {
    const char* nome;
    const char* tabela;
    const char* condicao;
    bool naGeracao;
    const char* primeiraLinha;
  };
  const Caso casos[] = {
      {"second installment refused", "TBCREDIARIO", "new.HISTORICO like '%02/03'", true, "Erro ao gerar parcelas"},
      {"history refused", "TBHISTCLIENTE", "1 = 1", false, "Erro ao gerar historico"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ContextoTeste c;
    falharInsercoes(c, QString::fromLatin1(caso.tabela), QString::fromLatin1(caso.condicao));
    LancaConta lc(c, c.venda(), D("100"));
    ASSERT_TRUE(lc.abrir());
    const Fim gerou = lc.sairPeriodo(3, 30);
    const Fim fim = caso.naGeracao ? gerou : lc.gravar();
    EXPECT_EQ(fim, Fim::Nao);
    EXPECT_TRUE(lc.terminado());
    EXPECT_EQ(c.contar(kParcelasDaVenda), 0);
    EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBHISTCLIENTE where DOC = 'A0009001'")), 0);
    ASSERT_EQ(c.dialogs_.messages().size(), 2u);
    EXPECT_EQ(c.dialogs_.messages()[0].linha1, QString::fromLatin1(caso.primeiraLinha));
    EXPECT_EQ(c.dialogs_.messages()[0].linha2, QStringLiteral("Informe a mensagem abaixo ao suporte"));
    EXPECT_EQ(c.dialogs_.messages()[1].text(), QStringLiteral("Essa janela será fechada|Refaça o crediário|"
                                                               "Se o erro persistir, cancele e refaça a venda"));
    EXPECT_TRUE(Tb003(c.pastaDados()).rows().empty());
  }
}

}  // namespace
}  // namespace ventara
