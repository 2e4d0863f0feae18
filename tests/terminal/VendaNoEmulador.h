#pragma once
// The whole-sale set-up: a demo home whose fiscal device is the SAT emulator and
// whose receipt printer is a file, the real main window idle with CAIXA at the
// register, and the payment window driven by keys.
#include "JanelaOciosa.h"
#include "common/Format.h"
#include "payment/ui/FrmFechaVenda.h"
#include "support/Modal.h"
#include "support/ScriptedAutorizador.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ventara::test {

class VendaNoEmulador : public ::testing::Test {
 protected:
  Casa casa;
  QTemporaryDir satHome;
  std::unique_ptr<Montagem> m;
  std::unique_ptr<FrmPrincipal> w;
  ScriptedAutorizador autorizador;

  void SetUp() override {
    if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
    qputenv("SATEMU_HOME", satHome.path().toUtf8());
    casa.configurarSatEmulador();
    casa.ajuste(QStringLiteral("Fortes"), QStringLiteral("UsarFortes"), QStringLiteral("0"));
    casa.ajuste(QStringLiteral("PosPrinter"), QStringLiteral("Porta"), cupom());
  }
  void TearDown() override {
    w.reset();
    m.reset();
    qunsetenv("SATEMU_HOME");
  }
  QString cupom() const { return casa.home() + QStringLiteral("/cupom.prn"); }

  void abrir() {
    m = std::make_unique<Montagem>(casa);
    w = abrirJanelaOciosa(*m);
    ASSERT_TRUE(w) << m->dialogs.firstLines().join(u'|').toStdString();
    m->terminal.setAutorizador(&autorizador);
  }
  void enter(const QString& t) {
    QTest::keyClicks(w->codigo(), t);
    QTest::keyClick(w->codigo(), Qt::Key_Return);
  }
  // F with the payment window driven by `passos`. The closing talks to the
  // device first (with events processed while it waits), so the steps wait
  // for the payment window itself. False when it never opened.
  bool fechar(std::function<void(FrmFechaVenda&)> passos) {
    bool abriu = false;
    QTimer espera;
    espera.setInterval(5);
    QObject::connect(&espera, &QTimer::timeout, [&] {
      auto* janela = dynamic_cast<FrmFechaVenda*>(QApplication::activeModalWidget());
      if (!janela || abriu) return;
      abriu = true;
      espera.stop();
      // The main window keeps the activation on the offscreen platform: the
      // payment window takes it, so that its fields get their focus events.
      w->clearFocus();
      QApplication::setActiveWindow(janela);
      janela->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
      QCoreApplication::processEvents();
      janela->cbForma()->setFocus();
      passos(*janela);
      // A window the steps left open fails the test instead of hanging it.
      if (janela->isVisible()) {
        ADD_FAILURE() << "the payment window is still open; focus: "
                      << (janela->focusWidget() ? janela->focusWidget()->objectName().toStdString() : "none")
                      << "; paid " << janela->cePago()->text().toStdString() << "; messages "
                      << m->dialogs.firstLines().join(u'|').toStdString();
        janela->reject();
      }
    });
    espera.start();
    QTest::keyClicks(w->codigo(), QStringLiteral("F"));
    espera.stop();
    EXPECT_TRUE(abriu);
    return abriu;
  }
  // F, then `total` in cash and "Receber".
  bool pagarEmDinheiro(Decimal total) {
    return fechar([&](FrmFechaVenda& j) {
      digitar(&j, QStringLiteral("DINHEIRO"));
      tecla(&j, Qt::Key_Return);
      digitar(&j, formatMoney(total));
      tecla(&j, Qt::Key_Return);
      tecla(&j, Qt::Key_Return);  // "Receber"
    });
  }
};

}  // namespace ventara::test
