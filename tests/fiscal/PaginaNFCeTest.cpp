// The page "NFCe" of the settings window, offscreen: the certificate checks shown on
// the page, the button "Status" against the web-service simulator, the caption of the
// path without OpenSSL, and the shop's secrets kept masked and out of every log.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/Paths.h"
#include "fiscal/NFCeAmostra.h"
#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/PaginaNFCe.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

using namespace ventara;

namespace {

const char kCsc[] = "CSCSECRETO987";

class PaginaNFCeTest : public ::testing::Test {
 protected:
  // The NFC-e switch on, the shop's certificate and the simulator's addresses.
  void configurar(const test::Simulador* sim, const QString& senha = test::senhaPfx(),
                  const QString& vencimento = QStringLiteral("31/12/2099")) {
    escrever(paths_.fiscalIni(), QStringLiteral("[NFCE]\nHabilitar=1\nIDCSC=1\nCSC=%1\n").arg(QLatin1String(kCsc)));
    QString cfg = QStringLiteral("[Certificado]\nCaminho=%1\nSenha=%2\nVencimento=%3\n")
                      .arg(test::pastaCertificados() + QStringLiteral("/cliente.pfx"), senha, vencimento);
    if (sim) {
      const nfce::ConfigTransporte c = sim->config();
      cfg += QStringLiteral("[WebService]\nCABundle=%1\nURLStatus=%2\n").arg(c.caBundle, c.enderecos.status);
    }
    escrever(paths_.nfceCfgIni(), cfg);
  }
  static void escrever(const QString& arquivo, const QString& texto) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
  }
  // Everything the window and the program wrote to be read later.
  QString tudoQueFicou(const FrmSAT& f) const {
    QString t = f.logComandos()->toPlainText();
    for (const QFileInfo& i : QDir(paths_.logDir()).entryInfoList(QDir::Files)) {
      QFile a(i.filePath());
      if (a.open(QIODevice::ReadOnly)) t += QString::fromUtf8(a.readAll());
    }
    return t;
  }

  QTemporaryDir home_;
  Paths paths_{home_.path()};
  TestClock clock_{QDateTime::currentDateTime()};
  ScriptedDialogs dialogs_;
};

}  // namespace

TEST_F(PaginaNFCeTest, StatusPeloBotaoNaPaginaDeLogSemSegredos) {
  test::Simulador sim;
  configurar(&sim);
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  ASSERT_NE(f.paginaNFCe(), nullptr);
  EXPECT_TRUE(dialogs_.messages().empty());
  // The certificate loaded: its holder and validity on the page.
  const QString cert = f.paginaNFCe()->certificado()->text();
  EXPECT_TRUE(cert.contains(QStringLiteral("MERCADINHO VENTARA LTDA:11222333000181"))) << cert.toStdString();
  EXPECT_TRUE(cert.contains(QStringLiteral("Válido até ") +
                            test::certificadoTeste().validoAte().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
  // The secrets are masked fields.
  EXPECT_EQ(qobject_cast<QLineEdit*>(f.campo(QStringLiteral("Certificado/Senha")))->echoMode(), QLineEdit::Password);
  EXPECT_EQ(qobject_cast<QLineEdit*>(f.campo(QStringLiteral("NFCE/CSC")))->echoMode(), QLineEdit::Password);

  // "Status" by keyboard: focus on the button, space.
  f.show();
  for (int i = 0; i < f.paginas()->count(); ++i)
    if (f.paginas()->tabText(i) == u"NFCe") f.paginas()->setCurrentIndex(i);
  QPushButton* status = f.paginaNFCe()->botaoStatus();
  f.activateWindow();
  status->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  ASSERT_TRUE(status->hasFocus());
  QTest::keyClick(status, Qt::Key_Space);
  const QStringList log = f.linhasLog();
  EXPECT_TRUE(log.contains(QStringLiteral("Status   : 107 - Serviço em Operação"))) << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Ambiente : 2")));
  EXPECT_TRUE(log.contains(QStringLiteral("Versão : SEFAZ-SIM-1.0")));
  EXPECT_TRUE(status->hasFocus());

  f.GravarCertificado();
  const QString ficou = tudoQueFicou(f);
  EXPECT_FALSE(ficou.contains(test::senhaPfx()));
  EXPECT_FALSE(ficou.contains(QLatin1String(kCsc)));
  EXPECT_FALSE(f.paginaNFCe()->certificado()->text().contains(test::senhaPfx()));
}

TEST_F(PaginaNFCeTest, StatusComServicoForaDoArDizAFalha) {
  test::Simulador sim(QStringLiteral("http500"));
  configurar(&sim);
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  EXPECT_EQ(f.paginaNFCe()->Status(), QStringList{QStringLiteral("Falha: A SEFAZ respondeu com erro HTTP 500")});
  EXPECT_EQ(f.linhasLog().last(), QStringLiteral("Falha: A SEFAZ respondeu com erro HTTP 500"));
}

TEST_F(PaginaNFCeTest, ConferenciaDoCertificadoNaPagina) {
  const QDate hoje = QDate::currentDate();
  struct Caso {
    const char* nome;
    QString senha, vencimento;
    QDateTime agora;
    QStringList esperado;
  } casos[] = {
      {"senha errada", QStringLiteral("errada"), QStringLiteral("31/12/2099"), QDateTime::currentDateTime(),
       {QStringLiteral("Senha do certificado digital incorreta ou certificado ilegível")}},
      {"vencimento digitado próximo", test::senhaPfx(), hoje.addDays(4).toString(QStringLiteral("dd/MM/yyyy")),
       QDateTime::currentDateTime(),
       {QStringLiteral("O vencimento do certificado digital está próximo"), QStringLiteral("Faltam 4 dias")}},
      {"sem vencimento digitado", test::senhaPfx(), QString(), QDateTime::currentDateTime(),
       {QStringLiteral("Configure o vencimento do certificado digital")}},
      {"certificado vencido de fato", test::senhaPfx(), QStringLiteral("31/12/2099"),
       QDateTime::currentDateTime().addYears(3), {QStringLiteral("O certificado digital está vencido")}},
  };
  for (const Caso& c : casos) {
    configurar(nullptr, c.senha, c.vencimento);
    clock_.setNow(c.agora);
    FrmSAT f(paths_, nullptr, &dialogs_, clock_);
    const QString texto = f.paginaNFCe()->certificado()->text();
    for (const QString& e : c.esperado) EXPECT_TRUE(texto.contains(e)) << c.nome << ": " << texto.toStdString();
    EXPECT_FALSE(texto.contains(test::senhaPfx())) << c.nome;
    // After "Gravar" the same findings are in the log page, and only there.
    dialogs_.clear();
    f.GravarCertificado();
    for (const QString& e : c.esperado)
      EXPECT_TRUE(f.linhasLog().contains(e)) << c.nome << ": " << f.linhasLog().join(u'\n').toStdString();
  }
}

TEST_F(PaginaNFCeTest, SemOpenSSLOCaminhoPedeONumeroDeSerie) {
  configurar(nullptr);
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  auto* openssl = qobject_cast<QCheckBox*>(f.campo(QStringLiteral("NFCE/cbxOpen")));
  ASSERT_NE(openssl, nullptr);
  QLabel* rotulo = nullptr;
  for (QLabel* l : f.findChildren<QLabel*>())
    if (l->text() == u"Caminho") rotulo = l;
  ASSERT_NE(rotulo, nullptr);
  openssl->setChecked(false);
  EXPECT_EQ(rotulo->text(), PaginaNFCe::rotuloNumeroSerie());
  openssl->setChecked(true);
  EXPECT_EQ(rotulo->text(), u"Caminho");
}
