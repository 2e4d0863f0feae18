// The Integrador beside the terminal: "Verificar Integrador" with its three looks,
// the start-up look only when the terminal uses the Integrador, and the MFE menu
// opening the card terminal registry.
#include "Casa.h"
#include "VendaComCartao.h"
#include "fiscal/integrador/PresencaIntegrador.h"
#include "payment/ui/FrmCadPOS.h"
#include "support/ScriptedDialogs.h"
#include "terminal/ui/FrmPrincipal.h"
#include "support/Valores.h"

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

TEST(CartaoIntegrador, VerificarIntegradorOlhaTresVezesAntesDeEncerrar) {
  struct Caso {
    int achaNa;  // the look that finds it; 0 = never
    bool presente;
    std::vector<const char*> mensagens;
  } casos[] = {
      {1, true, {"Integrador está presente|"}},
      {2, true,
       {"Não foi possivel encontrar o Integrador Fiscal|Inicie o integrador e clique OK", "Integrador está presente|"}},
      {3, true,
       {"Não foi possivel encontrar o Integrador Fiscal|Inicie o integrador e clique OK",
        "Ainda não foi possivel encontrar o Integrador Fiscal|Inicie o integrador e clique OK",
        "Integrador está presente|"}},
      {0, false,
       {"Não foi possivel encontrar o Integrador Fiscal|Inicie o integrador e clique OK",
        "Ainda não foi possivel encontrar o Integrador Fiscal|Inicie o integrador e clique OK",
        "Não foi possivel encontrar o Integrador Fiscal|O Programa será fechaodo"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.achaNa);
    ScriptedDialogs dlg;
    int olhadas = 0;
    EXPECT_EQ(VerificarIntegrador([&] { return ++olhadas == c.achaNa; }, dlg), c.presente);
    EXPECT_EQ(olhadas, c.achaNa ? c.achaNa : 3);
    QStringList vistas, esperadas;
    for (const auto& m : dlg.messages()) vistas << m.linha1 + u'|' + m.linha2;
    for (const char* e : c.mensagens) esperadas << s(e);
    EXPECT_EQ(vistas, esperadas);
  }
}

// Without the MFE through the Integrador and without card terminals the terminal
// does not need the Integrador; with either it ends when the Integrador is absent.
TEST(CartaoIntegrador, NoInicioOIntegradorSoEExigidoQuandoUsado) {
  struct Caso {
    const char* nome;
    int modelo;
    bool comPos;
    bool exigido;
  } casos[] = {
      {"SAT sem POS", 1, false, false},
      {"SAT com POS", 1, true, true},
      {"MFE pelo Integrador sem POS", 3, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Casa casa;
    casa.ajuste(s("SAT"), s("Modelo"), QString::number(c.modelo));
    if (!c.comPos) casa.sql(s("delete from TB_MFE_POS"));
    Montagem m(casa);
    m.processos.emExecucao = false;
    EXPECT_EQ(m.iniciar(), c.exigido ? Terminal::Inicio::Encerrar : Terminal::Inicio::Continuar);
    EXPECT_EQ(m.processos.perguntados.size(), c.exigido ? 1 : 0);
    EXPECT_EQ(m.dialogs.firstLines().contains(s("Não foi possivel encontrar o Integrador Fiscal")), c.exigido);
  }
}

TEST(CartaoIntegrador, MenuMfeAbreOCadastroDePosEVerificaOIntegrador) {
  Casa casa;
  Montagem m(casa);
  ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
  FrmPrincipal w(m.terminal, m.dialogs);

  bool aberta = false;
  quandoJanela(s("frmCadPOS"), [&](QWidget* j) {
    aberta = true;
    EXPECT_GE(static_cast<FrmCadPOS*>(j)->grade()->rowCount(), 2);
    QTest::keyClick(j, Qt::Key_Escape);
  });
  w.acao(s("Cadastro de POS"))->trigger();
  EXPECT_TRUE(aberta);

  // Present: said so, the program goes on.
  m.dialogs.clear();
  w.acao(s("Verificar Integrador"))->trigger();
  EXPECT_EQ(m.dialogs.firstLines(), QStringList{s("Integrador está presente")});
  EXPECT_FALSE(m.terminal.finalizado());

  // Absent at every look: the program ends.
  m.dialogs.clear();
  m.processos.emExecucao = false;
  m.processos.perguntados.clear();
  w.acao(s("Verificar Integrador"))->trigger();
  EXPECT_EQ(m.processos.perguntados.size(), 3);
  ASSERT_FALSE(m.dialogs.messages().empty());
  EXPECT_EQ(m.dialogs.last()->linha2, s("O Programa será fechaodo"));
  EXPECT_TRUE(m.terminal.finalizado());
}

}  // namespace
