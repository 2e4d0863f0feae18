#include "common/ui/EditSenha.h"
#include "common/ui/FrmAguarde.h"
#include "common/ui/FrmEntreTexto.h"
#include "common/ui/FrmMensagem.h"
#include "common/ui/QtDialogs.h"
#include "support/Modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::digitar;
using test::quandoModal;
using test::tecla;

struct CasoMensagem {
  const char* tipo;
  const char* padrao;
  std::vector<int> teclas;
  int esperado;
};

class MensagemTeclas : public ::testing::TestWithParam<CasoMensagem> {};

TEST_P(MensagemTeclas, AnswersByKeyboard) {
  const CasoMensagem& c = GetParam();
  QtDialogs dialogs;
  QString heading, linha3;
  int altura = 0;
  quandoModal([&](QWidget* w) {
    auto* m = dynamic_cast<FrmMensagem*>(w);
    ASSERT_NE(m, nullptr);
    heading = m->titulo()->text();
    linha3 = m->label(3)->text();
    altura = m->height();
    for (int k : c.teclas) tecla(w, k);
  });
  EXPECT_EQ(dialogs.Mensagem("Linha um", "Linha dois", "Linha tres", c.padrao, c.tipo), c.esperado);
  EXPECT_EQ(linha3, "Linha tres");
  if (QString(c.tipo) == "!") {
    EXPECT_EQ(heading, "Dorvali - Atenção ");
    EXPECT_EQ(altura, 183);
  } else {
    EXPECT_EQ(heading, "Ventara - Atenção");
    EXPECT_EQ(altura, 173);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MensagemTeclas,
    ::testing::Values(CasoMensagem{"!", "1", {Qt::Key_Return}, kMrOk},
                      CasoMensagem{"!", "2", {Qt::Key_Escape}, kMrOk},
                      CasoMensagem{"!", "1", {Qt::Key_O}, kMrOk},
                      CasoMensagem{"?", "1", {Qt::Key_Return}, kMrYes},
                      CasoMensagem{"?", "2", {Qt::Key_Enter}, kMrNo},
                      CasoMensagem{"?", "1", {Qt::Key_Escape}, kMrNo},
                      CasoMensagem{"?", "1", {Qt::Key_Tab, Qt::Key_Return}, kMrNo},
                      CasoMensagem{"?", "2", {Qt::Key_Left, Qt::Key_Return}, kMrYes},
                      CasoMensagem{"?", "2", {Qt::Key_S}, kMrYes},
                      CasoMensagem{"?", "1", {Qt::Key_N}, kMrNo}));

TEST(Mensagem, CloseButtonAnswersTwoAndInvalidKindShowsNothing) {
  QtDialogs dialogs;
  quandoModal([](QWidget* w) {
    auto* m = dynamic_cast<FrmMensagem*>(w);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->botaoFechar(), nullptr);
    m->botaoFechar()->click();
  });
  EXPECT_EQ(dialogs.Mensagem("a", "b", "c", "1", "!"), kMrCancel);

  // No window may open: the call must come back without a modal loop.
  EXPECT_EQ(dialogs.Mensagem("a", "b", "c", "1", "x"), kMrNone);
  EXPECT_EQ(dialogs.Mensagem("a", "b", "c", "1", ""), kMrNone);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Mensagem, LongThirdLineGrowsTheWindowAndWraps) {
  const QString longa(300, QChar(u'x'));
  FrmMensagem info("a", "", longa, "1", u'!', "Ventara");
  EXPECT_EQ(info.height(), 300 / 60 * 14 + 155);
  EXPECT_TRUE(info.label(3)->wordWrap());
  FrmMensagem pergunta("a", "", longa, "2", u'?', "Ventara");
  EXPECT_EQ(pergunta.height(), 300 / 80 * 14 + 159);
  EXPECT_TRUE(pergunta.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(pergunta.focusWidget(), pergunta.botaoNao());
}

TEST(InputBox, TypesCapitalsAfterTheInitialTextAndAnswersOnEnter) {
  QtDialogs dialogs;
  QString mostrado, titulo;
  quandoModal([&](QWidget* w) {
    auto* f = dynamic_cast<FrmEntreTexto*>(w);
    ASSERT_NE(f, nullptr);
    titulo = f->windowTitle();
    EXPECT_EQ(f->edit()->cursorPosition(), 3);
    digitar(w, "o 1");
    mostrado = f->edit()->text();
    tecla(w, Qt::Key_Return);
  });
  EXPECT_EQ(dialogs.inputBox("Nome do cliente", "Digite o nome", "joa", "Dorvali - Pesquisa"), "JOAO 1");
  EXPECT_EQ(mostrado, "JOAO 1");
  EXPECT_EQ(titulo, "Dorvali - Pesquisa");
}

TEST(InputBox, BarcodeHeadingRefusesTheFourteenthCharacter) {
  QtDialogs dialogs;
  QString mostrado;
  quandoModal([&](QWidget* w) {
    digitar(w, "78912340000199");
    mostrado = dynamic_cast<FrmEntreTexto*>(w)->edit()->text();
    tecla(w, Qt::Key_Enter);
  });
  EXPECT_EQ(dialogs.inputBox("Código de barras", "", "", "Dorvali - Pesquisa"), "7891234000019");
  EXPECT_EQ(mostrado, "7891234000019");
}

TEST(InputBox, EscAndCancelAnswerEmpty) {
  QtDialogs dialogs;
  quandoModal([](QWidget* w) {
    digitar(w, "abc");
    tecla(w, Qt::Key_Escape);
  });
  EXPECT_EQ(dialogs.inputBox("Produto", "", "X", ""), "");
  quandoModal([](QWidget* w) { dynamic_cast<FrmEntreTexto*>(w)->botaoCancelar()->click(); });
  FrmEntreTexto box("Produto", "", "X", "", 0);
  EXPECT_TRUE(box.executar().isNull());
}

TEST(WaitWindow, ClosesOnAnyKeyAndOnItsTimer) {
  QWidget principal;
  principal.show();
  QtDialogs dialogs(&principal);
  dialogs.waitShow("Iniciando o servidor, aguarde...");
  FrmAguarde& w = dialogs.aguarde();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.texto(), "Iniciando o servidor, aguarde...");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  QTest::keyClick(&w, Qt::Key_X);
  EXPECT_FALSE(w.isVisible());

  // Automatic closing off: nothing but a key or waitClose closes it.
  w.setFechamentoAutomatico(false);
  dialogs.waitShow("Cancelando a venda! Aguarde...");
  EXPECT_FALSE(w.timerArmado());
  dialogs.waitClose();
  EXPECT_FALSE(w.isVisible());

  w.setFechamentoAutomatico(true);
  dialogs.waitShow("Aguarde...");
  EXPECT_TRUE(w.timerArmado());
  QTest::qWait(FrmAguarde::kAutoCloseMs / 2);
  EXPECT_TRUE(w.isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), FrmAguarde::kAutoCloseMs * 2);
  EXPECT_FALSE(w.isVisible());
}

TEST(EditSenha, ShowsOneHashPerCharacterAndKeepsTheText) {
  EditSenha e;
  e.setMaiusculas(true);
  QTest::keyClicks(&e, "ab12");
  EXPECT_EQ(e.senha(), "AB12");
  EXPECT_EQ(e.displayText(), "####");
  e.setMaiusculas(false);
  QTest::keyClicks(&e, "c");
  EXPECT_EQ(e.senha(), "AB12c");
}

}  // namespace
}  // namespace ventara
