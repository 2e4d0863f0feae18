// A message is read whole, however long its lines: every line wraps inside the
// window (a long word or path too), and the window grows for them.
#include "common/ui/FrmMensagem.h"
#include "support/TextoVisivel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace ventara {
namespace {

TEST(MensagemLonga, CadaLinhaApareceInteira) {
  const QString caminho = QStringLiteral("/srv/ventara/dados/lojas/mercadinho-ventara/caixa-01/BDGERENTE.FDB");
  const QString erroBanco =
      QStringLiteral("Não foi possível concetar-se a base de dados: ") + caminho +
      QStringLiteral(" (I/O error during \"open\" operation for file; Error while trying to open file; "
                     "No such file or directory)");
  struct Caso {
    const char* nome;
    QChar tipo;
    QString l1, l2, l3;
  };
  const Caso casos[] = {
      {"first line of a connection error", u'!', erroBanco, QString(), QString()},
      {"second line", u'!', QStringLiteral("Erro ao gravar a venda"), erroBanco, QString()},
      {"all three long", u'!', erroBanco, erroBanco, erroBanco + erroBanco},
      {"a word wider than the window", u'!', QString(120, u'X'), caminho + caminho + caminho, QString()},
      {"question", u'?', erroBanco, erroBanco, QStringLiteral("Deseja tentar de novo?")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    FrmMensagem m(c.l1, c.l2, c.l3, QStringLiteral("1"), c.tipo, QStringLiteral("Ventara"));
    m.show();
    QApplication::processEvents();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(test::textoCortado(m.label(i)), QString()) << "line " << i;
    EXPECT_LE(m.height(), m.screen()->geometry().height());
    QPushButton* botao = c.tipo == u'!' ? m.botaoOk() : m.botaoSim();
    EXPECT_TRUE(m.rect().contains(QRect(botao->mapTo(&m, QPoint(0, 0)), botao->size())));
    m.close();
  }
}

// Short messages keep their usual size.
TEST(MensagemLonga, CurtaMantemOTamanho) {
  FrmMensagem info(QStringLiteral("Venda gravada"), QString(), QString(), QStringLiteral("1"), u'!',
                   QStringLiteral("Ventara"));
  EXPECT_EQ(info.size(), QSize(460, 183));
  EXPECT_EQ(info.label(1)->text(), QStringLiteral("Venda gravada"));
  FrmMensagem pergunta(QStringLiteral("Cancelar a venda?"), QString(), QString(), QStringLiteral("2"), u'?',
                       QStringLiteral("Ventara"));
  EXPECT_EQ(pergunta.size(), QSize(430, 173));
}

}  // namespace
}  // namespace ventara
