// The sales-of-the-period window through its entry point's window: default dates,
// the keyboard road to each button, the file written and announced, F5.
#include "SpedSintegraLoja.h"

#include "paf/ui/FrmVendasPeriodo.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using namespace test;

TEST(SpedFrmVendasPeriodo, DatasPadraoEArquivosPeloTeclado) {
  CasaDeTeste casa;
  casa.clock.setNow(QDateTime(QDate(2024, 3, 3), QTime(8, 0, 0)));
  int menu = 0;
  FrmVendasPeriodo w(casa.ctx, [&menu] { ++menu; });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("PAF- Vendas do período"));
  EXPECT_EQ(w.abas()->tabText(0), QStringLiteral("Convênio 57/95"));
  EXPECT_EQ(w.abas()->tabText(1), QStringLiteral("COTEPE 09/08"));
  for (QDateEdit* ini : {w.Di(), w.di2()}) EXPECT_EQ(ini->date(), kDia1);
  for (QDateEdit* fim : {w.DF(), w.df2()}) EXPECT_EQ(fim->date(), kDia2);

  // Sintegra tab: Enter, Enter reaches the button; Space presses it.
  w.Di()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), w.btSintegra());
  QTest::keyClick(w.btSintegra(), Qt::Key_Space);
  ASSERT_FALSE(w.ultimoArquivo().isEmpty()) << casa.dialogs.last()->text().toStdString();
  EXPECT_EQ(casa.dialogs.last()->linha1, QStringLiteral("Sucesso!"));
  EXPECT_EQ(w.focusWidget(), w.btSintegra());

  // SPED tab.
  w.abas()->setCurrentIndex(1);
  casa.clock.advance(1000);
  w.btSped()->click();
  ASSERT_FALSE(w.ultimoArquivo().isEmpty()) << casa.dialogs.last()->text().toStdString();
  EXPECT_TRUE(linhasArquivo(w.ultimoArquivo()).first().startsWith(QLatin1String("|0000|005|0|01032024|02032024|")));
  EXPECT_EQ(casa.arquivos().size(), 2);

  QTest::keyClick(&w, Qt::Key_F5);
  EXPECT_EQ(menu, 1);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace ventara
