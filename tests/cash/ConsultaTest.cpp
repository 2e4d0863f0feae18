// The day's cash in the real window: the figures against a hand-made day, the
// list options, another date and back, the sale behind a movement, F5 and Esc.
#include "cash/DiaDeCaixa.h"
#include "cash/ui/Entradas.h"
#include "cash/ui/FrmCaixa.h"
#include "cash/ui/FrmDetVendas.h"
#include "support/Operador.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::dec;
using test::Operador;

QString s(const char* t) { return QString::fromUtf8(t); }

class Consulta : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::freshDatabase(test::demoTemplate());
    test::montarDia(*db);
    ctx = std::make_unique<test::ContextoCaixa>(*db);
  }

  // Opens the cash window (Ctrl+X) and runs `passos` in it; Esc closes it.
  void consultar(const std::function<void(Operador&)>& passos) {
    Operador op;
    op.esperarJanela(s("frmCaixa")).fazer([&] { janela = static_cast<cash::FrmCaixa*>(QApplication::activeModalWidget()); });
    passos(op);
    op.esperarJanela(s("frmCaixa")).tecla(Qt::Key_Escape).esperarFechar();
    QTimer::singleShot(0, [&] { cash::abrirCaixa(nullptr, *ctx); });
    EXPECT_TRUE(op.executar()) << op.falha().toStdString() << "\n" << op.destinos().join(u'\n').toStdString();
  }

  QStringList figuras() const {
    QStringList r;
    for (const char* f : {"Créditos:", "Débitos:", "Cheques:", "Dinheiro:", "Cartão:", "Saldo total:"})
      r << s(f) + u' ' + janela->figura(s(f))->text();
    return r;
  }
  QStringList descricoes() const {
    QStringList r;
    for (int i = 0; i < janela->grade()->rowCount(); ++i) r << janela->grade()->item(i, 2)->text();
    return r;
  }
  int linhaDe(const QString& descricao) const { return int(descricoes().indexOf(descricao)); }

  std::unique_ptr<fb::Database> db;
  std::unique_ptr<test::ContextoCaixa> ctx;
  QPointer<cash::FrmCaixa> janela;
};

const QStringList kFigurasDoDia = {s("Créditos: 212,34"), s("Débitos: 40,00"), s("Cheques: 12,34"),
                                   s("Dinheiro: 140,00"), s("Cartão: 20,00"),  s("Saldo total: 172,34")};

TEST_F(Consulta, FigurasDoDiaContamTrocoUmaVezENadaDaVendaCancelada) {
  consultar([&](Operador& op) {
    op.fazer([&] {
      EXPECT_EQ(janela->windowTitle(), s("Dorvali - Controle de Caixas"));
      EXPECT_EQ(janela->situacao()->text(), s("CAIXA ABERTO"));
      EXPECT_EQ(figuras(), kFigurasDoDia);
      // Change rows hidden; the cancelled sale listed, marked, counted nowhere.
      EXPECT_TRUE(janela->ocultarTrocos()->isChecked());
      EXPECT_FALSE(janela->todosOsCaixas()->isVisible());  // level 3
      EXPECT_EQ(descricoes(), (QStringList{s("TROCO INICIAL"), s("SANGRIA PARA O COFRE"), s("VENDA A9100001 - DINHEIRO"),
                                           s("VENDA A9100001 - CARTAO DEBITO"), s("VENDA A9100002"),
                                           s("VENDA A9100003 - CHEQUE"), s("VENDA A9100004 - CHEQUE")}));
      QTableWidget* g = janela->grade();
      EXPECT_EQ(g->item(linhaDe(s("SANGRIA PARA O COFRE")), 3)->text(), s("DEBITO"));
      EXPECT_EQ(g->item(linhaDe(s("SANGRIA PARA O COFRE")), 0)->foreground().color(), QColor(Qt::red));
      EXPECT_EQ(g->item(linhaDe(s("VENDA A9100001 - CARTAO DEBITO")), 4)->text(), s("CARTAO"));
      EXPECT_EQ(g->item(linhaDe(s("VENDA A9100004 - CHEQUE")), 5)->text(), s("12,34"));
      QTableWidgetItem* cancelada = g->item(linhaDe(s("VENDA A9100003 - CHEQUE")), 2);
      EXPECT_TRUE(cancelada->font().italic());
      EXPECT_EQ(cancelada->toolTip(), s("Venda cancelada: fora dos totais"));
      EXPECT_TRUE(g->item(0, 2)->font().bold());  // the selected row
      EXPECT_FALSE(g->item(1, 2)->font().bold());
      EXPECT_EQ(g->item(1, 0)->background().color(), QColor(0xE6, 0xE6, 0xE6));

      // Showing the change rows lists them; the figures stay.
      janela->ocultarTrocos()->click();
      EXPECT_EQ(janela->grade()->rowCount(), 9);
      EXPECT_EQ(figuras(), kFigurasDoDia);
      const int jaDescontado = linhaDe(s("TROCO DO CLIENTE"));
      EXPECT_EQ(janela->grade()->item(jaDescontado, 2)->toolTip(), s("Troco já descontado do recebimento da venda"));
      EXPECT_EQ(janela->grade()->item(jaDescontado, 0)->foreground().color(), QColor(Qt::red));
    });
  });
}

TEST_F(Consulta, TodosOsCaixasSoParaNivel1EExcluiOcultarTrocos) {
  ctx->nivel = 1;
  consultar([&](Operador& op) {
    op.fazer([&] {
      ASSERT_TRUE(janela->todosOsCaixas()->isVisibleTo(janela));
      janela->todosOsCaixas()->click();
      EXPECT_FALSE(janela->ocultarTrocos()->isChecked());
      EXPECT_EQ(janela->grade()->rowCount(), 10);  // every terminal, change rows included
      EXPECT_EQ(janela->figura(s("Créditos:"))->text(), s("712,34"));
      EXPECT_EQ(janela->figura(s("Dinheiro:"))->text(), s("640,00"));
      EXPECT_EQ(janela->figura(s("Saldo total:"))->text(), s("672,34"));
      janela->ocultarTrocos()->click();  // back to this terminal, change rows hidden
      EXPECT_FALSE(janela->todosOsCaixas()->isChecked());
      EXPECT_EQ(janela->grade()->rowCount(), 7);
      EXPECT_EQ(figuras(), kFigurasDoDia);
    });
  });
}

TEST_F(Consulta, OutraDataDigitadaEVoltarParaHoje) {
  consultar([&](Operador& op) {
    // "&Ver outra data" by keys: from the list to the button, Enter.
    auto pedirData = [](Operador& o) -> Operador& {
      return o.tecla(Qt::Key_Tab).tecla(Qt::Key_Tab).tecla(Qt::Key_Return);
    };
    // A date that does not exist is named; the window stays for another.
    pedirData(op).esperarJanela(s("FrmInfData")).digitar(s("31022024")).tecla(Qt::Key_Return);
    op.fazer([&] { EXPECT_EQ(ctx->dlg.firstLines(), QStringList{s("Data inválida")}); });
    op.tecla(Qt::Key_Home).digitar(s("04032024")).tecla(Qt::Key_Return);
    op.esperarJanela(s("frmCaixa")).fazer([&] {
      EXPECT_EQ(janela->situacao()->text(), s("Caixa Fechado: 04/03/2024"));
      EXPECT_EQ(janela->botaoData()->text(), s("&Voltar"));
      EXPECT_EQ(figuras(), (QStringList{s("Créditos: 78,90"), s("Débitos: 0,00"), s("Cheques: 0,00"),
                                        s("Dinheiro: 70,00"), s("Cartão: 8,90"), s("Saldo total: 78,90")}));
      EXPECT_EQ(descricoes(), (QStringList{s("TROCO INICIAL"), s("VENDA A9100005 - CARTAO CREDITO")}));
      EXPECT_EQ(QApplication::focusWidget(), janela->grade());  // the keyboard is back on the list
    });
    pedirData(op).fazer([&] {  // "&Voltar"
      EXPECT_EQ(janela->situacao()->text(), s("CAIXA ABERTO"));
      EXPECT_EQ(janela->botaoData()->text(), s("&Ver outra data"));
      EXPECT_EQ(figuras(), kFigurasDoDia);
    });
    // Cancelling the date window keeps today.
    pedirData(op).esperarJanela(s("FrmInfData")).tecla(Qt::Key_Escape);
    op.esperarJanela(s("frmCaixa")).fazer([&] { EXPECT_EQ(janela->situacao()->text(), s("CAIXA ABERTO")); });
  });
}

TEST_F(Consulta, DetalhesSoDeVenda) {
  test::executar(*db, s("insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, PRECO, QUANTIDADE, TOTAL, CANCELADA, ITEN) "
                        "values ('1', 'A9100001', '00000001', '2024-03-05', 25, 2, 50, 'N', 1)"));
  QStringList itens, pagamentos;
  QString total;
  consultar([&](Operador& op) {
    op.fazer([&] {
      janela->grade()->setCurrentCell(linhaDe(s("TROCO INICIAL")), 0);
      janela->detalhes();
      EXPECT_EQ(ctx->dlg.firstLines(), QStringList{s("Não é uma venda")});
      janela->grade()->setCurrentCell(linhaDe(s("VENDA A9100001 - CARTAO DEBITO")), 0);
      QTimer::singleShot(0, janela.data(), [this] { janela->detalhes(); });
    });
    op.esperarJanela(s("frmDetVendas")).fazer([&] {
      auto* d = static_cast<cash::FrmDetVendas*>(QApplication::activeModalWidget());
      EXPECT_EQ(d->windowTitle(), s("Dorvali - Detalhe das vendas"));
      for (int i = 0; i < d->itens()->columnCount(); ++i) itens << d->itens()->item(0, i)->text();
      for (int i = 0; i < d->pagamentos()->rowCount(); ++i)
        pagamentos << d->pagamentos()->item(i, 0)->text() + u' ' + d->pagamentos()->item(i, 1)->text();
      total = d->total()->text();
      EXPECT_TRUE(d->cliente()->text().startsWith(s("Cliente: 00000001")));
    });
    op.tecla(Qt::Key_Escape);
  });
  EXPECT_EQ(itens.mid(2), (QStringList{s("25,00"), s("2,000"), s("50,00")}));
  EXPECT_EQ(itens.at(0), s("00000001"));
  EXPECT_EQ(pagamentos, (QStringList{s("DINHEIRO 30,00"), s("CARTAO DEBITO 20,00")}));
  EXPECT_EQ(total, s("Total: 50,00"));
}

TEST_F(Consulta, F5SemMenuFiscalDizQueNaoHaENadaAbreDuranteAVenda) {
  consultar([&](Operador& op) { op.tecla(Qt::Key_F5); });
  EXPECT_EQ(ctx->dlg.firstLines(), QStringList{s(cash::kMenuFiscalIndisponivel)});
  ctx->dlg.clear();
  ctx->menuFiscal = true;
  consultar([&](Operador& op) { op.tecla(Qt::Key_F5); });
  EXPECT_TRUE(ctx->dlg.messages().empty());
  EXPECT_EQ(ctx->menusFiscais, 2);

  ctx->emVenda = true;
  cash::abrirCaixa(nullptr, *ctx);  // returns at once: no window during a sale
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The cash rows of a sale come from its payment rows and leave with them.
TEST_F(Consulta, PagamentosDaVendaEntramNoCaixaESaemComEla) {
  auto linhas = [&] {
    return test::contar(*db, s("select count(*) from TBCAIXA where CODVENDA = 'A9100001' and VENDA = 'S' "
                               "and CONTA = 'CREDITO' and DATA = '2024-03-05' and CAIXA = '01'"));
  };
  EXPECT_EQ(linhas(), 2);
  fb::Transaction tx(*db);
  fb::Statement(tx, s("execute procedure PC_EXCLUIR_DADOS_VENDA('A9100001')")).execute();
  tx.commit();
  EXPECT_EQ(linhas(), 0);
  test::executar(*db, s("delete from TBVENDASPAG where VENDA = 'A9100004'"));
  EXPECT_EQ(test::contar(*db, s("select count(*) from TBCAIXA where CODVENDA = 'A9100004'")), 0);
}

}  // namespace
}  // namespace ventara
