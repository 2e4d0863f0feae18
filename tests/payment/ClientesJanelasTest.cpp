/*
 * Drives the customer search window FrmPesCli and the unregistered-customer panel
 * FrmClienteNaoCadastrado with simulated keys, while ScriptedDialogs records and answers every
 * input box and message. In the window tests, the callback given to quandoModal receives the
 * opened window and checks it. FrmPesCli::procurar then blocks until a key in that callback closes
 * the window, and it returns the chosen customer or nothing. The panel test builds the panel on a
 * plain QWidget and counts its aoConcluir and aoSair callbacks.
 */
#include "common/Dialogs.h"
#include "support/Modal.h"
#include "payment/ui/FrmClienteNaoCadastrado.h"
#include "payment/ui/FrmPesCli.h"
#include "support/TestDatabase.h"
#include "support/TextoVisivel.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "support/LojaDemo.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::digitar;
using test::quandoModal;
using test::tecla;

// Polls cond and runs the Qt event loop in slices of up to 20 ms until cond holds or ms
// milliseconds pass. It returns false on timeout, so callers wrap it in ASSERT_TRUE and stop
// instead of checking a window that is not ready.
bool esperar(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The fixture supplies the demo shop's tx and dialogs used by every window test below.
class JanelaPesCli : public test::LojaDemoComTransacao {};

// The window opens with the search box at once; the answer selects the row; Enter chooses it.
TEST_F(JanelaPesCli, BuscaAoAbrirEEnterEscolhe) {
  // The answer is queued before procurar runs, because the window opens its search box by itself
  // once it appears.
  dialogs.answerInput("GLEICE KELLY");
  quandoModal([&](QWidget* w) {
    auto* janela = static_cast<FrmPesCli*>(w);
    EXPECT_EQ(w->windowTitle(), "Dorvali - Pesquisa de Clientes");
    EXPECT_EQ(janela->painelModo()->text(), "TODOS OS CLIENTES");
    EXPECT_EQ(janela->grade()->rowCount(), 200);
    // The mode label and the current row change only after the first box has been answered, so the
    // test waits for it before checking them.
    ASSERT_TRUE(esperar([&] { return dialogs.inputs().size() == 1; }));
    EXPECT_EQ(dialogs.inputs()[0].initial, "");
    EXPECT_EQ(janela->painelModo()->text(), "F3 - Localizar próximo");
    EXPECT_EQ(janela->grade()->item(janela->grade()->currentRow(), 0)->text(), "GLEICE KELLY ARAÚJO");
    // Typing opens the box pre-filled; Esc in the box (cancel) keeps the selection.
    dialogs.cancelInput();
    // The key goes to the window itself, and the new box opens pre-filled with the typed
    // character.
    digitar(w, "m");
    ASSERT_EQ(dialogs.inputs().size(), 2u);
    EXPECT_EQ(dialogs.inputs()[1].initial, "m");
    EXPECT_EQ(janela->grade()->item(janela->grade()->currentRow(), 0)->text(), "GLEICE KELLY ARAÚJO");
    tecla(w, Qt::Key_Return);
  });
  // The last argument is false, so this terminal gets no wholesale or retail lists.
  const auto escolhido = FrmPesCli::procurar(*tx, dialogs, false);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->cod, demo::kCustomerNoCpf);
}

TEST_F(JanelaPesCli, EscCancelaESetasMovem) {
  quandoModal([&](QWidget* w) {
    auto* janela = static_cast<FrmPesCli*>(w);
    ASSERT_TRUE(esperar([&] { return dialogs.inputs().size() == 1; }));  // empty answer: nothing
    EXPECT_EQ(janela->grade()->currentRow(), 0);
    // The grid and pesquisa() share the current row: Down on the grid moves atual() from 0 to 1.
    tecla(janela->grade(), Qt::Key_Down);
    EXPECT_EQ(janela->pesquisa().atual(), 1);
    tecla(w, Qt::Key_F6);  // not a wholesale terminal: nothing
    EXPECT_EQ(janela->painelModo()->text(), "TODOS OS CLIENTES");
    tecla(w, Qt::Key_Escape);
  });
  // Esc yields an empty result and shows no message.
  EXPECT_FALSE(FrmPesCli::procurar(*tx, dialogs, false));
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(JanelaPesCli, AtacadoEFonetica) {
  quandoModal([&](QWidget* w) {
    auto* janela = static_cast<FrmPesCli*>(w);
    ASSERT_TRUE(esperar([&] { return dialogs.inputs().size() == 1; }));
    tecla(w, Qt::Key_F7);
    EXPECT_EQ(janela->painelModo()->text(), "CLIENTES DE ATACADO");
    // One wholesale and 199 retail customers add up to the 200 rows that F5 lists again.
    EXPECT_EQ(janela->grade()->rowCount(), 1);
    tecla(w, Qt::Key_F6);
    EXPECT_EQ(janela->painelModo()->text(), "CLIENTES DE VAREJO");
    EXPECT_EQ(janela->grade()->rowCount(), 199);
    tecla(w, Qt::Key_F5);
    EXPECT_EQ(janela->grade()->rowCount(), 200);

    // The phonetic filter can be ticked only once phonetic search is on.
    EXPECT_FALSE(janela->filtroFonetico()->isEnabled());
    janela->buscaFonetica()->setChecked(true);
    EXPECT_TRUE(janela->filtroFonetico()->isEnabled());
    janela->filtroFonetico()->setChecked(true);
    dialogs.answerInput("SEBASTIÃO ALVES PINHEIRO");
    // With both boxes ticked, typing opens the phonetic box and narrows the grid to the matches:
    // at least one row, and fewer than the full 200.
    digitar(janela->grade(), "s");
    EXPECT_EQ(dialogs.inputs().back().heading, "Busca Fonética");
    ASSERT_GE(janela->grade()->rowCount(), 1);
    EXPECT_LT(janela->grade()->rowCount(), 200);
    EXPECT_EQ(janela->grade()->item(janela->grade()->currentRow(), 0)->text(), QStringLiteral("SEBASTIÃO ALVES PINHEIRO"));
    tecla(w, Qt::Key_Enter);
  });
  // Unlike the other tests, true here lets F7 and F6 switch to the wholesale and retail lists.
  const auto escolhido = FrmPesCli::procurar(*tx, dialogs, true);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->cod, demo::kCustomerDeceased);
}

// NOME, ENDEREÇO, CPF and APELIDO all show their texts whole at the window's
// size, for every customer of the shop and after a filter changes the list.
TEST_F(JanelaPesCli, ColunasMostramOsTextosInteiros) {
  quandoModal([&](QWidget* w) {
    auto* janela = static_cast<FrmPesCli*>(w);
    ASSERT_TRUE(esperar([&] { return dialogs.inputs().size() == 1; }));
    // Layout must settle before the window width and the cells are measured.
    QCoreApplication::processEvents();
    EXPECT_LE(w->width(), w->screen()->availableGeometry().width());
    // celulasCortadas returns the cells of columns 0 to 3 whose text does not fit; a failure
    // prints the first five. F6 repeats the check on the reloaded retail rows.
    QStringList cortadas = test::celulasCortadas(janela->grade(), {0, 1, 2, 3});
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.mid(0, 5).join(u'\n').toStdString();
    tecla(w, Qt::Key_F6);
    cortadas = test::celulasCortadas(janela->grade(), {0, 1, 2, 3});
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.mid(0, 5).join(u'\n').toStdString();
    tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(FrmPesCli::procurar(*tx, dialogs, true));
}

// The F9 panel: Enter walks the fields, the document takes digits only and is
// checked before leaving, Esc hides the panel.
TEST(PainelNaoCadastrado, TeclasEValidacao) {
  ScriptedDialogs dialogs;
  ClienteNaoCadastrado dados;
  QWidget janela;
  // The panel writes into dados, which the test owns, and it lives inside janela.
  FrmClienteNaoCadastrado painel(dados, dialogs, &janela);
  int concluiu = 0, saiu = 0;
  painel.aoConcluir = [&] { ++concluiu; };
  painel.aoSair = [&] { ++saiu; };
  janela.show();
  // The focus checks below only hold while janela is the active window.
  QApplication::setActiveWindow(&janela);
  painel.abrir();
  ASSERT_TRUE(painel.isVisible());
  EXPECT_TRUE(painel.edNome()->hasFocus());

  QTest::keyClicks(painel.edNome(), "Fulano de Tal");
  QTest::keyClick(painel.edNome(), Qt::Key_Return);
  EXPECT_TRUE(painel.edEnd()->hasFocus());
  QTest::keyClicks(painel.edEnd(), "Rua A, 10");
  QTest::keyClick(painel.edEnd(), Qt::Key_Return);
  EXPECT_TRUE(painel.edDoc()->hasFocus());
  QTest::keyClicks(painel.edDoc(), "12a3-45");
  // edDoc drops every non-digit, so "12a3-45" keeps "12345".
  EXPECT_EQ(painel.edDoc()->text(), "12345");
  // Return on a bad document shows the message, skips aoConcluir and keeps the focus in edDoc.
  QTest::keyClick(painel.edDoc(), Qt::Key_Return);
  EXPECT_EQ(concluiu, 0);
  EXPECT_EQ(dialogs.firstLines(), QStringList{"Numéro do documento inválido"});
  EXPECT_TRUE(painel.edDoc()->hasFocus());

  // Repeated digits pass the check-digit arithmetic but are no one's CPF.
  painel.edDoc()->clear();
  QTest::keyClicks(painel.edDoc(), "11111111111");
  QTest::keyClick(painel.edDoc(), Qt::Key_Return);
  EXPECT_EQ(concluiu, 0);
  // The messages add up: each rejected Return appends one more line.
  EXPECT_EQ(dialogs.firstLines(), (QStringList{"Numéro do documento inválido", "Numéro do documento inválido"}));
  EXPECT_TRUE(painel.edDoc()->hasFocus());

  painel.edDoc()->clear();
  QTest::keyClicks(painel.edDoc(), "52998224725");
  QTest::keyClick(painel.edDoc(), Qt::Key_Return);
  // Only a valid document completes the panel, which copies all three fields into dados.
  EXPECT_EQ(concluiu, 1);
  EXPECT_EQ(dados.nome(), "Fulano de Tal");
  EXPECT_EQ(dados.endereco(), "Rua A, 10");
  EXPECT_EQ(dados.documento(), "52998224725");

  // Esc works from any field, here edEnd, and dados keeps what was completed.
  QTest::keyClick(painel.edEnd(), Qt::Key_Escape);
  EXPECT_EQ(saiu, 1);
  EXPECT_FALSE(painel.isVisible());
  EXPECT_EQ(dados.documento(), "52998224725");  // Esc keeps the values

  painel.abrir();  // F9 again: fields cleared
  EXPECT_TRUE(painel.edNome()->text().isEmpty());
  EXPECT_TRUE(dados.documento().isEmpty());
  QTest::keyClicks(painel.edNome(), "X");
  painel.botaoFechar()->click();
  EXPECT_FALSE(painel.isVisible());
  EXPECT_EQ(saiu, 2);
  // The "X" typed after reopening never reaches dados, because the close button leaves without
  // completing.
  EXPECT_TRUE(dados.nome().isEmpty());
}

}  // namespace
}  // namespace ventara
