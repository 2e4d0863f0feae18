// "Cadastro de POS" typed by keyboard in the real window over the demo database:
// a new terminal refused without description or serial, not saved when the
// confirmation is denied, saved when confirmed; a change abandoned; the window not
// closing while editing; a deletion. The acquirer code and ADAPTADA stay as they were.
#include "payment/ui/FrmCadPOS.h"
#include "DemoData.h"
#include "support/DemoTemplate.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace ventara;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

std::vector<fb::Row> terminais(fb::Database& db) {
  fb::Transaction tx(db);
  fb::Statement st(tx, s("select * from TB_MFE_POS order by ID"));
  return st.all();
}

TEST(CadastroPos, IncluiAlteraEExcluiPeloTeclado) {
  auto db = test::freshDatabase(test::demoTemplate());
  ScriptedDialogs dlg;
  FrmCadPOS j(*db, dlg);
  j.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
  j.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
  EXPECT_EQ(j.windowTitle(), s("Dorvali - Cadastro de POS"));
  const size_t antes = terminais(*db).size();
  ASSERT_EQ(j.grade()->rowCount(), int(antes));
  ASSERT_GE(antes, 1u);
  // The request key is not listed.
  for (int c = 0; c < j.grade()->columnCount(); ++c)
    EXPECT_NE(j.grade()->horizontalHeaderItem(c)->text(), s("CHAVEREQUISICAO"));
  EXPECT_EQ(j.edChave()->echoMode(), QLineEdit::PasswordEchoOnEdit);

  // F2: a new row; F10 without a description, then without a serial.
  QTest::keyClick(j.grade(), Qt::Key_F2);
  EXPECT_EQ(j.lbId()->text(), QString());
  EXPECT_TRUE(j.edDescricao()->hasFocus());
  QTest::keyClick(j.edDescricao(), Qt::Key_F10);
  EXPECT_EQ(dlg.last()->linha1, s("Informe a descrição do PSO"));
  QTest::keyClicks(j.edDescricao(), s("POS CAIXA 3"));
  QTest::keyClick(j.edDescricao(), Qt::Key_F10);
  EXPECT_EQ(dlg.last()->linha1, s("Informe o Serial do POS"));
  EXPECT_TRUE(j.edSerial()->hasFocus());
  QTest::keyClicks(j.edSerial(), s("SN-778"));
  QTest::keyClick(j.edSerial(), Qt::Key_Return);
  EXPECT_TRUE(j.edIdLoja()->hasFocus());
  QTest::keyClicks(j.edIdLoja(), s("000009"));
  QTest::keyClick(j.edIdLoja(), Qt::Key_Return);
  QTest::keyClicks(j.edChave(), s("segredo-da-loja"));

  // Esc while editing: the window stays.
  QTest::keyClick(j.edChave(), Qt::Key_Escape);
  EXPECT_TRUE(j.isVisible());

  // Not confirmed: nothing saved, the cursor on the description.
  dlg.answerMessage(kMrNo);
  QTest::keyClick(j.edChave(), Qt::Key_F10);
  EXPECT_EQ(dlg.last()->linha1, s("Confirma as informações?"));
  EXPECT_TRUE(j.edDescricao()->hasFocus());
  EXPECT_EQ(terminais(*db).size(), antes);

  dlg.answerMessage(kMrYes);
  QTest::keyClick(j.edDescricao(), Qt::Key_F10);
  auto linhas = terminais(*db);
  ASSERT_EQ(linhas.size(), antes + 1);
  const fb::Row& novo = linhas.back();
  EXPECT_EQ(novo.text(s("DESCRICAO")), s("POS CAIXA 3"));
  EXPECT_EQ(novo.text(s("SERIAL")), s("SN-778"));
  EXPECT_EQ(novo.text(s("IDLOJA")), s("000009"));
  EXPECT_EQ(novo.text(s("CHAVEREQUISICAO")), s("segredo-da-loja"));
  EXPECT_TRUE(novo.isNull(s("IDCRED")));
  EXPECT_EQ(j.grade()->rowCount(), int(antes + 1));
  EXPECT_EQ(j.lbId()->text(), QString::number(novo.integer(s("ID"))));
  for (const auto& m : dlg.messages()) EXPECT_FALSE(m.text().contains(s("segredo-da-loja")));

  // F5 on the first row, a change abandoned with F7: the row as it was.
  j.grade()->setCurrentCell(0, 0);
  const QString original = j.edDescricao()->text();
  QTest::keyClick(j.grade(), Qt::Key_F5);
  j.edDescricao()->clear();
  QTest::keyClicks(j.edDescricao(), s("OUTRO NOME"));
  dlg.answerMessage(kMrYes);
  QTest::keyClick(j.edDescricao(), Qt::Key_F7);
  EXPECT_EQ(dlg.last()->linha1, s("Abandonar alterações?"));
  EXPECT_EQ(j.edDescricao()->text(), original);
  EXPECT_EQ(terminais(*db)[0].text(s("DESCRICAO")), original);

  // F5 then F10: the change saved, the acquirer code and ADAPTADA kept.
  const fb::Row primeiro = terminais(*db)[0];
  QTest::keyClick(j.grade(), Qt::Key_F5);
  j.edSerial()->clear();
  QTest::keyClicks(j.edSerial(), s("RANDOM"));
  dlg.answerMessage(kMrYes);
  QTest::keyClick(j.edSerial(), Qt::Key_F10);
  const fb::Row alterado = terminais(*db)[0];
  EXPECT_EQ(alterado.text(s("SERIAL")), s("RANDOM"));
  EXPECT_EQ(alterado.text(s("ADAPTADA")), primeiro.text(s("ADAPTADA")));
  EXPECT_EQ(alterado.integer(s("IDCRED")), primeiro.integer(s("IDCRED")));

  // F6 on the new row: denied, then confirmed.
  j.grade()->setCurrentCell(int(antes), 0);
  dlg.answerMessage(kMrNo);
  QTest::keyClick(j.grade(), Qt::Key_F6);
  EXPECT_EQ(dlg.last()->linha1, s("Excluir registro?"));
  EXPECT_EQ(terminais(*db).size(), antes + 1);
  dlg.answerMessage(kMrYes);
  QTest::keyClick(j.grade(), Qt::Key_F6);
  EXPECT_EQ(terminais(*db).size(), antes);
  EXPECT_EQ(j.grade()->rowCount(), int(antes));

  QTest::keyClick(j.grade(), Qt::Key_Escape);
  EXPECT_FALSE(j.isVisible());
}

}  // namespace
