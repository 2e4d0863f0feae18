#include "support/Modal.h"
#include "payment/ContextoFalso.h"
#include "support/LojaDemo.h"
#include "payment/ui/FrmDesconto.h"
#include "payment/ui/FrmFechaVenda.h"
#include "payment/ui/FrmPesTroca.h"
#include "payment/ui/FrmPesVendedor.h"
#include "support/Valores.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::ContextoFalso;
using test::digitar;
using test::quandoModal;
using test::tecla;

using ventara::test::d;

class JanelaFechaVenda : public test::PagamentoNaLojaDemo {
 protected:
  // Shows the payment window for `venda` and runs `passos` in it; answers the
  // window's result.
  bool pagar(const EntradaPagamento& venda, std::function<void(FrmFechaVenda&)> passos) {
    bool rodou = false;
    quandoModal([&, passos](QWidget* w) {
      w->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(w));
      rodou = true;
      passos(*static_cast<FrmFechaVenda*>(w));
    });
    const bool ok = exibirFechaVenda(*ctx, venda, valores);
    EXPECT_TRUE(rodou);
    return ok;
  }
  // Types a form and Enter, a value and Enter (when the value field is editable).
  static void forma(FrmFechaVenda& j, const QString& texto) {
    digitar(&j, texto);
    tecla(&j, Qt::Key_Return);
  }
  // Back in the payment window after a window it opened (the offscreen
  // platform does not hand the activation back by itself).
  static void ativa(FrmFechaVenda& j) {
    j.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&j));
  }
  static void valor(FrmFechaVenda& j, const QString& texto) {
    EXPECT_EQ(j.focusWidget(), j.ceValor());
    digitar(&j, texto);
    tecla(&j, Qt::Key_Return);
  }

};

TEST_F(JanelaFechaVenda, DinheiroComTroco) {
  const bool ok = pagar(ContextoFalso::venda(d("50")), [&](FrmFechaVenda& j) {
    EXPECT_EQ(j.windowTitle(), "Dorvali - Fechar venda");
    QStringList paineis;
    for (auto* g : j.findChildren<QGroupBox*>()) paineis << g->title();
    EXPECT_EQ(paineis, (QStringList{"Cliente e Vendedor", "Valores da Venda", "Pagamento"}));
    QStringList barra;
    for (auto* l : j.findChild<QStatusBar*>()->findChildren<QLabel*>()) barra << l->text();
    EXPECT_TRUE(barra.contains("F10 - Autorizar limite"));
    EXPECT_TRUE(barra.contains("F11 - Autorizar desconto"));
    EXPECT_EQ(j.findChild<QLineEdit*>("Edit1")->text(), "00000001");
    EXPECT_EQ(j.findChild<QLineEdit*>("Edit2")->text(), "CLIENTE A VULSO");
    EXPECT_EQ(j.ceBruto()->text(), "50,00");
    EXPECT_EQ(j.ceLiquido()->text(), "50,00");
    EXPECT_TRUE(j.ceLiquido()->isReadOnly());  // ALTERAR_VAL_LIQUIDO = 'N'
    EXPECT_FALSE(j.btOk()->isVisible());
    EXPECT_FALSE(j.btReceber()->isEnabled());
    EXPECT_EQ(j.focusWidget(), j.cbForma());

    forma(j, "dinheiro");
    EXPECT_EQ(j.cbForma()->currentText(), "DINHEIRO");
    EXPECT_EQ(j.ceValor()->text(), "50,00");
    EXPECT_TRUE(j.btReceber()->isEnabled());
    valor(j, "100");
    EXPECT_EQ(j.lbRestante()->text(), "Troco");
    EXPECT_EQ(j.ceRestante()->text(), "50,00");
    EXPECT_EQ(j.focusWidget(), j.btReceber());
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.lbRestante()->text(), "TROCO");
    EXPECT_EQ(j.ceRestante()->text(), "50,00");
    EXPECT_EQ(j.cePago()->text(), "100,00");
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.trocoVenda, d("50"));
  EXPECT_EQ(ctx->legendas, QStringList{"T R O C O:   R$    50,00"});
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].forma, "DINHEIRO");
  EXPECT_EQ(linhas[0].valor, d("50"));
}

TEST_F(JanelaFechaVenda, VariasLinhasEmDinheiroSemTroco) {
  const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
    forma(j, "DINHEIRO");
    EXPECT_EQ(j.focusWidget(), j.ceValor());
    digitar(&j, "30.5");  // the typed "." is the decimal comma
    EXPECT_EQ(j.ceValor()->text(), "30,5");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
    EXPECT_TRUE(j.isVisible());
    EXPECT_EQ(j.cbForma()->currentText(), "");
    EXPECT_EQ(j.ceValor()->text(), "0,00");
    EXPECT_EQ(j.cePago()->text(), "30,50");
    EXPECT_EQ(j.ceRestante()->text(), "69,50");
    EXPECT_EQ(j.lbRestante()->text(), "Restante");
    EXPECT_TRUE(j.ceDesconto()->isReadOnly());
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    forma(j, "DINHEIRO");
    EXPECT_EQ(j.ceValor()->text(), "69,50");
    tecla(&j, Qt::Key_Return);  // value as proposed
    tecla(&j, Qt::Key_Return);  // "Receber"
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(valores.trocoVenda.isZero());
  EXPECT_EQ(valores.entradaVenda, d("100"));
  EXPECT_TRUE(ctx->legendas.isEmpty());
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].valor, d("30.5"));
  EXPECT_EQ(linhas[1].valor, d("69.5"));
}

TEST_F(JanelaFechaVenda, ChequeEFormaInvalida) {
  const bool ok = pagar(ContextoFalso::venda(d("80")), [&](FrmFechaVenda& j) {
    forma(j, "PIX");
    EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Informe uma forma de pagamento valida"});
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    j.cbForma()->lineEdit()->selectAll();
    forma(j, "CHEQUE");
    EXPECT_EQ(j.focusWidget(), j.ceValor());
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.formaVenda, "CHEQUE");
  ASSERT_EQ(test::pagamentos(*db).size(), 1u);
  EXPECT_EQ(test::pagamentos(*db)[0].forma, "CHEQUE");
}

TEST_F(JanelaFechaVenda, ValeTrocaMaiorQueORestanteEDepoisMenor) {
  ctx->opcao("MSG_TROCO", "'N'");
  // Chooses the voucher typed in the voucher window.
  auto escolherVale = [&](const QString& cupom) {
    quandoModal([&, cupom](QWidget* w) {
      auto* t = static_cast<FrmPesTroca*>(w);
      EXPECT_EQ(t->grade()->rowCount(), 2);
      ctx->dlg.answerInput(cupom);
      digitar(t->grade(), cupom.left(1));
      tecla(t->grade(), Qt::Key_Return);
    });
  };
  const bool ok = pagar(ContextoFalso::venda(d("50")), [&](FrmFechaVenda& j) {
    escolherVale("150");
    forma(j, "TROCA");
    ativa(j);
    EXPECT_EQ(j.ceValor()->text(), "80,00");
    EXPECT_TRUE(j.ceValor()->isReadOnly());
    EXPECT_EQ(test::pendente(*db, "000150"), "N");
    tecla(&j, Qt::Key_Return);  // past the value
    tecla(&j, Qt::Key_Return);  // "Receber"
    EXPECT_EQ(ctx->dlg.last()->linha1, "O valor recebido como TROCA não pode ser");
    EXPECT_EQ(j.focusWidget(), j.ceValor());
    EXPECT_TRUE(j.btReceber()->isEnabled());

    escolherVale("123");
    j.cbForma()->setFocus();
    j.cbForma()->lineEdit()->selectAll();
    forma(j, "TROCA");
    ativa(j);
    EXPECT_EQ(test::pendente(*db, "000150"), "S");  // the refused one is pending again
    EXPECT_EQ(j.ceValor()->text(), "15,00");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.ceRestante()->text(), "35,00");
    forma(j, "DINHEIRO");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.ultimaFormaRecebida, "DINHEIRO");
  EXPECT_EQ(valores.formaVenda, "TROCA");
  const auto linhas = test::pagamentos(*db);
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].forma, "TROCA");
  EXPECT_EQ(linhas[0].valor, d("15"));
  EXPECT_EQ(test::pendente(*db, "000123"), "N");
}

TEST_F(JanelaFechaVenda, DescontoRecusadoEAutorizadoPorF11) {
  ctx->opcao("DESCONTOMAXIMO", "5");
  const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
    j.ceDesconto()->setFocus();
    j.ceDesconto()->selectAll();
    digitar(&j, "-10");  // "-" is ignored
    EXPECT_EQ(j.ceDesconto()->text(), "10");
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Desconto não autorizado"});
    EXPECT_EQ(j.focusWidget(), j.ceDesconto());
    EXPECT_EQ(j.ceDesconto()->text(), "10");
    EXPECT_EQ(j.ceLiquido()->text(), "100,00");

    ctx->autorizador.conceder();
    tecla(&j, Qt::Key_F11);
    EXPECT_EQ(ctx->autorizador.titulos(), QStringList{"AUTORIZAR DESCONTO"});
    EXPECT_EQ(j.ceDesconto()->text(), "10");  // what was typed stays
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(ctx->dlg.messages().size(), 1u);
    EXPECT_EQ(j.ceDesconto()->text(), "10,00");
    EXPECT_EQ(j.ceLiquido()->text(), "90,00");
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    forma(j, "DINHEIRO");
    EXPECT_EQ(j.ceValor()->text(), "90,00");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.descontoVenda, d("10"));
  ASSERT_EQ(ctx->rateios.size(), 1u);
  EXPECT_EQ(ctx->rateios[0].desconto, d("10"));
  EXPECT_EQ(ctx->paineis, QStringList{"DESC. AUTORIZADO"});
  EXPECT_EQ(ctx->novosLogs(), QStringList{"AUTORIZADO DESCONTO"});
  ASSERT_EQ(test::pagamentos(*db).size(), 1u);
  EXPECT_EQ(test::pagamentos(*db)[0].valor, d("90"));
}

// What an amount field cannot read is named and left for correction; nothing
// is taken as 0,00 and nothing is recorded.
TEST_F(JanelaFechaVenda, ValorIlegivelDizOQueHaDeErrado) {
  ctx->opcao("ALTERAR_VAL_LIQUIDO", "'S'");
  struct Caso {
    const char* campo;
    const char* digitado;
    const char* linha2;
  } casos[] = {
      {"ceValor", "abc", "Digite somente números e a vírgula"},
      {"ceValor", "12345678901234567", "O maior valor aceito é 999.999.999,99"},
      {"ceDesconto", "5x", "Digite somente números e a vírgula"},
      {"ceDesconto", "12345678901234567", "O maior valor aceito é 999.999.999,99"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.campo) + " " + c.digitado);
    ctx->dlg.clear();
    valores = ValoresPagamento();
    const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
      auto* campo = j.findChild<QLineEdit*>(QString::fromLatin1(c.campo));
      if (campo == j.ceValor()) {
        forma(j, "DINHEIRO");
      } else {
        campo->setFocus();
      }
      campo->selectAll();
      digitar(&j, QString::fromLatin1(c.digitado));
      tecla(&j, Qt::Key_Return);
      EXPECT_EQ(ctx->dlg.messages().size(), 1u);
      if (ctx->dlg.last()) {
        EXPECT_EQ(ctx->dlg.last()->linha1.left(6), "Valor ");
        EXPECT_EQ(ctx->dlg.last()->linha2, QString::fromUtf8(c.linha2));
      }
      EXPECT_EQ(j.focusWidget(), campo);
      EXPECT_EQ(campo->text(), QString::fromLatin1(c.digitado));  // kept for correction
      EXPECT_EQ(j.ceLiquido()->text(), "100,00");
      EXPECT_TRUE(test::pagamentos(*db).empty());
      tecla(&j, Qt::Key_Escape);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(test::pagamentos(*db).empty());
  }
}

// A discount above the sale is refused for what it is, even after F11.
TEST_F(JanelaFechaVenda, DescontoMaiorQueAVendaTemSuaPropriaRazao) {
  const bool ok = pagar(ContextoFalso::venda(d("80")), [&](FrmFechaVenda& j) {
    ctx->autorizador.conceder();
    tecla(&j, Qt::Key_F11);
    j.ceDesconto()->setFocus();
    j.ceDesconto()->selectAll();
    digitar(&j, "90");
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Desconto maior que o valor da venda"});
    EXPECT_EQ(ctx->dlg.last()->linha2, "O desconto vai até 80,00");
    EXPECT_EQ(j.focusWidget(), j.ceDesconto());
    EXPECT_EQ(j.ceLiquido()->text(), "80,00");
    j.ceDesconto()->selectAll();
    digitar(&j, "30");  // 37,5 %: authorised by F11
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.ceLiquido()->text(), "50,00");
    forma(j, "DINHEIRO");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.descontoVenda, d("30"));
  EXPECT_EQ(ctx->dlg.messages().size(), 1u);
}

// The main window's unlimited credit (F10, or a TB_AUT_LIMITE row) is in force:
// it releases credit, not discount.
TEST_F(JanelaFechaVenda, CreditoLiberadoNaoLiberaDesconto) {
  ctx->limite = true;
  const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
    j.ceDesconto()->setFocus();
    j.ceDesconto()->selectAll();
    digitar(&j, "50");
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Desconto não autorizado"});
    EXPECT_EQ(j.focusWidget(), j.ceDesconto());
    tecla(&j, Qt::Key_Escape);
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ctx->limite);  // the credit authorisation itself stays
  EXPECT_TRUE(ctx->novosLogs().isEmpty());
}

TEST_F(JanelaFechaVenda, BotaoDescontoPorPercentual) {
  const bool ok = pagar(ContextoFalso::venda(d("80")), [&](FrmFechaVenda& j) {
    quandoModal([&](QWidget* w) {
      auto* p = static_cast<FrmDesconto*>(w);
      EXPECT_EQ(p->botaoAplicar()->text(), "&Aplicar ");
      p->edPercentual()->selectAll();
      QTest::keyClicks(p->edPercentual(), "-7.5");
      EXPECT_EQ(p->edPercentual()->text(), "7,5");
      QTest::keyClick(p->edPercentual(), Qt::Key_Return);
    });
    j.btDesconto()->click();
    ativa(j);
    EXPECT_EQ(j.ceDesconto()->text(), "6,00");
    EXPECT_EQ(j.focusWidget(), j.ceDesconto());
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.ceLiquido()->text(), "74,00");
    forma(j, "DINHEIRO");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.descontoVenda, d("6"));
}

TEST_F(JanelaFechaVenda, ClientePorF3EVendedorPorF5) {
  ResultadoAnexo anexo;
  anexo.anexado = true;
  anexo.clienteVenda = demo::kCustomerCredit;
  anexo.painel.cod = demo::kCustomerCredit;
  anexo.painel.nome = "CLIENTE DO CREDIARIO";
  ctx->clienteEscolhido = anexo;
  const bool ok = pagar(ContextoFalso::venda(d("10")), [&](FrmFechaVenda& j) {
    tecla(&j, Qt::Key_F3);
    EXPECT_EQ(j.editCliente()->text(), demo::kCustomerCredit);
    EXPECT_EQ(j.editNomeCliente()->text(), "CLIENTE DO CREDIARIO");
    quandoModal([&](QWidget* w) {
      EXPECT_EQ(w->windowTitle(), "Dorvali - Selecione o Vendedor");
      auto* v = static_cast<FrmPesVendedor*>(w);
      EXPECT_EQ(v->grade()->rowCount(), 4);
      ctx->dlg.answerInput("MARIA");
      digitar(v->grade(), "m");
      tecla(v->grade(), Qt::Key_Return);
    });
    tecla(&j, Qt::Key_F5);
    ativa(j);
    EXPECT_EQ(j.editVendedor()->text(), "00000003");
    EXPECT_EQ(j.editNomeVendedor()->text(), "MARIA DAS GRACAS");
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    forma(j, "DINHEIRO");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.vendedorVenda, "00000003");
  EXPECT_EQ(valores.nomeVendedor, "MARIA DAS GRACAS");
  EXPECT_EQ(valores.clienteVenda, demo::kCustomerCredit);
  EXPECT_EQ(test::pagamentos(*db)[0].vendedor, "00000003");
}

// The seller window on its own (the closing asks for the seller with it).
TEST_F(JanelaFechaVenda, JanelaDeVendedores) {
  fb::Transaction tx(*db);
  quandoModal([&](QWidget* w) {
    auto* v = static_cast<FrmPesVendedor*>(w);
    ctx->dlg.answerInput("XX");
    digitar(v->grade(), "x");
    EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Vendedor Não Encontrado"});
    tecla(v->grade(), Qt::Key_Escape);
  });
  EXPECT_FALSE(escolherVendedor(tx, ctx->dlg));
  quandoModal([&](QWidget* w) {
    auto* v = static_cast<FrmPesVendedor*>(w);
    ctx->dlg.answerInput("4");
    digitar(v->grade(), "4");
    tecla(v->grade(), Qt::Key_Enter);
  });
  const auto escolhido = escolherVendedor(tx, ctx->dlg);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->cod, "00000004");
  EXPECT_EQ(escolhido->nome, "RAIMUNDO NONATO");
}

TEST_F(JanelaFechaVenda, EscAntesDeQualquerValorFechaSemPerguntar) {
  const bool ok = pagar(ContextoFalso::venda(d("10")), [&](FrmFechaVenda& j) {
    tecla(&j, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ctx->dlg.messages().empty());
  EXPECT_EQ(ctx->cancelados, 0);
}

TEST_F(JanelaFechaVenda, EscDepoisDeUmPagamentoPerguntaAoOperadorQuePodeCancelar) {
  ctx->podeCancelar = true;
  const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
    forma(j, "DINHEIRO");
    valor(j, "40");
    tecla(&j, Qt::Key_Return);
    ctx->dlg.answerMessage(kMrNo);
    tecla(&j, Qt::Key_Escape);
    EXPECT_TRUE(j.isVisible());
    EXPECT_EQ(ctx->dlg.last()->linha1, "Cancelar Venda?");
    EXPECT_EQ(j.sessao().podeFechar(), "NÃO");
    EXPECT_EQ(j.sessao().cancelamentoPedido(), "NÃO");
    j.close();  // the system close alone is refused
    EXPECT_TRUE(j.isVisible());
    ctx->dlg.answerMessage(kMrYes);
    tecla(&j, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(ctx->cancelados, 1);
  EXPECT_EQ(ctx->dlg.messages().size(), 2u);
  EXPECT_EQ(test::pagamentos(*db).size(), 1u);  // removed by the closing (PC_EXCLUIR_DADOS_VENDA)
}

TEST_F(JanelaFechaVenda, EscDepoisDeUmPagamentoPedeAutorizacao) {
  const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
    forma(j, "DINHEIRO");
    valor(j, "40");
    tecla(&j, Qt::Key_Return);
    j.btCancelar()->click();  // refused (no supervisor)
    EXPECT_TRUE(j.isVisible());
    ctx->autorizador.conceder();
    tecla(&j, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(ctx->dlg.messages().empty());
  EXPECT_EQ(ctx->autorizador.titulos(),
            (QStringList{"Autorizar cancelamento da venda", "Autorizar cancelamento da venda"}));
  EXPECT_EQ(ctx->cancelados, 1);
}

TEST_F(JanelaFechaVenda, PagamentoQueNaoGravaFechaAJanela) {
  test::falharPagamentos(*db, 6);
  const bool ok = pagar(ContextoFalso::venda(d("100")), [&](FrmFechaVenda& j) {
    forma(j, "DINHEIRO");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
    EXPECT_FALSE(j.isVisible());
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(ctx->dlg.firstLines(), QStringList{"Erro no recebimento"});
  EXPECT_EQ(ctx->dlg.last()->linha3, "ERRO N°: 9027");
  EXPECT_EQ(ctx->zerados, 1);
  EXPECT_EQ(ctx->cancelados, 0);
  EXPECT_TRUE(test::pagamentos(*db).empty());
}

}  // namespace
}  // namespace ventara
