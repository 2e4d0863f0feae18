#include "common/Dialogs.h"
#include "common/ui/EditSenha.h"
#include "support/Modal.h"
#include "payment/ui/JanelaAutorizador.h"
#include "payment/ui/FrmAutoriza.h"
#include "payment/ui/FrmSenha.h"
#include "support/TestDatabase.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::digitar;
using test::quandoModal;
using test::tecla;

// The demo shop: operator CAIXA/1234, supervisor GERENTE/9999.
class OperatorWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::freshDatabase(test::templateDatabase("demo", [](fb::Database& d) { loadDemoShop(d); }));
    ops = std::make_unique<Operadores>(*db, clock, SegurancaConfig{});
  }
  std::unique_ptr<fb::Database> db;
  TestClock clock;
  std::unique_ptr<Operadores> ops;
  ScriptedDialogs dialogs;
};

TEST_F(OperatorWindows, LoginWrongThenRightPassword) {
  FrmSenha janela(*ops, dialogs);
  quandoModal([&](QWidget* w) {
    ASSERT_EQ(w, &janela);
    EXPECT_EQ(w->windowTitle(), "Identificação de usuário");
    EXPECT_EQ(janela.barraStatus()->currentMessage(), "Verifique a data do sistema!!!");
    digitar(w, "caixa");
    EXPECT_EQ(janela.usuario()->text(), "CAIXA");
    tecla(w, Qt::Key_Return);  // to the password
    EXPECT_EQ(w->focusWidget(), janela.senha());
    digitar(w, "999");
    EXPECT_EQ(janela.senha()->displayText(), "###");
    tecla(w, Qt::Key_Return);  // identifies
    EXPECT_EQ(dialogs.firstLines(), QStringList{"Senha Incorreta"});
    EXPECT_EQ(w->focusWidget(), janela.senha());
    digitar(w, "1234");  // replaces the wrong password
    tecla(w, Qt::Key_Return);
  });
  EXPECT_EQ(janela.exec(), QDialog::Accepted);
  EXPECT_EQ(janela.operador().nome, "CAIXA");
  EXPECT_EQ(janela.operador().nivel, 3);
  EXPECT_FALSE(janela.operador().podeCancelar);
}

TEST_F(OperatorWindows, LoginUnknownUserAndEscGivesUp) {
  FrmSenha janela(*ops, dialogs);
  quandoModal([&](QWidget* w) {
    digitar(w, "FULANO");
    tecla(w, Qt::Key_Return);
    digitar(w, "1234");
    tecla(w, Qt::Key_Return);
    EXPECT_EQ(dialogs.firstLines(), QStringList{"Usuário nao cadastrado"});
    EXPECT_TRUE(w->isVisible());
    tecla(w, Qt::Key_Escape);
  });
  EXPECT_EQ(janela.exec(), QDialog::Rejected);
}

TEST_F(OperatorWindows, AuthorisationRefusesThenGrantsTheSupervisor) {
  JanelaAutorizador autorizador(*ops, dialogs, nullptr);
  quandoModal([&](QWidget* w) {
    auto* f = dynamic_cast<FrmAutoriza*>(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w->windowTitle(), "Ventara - Autenticação");
    EXPECT_EQ(f->labelTitulo()->text(), "AUTORIZAR DESCONTO");
    digitar(w, "1234");  // the operator may not authorise
    EXPECT_EQ(f->senha()->displayText(), "####");
    tecla(w, Qt::Key_Return);
    EXPECT_EQ(dialogs.firstLines(), QStringList{"Não autorizado"});
    EXPECT_TRUE(w->isVisible());
    digitar(w, demo::kSupervisorPassword);
    tecla(w, Qt::Key_Enter);
  });
  ResultadoAutorizacao r = autorizador.Autorizar("AUTORIZAR DESCONTO");
  EXPECT_TRUE(r.autorizado);
  EXPECT_EQ(r.supervisor, demo::kSupervisorLogin);
}

TEST_F(OperatorWindows, AuthorisationCancelledWithoutChecks) {
  JanelaAutorizador autorizador(*ops, dialogs, nullptr);
  quandoModal([&](QWidget* w) {
    EXPECT_EQ(dynamic_cast<FrmAutoriza*>(w)->labelTitulo()->text(), "Autorizar venda sem limite");
    digitar(w, demo::kSupervisorPassword);
    tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(autorizador.Autorizar(QString()).autorizado);
  EXPECT_TRUE(dialogs.messages().empty());
}

}  // namespace
}  // namespace ventara
