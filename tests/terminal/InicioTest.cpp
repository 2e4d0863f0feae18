// The start-up of the terminal on a demo home: the idle state, every failure
// and what it leaves behind.
#include "Casa.h"
#include "store/dbf/Tb001.h"
#include "store/dbf/Tb002.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

TEST(Inicio, ReachesTheIdleTerminalOnTheDemoShop) {
  Casa casa;
  // Items left by a run that crashed.
  {
    QDir(casa.home()).mkpath(QStringLiteral("data"));
    Tb001 itens(casa.home() + QStringLiteral("/data"));
    ItemVenda item;
    item.VENDA = QStringLiteral("A0000009");
    item.PRODUTO = QString::fromLatin1(demo::kProductNormal);
    item.QUANTIDADE = Decimal::fromInt(2);
    itens.append(item);
    Tb002 rest(casa.home() + QStringLiteral("/data"));
    rest.append(item);
  }
  Montagem m(casa);
  ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);

  EXPECT_TRUE(m.dialogs.messages().empty()) << m.dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(m.dialogs.waitEvents(), QStringList({s("Iniciando o servidor, aguarde..."), s("<close>")}));
  EXPECT_EQ(m.processos.perguntados, QStringList{s("Integrador.exe")});
  EXPECT_TRUE(m.dados.bdGerente().isAttached());
  EXPECT_TRUE(m.dados.bdServer().isAttached());
  EXPECT_EQ(m.dados.erros().FormAtual(), s("FrmPrincipal"));

  const Caixa& c = m.caixa;
  EXPECT_EQ(c.caixaAtual, s(demo::kTerminal));
  EXPECT_EQ(c.letraCaixa, s(demo::kTerminalLetter));
  EXPECT_EQ(c.estado(), EstadoCaixa::Livre);
  EXPECT_EQ(c.vendedorVenda, s("00000000"));
  EXPECT_EQ(c.clienteVenda(), s("00000001"));
  EXPECT_EQ(c.esperaMs, 0);  // TM 0 in the demo
  EXPECT_FALSE(c.cargaAtiva);
  EXPECT_FALSE(c.leitorFixo);
  EXPECT_EQ(c.corLista(), QColor(0xFF, 0xFF, 0xF0));  // 0xF0FFFF as a Windows colour (BGR)
  EXPECT_EQ(c.descricao(), s("C A I X A   L I V R E"));
  EXPECT_EQ(c.sessao(Caixa::kPainelVersao), Terminal::versao());
  EXPECT_TRUE(m.balanca.chamadas.isEmpty());  // BALANCA "N"

  ASSERT_NE(m.terminal.itens(), nullptr);
  EXPECT_EQ(m.terminal.itens()->count(), 0);
  EXPECT_EQ(m.terminal.restauracao()->count(), 0);
  EXPECT_TRUE(m.saidas.empty());
}

TEST(Inicio, TheIntegradorNameIsASettingComparedAsAFileName) {
  Casa casa;
  casa.ajuste(s("Integrador"), s("Processo"), s("integrador-sim"));
  Montagem m(casa);
  ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
  EXPECT_EQ(m.processos.perguntados, QStringList{s("integrador-sim")});

  struct Caso {
    const char* processo;
    const char* procurado;
    bool igual;
  } casos[] = {
      {"integrador", "Integrador.exe", true},
      {"/opt/fiscal/INTEGRADOR", "Integrador.exe", true},
      {"Integrador.EXE", "integrador.exe", true},
      {"/opt/fiscal/integrador", "/opt/fiscal/Integrador.exe", true},
      {"integrador-sim", "Integrador.exe", false},
      {"integradorx", "Integrador.exe", false},
      {"", "Integrador.exe", false},
      {"integrador", "", false},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ProcessosDoSistema::mesmoExecutavel(s(c.processo), s(c.procurado)), c.igual)
        << c.processo << " / " << c.procurado;

  // The real process list holds this test program and not a made-up one.
  ProcessosDoSistema sistema;
  EXPECT_TRUE(sistema.ProcessoEmExecucao(QCoreApplication::applicationFilePath()));
  EXPECT_TRUE(sistema.ProcessoEmExecucao(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper() +
                                         s(".exe")));
  EXPECT_FALSE(sistema.ProcessoEmExecucao(s("NaoExisteNenhum-7f3a.exe")));
}

// Each failure of the start-up: its messages and whether the program ends.
TEST(Inicio, EveryFailureBehavesAsDocumented) {
  struct Caso {
    const char* nome;
    std::function<void(Casa&, Montagem&)> preparar;
    bool encerra;
    // Expected messages, each as "line1|line2|line3"; "%1" is the sale database path.
    std::vector<const char*> mensagens;
  };
  const std::vector<Caso> casos = {
      {"sem Config.dat", [](Casa& c, Montagem&) { QFile::remove(c.configDat()); }, true,
       {"Erro ao ler o arquivo de configuração||", "Não foi possível concetar-se a base de dados: ||"}},
      {"base de dados inacessível",
       [](Casa& c, Montagem&) {
         writePathFile(c.configDat(), {c.home() + s("/dados/NAOEXISTE.FDB"), s("01"), {}});
       },
       true, {"Não foi possível concetar-se a base de dados: %1/dados/NAOEXISTE.FDB||"}},
      {"sem Integrador", [](Casa&, Montagem& m) { m.processos.emExecucao = false; }, true,
       {"Não foi possivel encontrar o Integrador Fiscal|Esse aplicativo deve ser iniciado pelo integrador fiscal|"
        "Processo esperado: Integrador.exe ([Integrador] Processo)"}},
      {"sem server.dat", [](Casa& c, Montagem&) { QFile::remove(c.serverDat()); }, true,
       {"Não foi possível encontrar o servidor||"}},
      {"retaguarda inacessível",
       [](Casa& c, Montagem&) {
         writePathFile(c.serverDat(), {c.home() + s("/dados/SUMIU.FDB"), s("01"), {}});
       },
       true, {"Não foi possível concetar-se ao servidor||"}},
      {"balança não liga",
       [](Casa& c, Montagem& m) {
         c.sql(s("update TBOPCOES set BALANCA = 'S', MODELO = 'URANO', PORTA = 'COM3'"));
         m.balanca.liga = false;
       },
       false, {"Não foi possível iniciar a balança||verifique as configurações da balança"}},
      {"leitor não liga",
       [](Casa& c, Montagem& m) {
         c.sql(s("update TBOPCOES set LEITORFIXO = 'S', PORTALIETOR = 'COM4'"));
         m.leitor.liga = false;
       },
       false, {"Erro ao iniciar o Leitor|Verifique-o antes de continuar|"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Casa casa;
    Montagem m(casa);
    caso.preparar(casa, m);
    EXPECT_EQ(m.iniciar(), caso.encerra ? Terminal::Inicio::Encerrar : Terminal::Inicio::Continuar);
    QStringList esperadas, vistas;
    for (const char* t : caso.mensagens) esperadas << s(t).replace(s("%1"), casa.home());
    for (const auto& msg : m.dialogs.messages()) vistas << msg.text();
    EXPECT_EQ(vistas, esperadas);
    EXPECT_FALSE(m.dialogs.waitOpen());
    // The program has not logged anybody in and left no item table behind on failure.
    if (caso.encerra) {
      EXPECT_EQ(m.terminal.itens(), nullptr);
    }
  }
}

// A SAT library that does not load is said at start-up like the other devices
// (message, EPDV.log, status bar), and the terminal goes on; a library that
// loads, or no SAT configured, says nothing.
TEST(Inicio, ASatLibraryThatDoesNotLoadIsSaidAtStartUp) {
  {
    Casa casa;
    casa.ajuste(s("SAT"), s("Modelo"), s("1"));
    casa.ajuste(s("SAT"), s("NomeDLL"), casa.home() + s("/lib/libsat-nao-existe.so"));
    Montagem m(casa);
    ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
    QStringList vistas;
    for (const auto& msg : m.dialogs.messages()) vistas << msg.text();
    EXPECT_EQ(vistas, QStringList{s("Não foi possível carregar a biblioteca do SAT|libsat-nao-existe.so|"
                                    "verifique as configurações do SAT")});
    EXPECT_EQ(m.caixa.indicador(Caixa::kPainelDispositivo), s("SAT NÃO CARREGADO"));
    QFile log(casa.erros());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(texto.contains(s("FrmPrincipal - Iniciar o SAT"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(s("libsat-nao-existe.so"))) << texto.toStdString();
    EXPECT_EQ(m.dados.erros().FormAtual(), s("FrmPrincipal"));
    EXPECT_TRUE(m.saidas.empty());
  }
  {
    Casa casa;
    casa.configurarSatEmulador();
    Montagem m(casa);
    ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
    EXPECT_TRUE(m.dialogs.messages().empty()) << m.dialogs.firstLines().join(u'|').toStdString();
    EXPECT_TRUE(m.caixa.indicador(Caixa::kPainelDispositivo).isEmpty());
  }
}

TEST(Inicio, DevicesStartOnTheirConfiguredPorts) {
  Casa casa;
  casa.sql(s("update TBOPCOES set BALANCA = 'S', MODELO = 'FILIZOLA', PORTA = 'COM3', "
             "LEITORFIXO = 'S', PORTALIETOR = 'COM4'"));
  Montagem m(casa);
  ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
  EXPECT_TRUE(m.dialogs.messages().empty());
  EXPECT_EQ(m.balanca.chamadas, QStringList{s("FILIZOLA@COM3")});
  EXPECT_EQ(m.leitor.chamadas, QStringList{s("COM4")});
  EXPECT_TRUE(m.caixa.leitorFixo);
}

// Option values that are null, lower case or switched on.
TEST(Inicio, OptionValues) {
  struct Caso {
    const char* nome;
    const char* sql;
    std::function<void(const Caixa&)> confere;
  };
  const std::vector<Caso> casos = {
      {"COR_LISTAITENS e TM nulos", "update TBOPCOES set COR_LISTAITENS = null, TM = null",
       [](const Caixa& c) {
         EXPECT_FALSE(c.corLista().isValid());  // the button-face colour
         EXPECT_EQ(c.esperaMs, 0);
       }},
      {"cor de sistema", "update TBOPCOES set COR_LISTAITENS = -16777201",  // clBtnFace
       [](const Caixa& c) { EXPECT_FALSE(c.corLista().isValid()); }},
      {"TM e cor", "update TBOPCOES set TM = 120, COR_LISTAITENS = 255",
       [](const Caixa& c) {
         EXPECT_EQ(c.esperaMs, 120);
         EXPECT_EQ(c.corLista(), QColor(255, 0, 0));
       }},
      {"CARGA minúsculo com carga pendente", "update TBOPCOESGERAIS set CARGA = 's'",
       [](const Caixa& c) { EXPECT_TRUE(c.cargaAtiva); }},
      {"LEITORFIXO minúsculo", "update TBOPCOES set LEITORFIXO = 's'",
       [](const Caixa& c) { EXPECT_FALSE(c.leitorFixo); }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Casa casa;
    casa.sql(s(caso.sql));
    Montagem m(casa);
    ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
    EXPECT_TRUE(m.dialogs.messages().empty());
    caso.confere(m.caixa);
  }
}

TEST(Inicio, LoadPendingPanelFollowsTheOptionsWhenLoadsAreOn) {
  Casa casa;
  casa.sql(s("update TBOPCOESGERAIS set CARGA = 'S'"));
  casa.sql(s("update TBOPCOES set RCARGA = 'S'"));
  Montagem m(casa);
  ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
  EXPECT_EQ(m.caixa.indicador(Caixa::kPainelCarga), s("CARGA PENDENTE"));

  // Received meanwhile: a reconnection re-reads the options and clears the panel.
  {
    fb::Transaction tx(m.dados.bdGerente());
    fb::Statement(tx, s("update TBOPCOES set RCARGA = 'N'")).execute();
    tx.commit();
  }
  m.terminal.Reconectar();
  EXPECT_EQ(m.caixa.indicador(Caixa::kPainelCarga), QString());
  EXPECT_TRUE(m.dados.bdGerente().isAttached());
  // The counters and the log work on the new connection.
  EXPECT_FALSE(m.dados.counters().ProximoCodigo(s("logpdv")).isEmpty());
}

TEST(Inicio, LoadPanelIsLeftAloneWhenLoadsAreOff) {
  Casa casa;
  casa.sql(s("update TBOPCOES set RCARGA = 'S'"));
  Montagem m(casa);
  m.caixa.setIndicador(Caixa::kPainelCarga, s("anterior"));
  ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
  EXPECT_EQ(m.caixa.indicador(Caixa::kPainelCarga), s("anterior"));
}

}  // namespace
