// A sale with a desired-price item (key D), typed into the real windows and paid
// the reduced total in cash: the SAT emulator issues it, and the document carries
// the item's reduction so that its total is the sale's.
#include "Casa.h"
#include "common/Format.h"
#include "support/Modal.h"
#include "support/ScriptedAutorizador.h"
#include "payment/ui/FrmFechaVenda.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }
Decimal d(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }

TEST(PrecoDesejadoCFe, ItemWithADesiredPriceIsIssuedForTheReducedTotal) {
  Casa casa;
  QTemporaryDir satHome;
  if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
  qputenv("SATEMU_HOME", satHome.path().toUtf8());
  casa.configurarSatEmulador();
  casa.ajuste(s("Fortes"), s("UsarFortes"), s("0"));
  casa.ajuste(s("PosPrinter"), s("Porta"), casa.home() + s("/cupom.prn"));

  auto m = std::make_unique<Montagem>(casa);
  auto w = std::make_unique<FrmPrincipal>(m->terminal, m->dialogs);
  w->setAtrasoLogin(600000);
  bool ocioso = false;
  QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
  ASSERT_TRUE(m->dados.Criar());
  w->show();
  ASSERT_TRUE(esperar([&] { return ocioso; }));
  w->timerLogin()->stop();
  ScriptedAutorizador autorizador;
  m->terminal.setAutorizador(&autorizador);
  m->caixa.operadorAtual = s("CAIXA");

  // D, the desired price, then the product.
  m->dialogs.answerInput(s("3,00"));
  QTest::keyClicks(w->codigo(), s("D"));
  ASSERT_EQ(m->dialogs.inputs().size(), 1u);
  QTest::keyClicks(w->codigo(), s(demo::kBarcodeNormal));
  QTest::keyClick(w->codigo(), Qt::Key_Return);
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  ASSERT_EQ(total, d("3.00")) << m->dialogs.firstLines().join(u'|').toStdString();

  // F, cash for the reduced total.
  bool abriu = false;
  QTimer espera;
  espera.setInterval(5);
  QObject::connect(&espera, &QTimer::timeout, [&] {
    auto* j = dynamic_cast<FrmFechaVenda*>(QApplication::activeModalWidget());
    if (!j || abriu) return;
    abriu = true;
    espera.stop();
    w->clearFocus();
    QApplication::setActiveWindow(j);
    j->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(j));
    QCoreApplication::processEvents();
    j->cbForma()->setFocus();
    digitar(j, s("DINHEIRO"));
    tecla(j, Qt::Key_Return);
    digitar(j, s("3,00"));
    tecla(j, Qt::Key_Return);
    tecla(j, Qt::Key_Return);  // "Receber"
    if (j->isVisible()) {
      ADD_FAILURE() << "the payment window is still open";
      j->reject();
    }
  });
  espera.start();
  QTest::keyClicks(w->codigo(), s("F"));
  espera.stop();
  ASSERT_TRUE(abriu);

  fb::Database db;
  db.attach(casa.venda());
  fb::Transaction tx(db);
  fb::Statement st(tx, s("select CHAVE_DOC, XML, VALORLIQUIDO from TBVENDAS where COD = :V"));
  st.set(s("V"), cod);
  const auto cab = st.all();
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44) << m->dialogs.firstLines().join(u'|').toStdString();
  const QString xml = cab[0].text(s("XML"));
  EXPECT_TRUE(xml.contains(s("<vCFe>3.00</vCFe>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(s("<vDesc>"))) << "the item's reduction is in the document";
  tx.commit();
  EXPECT_EQ(m->caixa.estadoCaixa, s("CAIXA LIVRE"));

  w.reset();
  m.reset();
  qunsetenv("SATEMU_HOME");
}

}  // namespace
