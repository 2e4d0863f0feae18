// The about window: its title fits a window manager's title bar beside the
// icon and buttons, and its texts show whole.
#include "support/TextoVisivel.h"
#include "terminal/ui/FrmSobre.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace ventara {
namespace {

TEST(Sobre, TituloEVersaoInteiros) {
  FrmSobre janela(QStringLiteral(VENTARA_VERSION));
  janela.show();
  QApplication::processEvents();
  QFont negrito = janela.font();
  negrito.setBold(true);
  // Icon, minimise, maximise and close take about 150 px of a title bar.
  EXPECT_GE(janela.width(), QFontMetrics(negrito).horizontalAdvance(janela.windowTitle()) + 150);
  const auto labels = janela.findChildren<QLabel*>();
  ASSERT_GE(labels.size(), 2);
  for (const QLabel* l : labels) EXPECT_EQ(test::textoCortado(l), QString()) << l->text().toStdString();
}

}  // namespace
}  // namespace ventara
