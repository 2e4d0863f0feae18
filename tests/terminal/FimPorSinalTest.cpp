// SIGTERM (shutdown, a service manager): the open sale is parked, the
// databases closed and the program ends with exit code 0; a window waiting for
// the operator is closed first.
#include "Casa.h"
#include "terminal/FimPorSinal.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

using namespace ventara;
using namespace ventara::test;

namespace {

TEST(FimPorSinal, AnOpenSaleIsParkedAndTheDatabasesClosed) {
  Casa casa;
  Montagem m(casa);
  FrmPrincipal w(m.terminal, m.dialogs);
  w.setAtrasoLogin(600000);
  bool ocioso = false;
  QObject::connect(&w, &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
  ASSERT_TRUE(m.dados.Criar());
  w.show();
  ASSERT_TRUE(esperar([&] { return ocioso; }));
  m.caixa.operadorAtual = QStringLiteral("CAIXA");
  QTest::keyClicks(w.codigo(), QString::fromLatin1(demo::kProductNormal));
  QTest::keyClick(w.codigo(), Qt::Key_Return);
  ASSERT_TRUE(m.caixa.vendendo());
  const QString venda = m.caixa.codVenda;

  FimPorSinal fim(m.terminal);
  fim.ocupado = [] { return QApplication::activeModalWidget() != nullptr; };
  fim.fecharJanelas = [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  };
  // A window waiting for the operator when the signal comes: closed first.
  bool dialogoFechado = false;
  QTimer::singleShot(0, [&] {
    QDialog d(&w);
    d.setModal(true);
    QTimer::singleShot(20, [] { std::raise(SIGTERM); });
    d.exec();
    dialogoFechado = true;
    EXPECT_TRUE(m.saidas.empty());  // not ended from inside the window
  });
  ASSERT_TRUE(esperar([&] { return !m.saidas.empty(); }, 10000));
  EXPECT_TRUE(dialogoFechado);
  EXPECT_EQ(m.saidas, std::vector<int>{0});
  EXPECT_TRUE(m.terminal.finalizado());
  EXPECT_FALSE(m.dados.bdGerente().isAttached());
  EXPECT_TRUE(m.dialogs.messages().empty()) << m.dialogs.firstLines().join(u'|').toStdString();

  // The sale is among the parked ones, with its item.
  fb::Database db;
  db.attach(casa.venda());
  fb::Transaction tx(db);
  fb::Statement q(tx, QStringLiteral("select count(*) as N from VENDASA a join TBVENDASADET d on "
                                     "d.ID_VENDA_ABT = a.ID where a.COD = :COD"));
  q.set(QStringLiteral("COD"), venda);
  EXPECT_EQ(q.first()->integer(QStringLiteral("N"), 0), 1);
}

}  // namespace
