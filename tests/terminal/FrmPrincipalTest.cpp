// The main window on the offscreen platform against a demo home: the idle
// window, the login through the real login window, F8, the ways to end.
#include "Casa.h"
#include "common/ui/EditSenha.h"
#include "payment/ui/FrmSenha.h"
#include "terminal/ui/FrmPrincipal.h"
#include "terminal/ui/FrmSobre.h"
#include "support/Valores.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

struct Janela : ::testing::Test {
  Casa casa;
  Montagem m{casa};
  std::unique_ptr<FrmPrincipal> w;
  bool ocioso = false;
  int loginsConcluidos = 0;
  int janelasDeLogin = 0;
  // What is typed into each login window shown: user, password; empty = Esc.
  std::deque<std::pair<QString, QString>> digitar;

  void SetUp() override {
    w = std::make_unique<FrmPrincipal>(m.terminal, m.dialogs);
    w->setAtrasoLogin(10);
    QObject::connect(w.get(), &FrmPrincipal::ocioso, [this] { ocioso = true; });
    QObject::connect(w.get(), &FrmPrincipal::loginConcluido, [this] { ++loginsConcluidos; });
    QObject::connect(w.get(), &FrmPrincipal::loginAberto, [this](FrmSenha* janela) {
      ++janelasDeLogin;
      std::pair<QString, QString> texto;
      if (!digitar.empty()) {
        texto = digitar.front();
        digitar.pop_front();
      }
      QTimer::singleShot(0, janela, [janela, texto] {
        if (texto.first.isEmpty()) {
          QTest::keyClick(janela, Qt::Key_Escape);
          return;
        }
        QTest::keyClicks(janela->usuario(), texto.first);
        QTest::keyClick(janela->usuario(), Qt::Key_Return);
        QTest::keyClicks(janela->senha(), texto.second);
        QTest::keyClick(janela->senha(), Qt::Key_Return);
        // A refused login stays open: give up after the message.
        if (janela->isVisible()) QTest::keyClick(janela, Qt::Key_Escape);
      });
    });
  }
  void TearDown() override { w.reset(); }

  // The data module, then the window shown until the start-up is done.
  void abrir() {
    ASSERT_TRUE(m.dados.Criar());
    w->showMaximized();
    ASSERT_TRUE(esperar([this] { return ocioso || m.terminal.finalizado(); }));
  }
  // Window shortcuts act in the active window.
  void ativa() {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void entrar(const char* usuario = demo::kOperatorLogin, const char* senha = demo::kOperatorPassword) {
    digitar.emplace_back(s(usuario), s(senha));
  }
  QString texto(const char* nome) const {
    auto* l = w->findChild<QLabel*>(s(nome));
    return l ? l->text() : s("<sem ") + s(nome) + u'>';
  }
  QStringList textos(const char* barra) const {
    QStringList out;
    auto* b = w->findChild<QStatusBar*>(s(barra));
    if (!b) return out;
    for (int i = 1;; ++i) {
      auto* l = b->findChild<QLabel*>(s(barra) + s("Painel") + QString::number(i));
      if (!l) break;
      out << l->text();
    }
    return out;
  }
  void tecla(QWidget* alvo, int key, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    ativa();
    QTest::keyClick(alvo, Qt::Key(key), mod);
    QCoreApplication::processEvents();
  }
};

TEST_F(Janela, StartsToTheIdleWindowWithEveryFixedElement) {
  entrar();
  abrir();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(w->windowTitle(), s("Ventara"));
  EXPECT_EQ(texto("descricao"), s("C A I X A   L I V R E"));
  EXPECT_EQ(texto("totalg"), s("0,00"));
  EXPECT_EQ(texto("total"), s("0,00"));
  EXPECT_EQ(texto("Valor"), s("0,00"));
  EXPECT_EQ(texto("quantidade"), s("1,000"));
  EXPECT_EQ(texto("lbProd"), s("PRODUTO"));
  QStringList fixos;
  for (QLabel* l : w->findChildren<QLabel*>()) fixos << l->text();
  for (const char* t : {"VALOR DA VENDA", "TOTAL", "Preço Unitário", "QUANTIDADE", "I - EXCLUIR ITEM",
                        "C - CANCELAR DOC", "F - FINALIZAR DOC", "F3 - PESQ. CLIENTES"})
    EXPECT_TRUE(fixos.contains(s(t))) << t;
  QString cab = texto("cabecalhoLista");
  for (const char* t : {"ITEM", "DESCRIÇÃO", "PREÇO", "QNT", "TOTAL"}) EXPECT_TRUE(cab.contains(s(t))) << t;
  EXPECT_TRUE(w->findChild<QLabel*>(s("cabecalhoLista"))->font().fixedPitch() ||
              QFontInfo(w->findChild<QLabel*>(s("cabecalhoLista"))->font()).fixedPitch());

  EXPECT_EQ(w->codigo()->maxLength(), 14);
  EXPECT_TRUE(w->codigo()->hasFocus() || QApplication::focusWidget() == w->codigo() ||
              w->focusWidget() == w->codigo());
  EXPECT_EQ(w->lista()->count(), 0);
  EXPECT_TRUE(w->lista()->alternatingRowColors());
  EXPECT_EQ(w->lista()->palette().color(QPalette::AlternateBase), QColor(0xFF, 0xFF, 0xF0));
  for (const char* painel : {"Panel6", "Panel9", "pnResumo", "Lupa"})
    EXPECT_FALSE(w->findChild<QWidget*>(s(painel))->isVisible()) << painel;

  QStringList b1 = textos("StatusBar1");
  ASSERT_EQ(b1.size(), 7);
  EXPECT_EQ(b1[0], s("OPERADOR: "));
  EXPECT_EQ(b1[1], s("DATA: "));
  EXPECT_EQ(b1[5], s("CAIXA LIVRE"));
  EXPECT_EQ(b1[6], Terminal::versao());
  QStringList b2 = textos("StatusBar2");
  ASSERT_EQ(b2.size(), 8);
  EXPECT_EQ(b2.mid(0, 3), QStringList({s("F3 - LOC. CLIENTE"), s("F5 - Menu Fiscal"), s("F10 - Autorizar Limite")}));

  // Then the login, and the clock runs.
  ASSERT_TRUE(esperar([this] { return loginsConcluidos == 1; }));
  EXPECT_EQ(textos("StatusBar1")[0], s("OPERADOR: CAIXA"));
  EXPECT_EQ(textos("StatusBar1")[3], s("ACESSO: 3"));
  m.clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
  ASSERT_TRUE(esperar([this] { return textos("StatusBar1")[2] == s("10:11:12"); }, 3000));
  EXPECT_FALSE(m.terminal.finalizado());
}

TEST_F(Janela, MenuCarriesEveryItemWithItsShortcut) {
  struct Item {
    const char* menu;
    const char* texto;
    const char* tecla;
    bool ativo;
  } itens[] = {
      {"Sistema", "Usar lupa para itens", "Ctrl+L", true},
      {"Sistema", "Mudar Usuário", "F8", true},
      {"Sistema", "Suprimento", "Ctrl+R", false},
      {"Sistema", "Sangria", "Ctrl+S", false},
      {"Sistema", "Consultar o caixa", "Ctrl+X", false},
      {"Sistema", "Finalizar", "Ctrl+Q", true},
      {"Clientes", "Procurar Cliente...", "F3", true},
      {"Clientes", "Informar clientes não cadastrado - PF / PJ", "F9", true},
      {"DAV", "Capturar DAV", "Ctrl+A", false},
      {"DAV", "Listar DAVs pendentes", "Ctrl+B", false},
      {"Documentos", "Cancelar Item...", "", true},
      {"Documentos", "Cancelar venda atual", "", true},
      {"Documentos", "Oraçamentos", "Ctrl+O", false},
      {"Documentos", "Finalizar venda", "Ctrl+F", true},
      {"Documentos", "Enviar XMLs ao contador", "", false},
      {"MFE", "Cadastro de POS", "", false},
      {"MFE", "Cadastrar Chave de Acesso", "", true},
      {"MFE", "Cancelamento de Vendas", "Ctrl+C", false},
      {"MFE", "Reimpressão de cupons", "F5", false},
      {"MFE", "Consultar Status", "", true},
      {"MFE", "Verificar Integrador", "", false},
      {"MFE", "Enviar respostas fiscais pendentes", "", false},
      {"MFE", "Configurar MFE", "", true},
      {"Ajuda", "Sobre...", "", true},
      {"Ajuda", "Atualizar", "", true},
      {"Ajuda", "Reconectar", "", true},
      {"Ajuda", "ConsultarSAT", "", true},
      {"Ajuda", "Status Serviço NFCE", "", false},
      {"Ajuda", "Ajustar Sessão de Venda", "", false},
      {"Ajuda", "Iniciar suporte remoto", "", true},
  };
  QStringList barra;
  for (QAction* a : w->menuBar()->actions()) barra << a->text();
  EXPECT_EQ(barra, QStringList({s("Sistema"), s("Clientes"), s("Documentos"), s("MFE"), s("Ajuda")}));
  for (const Item& it : itens) {
    SCOPED_TRACE(it.texto);
    QMenu* menu = w->menu(s(it.menu));
    ASSERT_NE(menu, nullptr);
    QAction* a = nullptr;
    for (QAction* x : menu->actions())
      if (x->text() == s(it.texto)) a = x;
    if (s(it.menu) == s("DAV")) a = w->acao(s(it.texto));  // hidden menu: its items act on the window
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shortcut().toString(), s(it.tecla));
    EXPECT_EQ(a->isEnabled(), it.ativo);
  }
  // Hidden items: not in a shown menu, shortcut kept.
  QAction* pv = w->acao(s("Finalizar Pré-venda..."));
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->shortcut().toString(), s("Ctrl+P"));
  EXPECT_FALSE(w->menu(s("Documentos"))->actions().contains(pv));
  EXPECT_TRUE(w->actions().contains(pv));
  ASSERT_NE(w->menu(s("Pré-Venda")), nullptr);
}

TEST_F(Janela, CtrlLShowsAndHidesTheMagnifierAndAboutShowsTheVersion) {
  entrar();
  abrir();
  ASSERT_TRUE(esperar([this] { return loginsConcluidos == 1; }));
  tecla(w->codigo(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(w->lupa()->isVisible());
  tecla(w->codigo(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_FALSE(w->lupa()->isVisible());

  QString versao;
  QTimer::singleShot(0, [&] {
    auto* sobre = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!sobre) return;
    if (auto* l = sobre->findChild<QLabel*>(s("versao"))) versao = l->text();
    QTest::keyClick(sobre, Qt::Key_Return);
  });
  w->acao(s("Sobre..."))->trigger();
  EXPECT_EQ(versao, s("Versão ") + Terminal::versao());
}

TEST_F(Janela, LoginFailuresShowTheirMessagesAndGivingUpEndsTheProgram) {
  digitar.emplace_back(s("NINGUEM"), s("1234"));
  abrir();
  ASSERT_TRUE(esperar([this] { return m.terminal.finalizado(); }));
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Usuário nao cadastrado")});
  EXPECT_EQ(m.saidas, std::vector<int>{0});
  EXPECT_FALSE(m.dados.bdGerente().isAttached());
  EXPECT_EQ(loginsConcluidos, 0);
}

TEST_F(Janela, WrongPasswordIsRefused) {
  entrar(demo::kOperatorLogin, "0000");
  abrir();
  ASSERT_TRUE(esperar([this] { return m.terminal.finalizado(); }));
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Senha Incorreta")});
  // The password is in no message and in no file of the home.
  for (const auto& msg : m.dialogs.messages()) EXPECT_FALSE(msg.text().contains(s("0000")));
  EXPECT_FALSE(QFile::exists(casa.erros()));
}

TEST_F(Janela, F8ChangesTheOperatorOnlyOutsideASale) {
  entrar();
  abrir();
  ASSERT_TRUE(esperar([this] { return loginsConcluidos == 1; }));

  for (const char* estado : {"VENDENDO", "vendendo"}) {
    m.caixa.estadoCaixa = s(estado);
    tecla(w->codigo(), Qt::Key_F8);
    EXPECT_EQ(janelasDeLogin, 1) << estado;
  }

  m.caixa.estadoCaixa = s("CAIXA LIVRE");
  entrar(demo::kSupervisorLogin, demo::kSupervisorPassword);
  tecla(w->codigo(), Qt::Key_F8);
  ASSERT_TRUE(esperar([this] { return loginsConcluidos == 2; }));
  EXPECT_EQ(m.caixa.operadorAtual, s("GERENTE"));
  EXPECT_EQ(m.caixa.nivelOperador, 1);
  EXPECT_TRUE(m.caixa.podeCancelar);
  EXPECT_EQ(textos("StatusBar1")[0], s("OPERADOR: GERENTE"));
  EXPECT_FALSE(m.terminal.finalizado());
}

// Ctrl+Q, closing the window and Q in the product field, answered yes and no.
TEST_F(Janela, EndingFromTheWindow) {
  entrar();
  abrir();
  ASSERT_TRUE(esperar([this] { return loginsConcluidos == 1; }));

  m.dialogs.answerMessage(kMrNo);
  tecla(w->codigo(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(m.dialogs.messages().size(), 1u);
  EXPECT_EQ(m.dialogs.last()->text(), s("FINALIZANDO O SISTEMA...|Sair do Ventara?|"));
  m.dialogs.answerMessage(kMrNo);
  EXPECT_FALSE(w->close());  // the window never closes by itself
  EXPECT_EQ(m.dialogs.messages().size(), 2u);
  EXPECT_TRUE(w->isVisible());

  // Q is a command of the product field: "Finalizar o sistema?" even during a sale.
  m.caixa.estadoCaixa = s("VENDENDO");
  ItemVenda item;
  m.terminal.itens()->append(item);
  tecla(w->codigo(), Qt::Key_Q, Qt::ControlModifier);  // Ctrl+Q during a sale: nothing
  EXPECT_EQ(m.dialogs.messages().size(), 2u);
  m.dialogs.answerMessage(kMrNo);
  QTest::keyClicks(w->codigo(), s("q"));
  EXPECT_EQ(m.dialogs.last()->text(), s("Finalizar o sistema?||"));
  EXPECT_EQ(w->codigo()->text(), QString());
  EXPECT_FALSE(m.terminal.finalizado());

  m.dialogs.answerMessage(kMrYes);
  QTest::keyClicks(w->codigo(), s("Q"));
  EXPECT_TRUE(m.terminal.finalizado());
  EXPECT_EQ(m.saidas, std::vector<int>{0});
  EXPECT_FALSE(m.dados.bdGerente().isAttached());
}

TEST_F(Janela, AStartUpFailureEndsBeforeTheLogin) {
  m.processos.emExecucao = false;
  abrir();
  EXPECT_TRUE(m.terminal.finalizado());
  EXPECT_EQ(m.saidas, std::vector<int>{0});
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Não foi possivel encontrar o Integrador Fiscal")});
  QTest::qWait(50);
  EXPECT_EQ(janelasDeLogin, 0);
}

TEST_F(Janela, TheLoginWaitsHalfASecond) {
  FrmPrincipal padrao(m.terminal, m.dialogs);
  EXPECT_EQ(FrmPrincipal::kAtrasoLoginMs, 500);
  ASSERT_TRUE(m.dados.Criar());
  padrao.iniciar();
  EXPECT_TRUE(padrao.timerLogin()->isActive());
  EXPECT_TRUE(padrao.timerLogin()->isSingleShot());
  EXPECT_EQ(padrao.timerLogin()->interval(), 500);
  padrao.timerLogin()->stop();
}

}  // namespace
