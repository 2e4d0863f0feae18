// The operator's keyboard on the real main window with the real message,
// input and wait windows: every key goes to the window that has the keyboard,
// as the operator's keys do. After each command and each dialog the next
// barcode must ring up; names typed in the buyer's panel stay names; the menu
// bar opens from the keyboard. The same tests run on the offscreen platform
// and, through the ctest entry test_terminal_teclado_xvfb, on an X server with
// a window manager, where focus faults show.
#include "Casa.h"
#include "common/ui/QtDialogs.h"
#include "support/Operador.h"
#include "support/Valores.h"
#include "terminal/Venda.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {


// The terminal with the real dialog windows instead of scripted answers.
struct MontagemComJanelas {
  explicit MontagemComJanelas(const Casa& casa)
      : paths(casa.home()),
        dados(paths, dialogs, clock),
        terminal({dados, caixa, dialogs, processos, programas, balanca, leitor, clock}) {
    terminal.setEncerrar([this](int codigo) { saidas.push_back(codigo); });
  }
  Paths paths;
  QtDialogs dialogs;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0))};
  ProcessosFalsos processos;
  ProgramasGravados programas;
  BalancaFalsa balanca;
  LeitorFalso leitor;
  DataModule dados;
  Caixa caixa;
  Terminal terminal;
  std::vector<int> saidas;
};

class Teclado : public ::testing::Test {
 protected:
  Casa casa;
  std::unique_ptr<MontagemComJanelas> m;
  std::unique_ptr<FrmPrincipal> w;

  void TearDown() override {
    w.reset();
    m.reset();
  }
  void abrir() {
    m = std::make_unique<MontagemComJanelas>(casa);
    w = std::make_unique<FrmPrincipal>(m->terminal, m->dialogs);
    m->dialogs.setParent(w.get());
    w->setAtrasoLogin(600000);
    bool ocioso = false;
    QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
    ASSERT_TRUE(m->dados.Criar());
    w->showMaximized();
    ASSERT_TRUE(esperar([&] { return ocioso; }));
    w->timerLogin()->stop();
    m->caixa.operadorAtual = s("CAIXA");
    m->caixa.podeCancelar = true;
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get())) << "the main window never got the keyboard";
  }
  int itens() { return m->terminal.tabelaItens().count(); }
  // Types the barcode and Enter as the operator does, then checks it rang up.
  void registrar(Operador& op, const char* barras = demo::kBarcodeNormal) {
    auto antes = std::make_shared<int>(0);
    op.esperarFechar()
        .pausa(150)
        .fazer([this, antes] { *antes = itens(); })
        .digitar(s(barras))
        .tecla(Qt::Key_Return)
        .esperar([this, antes] { return itens() == *antes + 1; }, s("o código de barras registrar o item"));
  }
  QString diagnostico(const Operador& op) const {
    return op.falha() + s("\nteclas: ") + op.destinos().mid(qMax(0, int(op.destinos().size()) - 20)).join(s("; "));
  }
};

// Each command, answered as the operator answers, followed by a barcode that
// must ring up: the keyboard comes back to the product field every time.
TEST_F(Teclado, AfterEveryCommandTheNextBarcodeRingsUp) {
  casa.sql(s("update TBOPCOES set EXCLUIRITEN = 'S'"));
  abrir();
  struct Caso {
    const char* nome;
    std::function<void(Operador&)> comando;
  };
  auto pergunta = [](const char* tecla, const char* resposta) {
    return [=](Operador& op) {
      op.digitar(s(tecla)).esperarJanela(s("FrmMensagemPergunta")).pausa(100).digitar(s(resposta));
    };
  };
  auto fecharComEsc = [](Operador& op) {
    for (int i = 0; i < 3; ++i)
      op.pausa(150).fazer([] {
        if (QWidget* j = QApplication::activeModalWidget())
          if (QGuiApplication::focusWindow() == j->windowHandle()) QTest::keyClick(j->windowHandle(), Qt::Key_Escape);
      });
  };
  auto janelaEsc = [&](Qt::Key k) {
    return [=](Operador& op) {
      op.tecla(k).esperarJanela().pausa(100);
      fecharComEsc(op);
    };
  };
  const Caso casos[] = {
      {"I, Sim (remove o item)", pergunta("I", "S")},
      {"I, Não", pergunta("i", "N")},
      {"C, Sim (cancela a venda)", pergunta("C", "S")},
      {"C, Não", pergunta("c", "N")},
      {"G (estaciona a venda)", [](Operador& op) { op.digitar(s("G")); }},
      {"A, Esc (lista de vendas estacionadas)", [&](Operador& op) { janelaEsc(Qt::Key_A)(op); }},
      {"Documentos, Cancelar Item, Sim",
       [](Operador& op) {
         op.tecla(Qt::Key_D, Qt::AltModifier)
             .esperar([] { return QApplication::activePopupWidget() != nullptr; }, s("o menu Documentos"))
             .tecla(Qt::Key_Return)
             .esperarJanela(s("FrmMensagemPergunta"))
             .pausa(100)
             .digitar(s("S"));
       }},
      {"Documentos, Cancelar venda atual, Sim",
       [](Operador& op) {
         op.tecla(Qt::Key_D, Qt::AltModifier)
             .esperar([] { return QApplication::activePopupWidget() != nullptr; }, s("o menu Documentos"))
             .tecla(Qt::Key_Down)
             .tecla(Qt::Key_Return)
             .esperarJanela(s("FrmMensagemPergunta"))
             .pausa(100)
             .digitar(s("S"));
       }},
      {"F1, Esc (consulta de preço)", janelaEsc(Qt::Key_F1)},
      {"F3, Esc, Esc (pesquisa de clientes: a caixa de busca, depois a lista)",
       [](Operador& op) {
         op.tecla(Qt::Key_F3).esperarJanela(s("FrmEntreTexto")).pausa(100).tecla(Qt::Key_Escape);
         op.esperarJanela(s("frmPesCli")).pausa(100).tecla(Qt::Key_Escape);
       }},
      {"F10, Esc (autorização de limite)", janelaEsc(Qt::Key_F10)},
      {"D, Esc (preço desejado)", janelaEsc(Qt::Key_D)},
      {"0 X, OK, Esc (quantidade inválida)",
       [](Operador& op) {
         op.digitar(s("0X")).esperarJanela(s("FrmMensagemInformacao")).pausa(100).tecla(Qt::Key_Return);
         op.esperarFechar().tecla(Qt::Key_Escape);
       }},
      {"F9, Esc (comprador não cadastrado)", [](Operador& op) { op.tecla(Qt::Key_F9).pausa(100).tecla(Qt::Key_Escape); }},
      {"Ctrl+L duas vezes (lupa)",
       [](Operador& op) { op.tecla(Qt::Key_L, Qt::ControlModifier).tecla(Qt::Key_L, Qt::ControlModifier); }},
      {"Alt+S, Esc, Esc (menu Sistema)",
       [](Operador& op) {
         op.tecla(Qt::Key_S, Qt::AltModifier)
             .esperar([] { return QApplication::activePopupWidget() != nullptr; }, s("o menu Sistema"))
             .tecla(Qt::Key_Escape)
             .tecla(Qt::Key_Escape);
       }},
      {"Ctrl+Q durante a venda", [](Operador& op) { op.tecla(Qt::Key_Q, Qt::ControlModifier); }},
      {"Ctrl+S, Esc (sangria)",
       [](Operador& op) {
         op.tecla(Qt::Key_S, Qt::ControlModifier).esperarJanela(s("frmReforcoCaixa")).pausa(100).tecla(Qt::Key_Escape);
       }},
      {"M (gaveta)", [](Operador& op) { op.digitar(s("M")); }},
      {"Ctrl+P, Esc (pré-vendas)",
       [&](Operador& op) {
         op.tecla(Qt::Key_P, Qt::ControlModifier).esperarJanela().pausa(100);
         fecharComEsc(op);
       }},
      {"Ctrl+O, Esc (DAVs)",
       [&](Operador& op) {
         op.tecla(Qt::Key_O, Qt::ControlModifier).esperarJanela().pausa(100);
         fecharComEsc(op);
       }},
      {"Ctrl+B, Esc (DAVs pendentes)",
       [&](Operador& op) {
         op.tecla(Qt::Key_B, Qt::ControlModifier).esperarJanela().pausa(100);
         fecharComEsc(op);
       }},
      {"Ctrl+A, OK (capturar DAV)",
       [](Operador& op) {
         op.tecla(Qt::Key_A, Qt::ControlModifier).esperarJanela(s("FrmMensagemInformacao")).pausa(100);
         op.tecla(Qt::Key_Return);
       }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Every case starts in a sale with an item, the keyboard in the product field.
    if (itens() == 0) {
      Operador prepara;
      registrar(prepara);
      ASSERT_TRUE(prepara.executar()) << diagnostico(prepara).toStdString();
    }
    Operador op;
    caso.comando(op);
    registrar(op);
    EXPECT_TRUE(op.executar()) << diagnostico(op).toStdString();
    EXPECT_EQ(m->terminal.finalizado(), false);
    // A failed case must not spoil the next one.
    m->caixa.setCodigo(QString());
    w->activateWindow();
    QTest::qWaitForWindowActive(w.get());
    w->codigo()->setFocus();
  }
}

// Ctrl+R: the supply typed into its window is recorded in the cash rows with
// the operation log, and the next barcode rings up.
TEST_F(Teclado, CtrlRGravaOSuprimentoEVoltaAoCodigo) {
  abrir();
  m->caixa.caixaAtual = s("01");
  Operador op;
  op.tecla(Qt::Key_R, Qt::ControlModifier).esperarJanela(s("frmReforcoCaixa")).pausa(100);
  op.digitar(s("TROCO INICIAL")).tecla(Qt::Key_Return).tecla(Qt::Key_Backspace).digitar(s("150.75"));
  op.tecla(Qt::Key_Return).tecla(Qt::Key_Return);  // to "&Gravar", and press it
  registrar(op);
  ASSERT_TRUE(op.executar()) << diagnostico(op).toStdString();

  fb::Transaction tx(m->dados.bdGerente(), fb::TxParams{.readOnly = true});
  fb::Statement st(tx, s("select COD, CAIXA, CONTA, VALOR, \"USER\" as USR from TBCAIXA "
                         "where DESCRICAO = 'TROCO INICIAL'"));
  const std::vector<fb::Row> linhas = st.all();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].text(s("CAIXA")).trimmed(), s("01"));
  EXPECT_EQ(linhas[0].decimal(s("VALOR")), d("150.75"));
  EXPECT_EQ(linhas[0].text(s("USR")).trimmed(), s("CAIXA"));
  fb::Statement log(tx, s("select count(*) as N from TBLOGPDV where DESCRICAO = :D"));
  log.set(s("D"), s("SUPRIMENTO DE CAIXA ") + linhas[0].text(s("COD")).trimmed());
  EXPECT_EQ(log.first()->decimal(s("N")), Decimal::fromInt(1));
  st.close();
  log.close();
  tx.commit();
}

// F9: the cursor goes to the name; letters typed in the buyer's fields are
// never sale commands, even with items in the sale.
TEST_F(Teclado, NamesTypedInTheBuyersPanelStayNames) {
  abrir();
  Operador op;
  registrar(op);
  ASSERT_TRUE(op.executar()) << diagnostico(op).toStdString();
  const QString venda = m->caixa.codVenda;

  struct Caso {
    const char* nome;
    const char* endereco;
  } casos[] = {
      {"CARLOS", "RUA DAS FLORES 10"},
      {"JOSE D'AVILA", "AV GETULIO VARGAS 45"},
      {"MARIA", "QUADRA 4 CASA 1"},
      {"FIGUEIREDO IGOR GOMES", "CAMINHO DO MAR, KM 2"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Operador nome;
    nome.tecla(Qt::Key_F9)
        .pausa(100)
        .digitar(s(caso.nome))
        .tecla(Qt::Key_Return)
        .digitar(s(caso.endereco))
        .tecla(Qt::Key_Return)
        .digitar(s("11144477735"))
        .tecla(Qt::Key_Return);
    EXPECT_TRUE(nome.executar()) << diagnostico(nome).toStdString();
    auto campo = [this](const char* nome) {
      auto* e = w->findChild<QLineEdit*>(s(nome));
      return e ? e->text() : s("<sem campo>");
    };
    EXPECT_EQ(campo("edNome"), s(caso.nome));
    EXPECT_EQ(campo("edEnd"), s(caso.endereco));
    EXPECT_EQ(campo("edDoc"), s("11144477735"));
    EXPECT_EQ(m->caixa.naoCadastrado.nome(), s(caso.nome));
    // No command ran: no window opened, the sale and its item are as they were.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(itens(), 1);
    EXPECT_EQ(m->caixa.codVenda, venda);
    EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Vendendo);
    EXPECT_TRUE(w->aviso().isEmpty()) << w->aviso().toStdString();
    EXPECT_FALSE(m->terminal.finalizado());
    // Enter in the document gives the keyboard back to the product field.
    EXPECT_EQ(QApplication::focusWidget(), w->codigo());
  }
}

}  // namespace
