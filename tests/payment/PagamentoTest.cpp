#include "payment/Pagamento.h"
#include "payment/ContextoFalso.h"
#include "support/LojaDemo.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::ContextoFalso;

using ventara::test::d;

class Pagamento : public test::PagamentoNaLojaDemo {
 protected:
  // Opens a payment of `bruto` with the proposed discount.
  FechaVenda& abrir(Decimal bruto, Decimal desconto = {}) {
    return abrir(ContextoFalso::venda(bruto, desconto));
  }
  FechaVenda& abrir(const EntradaPagamento& e) {
    sessao = std::make_unique<FechaVenda>(*ctx, e, valores);
    sessao->abrir();
    return *sessao;
  }
  // A registered credit customer with an available limit.
  static EntradaPagamento vendaCrediario(Decimal bruto, Decimal limite, const char* vip = "N",
                                         const char* tipo = "CREDIARIO") {
    EntradaPagamento e = ContextoFalso::venda(bruto);
    e.cliente = QString::fromLatin1(demo::kCustomerCredit);
    e.nomeCliente = QStringLiteral("CLIENTE DE CREDITO");
    e.vip = QString::fromLatin1(vip);
    e.limite = limite;
    e.tipoCliente = QString::fromLatin1(tipo);
    return e;
  }
  // Chooses a form, types the value (cash/cheque) and receives it.
  Recebimento receber(const QString& forma, std::optional<Decimal> valor = {}) {
    EXPECT_TRUE(sessao->sairForma(forma)) << forma.toStdString();
    if (valor) sessao->sairValor(*valor);
    return sessao->receber();
  }

  std::unique_ptr<FechaVenda> sessao;
};

TEST_F(Pagamento, AberturaLimpaValoresEMarcadores) {
  valores.entradaVenda = d("9");
  valores.trocoVenda = d("9");
  auto& s = abrir(d("100"), d("4"));
  EXPECT_EQ(s.liquido(), d("96"));
  EXPECT_EQ(s.restante(), d("96"));
  EXPECT_EQ(s.podeFechar(), "SIM");
  EXPECT_EQ(s.cancelamentoPedido(), "NÃO");
  EXPECT_TRUE(valores.entradaVenda.isZero());
  EXPECT_TRUE(valores.trocoVenda.isZero());
  EXPECT_FALSE(s.liquidoEditavel());  // demo shop: ALTERAR_VAL_LIQUIDO = 'N'
  EXPECT_FALSE(s.receberHabilitado());
  EXPECT_EQ(s.foco(), Campo::Forma);

  ctx->opcao("ALTERAR_VAL_LIQUIDO", "'S'");
  EXPECT_TRUE(abrir(d("100")).liquidoEditavel());
}

// Leaving the discount (or net) field against DESCONTOMAXIMO (demo: 10 %).
TEST_F(Pagamento, RegrasDoDesconto) {
  ctx->opcao("ALTERAR_VAL_LIQUIDO", "'S'");
  ctx->opcao("DESCONTOMAXIMO", "5");
  struct Caso {
    const char* desconto;
    bool f11, f10;
    const char* mensagem;  // nullptr: accepted
  } casos[] = {
      {"5", false, false, nullptr},   // exactly the maximum
      {"10", false, false, "Desconto não autorizado"},  // 10 % > 5 %
      {"10", true, false, nullptr},   // F11 authorised
      // A credit-limit authorisation (F10, or one given in advance) releases
      // credit, never discount.
      {"10", false, true, "Desconto não autorizado"},
      {"100", true, false, nullptr},  // the whole sale, authorised
      // Never above the gross nor negative, authorised or not: their own reason.
      {"100.01", true, false, "Desconto maior que o valor da venda|O desconto vai até 100,00|"},
      {"100.01", false, false, "Desconto maior que o valor da venda|O desconto vai até 100,00|"},
      {"-1", true, false, "Valor líquido maior que o valor da venda|O valor líquido vai até 100,00|"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.desconto) + (c.f11 ? " F11" : "") + (c.f10 ? " F10" : ""));
    ctx->dlg.clear();
    ctx->limite = c.f10;
    auto& s = abrir(d("100"));
    if (c.f11) {
      ctx->autorizador.conceder();
      ASSERT_TRUE(s.autorizarDesconto());
    }
    EXPECT_EQ(s.sairDesconto(d(c.desconto)), c.mensagem == nullptr);
    if (!c.mensagem) {
      EXPECT_EQ(s.liquido(), d("100") - d(c.desconto));
      EXPECT_TRUE(ctx->dlg.messages().empty());
    } else {
      EXPECT_EQ(s.liquido(), d("100"));
      ASSERT_EQ(ctx->dlg.messages().size(), 1u);
      const QString texto = QString::fromUtf8(c.mensagem);
      EXPECT_EQ(texto.contains(u'|') ? ctx->dlg.last()->text() : ctx->dlg.last()->linha1, texto);
      EXPECT_EQ(s.foco(), Campo::Desconto);
    }
  }
  // The net field: discount := gross - net, then the same check.
  ctx->limite = false;
  ctx->dlg.clear();
  auto& s = abrir(d("80"));
  EXPECT_FALSE(s.sairLiquido(d("72")));  // 10 %
  EXPECT_EQ(s.desconto(), Decimal());
  EXPECT_TRUE(s.sairLiquido(d("76")));
  EXPECT_EQ(s.desconto(), d("4"));
  EXPECT_EQ(s.descontoDoPercentual(d("12.5")), d("10"));
  EXPECT_EQ(s.descontoDoPercentual(d("3.333")), d("2.67"));
}

TEST_F(Pagamento, DinheiroComTrocoGravaOValorMenosOTroco) {
  auto& s = abrir(d("50"));
  EXPECT_TRUE(s.sairForma("DINHEIRO"));
  EXPECT_EQ(s.valor(), d("50"));
  EXPECT_TRUE(s.valorEditavel());
  EXPECT_TRUE(s.receberHabilitado());
  s.sairValor(d("100"));
  EXPECT_EQ(s.rotuloRestante(), "Troco");  // preview
  EXPECT_EQ(s.restante(), d("50"));
  EXPECT_EQ(s.receber(), Recebimento::Concluido);

  EXPECT_EQ(s.rotuloRestante(), "TROCO");
  EXPECT_EQ(s.restante(), d("50"));
  EXPECT_EQ(valores.trocoVenda, d("50"));
  EXPECT_TRUE(valores.entradaVenda.isZero());
  EXPECT_EQ(valores.ultimaFormaRecebida, "DINHEIRO");
  EXPECT_EQ(ctx->legendas, QStringList{"T R O C O:   R$    50,00"});
  EXPECT_TRUE(s.concluida());
  EXPECT_TRUE(s.okHabilitado());
  EXPECT_FALSE(s.receberHabilitado());
  EXPECT_EQ(s.podeFechar(), "SIM");
  EXPECT_EQ(s.cancelamentoPedido(), "NÃO");
  EXPECT_TRUE(s.podeFecharJanela());

  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].forma, "DINHEIRO");
  EXPECT_EQ(linhas[0].valor, d("50"));
  EXPECT_EQ(linhas[0].cod.size(), 8);
  EXPECT_EQ(linhas[0].codCaixa.size(), 8);
  EXPECT_EQ(linhas[0].cx, demo::kTerminal);  // the terminal's id, not its letter
  EXPECT_EQ(linhas[0].cancelada, "N");
  EXPECT_EQ(linhas[0].vendedor, "00000000");
  EXPECT_TRUE(linhas[0].comissao.isZero());
  EXPECT_EQ(linhas[0].data, QDate(2024, 3, 5));
  EXPECT_EQ(linhas[0].hora, QTime(10, 30, 15));
}

TEST_F(Pagamento, DinheiroExatoSemTrocoEComissaoAVista) {
  ctx->opcao("COMISSAO", "'S'");  // COMISSAOAVISTA = 2
  ctx->opcao("MSG_TROCO", "'S'");
  auto& s = abrir(d("42.37"));
  EXPECT_EQ(receber("DINHEIRO", d("42.37")), Recebimento::Concluido);
  EXPECT_TRUE(ctx->legendas.isEmpty());
  EXPECT_TRUE(valores.trocoVenda.isZero());
  EXPECT_TRUE(valores.entradaVenda.isZero());
  EXPECT_EQ(s.rotuloRestante(), "Restante");
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].comissao, d("2"));
}

TEST_F(Pagamento, VariasParcelasEmDinheiroEEntrada) {
  ctx->opcao("MSG_TROCO", "'N'");
  ctx->limite = true;  // an F10 authorisation no credit amount uses stays in force
  auto& s = abrir(d("100"));
  EXPECT_EQ(receber("DINHEIRO", d("30")), Recebimento::Parcial);
  EXPECT_EQ(s.forma(), "");
  EXPECT_TRUE(s.valor().isZero());
  EXPECT_EQ(s.foco(), Campo::Forma);
  EXPECT_EQ(s.pago(), d("30"));
  EXPECT_EQ(s.restante(), d("70"));
  EXPECT_FALSE(s.descontoEditavel());
  EXPECT_TRUE(s.pagamentoIniciado());
  EXPECT_EQ(s.podeFechar(), "NÃO");
  EXPECT_EQ(receber("DINHEIRO", d("50")), Recebimento::Parcial);
  // The preview compares with what is still to pay (20,00), not the net.
  EXPECT_TRUE(s.sairForma("DINHEIRO"));
  EXPECT_EQ(s.valor(), d("20"));
  s.sairValor(d("25"));
  EXPECT_EQ(s.rotuloRestante(), "Troco");
  EXPECT_EQ(s.restante(), d("5"));
  EXPECT_EQ(s.receber(), Recebimento::Concluido);
  EXPECT_EQ(valores.entradaVenda, d("105"));  // every cash amount below the net
  EXPECT_EQ(valores.trocoVenda, d("5"));
  EXPECT_TRUE(ctx->legendas.isEmpty());  // MSG_TROCO off
  EXPECT_TRUE(ctx->limite);

  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0].valor, d("30"));
  EXPECT_EQ(linhas[1].valor, d("50"));
  EXPECT_EQ(linhas[2].valor, d("20"));
  EXPECT_NE(linhas[0].cod, linhas[1].cod);
}

TEST_F(Pagamento, DinheiroEDepoisCrediario) {
  ctx->limite = true;  // an F10 authorisation of an earlier sale, consumed here
  auto& s = abrir(vendaCrediario(d("100"), d("1500")));
  EXPECT_EQ(receber("DINHEIRO", d("30")), Recebimento::Parcial);
  EXPECT_EQ(valores.entradaVenda, d("30"));
  EXPECT_TRUE(s.sairForma("CREDIARIO"));
  EXPECT_EQ(s.valor(), d("70"));
  EXPECT_FALSE(s.valorEditavel());
  EXPECT_EQ(s.receber(), Recebimento::Concluido);
  EXPECT_EQ(ctx->crediarios, std::vector<Decimal>{d("70")});
  EXPECT_EQ(valores.formaVenda, "CREDIARIO");
  EXPECT_EQ(valores.ultimaFormaRecebida, "CREDIARIO");
  EXPECT_FALSE(ctx->limite);
  EXPECT_EQ(ctx->paineis, QStringList{""});
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[1].forma, "CREDIARIO");
  EXPECT_EQ(linhas[1].valor, d("70"));
}

TEST_F(Pagamento, CrediarioRecusadoOuContaCorrente) {
  // The credit posting fails: nothing recorded, the attempt stops at the form.
  ctx->crediarioOk = false;
  auto& s = abrir(vendaCrediario(d("100"), d("1500")));
  EXPECT_EQ(receber("CREDIARIO"), Recebimento::Parado);
  EXPECT_EQ(s.foco(), Campo::Forma);
  EXPECT_FALSE(s.pagamentoIniciado());
  EXPECT_TRUE(test::pagamentos(*db).empty());

  // A current account is debited; the sale is not a credit sale.
  ctx->crediarioOk = true;
  valores = {};
  abrir(vendaCrediario(d("100"), d("0"), "S", "CONTA CORRENTE"));
  EXPECT_EQ(receber("CREDIARIO"), Recebimento::Concluido);
  EXPECT_EQ(valores.formaVenda, "");
  EXPECT_EQ(valores.ultimaFormaRecebida, "CREDIARIO");
}

// Leaving the form list.
TEST_F(Pagamento, EscolhaDaForma) {
  struct Caso {
    EntradaPagamento venda;
    const char* forma;
    bool limite;
    bool aceita;
    QStringList mensagem;
  } casos[] = {
      {ContextoFalso::venda(d("100")), "PIX", false, false, {"Informe uma forma de pagamento valida||"}},
      {ContextoFalso::venda(d("100")), "CREDIARIO", true, false,
       {"Precisa informar o nome do cliente|antes de vender em CREDIÁRIO|F3 - Para psquisar clientes"}},
      {vendaCrediario(d("100"), d("99.99")), "CREDIARIO", false, false,
       {"Limite Estourado|venda em CREDIÁRIO não permitida|"}},
      {vendaCrediario(d("100"), d("99.99")), "CREDIARIO", true, true, {}},
      {vendaCrediario(d("100"), d("100")), "CREDIARIO", false, true, {}},
      {vendaCrediario(d("100"), d("0"), "S"), "CREDIARIO", false, true, {}},
      {ContextoFalso::venda(d("100")), "cheque", false, true, {}},
      {ContextoFalso::venda(d("100")), "", false, true, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.forma);
    ctx->dlg.clear();
    ctx->limite = c.limite;
    auto& s = abrir(c.venda);
    EXPECT_EQ(s.sairForma(c.forma), c.aceita);
    QStringList vistas;
    for (const auto& m : ctx->dlg.messages()) vistas << m.text();
    EXPECT_EQ(vistas, c.mensagem);
    EXPECT_EQ(s.receberHabilitado(), c.aceita && *c.forma);
    if (!c.aceita) {
      EXPECT_EQ(s.foco(), Campo::Forma);
    }
  }
}

TEST_F(Pagamento, ChecagensDoRecebimento) {
  auto& s = abrir(d("100"));
  // Value 0.
  EXPECT_EQ(receber("DINHEIRO", Decimal()), Recebimento::Parado);
  EXPECT_EQ(ctx->dlg.last()->text(), "Atenção!|Valor inválido no recebimento|");
  EXPECT_EQ(s.foco(), Campo::Valor);
  EXPECT_TRUE(s.receberHabilitado());
  EXPECT_TRUE(s.descontoEditavel());

  // A form missing from the terminal's registered forms.
  {
    fb::Transaction tx(*db);
    tx.executeImmediate("delete from TBFINALIZADORA where DESCRICAO = 'CHEQUE' and CAIXA = '01'");
    tx.commit();
  }
  EXPECT_EQ(receber("CHEQUE", d("10")), Recebimento::Parado);
  EXPECT_EQ(ctx->dlg.last()->linha1, "Forma de pagamento CHEQUE não cadastrada");
  EXPECT_EQ(s.foco(), Campo::Forma);
  EXPECT_FALSE(s.receberHabilitado());  // until the form is left again
  EXPECT_EQ(s.receber(), Recebimento::Parado);
  EXPECT_TRUE(s.descontoEditavel());
  // A text that is no form at all reaching "Receber".
  EXPECT_TRUE(s.sairForma("DINHEIRO"));
  EXPECT_FALSE(s.sairForma("XYZ"));
  EXPECT_EQ(s.receber(), Recebimento::Parado);
  EXPECT_EQ(ctx->dlg.last()->linha1, "Informe a forma de pagamento!");
  EXPECT_TRUE(test::pagamentos(*db).empty());

  // Another terminal without any registered form.
  EntradaPagamento outro = ContextoFalso::venda(d("10"));
  outro.caixa = "09";
  abrir(outro);
  EXPECT_EQ(receber("DINHEIRO", d("10")), Recebimento::Parado);
  EXPECT_EQ(ctx->dlg.last()->linha1, "Forma de pagamento DINHEIRO não cadastrada");
}

TEST_F(Pagamento, ChequeDecideAFormaDaVenda) {
  auto& s = abrir(d("80"));
  EXPECT_EQ(receber("CHEQUE", d("80")), Recebimento::Concluido);
  EXPECT_EQ(valores.formaVenda, "CHEQUE");
  EXPECT_TRUE(valores.entradaVenda.isZero());
  EXPECT_TRUE(s.concluida());
  ASSERT_EQ(test::pagamentos(*db).size(), 1u);
  EXPECT_EQ(test::pagamentos(*db)[0].forma, "CHEQUE");
}

TEST_F(Pagamento, ValeTroca) {
  ctx->opcao("MSG_TROCO", "'N'");
  std::optional<Troca> proxima;
  auto escolher = [&](const char* coo) {
    fb::Transaction tx(*db);
    PesquisaTrocas p(tx, ctx->dlg);
    p.listar();
    EXPECT_TRUE(p.localizar(coo));
    proxima = p.selecionado();
  };
  auto& s = abrir(d("50"));
  s.pesquisarTroca = [&](fb::Transaction&) { return proxima; };

  // Search cancelled: back to the form, nothing to receive.
  EXPECT_FALSE(s.sairForma("TROCA"));
  EXPECT_EQ(s.foco(), Campo::Forma);
  EXPECT_FALSE(s.receberHabilitado());

  // A voucher larger than the amount due is refused and given back when another form is chosen.
  escolher("150");  // 80,00
  EXPECT_TRUE(s.sairForma("TROCA"));
  EXPECT_EQ(test::pendente(*db, "000150"), "N");
  EXPECT_EQ(s.valor(), d("80"));
  EXPECT_FALSE(s.valorEditavel());
  EXPECT_EQ(s.receber(), Recebimento::Parado);
  EXPECT_EQ(ctx->dlg.last()->text(), "O valor recebido como TROCA não pode ser|maior que o saldo a pagar!|");
  EXPECT_EQ(s.foco(), Campo::Valor);
  EXPECT_TRUE(s.receberHabilitado());
  EXPECT_TRUE(s.sairForma("DINHEIRO"));
  EXPECT_EQ(test::pendente(*db, "000150"), "S");

  // A smaller voucher is received.
  escolher("123");  // 15,00
  EXPECT_TRUE(s.sairForma("TROCA"));
  EXPECT_EQ(s.receber(), Recebimento::Parcial);
  EXPECT_EQ(valores.formaVenda, "TROCA");
  EXPECT_EQ(test::pendente(*db, "000123"), "N");
  EXPECT_EQ(receber("DINHEIRO", d("35")), Recebimento::Concluido);
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].forma, "TROCA");
  EXPECT_EQ(linhas[0].valor, d("15"));
  EXPECT_EQ(test::pendente(*db, "000123"), "N");  // used by a completed payment
}

TEST_F(Pagamento, ValeDeVendaAbandonadaVoltaAPendente) {
  ctx->podeCancelar = true;
  auto& s = abrir(d("50"));
  s.pesquisarTroca = [&](fb::Transaction& tx) {
    PesquisaTrocas p(tx, ctx->dlg);
    p.listar();
    p.localizar("123");
    return p.selecionado();
  };
  EXPECT_TRUE(s.sairForma("TROCA"));
  EXPECT_EQ(s.receber(), Recebimento::Parcial);
  EXPECT_EQ(test::pendente(*db, "000123"), "N");
  ctx->dlg.answerMessage(kMrYes);
  EXPECT_TRUE(s.cancelar());
  EXPECT_EQ(ctx->cancelados, 1);
  EXPECT_EQ(test::pendente(*db, "000123"), "S");
}

TEST_F(Pagamento, Cartao) {
  auto& s = abrir(d("100"));
  // Not approved (or not available on this terminal): nothing recorded.
  EXPECT_TRUE(s.sairForma("CARTAO DEBITO"));
  EXPECT_TRUE(s.valor().isZero());
  EXPECT_FALSE(s.valorEditavel());
  EXPECT_EQ(s.receber(), Recebimento::Parado);
  EXPECT_EQ(s.foco(), Campo::Forma);
  EXPECT_TRUE(test::pagamentos(*db).empty());
  EXPECT_FALSE(valores.cartaoRegistrado);

  // Approved above the amount due: change like cash, the row records the amount less the change.
  ctx->cartaoAprovado = d("120");
  EXPECT_TRUE(s.sairForma("CARTAO CREDITO"));
  EXPECT_EQ(s.receber(), Recebimento::Concluido);
  EXPECT_EQ(ctx->cartoes, (QStringList{"CARTAO DEBITO", "CARTAO CREDITO"}));
  EXPECT_EQ(ctx->restantesCartao.back(), d("100"));
  EXPECT_EQ(valores.formaVenda, "CARTAO CREDITO");
  EXPECT_EQ(s.formaCartaoAprovada(), "CARTAO CREDITO");
  EXPECT_EQ(valores.trocoVenda, d("20"));
  EXPECT_TRUE(valores.cartaoRegistrado);
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].forma, "CARTAO CREDITO");
  EXPECT_EQ(linhas[0].valor, d("100"));
}

TEST_F(Pagamento, AutorizacoesF10EF11) {
  auto& s = abrir(d("100"));
  ctx->autorizador.conceder();
  EXPECT_TRUE(s.autorizarLimite());
  EXPECT_TRUE(ctx->limite);
  ctx->autorizador.conceder();
  EXPECT_TRUE(s.autorizarDesconto());
  EXPECT_TRUE(s.descontoAutorizado());
  EXPECT_EQ(ctx->paineis, (QStringList{"CRÉDITO LIBERADO", "DESC. AUTORIZADO"}));
  EXPECT_EQ(ctx->novosLogs(), (QStringList{"AUTORIZADO CREDIARIO", "AUTORIZADO DESCONTO"}));

  ctx->paineis.clear();
  EXPECT_FALSE(s.autorizarLimite());
  EXPECT_FALSE(s.autorizarDesconto());
  EXPECT_FALSE(ctx->limite);
  EXPECT_FALSE(s.descontoAutorizado());
  EXPECT_EQ(ctx->paineis, (QStringList{"", ""}));
  EXPECT_EQ(ctx->autorizador.titulos(),
            (QStringList{"Autorizar venda sem limite", "AUTORIZAR DESCONTO", "Autorizar venda sem limite",
                         "AUTORIZAR DESCONTO"}));
  EXPECT_EQ(ctx->novosLogs().size(), 2);
}

TEST_F(Pagamento, DescontoRateadoUmaVezOuDeNovoQuandoMuda) {
  ctx->opcao("DESCONTOMAXIMO", "20");
  auto& s = abrir(d("100"), d("10"));
  EXPECT_EQ(receber("DINHEIRO", Decimal()), Recebimento::Parado);  // spread, then value refused
  ASSERT_EQ(ctx->rateios.size(), 1u);
  EXPECT_EQ(ctx->rateios[0].desconto, d("10"));
  EXPECT_EQ(ctx->rateios[0].bruto, d("100"));
  EXPECT_TRUE(s.sairDesconto(d("15")));  // still editable: the new discount is spread again
  EXPECT_EQ(receber("DINHEIRO", d("40")), Recebimento::Parcial);
  ASSERT_EQ(ctx->rateios.size(), 2u);
  EXPECT_EQ(ctx->rateios[1].desconto, d("15"));
  EXPECT_EQ(valores.descontoVenda, d("15"));
  EXPECT_EQ(receber("DINHEIRO", d("45")), Recebimento::Concluido);
  EXPECT_EQ(ctx->rateios.size(), 2u);
}

TEST_F(Pagamento, CancelarAntesEDepoisDeUmPagamento) {
  // Before any amount: closes at once, nothing asked.
  {
    auto& s = abrir(d("100"));
    EXPECT_TRUE(s.podeFecharJanela());
    EXPECT_TRUE(s.cancelar());
    EXPECT_TRUE(ctx->dlg.messages().empty());
    EXPECT_EQ(ctx->cancelados, 0);
  }
  struct Caso {
    bool podeCancelar;
    bool confirma;
  } casos[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.podeCancelar << c.confirma);
    ctx->dlg.clear();
    ctx->cancelados = 0;
    ctx->podeCancelar = c.podeCancelar;
    auto& s = abrir(d("100"));
    ASSERT_EQ(receber("DINHEIRO", d("30")), Recebimento::Parcial);
    EXPECT_FALSE(s.podeFecharJanela());  // the system close alone is refused
    EXPECT_EQ(ctx->dlg.messages().size(), 0u);
    if (c.podeCancelar)
      ctx->dlg.answerMessage(c.confirma ? kMrYes : kMrNo);
    else if (c.confirma)
      ctx->autorizador.conceder();
    const size_t titulos = ctx->autorizador.titulos().size();
    EXPECT_EQ(s.cancelar(), c.confirma);
    if (c.podeCancelar) {
      ASSERT_EQ(ctx->dlg.messages().size(), 1u);
      EXPECT_EQ(ctx->dlg.last()->linha1, "Cancelar Venda?");
      EXPECT_EQ(ctx->dlg.last()->tipo, "?");
    } else {
      ASSERT_EQ(ctx->autorizador.titulos().size(), titulos + 1);
      EXPECT_EQ(ctx->autorizador.titulos().back(), "Autorizar cancelamento da venda");
    }
    EXPECT_EQ(ctx->cancelados, c.confirma ? 1 : 0);
    if (!c.confirma) {
      EXPECT_EQ(s.podeFechar(), "NÃO");
      EXPECT_EQ(s.cancelamentoPedido(), "NÃO");
      EXPECT_FALSE(s.podeFecharJanela());
    }
  }
}

TEST_F(Pagamento, SeisFalhasDoBancoDaoErro9027) {
  test::falharPagamentos(*db, 6);
  auto& s = abrir(d("100"));
  ASSERT_EQ(receber("DINHEIRO", d("30")), Recebimento::Falhou);
  EXPECT_EQ(ctx->dlg.last()->text(), "Erro no recebimento|Informe o código abaixo ao suporte|ERRO N°: 9027");
  EXPECT_EQ(ctx->erros().FormAtual(), "Erro 0027");
  EXPECT_EQ(ctx->zerados, 1);
  EXPECT_FALSE(s.pagamentoIniciado());
  EXPECT_TRUE(test::pagamentos(*db).empty());
  // The window closes as on "Cancelar" before any amount: nothing asked.
  ctx->dlg.clear();
  EXPECT_TRUE(s.cancelar());
  EXPECT_TRUE(ctx->dlg.messages().empty());
  EXPECT_EQ(ctx->cancelados, 0);
}

TEST_F(Pagamento, CincoFalhasESextaTentativaGrava) {
  test::falharPagamentos(*db, 5);
  abrir(d("100"));
  EXPECT_EQ(receber("DINHEIRO", d("100")), Recebimento::Concluido);
  EXPECT_TRUE(ctx->dlg.messages().empty());
  ASSERT_EQ(test::pagamentos(*db).size(), 1u);
}

TEST_F(Pagamento, ClienteEVendedorNaJanela) {
  ResultadoAnexo anexo;
  anexo.anexado = true;
  anexo.clienteVenda = demo::kCustomerCredit;
  anexo.painel.cod = demo::kCustomerCredit;
  anexo.painel.nome = "FULANO";
  anexo.painel.vip = "N";
  anexo.painel.limiteDisponivel = d("1000");
  anexo.painel.tipo = "CREDIARIO";
  ctx->clienteEscolhido = anexo;
  auto& s = abrir(d("100"));
  EXPECT_FALSE(s.sairForma("CREDIARIO"));  // anonymous
  s.pesquisarCliente();
  EXPECT_EQ(s.venda().cliente, demo::kCustomerCredit);
  EXPECT_EQ(s.venda().nomeCliente, "FULANO");
  EXPECT_EQ(valores.clienteVenda, demo::kCustomerCredit);
  EXPECT_TRUE(s.sairForma("CREDIARIO"));

  // A refused attach leaves the anonymous customer.
  ctx->clienteEscolhido = ResultadoAnexo{};
  s.pesquisarCliente();
  EXPECT_EQ(s.venda().cliente, "00000001");
  EXPECT_EQ(s.venda().nomeCliente, "CLIENTE A VULSO");

  s.setVendedor({"00000003", "MARIA DAS GRACAS"});
  EXPECT_EQ(valores.vendedorVenda, "00000003");
  EXPECT_EQ(valores.nomeVendedor, "MARIA DAS GRACAS");
  EXPECT_EQ(receber("DINHEIRO", d("100")), Recebimento::Concluido);
  EXPECT_EQ(test::pagamentos(*db)[0].vendedor, "00000003");
}

// ---- the two searches ----

TEST_F(Pagamento, PesquisaDeVendedores) {
  fb::Transaction tx(*db);
  PesquisaVendedores p(tx, ctx->dlg);
  ASSERT_TRUE(p.listar());
  QStringList nomes;
  for (const auto& v : p.linhas()) nomes << v.nome;
  EXPECT_EQ(nomes, (QStringList{"ANA PAULA", "FRANCISCO JOSE", "MARIA DAS GRACAS", "RAIMUNDO NONATO"}));
  struct Caso {
    const char* texto;
    const char* cod;  // nullptr: not found
  } casos[] = {{"mar", "00000003"}, {"4", "00000004"}, {"00000002", "00000002"}, {"5", nullptr}, {"ZE", nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    ctx->dlg.clear();
    p.setAtual(0);
    EXPECT_EQ(p.localizar(c.texto), c.cod != nullptr);
    if (c.cod) {
      EXPECT_EQ(p.selecionado()->cod, c.cod);
    } else {
      EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Vendedor Não Encontrado"});
      EXPECT_EQ(p.atual(), 0);
    }
  }
  ctx->dlg.answerInput("RAI");
  p.tecla(u'r');
  ASSERT_EQ(ctx->dlg.inputs().size(), 1u);
  EXPECT_EQ(ctx->dlg.inputs()[0].heading, "Busca de Vendedor");
  EXPECT_EQ(ctx->dlg.inputs()[0].prompt, "Informe o Nome / Codigo");
  EXPECT_EQ(ctx->dlg.inputs()[0].initial, "r");
  EXPECT_EQ(p.selecionado()->nome, "RAIMUNDO NONATO");
}

TEST_F(Pagamento, PesquisaDeTrocas) {
  fb::Transaction tx(*db);
  PesquisaTrocas p(tx, ctx->dlg);
  ASSERT_TRUE(p.listar());
  ASSERT_EQ(p.linhas().size(), 2u);  // the used voucher is not listed
  EXPECT_EQ(p.linhas()[0].coo, "000123");
  EXPECT_EQ(p.linhas()[1].coo, "000150");
  EXPECT_EQ(p.linhas()[1].total, d("80"));
  struct Caso {
    const char* texto;
    const char* coo;  // nullptr: not found, first row
  } casos[] = {{"150", "000150"}, {"000123", "000123"}, {"57", "000150"}, {"00000042", "000123"}, {"99", nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    ctx->dlg.clear();
    p.setAtual(1);
    EXPECT_EQ(p.localizar(c.texto), c.coo != nullptr);
    if (c.coo) {
      EXPECT_EQ(p.selecionado()->coo, c.coo);
    } else {
      EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Informação não foi encontrada!"});
      EXPECT_EQ(p.atual(), 0);
    }
  }
  ctx->dlg.answerInput("150");
  p.setAtual(0);
  p.tecla(u'1');
  EXPECT_EQ(ctx->dlg.inputs().back().heading, "Busca de Troca");
  EXPECT_EQ(ctx->dlg.inputs().back().prompt, "Informe o Cupom / Num. venda");
  EXPECT_EQ(p.selecionado()->coo, "000150");

  // Marking a voucher twice: the second terminal is told it is gone.
  EXPECT_TRUE(marcarTrocaUsada(*db, p.linhas()[0].id));
  EXPECT_FALSE(marcarTrocaUsada(*db, p.linhas()[0].id));
}

}  // namespace
}  // namespace ventara
