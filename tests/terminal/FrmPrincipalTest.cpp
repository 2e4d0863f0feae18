// The main window on the offscreen platform against a demo home: the idle
// window, the login through the real login window, F8, the ways to end.
#include "Casa.h"
#include "FechamentoFalso.h"
#include "common/ui/EditSenha.h"
#include "support/Operador.h"
#include "payment/ui/FrmClienteNaoCadastrado.h"
#include "payment/ui/FrmSenha.h"
#include "common/Format.h"
#include "terminal/ui/FrmPrincipal.h"
#include "terminal/ui/FrmSobre.h"
#include "support/Valores.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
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
  // Started, logged in, the window with the keyboard.
  void pronta() {
    entrar();
    abrir();
    ASSERT_TRUE(esperar([this] { return loginsConcluidos == 1; }));
    ativa();
  }
  // What the operator types, into the window that has the keyboard.
  void operar(Operador& op) { ASSERT_TRUE(op.executar()) << op.falha().toStdString(); }
  void registrar(const char* barras = demo::kBarcodeNormal) {
    Operador op;
    op.digitar(s(barras)).tecla(Qt::Key_Return);
    operar(op);
  }
  QString aviso() const { return textos("StatusBar1").value(4); }
  static bool menuAberto() { return QApplication::activePopupWidget() != nullptr; }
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
  // `disponivel`: the operation is in this terminal; the others are still
  // chosen (from the keyboard too) and say in the status bar that they are not.
  struct Item {
    const char* menu;
    const char* texto;
    const char* tecla;
    bool disponivel;
  } itens[] = {
      {"Sistema", "Usar lupa para itens", "Ctrl+L", true},
      {"Sistema", "Mudar Usuário", "F8", true},
      {"Sistema", "Suprimento", "Ctrl+R", true},
      {"Sistema", "Sangria", "Ctrl+S", true},
      {"Sistema", "Consultar o caixa", "Ctrl+X", true},
      {"Sistema", "Finalizar", "Ctrl+Q", true},
      {"Clientes", "Procurar Cliente...", "F3", true},
      {"Clientes", "Informar clientes não cadastrado - PF / PJ", "F9", true},
      {"Documentos", "Cancelar Item...", "", true},
      {"Documentos", "Cancelar venda atual", "", true},
      {"Documentos", "Oraçamentos", "Ctrl+O", true},
      {"Documentos", "Finalizar venda", "Ctrl+F", true},
      {"Documentos", "Enviar XMLs ao contador", "", true},
      {"MFE", "Cadastro de POS", "", true},
      {"MFE", "Cadastrar Chave de Acesso", "", true},
      {"MFE", "Cancelamento de Vendas", "Ctrl+C", true},
      {"MFE", "Reimpressão de cupons", "F5", true},
      {"MFE", "Consultar Status", "", true},
      {"MFE", "Verificar Integrador", "", true},
      {"MFE", "Enviar respostas fiscais pendentes", "", true},
      {"MFE", "Configurar MFE", "", true},
      {"Ajuda", "Sobre...", "", true},
      {"Ajuda", "Atualizar", "", true},
      {"Ajuda", "Reconectar", "", true},
      {"Ajuda", "ConsultarSAT", "", true},
      {"Ajuda", "Status Serviço NFCE", "", true},
      {"Ajuda", "Ajustar Sessão de Venda", "", true},
      {"Ajuda", "Iniciar suporte remoto", "", true},
  };
  QStringList barra;
  for (QAction* a : w->menuBar()->actions()) barra << a->text();
  // Each menu opens with Alt and its underlined letter.
  EXPECT_EQ(barra, QStringList({s("&Sistema"), s("&Clientes"), s("&Documentos"), s("&MFE"), s("&Ajuda")}));
  for (const Item& it : itens) {
    SCOPED_TRACE(it.texto);
    QMenu* menu = w->menu(s(it.menu));
    ASSERT_NE(menu, nullptr);
    QAction* a = nullptr;
    for (QAction* x : menu->actions())
      if (x->text() == s(it.texto)) a = x;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shortcut().toString(), s(it.tecla));
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(a->property("indisponivel").toBool(), !it.disponivel);
  }
  // Hidden items: not in a shown menu, their shortcuts act.
  for (const char* texto : {"Capturar DAV", "Listar DAVs pendentes", "Finalizar Pré-venda..."}) {
    QAction* a = w->acao(s(texto));
    ASSERT_NE(a, nullptr) << texto;
    EXPECT_TRUE(a->isEnabled()) << texto;
    EXPECT_TRUE(w->actions().contains(a)) << texto;
  }
  QAction* pv = w->acao(s("Finalizar Pré-venda..."));
  EXPECT_EQ(pv->shortcut().toString(), s("Ctrl+P"));
  EXPECT_FALSE(w->menu(s("Documentos"))->actions().contains(pv));
  ASSERT_NE(w->menu(s("Pré-Venda")), nullptr);
  ASSERT_NE(w->menu(s("DAV")), nullptr);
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

  m.caixa.setEstado(EstadoCaixa::Vendendo);
  tecla(w->codigo(), Qt::Key_F8);
  EXPECT_EQ(janelasDeLogin, 1);

  m.caixa.setEstado(EstadoCaixa::Livre);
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
  m.caixa.setEstado(EstadoCaixa::Vendendo);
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

// Alt alone goes to the menu bar and Alt+letter opens a menu; from there the
// arrows reach every item of every menu (F10 stays the credit key).
TEST_F(Janela, EveryMenuItemIsReachableFromTheKeyboard) {
  pronta();
  {
    Operador op;
    op.alt().tecla(Qt::Key_Down).esperar(menuAberto, s("o menu Sistema aberto por Alt"));
    operar(op);
    EXPECT_EQ(QApplication::activePopupWidget(), w->menu(s("Sistema")));
    Operador fecha;
    fecha.tecla(Qt::Key_Escape).tecla(Qt::Key_Escape);
    operar(fecha);
  }
  for (const char* nome : {"Sistema", "Clientes", "Documentos", "MFE", "Ajuda"}) {
    SCOPED_TRACE(nome);
    QMenu* menu = w->menu(s(nome));
    ASSERT_NE(menu, nullptr);
    QList<QAction*> itens;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) itens << a;
    QSignalSpy passou(menu, &QMenu::hovered);
    Operador op;
    op.tecla(Qt::Key(QKeySequence::mnemonic(menu->title())[0].key()), Qt::AltModifier)
        .esperar(menuAberto, s("o menu ") + s(nome));
    for (int i = 0; i < itens.size(); ++i) op.tecla(Qt::Key_Down);
    op.tecla(Qt::Key_Escape).tecla(Qt::Key_Escape);
    operar(op);
    QSet<QAction*> alcancados;
    for (const QList<QVariant>& sinal : passou) alcancados << sinal.at(0).value<QAction*>();
    for (QAction* a : itens) EXPECT_TRUE(alcancados.contains(a)) << a->text().toStdString();
  }
  // Chosen by the keyboard: Alt+S, Enter runs the first item (the magnifier).
  Operador op;
  op.tecla(Qt::Key_S, Qt::AltModifier).esperar(menuAberto, s("o menu Sistema")).tecla(Qt::Key_Return);
  operar(op);
  EXPECT_TRUE(w->lupa()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w->codigo());
}

// The state's status service on a terminal without the NFC-e says so, and the
// keyboard stays in the product field.
TEST_F(Janela, NfceStatusWithTheSwitchOffSaysSo) {
  pronta();
  w->acao(s("Status Serviço NFCE"))->trigger();
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("NFCE não está habilitada")});
  EXPECT_EQ(QApplication::focusWidget(), w->codigo());
}

// Ctrl+Q and closing the window during a sale say why nothing happens.
TEST_F(Janela, EndingDuringASaleSaysWhy) {
  pronta();
  registrar();
  ASSERT_EQ(m.caixa.estado(), EstadoCaixa::Vendendo);
  Operador op;
  op.tecla(Qt::Key_Q, Qt::ControlModifier);
  operar(op);
  EXPECT_TRUE(m.dialogs.messages().empty());
  EXPECT_FALSE(m.terminal.finalizado());
  EXPECT_EQ(aviso(), s("Venda em andamento: finalize (F) ou cancele (C) a venda antes de sair do sistema"));
  w->avisar(QString());
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(aviso().startsWith(s("Venda em andamento")));
}

// "Atualizar" (Alt+A, second item): refused during a sale, and with no updater
// the terminal says so and stays open; with it, the question and the end.
TEST_F(Janela, UpdateNeverEndsOverASaleOrWithoutTheUpdater) {
  pronta();
  auto atualizar = [this] {
    Operador op;
    op.tecla(Qt::Key_A, Qt::AltModifier).esperar(menuAberto, s("o menu Ajuda")).tecla(Qt::Key_Down).tecla(Qt::Key_Return);
    operar(op);
  };
  registrar();
  atualizar();
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Existe uma venda em andamento")});
  EXPECT_FALSE(m.terminal.finalizado());
  EXPECT_TRUE(m.programas.iniciados.empty());
  EXPECT_EQ(m.terminal.tabelaItens().count(), 1);

  m.dialogs.answerMessage(kMrYes);  // "Cancelar Venda?"
  m.caixa.podeCancelar = true;
  Operador cancela;
  cancela.digitar(s("C"));
  operar(cancela);
  ASSERT_EQ(m.terminal.tabelaItens().count(), 0);
  m.dialogs.clear();
  atualizar();
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Atualizador não encontrado")});
  EXPECT_EQ(m.dialogs.last()->linha2, casa.home() + s("/Renovix.exe"));
  EXPECT_FALSE(m.terminal.finalizado());
  EXPECT_TRUE(m.programas.iniciados.empty());
  EXPECT_EQ(QApplication::focusWidget(), w->codigo());

  QFile renovix(casa.home() + s("/Renovix.exe"));
  ASSERT_TRUE(renovix.open(QIODevice::WriteOnly));
  renovix.close();
  m.dialogs.clear();
  m.dialogs.answerMessage(kMrYes);
  atualizar();
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("O PDV será finalizado para a atualização")});
  ASSERT_EQ(m.programas.iniciados.size(), 1u);
  EXPECT_TRUE(m.terminal.finalizado());
}

// A search or chooser that fails is not "nothing found": the error reaches
// EPDV.log and the operator.
TEST_F(Janela, ASearchThatFailsReachesTheErrorCapture) {
  pronta();
  struct Caso {
    const char* janela;
    std::function<void(Operador&)> teclas;
  } casos[] = {
      {"Pesquisa de Produtos", [](Operador& op) { op.digitar(s("0")).tecla(Qt::Key_Return); }},
      {"Consulta de Preço", [](Operador& op) { op.tecla(Qt::Key_F1); }},
      {"Pesquisa de Clientes", [](Operador& op) { op.tecla(Qt::Key_F3); }},
      {"Vendas em Andamento", [](Operador& op) { op.digitar(s("A")); }},
  };
  m.dados.desconectar();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.janela);
    m.dialogs.clear();
    QFile::remove(casa.erros());
    Operador op;
    c.teclas(op);
    operar(op);
    EXPECT_EQ(m.dialogs.messages().size(), 1u) << "the operator is told";
    QFile log(casa.erros());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "nothing in EPDV.log";
    const QString texto = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(texto.contains(s("Janela Ativa: ") + s(c.janela) + s("\r\n"))) << texto.toStdString();
    if (!m.dialogs.messages().empty()) {
      EXPECT_TRUE(texto.contains(s("Mensagem: ") + m.dialogs.last()->linha1)) << texto.toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), w->codigo());
  }
}

// The screen after a sale ends: the buyer's panel goes with a cancelled sale,
// and with the magnifier on a long description leaves the totals their width.
TEST_F(Janela, TheScreenAfterTheSaleAndWithLongDescriptions) {
  casa.sql(s("update TBPRODUTOS set DESCRICAO = 'ACHOCOLATADO EM PO INSTANTANEO SABOR MEIO AMARGO' "
             "where COD = '") + s(demo::kProductPromotion) + s("'"));
  pronta();
  m.caixa.podeCancelar = true;
  registrar();
  // The buyer's name, Enter through the address and the document: back in the product field.
  Operador painel;
  painel.tecla(Qt::Key_F9).digitar(s("CARLOS")).tecla(Qt::Key_Return).tecla(Qt::Key_Return).tecla(Qt::Key_Return);
  operar(painel);
  ASSERT_TRUE(w->findChild<QWidget*>(s("Panel9"))->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), w->codigo());
  m.dialogs.answerMessage(kMrYes);  // "Cancelar Venda?"
  Operador cancela;
  cancela.digitar(s("C"));
  operar(cancela);
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Cancelar Venda?")});
  EXPECT_EQ(m.caixa.estado(), EstadoCaixa::Livre);
  EXPECT_FALSE(w->findChild<QWidget*>(s("Panel9"))->isVisible());
  EXPECT_TRUE(m.caixa.naoCadastrado.nome().isEmpty());

  QLabel* totalg = w->findChild<QLabel*>(s("totalg"));
  Operador lupa;
  lupa.tecla(Qt::Key_L, Qt::ControlModifier);
  operar(lupa);
  registrar();
  QCoreApplication::processEvents();
  const int largura = totalg->width();
  registrar(demo::kBarcodePromotion);
  QCoreApplication::processEvents();
  ASSERT_TRUE(m.caixa.lupa()[0].startsWith(s("ACHOCOLATADO")));
  EXPECT_EQ(totalg->width(), largura);
  EXPECT_LE(w->width(), w->screen()->availableGeometry().width());
  EXPECT_EQ(texto("total"), formatMoney(m.caixa.totalItem()));
}

// After a sale issued by the SAT emulator, TOTAL reads 0,00 like VALOR DA VENDA.
TEST_F(Janela, AfterTheSaleTheItemTotalIsClearedWithTheSaleTotal) {
  if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
  QTemporaryDir satHome;
  qputenv("SATEMU_HOME", satHome.path().toUtf8());
  casa.configurarSatEmulador();
  pronta();
  PagamentoFalso pagamento;
  pagamento.banco = &m.dados.bdGerente();
  m.terminal.fechamento().setJanelas(&pagamento);
  registrar();
  ASSERT_NE(texto("total"), s("0,00"));
  Operador op;
  op.digitar(s("F"));
  operar(op);
  qunsetenv("SATEMU_HOME");
  ASSERT_EQ(pagamento.pagamentos, 1);
  ASSERT_EQ(m.caixa.estado(), EstadoCaixa::Livre) << m.dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(texto("totalg"), s("0,00"));
  EXPECT_EQ(texto("total"), s("0,00"));
  EXPECT_EQ(QApplication::focusWidget(), w->codigo());
}

}  // namespace
