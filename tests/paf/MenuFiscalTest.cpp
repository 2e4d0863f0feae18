// The fiscal menu: the option entry rule as a table, and the window typed into
// by keyboard (digits only, captions, Enter runs, empty Enter, Esc/F5, an option
// without action, an action that fails, the menu never opened twice).
#include "paf/MenuFiscal.h"
#include "paf/ui/FrmMenuFiscal.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ventara {
namespace {

const QString kIncorreta = QString::fromUtf8(kOpcaoIncorreta);

TEST(MenuFiscal, LegendaEEnterPorTexto) {
  struct Caso {
    const char* campo;
    LegendaMenuFiscal legenda;  // after the key
    int opcao;                  // Enter
    bool limpa;
    bool aviso;
  };
  const Caso casos[] = {
      {"", {}, 0, false, true},
      {"1", {QStringLiteral("01 - LX"), false}, 1, false, false},
      {"01", {QStringLiteral("01 - LX"), false}, 1, false, false},
      {"14", {QStringLiteral("14 - DAV EMITIDOS"), false}, 14, false, false},
      {"10", {QString::fromUtf8("10 - IDENTIFICAÇÃO DO PAF-ECF"), false}, 10, false, false},
      {"15", {kIncorreta, true}, 0, true, false},
      {"0", {kIncorreta, true}, 0, true, false},
      {"00", {kIncorreta, true}, 0, true, false},
      {"99", {kIncorreta, true}, 0, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    const QString campo = QString::fromLatin1(c.campo);
    EXPECT_EQ(legendaMenuFiscal(campo), c.legenda);
    const EnterMenuFiscal e = enterMenuFiscal(campo);
    EXPECT_EQ(e.opcao, c.opcao);
    EXPECT_EQ(e.limparCampo, c.limpa);
    EXPECT_EQ(!e.aviso.isEmpty(), c.aviso);
    if (c.opcao > 0 || c.limpa) {
      EXPECT_EQ(e.legenda, c.legenda);
    }
  }
  for (int i = 1; i <= kOpcoesMenuFiscal; ++i)
    EXPECT_TRUE(rotuloOpcaoMenuFiscal(i).startsWith(QStringLiteral("%1 - ").arg(i, 2, 10, QLatin1Char('0'))));
  EXPECT_EQ(rotuloOpcaoMenuFiscal(11), QString::fromUtf8("11 - VENDAS DO PERÍODO"));
  EXPECT_TRUE(rotuloOpcaoMenuFiscal(15).isEmpty());
}

TEST(MenuFiscal, TeclasAceitas) {
  EXPECT_TRUE(teclaAceitaMenuFiscal(Qt::Key_5, u"5"));
  for (int k : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
    EXPECT_TRUE(teclaAceitaMenuFiscal(k, u""));
  EXPECT_FALSE(teclaAceitaMenuFiscal(Qt::Key_A, u"a"));
  EXPECT_FALSE(teclaAceitaMenuFiscal(Qt::Key_Minus, u"-"));
  EXPECT_FALSE(teclaAceitaMenuFiscal(Qt::Key_Space, u" "));
}

struct Janela {
  ScriptedDialogs dialogs;
  std::array<int, kOpcoesMenuFiscal> chamadas{};
  AcoesMenuFiscal acoes() {
    AcoesMenuFiscal a;
    for (int i = 0; i < kOpcoesMenuFiscal; ++i) a[size_t(i)] = [this, i] { ++chamadas[size_t(i)]; };
    return a;
  }
};

TEST(MenuFiscal, JanelaPeloTeclado) {
  Janela j;
  FrmMenuFiscal w(j.dialogs, j.acoes());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Ventara 1.01 - Menu Fiscal"));
  EXPECT_EQ(QApplication::focusWidget(), w.campoOpcao());
  EXPECT_TRUE(w.campoOpcao()->text().isEmpty());
  EXPECT_TRUE(w.legenda()->text().isEmpty());

  // Letters and signs are dropped; "1" then "4" shows both captions in black.
  QTest::keyClicks(w.campoOpcao(), QStringLiteral("a-"));
  EXPECT_TRUE(w.campoOpcao()->text().isEmpty());
  QTest::keyClick(w.campoOpcao(), Qt::Key_1);
  EXPECT_EQ(w.legenda()->text(), QStringLiteral("01 - LX"));
  EXPECT_FALSE(w.legendaEmErro());
  QTest::keyClick(w.campoOpcao(), Qt::Key_4);
  EXPECT_EQ(w.legenda()->text(), QStringLiteral("14 - DAV EMITIDOS"));
  QTest::keyClick(w.campoOpcao(), Qt::Key_Return);
  EXPECT_EQ(j.chamadas[13], 1);
  EXPECT_EQ(QApplication::focusWidget(), w.campoOpcao());

  // "15": red while typing; Enter keeps it red and empties the field, runs nothing.
  w.campoOpcao()->clear();
  QTest::keyClicks(w.campoOpcao(), QStringLiteral("15"));
  EXPECT_EQ(w.legenda()->text(), kIncorreta);
  EXPECT_TRUE(w.legendaEmErro());
  QTest::keyClick(w.campoOpcao(), Qt::Key_Return);
  EXPECT_EQ(w.legenda()->text(), kIncorreta);
  EXPECT_TRUE(w.legendaEmErro());
  EXPECT_TRUE(w.campoOpcao()->text().isEmpty());
  int total = 0;
  for (int c : j.chamadas) total += c;
  EXPECT_EQ(total, 1);

  // Enter on the empty field: a clear message, no conversion error, nothing run.
  QTest::keyClick(w.campoOpcao(), Qt::Key_Return);
  ASSERT_EQ(j.dialogs.messages().size(), 1u);
  EXPECT_TRUE(j.dialogs.last()->linha2.contains(QStringLiteral("01 a 14")));

  // "7" runs option 7; F5 closes.
  QTest::keyClick(w.campoOpcao(), Qt::Key_7);
  QTest::keyClick(w.campoOpcao(), Qt::Key_Enter);
  EXPECT_EQ(j.chamadas[6], 1);
  QTest::keyClick(w.campoOpcao(), Qt::Key_F5);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST(MenuFiscal, OpcaoSemAcaoOuQueFalhaNaoFechaOMenu) {
  Janela j;
  AcoesMenuFiscal acoes = j.acoes();
  acoes[4] = {};
  acoes[9] = [] { throw std::runtime_error("Impressora fiscal não configurada"); };
  FrmMenuFiscal w(j.dialogs, acoes);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::keyClicks(w.campoOpcao(), QStringLiteral("5"));
  QTest::keyClick(w.campoOpcao(), Qt::Key_Return);
  ASSERT_NE(j.dialogs.last(), nullptr);
  EXPECT_TRUE(j.dialogs.last()->linha2.contains(QStringLiteral("não está disponível")));
  w.campoOpcao()->clear();
  QTest::keyClicks(w.campoOpcao(), QStringLiteral("10"));
  QTest::keyClick(w.campoOpcao(), Qt::Key_Return);
  EXPECT_EQ(j.dialogs.last()->linha2, QString::fromUtf8("Impressora fiscal não configurada"));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w.campoOpcao());
  QTest::keyClick(w.campoOpcao(), Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

// F5 in a window the menu opened calls exibirMenuFiscal again: nothing happens.
TEST(MenuFiscal, NaoAbreDuasVezes) {
  Janela j;
  int aberturasInternas = 0;
  AcoesMenuFiscal acoes = j.acoes();
  acoes[5] = [&] {
    EXPECT_TRUE(menuFiscalAberto());
    exibirMenuFiscal(j.dialogs, j.acoes());  // returns at once
    ++aberturasInternas;
  };
  QTimer::singleShot(0, [] {
    auto* w = dynamic_cast<FrmMenuFiscal*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->campoOpcao(), Qt::Key_6);
    QTest::keyClick(w->campoOpcao(), Qt::Key_Return);
    QTest::keyClick(w->campoOpcao(), Qt::Key_Escape);
    if (w->isVisible()) w->reject();
  });
  exibirMenuFiscal(j.dialogs, acoes);
  EXPECT_EQ(aberturasInternas, 1);
  EXPECT_FALSE(menuFiscalAberto());
}

}  // namespace
}  // namespace ventara
