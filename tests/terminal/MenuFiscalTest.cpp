// The "MFE" and "Ajuda" fiscal items of the real main window (offscreen): the
// settings window behind the "Configurar" authorisation on any page, the
// operational status and ConsultarSAT against the real SAT emulator
// (../lib/libsatemu.so beside the test program, a temporary SATEMU_HOME), and a
// library that cannot be loaded.
#include "Casa.h"
#include "support/Operador.h"
#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/JanelaStatusDispositivo.h"
#include "payment/Autorizacao.h"
#include "support/ScriptedAutorizador.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/ui/FrmPrincipal.h"
#include "support/Valores.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

QString emulador() { return QCoreApplication::applicationDirPath() + s("/../lib/libsatemu.so"); }

struct MenuFiscal : ::testing::Test {
  Casa casa;
  QTemporaryDir satHome;
  std::unique_ptr<Montagem> m;
  std::unique_ptr<FrmPrincipal> w;
  ScriptedAutorizador autorizador;
  // What each fiscal window showed when it opened (then it is closed).
  QStringList janelas;
  QString paginaAtual;
  QStringList linhasStatus;

  void SetUp() override { qputenv("SATEMU_HOME", satHome.path().toUtf8()); }
  void TearDown() override {
    w.reset();
    m.reset();
    qunsetenv("SATEMU_HOME");
  }
  void configurarSat(const QString& biblioteca) {
    casa.ajuste(s("SAT"), s("Modelo"), s("1"));
    casa.ajuste(s("SAT"), s("NomeDLL"), biblioteca);
    casa.ajuste(s("SAT"), s("CodigoAtivacao"), s("12345678"));
    casa.ajuste(s("Emit"), s("CNPJ"), s("11222333000181"));
  }
  void abrir() {
    m = std::make_unique<Montagem>(casa);
    w = std::make_unique<FrmPrincipal>(m->terminal, m->dialogs);
    w->setAtrasoLogin(600000);
    bool ocioso = false;
    QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
    QObject::connect(w.get(), &FrmPrincipal::janelaFiscalAberta, [this](QDialog* janela) {
      janelas << janela->windowTitle();
      if (auto* sat = dynamic_cast<FrmSAT*>(janela))
        paginaAtual = sat->paginas()->tabText(sat->paginas()->currentIndex());
      if (auto* status = dynamic_cast<FrmStatusMFE*>(janela)) linhasStatus = status->linhas();
      QTimer::singleShot(0, janela, [janela] { janela->reject(); });
    });
    ASSERT_TRUE(m->dados.Criar());
    w->show();
    ASSERT_TRUE(esperar([&] { return ocioso; }));
    w->timerLogin()->stop();
    m->terminal.setAutorizador(&autorizador);
    m->caixa.operadorAtual = s("CAIXA");
  }
  void menu(const char* texto) {
    QAction* a = w->acao(s(texto));
    ASSERT_TRUE(a) << texto;
    ASSERT_TRUE(a->isEnabled()) << texto;
    a->trigger();
    QCoreApplication::processEvents();
  }
  // MFE -> "Cadastrar Chave de Acesso" typed: Alt+M, the second item, Enter.
  void cadastrarChavePeloTeclado() {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Operador op;
    op.tecla(Qt::Key_M, Qt::AltModifier)
        .esperar([] { return QApplication::activePopupWidget() != nullptr; }, s("o menu MFE"))
        .tecla(Qt::Key_Down)
        .tecla(Qt::Key_Return)
        .esperarFechar();
    ASSERT_TRUE(op.executar()) << op.falha().toStdString();
  }
};

TEST_F(MenuFiscal, ConfigurarMFESoAbreComAutorizacao) {
  configurarSat(emulador());
  abrir();
  autorizador.recusar();
  menu("Configurar MFE");
  EXPECT_TRUE(janelas.isEmpty());
  EXPECT_EQ(m->caixa.operadorAtual, s("CAIXA"));

  autorizador.conceder(s("GERENTE"));
  menu("Configurar MFE");
  EXPECT_EQ(janelas, QStringList{s("Ventara - Configurar MFE")});
  EXPECT_EQ(autorizador.titulos(), QStringList({s("Configurar"), s("Configurar")}));
  EXPECT_EQ(m->caixa.operadorAtual, s("CAIXA")) << "the supervisor stands in only while the window is open";

  // The access key opens the same window (every page and its device menus) on
  // the issuer's page: behind the same authorisation.
  janelas.clear();
  autorizador.recusar();
  cadastrarChavePeloTeclado();
  EXPECT_TRUE(janelas.isEmpty());
  EXPECT_EQ(autorizador.titulos().size(), 3);
  EXPECT_EQ(autorizador.titulos().back(), s("Configurar"));

  autorizador.conceder(s("GERENTE"));
  cadastrarChavePeloTeclado();
  EXPECT_EQ(janelas, QStringList{s("Ventara - Configurar MFE")});
  EXPECT_EQ(paginaAtual, s("Dados Emitente"));
  EXPECT_EQ(autorizador.titulos(), QStringList(4, s("Configurar")));
  EXPECT_EQ(m->caixa.operadorAtual, s("CAIXA"));
}

TEST_F(MenuFiscal, ConsultarStatusEConsultarSATNoEmulador) {
  if (!QFileInfo::exists(emulador())) GTEST_SKIP() << "libsatemu.so not built: " << emulador().toStdString();
  configurarSat(emulador());
  abrir();
  ASSERT_NE(m->terminal.fiscal().sat(), nullptr) << m->terminal.fiscal().erro().toStdString();
  EXPECT_EQ(m->caixa.crtEmitente, s("crtSimplesNacional"));

  menu("Consultar Status");
  EXPECT_EQ(janelas, QStringList{s("Ventara - Status do MFE")});
  ASSERT_FALSE(linhasStatus.isEmpty());
  EXPECT_TRUE(linhasStatus.front().startsWith(s("NSERIE.........: "))) << linhasStatus.join(u'|').toStdString();
  EXPECT_EQ(linhasStatus.back(), s("TIMEOUT        : 30"));
  EXPECT_TRUE(m->dialogs.messages().empty()) << m->dialogs.firstLines().join(u';').toStdString();

  menu("ConsultarSAT");
  ASSERT_EQ(m->dialogs.firstLines().size(), 1);
  EXPECT_TRUE(m->dialogs.firstLines().front().startsWith(s("8000 - "))) << m->dialogs.firstLines().front().toStdString();
}

TEST_F(MenuFiscal, SemBibliotecaOsItensDizemPorQueENaoAbremJanela) {
  configurarSat(casa.home() + s("/nao-existe/libsat.so"));
  // No regime in the shop's row: the regime of the settings.
  casa.ajuste(s("Emit"), s("RegTributario"), s("1"));
  casa.sql(s("update TB_SPEDF_EMPRESA set REGIME = null"));
  abrir();
  // A missing library does not stop the start-up; it is said there.
  EXPECT_EQ(m->dialogs.firstLines(), QStringList{s("Não foi possível carregar a biblioteca do SAT")});
  EXPECT_TRUE(m->saidas.empty());
  EXPECT_EQ(m->caixa.crtEmitente, s("crtRegimeNormal"));

  struct Caso {
    const char* modelo;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"1", "Biblioteca do SAT não carregada: libsat.so"},
      {"0", "Dispositivo SAT não configurado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.modelo);
    casa.ajuste(s("SAT"), s("Modelo"), s(caso.modelo));
    m->terminal.fiscal().reler();
    m->dialogs.clear();
    menu("Consultar Status");
    menu("ConsultarSAT");
    EXPECT_TRUE(janelas.isEmpty());
    EXPECT_EQ(m->dialogs.firstLines(), QStringList({s(caso.mensagem), s(caso.mensagem)}));
  }
}

}  // namespace
