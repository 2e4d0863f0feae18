// The fiscal settings window and the status window, offscreen: the settings shown
// for a fresh installation, the INI round trip of "Salvar", and the device menu
// against the real emulator library (build/lib/libsatemu.so) in a temporary
// SATEMU_HOME.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/OperacoesSAT.h"
#include "fiscal/cfe/SatClient.h"
#include "fiscal/ui/FrmPortaSerial.h"
#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/JanelaStatusDispositivo.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

using namespace ventara;

namespace {

template <class W>
W* campo(const FrmSAT& f, const char* nome) {
  auto* w = qobject_cast<W*>(f.campo(QString::fromLatin1(nome)));
  EXPECT_NE(w, nullptr) << nome;
  return w;
}

void escrever(const QString& arquivo, const QString& texto) {
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto.toUtf8());
}

class FrmSATTest : public ::testing::Test {
 protected:
  QString arqLog() const { return QDir::toNativeSeparators(paths_.logDir() + "/SatLog20240305.log"); }

  QTemporaryDir home_;
  Paths paths_{home_.path()};
  TestClock clock_;
  ScriptedDialogs dialogs_;
};

TEST_F(FrmSATTest, FreshInstallationShowsTheDefaults) {
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  EXPECT_EQ(f.windowTitle(), "Ventara - Configurar MFE");
  EXPECT_EQ(f.labelInicializacao()->text(), "Defina a comunicação");
  EXPECT_EQ(campo<QComboBox>(f, "SAT/Modelo")->currentIndex(), 0);
  EXPECT_EQ(campo<QComboBox>(f, "SAT/Ambiente")->currentText(), "taHomologacao");
  EXPECT_EQ(campo<QLineEdit>(f, "SAT/NomeDLL")->text(), "C:\\SAT\\SAT.DLL");
  EXPECT_EQ(campo<QLineEdit>(f, "SAT/versaoDadosEnt")->text(), "0.07");
  EXPECT_EQ(campo<QComboBox>(f, "SAT/XMLLib")->currentText(), FiscalSettings::xmlLibs().value(2));
  // The log field shows the daily log of the clock's day, in the log folder.
  EXPECT_EQ(campo<QLineEdit>(f, "SAT/ArqLog")->text(), arqLog());
  EXPECT_TRUE(QFileInfo(paths_.logDir()).isDir()) << "created by NomeArqLogSAT";
  // With the NFC-e switch off a device is required: the error is logged and shown.
  EXPECT_EQ(f.linhasLog(), QStringList{"std::runtime_error - Dispositivo SAT não configurado"});
  EXPECT_EQ(dialogs_.firstLines(), QStringList{"Dispositivo SAT não configurado"});
  EXPECT_EQ(f.codigoCredenciadora(), 999);
  EXPECT_EQ(f.mensagemNFCe(), "OK");
  EXPECT_EQ(campo<QLineEdit>(f, "MFE/Input")->text(), "c:\\Integrador\\Input\\");
  EXPECT_EQ(campo<QLineEdit>(f, "MFE/Output")->text(), "c:\\Integrador\\Output\\");
  EXPECT_EQ(campo<QLineEdit>(f, "MFE/Timeout")->text(), "30");
  EXPECT_FALSE(campo<QCheckBox>(f, "NFCE/Habilitar")->isChecked());
  EXPECT_EQ(campo<QLineEdit>(f, "NFCE/Serie")->text(), "1");
  EXPECT_EQ(campo<QLineEdit>(f, "NFCE/Tentativas")->text(), "5");
  EXPECT_EQ(campo<QLineEdit>(f, "NFCE/Intervalo")->text(), "1000");
  EXPECT_EQ(campo<QLineEdit>(f, "NFCE/nTimeout")->text(), "5000");
  EXPECT_EQ(campo<QComboBox>(f, "PosPrinter/Modelo")->currentText(), "ppEscPosEpson");
  EXPECT_EQ(campo<QLineEdit>(f, "PosPrinter/Colunas")->text(), "48");
  EXPECT_TRUE(campo<QRadioButton>(f, "Fortes/UsarFortes")->isChecked());
  EXPECT_EQ(campo<QLineEdit>(f, "SwH/CNPJ")->text(), "11111111111111");
  EXPECT_EQ(campo<QLineEdit>(f, "SwH/Assinatura")->text().size(), 344);
  // What the fields give back is a fresh installation (apart from the log path).
  FiscalSettings esperado;
  esperado.sat.ArqLog = arqLog();
  EXPECT_TRUE(f.configuracao().sat == esperado.sat);
  EXPECT_TRUE(f.configuracao().nfce == esperado.nfce);
  EXPECT_TRUE(f.configuracao().rede == esperado.rede);
  EXPECT_TRUE(f.configuracao().posPrinter == esperado.posPrinter);

  QStringList menus;
  for (QAction* a : f.menu()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Venda", "Consultas", "Diversos"}));
  QStringList logs;
  for (int i = 0; i < f.paginasLog()->count(); ++i) logs << f.paginasLog()->tabText(i);
  EXPECT_TRUE(logs.contains("Log de Comandos") && logs.contains("XML Gerado") && logs.contains("XML Recebido"));
}

TEST_F(FrmSATTest, SecretsArePasswordFields) {
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  for (const char* nome : {"SAT/CodigoAtivacao", "Rede/codigo", "Rede/senha", "Rede/proxy_senha", "NFCE/CSC",
                           "Certificado/Senha"}) {
    const QString n = QString::fromLatin1(nome);
    EXPECT_TRUE(FiscalSettings::isSecret(n.section('/', 0, 0), n.section('/', 1)) ||
                n == "Certificado/Senha")
        << nome;
    EXPECT_EQ(campo<QLineEdit>(f, nome)->echoMode(), QLineEdit::Password) << nome;
  }
}

TEST_F(FrmSATTest, SaveWritesBothFilesAndReadsThemBack) {
  // Session values written by the sale path survive "Salvar".
  escrever(paths_.fiscalIni(), "[SAT]\nModelo=2\n[MFE]\nSesvenda=7\nSessao=42\n");
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  EXPECT_EQ(f.labelInicializacao()->text(), "Comunicação: 2-DLL");  // the model read stays in force
  dialogs_.clear();

  campo<QLineEdit>(f, "SAT/NomeDLL")->setText("/opt/sat/libsat.so");
  campo<QLineEdit>(f, "SAT/CodigoAtivacao")->setText("99887766");
  campo<QLineEdit>(f, "SAT/NumeroCaixa")->setText("12");
  campo<QComboBox>(f, "SAT/Ambiente")->setCurrentIndex(0);
  campo<QLineEdit>(f, "SAT/versaoDadosEnt")->setText("0,08");
  campo<QCheckBox>(f, "SAT/SepararPorDIA")->setChecked(false);
  campo<QLineEdit>(f, "Emit/CNPJ")->setText("11222333000181");
  campo<QComboBox>(f, "Emit/RegTributario")->setCurrentIndex(1);
  campo<QComboBox>(f, "Emit/RegTribISSQN")->setCurrentIndex(6);
  campo<QComboBox>(f, "PosPrinter/Modelo")->setCurrentIndex(0);
  campo<QComboBox>(f, "PosPrinter/Porta")->setCurrentText("192.168.0.50:9100");
  campo<QComboBox>(f, "PosPrinter/PaginaDeCodigo")->setCurrentIndex(2);
  f.findChild<QRadioButton*>("rbUsarEscPos")->setChecked(true);
  campo<QLineEdit>(f, "Fortes/Largura")->setText("400");
  campo<QCheckBox>(f, "EscPos/QRLateral")->setChecked(true);
  campo<QComboBox>(f, "Rede/tipoLan")->setCurrentIndex(2);
  campo<QLineEdit>(f, "Rede/lanIP")->setText("10.0.0.9");
  campo<QComboBox>(f, "Rede/proxy")->setCurrentIndex(1);
  campo<QLineEdit>(f, "Rede/proxy_porta")->setText("3128");
  campo<QLineEdit>(f, "Rede/proxy_senha")->setText("s3cr3t");
  campo<QLineEdit>(f, "MFE/Timeout")->setText("45");
  campo<QCheckBox>(f, "NFCE/Habilitar")->setChecked(true);
  campo<QLineEdit>(f, "NFCE/CSC")->setText("CSC-XYZ");
  campo<QLineEdit>(f, "NFCE/Intervalo")->setText("3000");
  campo<QLineEdit>(f, "Certificado/Caminho")->setText("/certs/loja.pfx");
  campo<QLineEdit>(f, "Certificado/Senha")->setText("pfxpass");
  campo<QLineEdit>(f, "Certificado/Vencimento")->setText("31/12/2027");
  const FiscalSettings mostrado = f.configuracao();

  ASSERT_TRUE(f.GravarCertificado());
  EXPECT_TRUE(dialogs_.messages().empty());

  const FiscalSettings lido = FiscalSettings::fromFiles(paths_);
  EXPECT_EQ(lido.sat.Modelo, 2);
  EXPECT_EQ(lido.sat.NomeDLL, "/opt/sat/libsat.so");
  EXPECT_EQ(lido.sat.CodigoAtivacao, "99887766");
  EXPECT_EQ(lido.sat.NumeroCaixa, 12);
  EXPECT_EQ(lido.sat.Ambiente, 0);
  EXPECT_EQ(lido.sat.versaoDadosEnt, *Decimal::parse(u"0.08"));
  EXPECT_FALSE(lido.sat.SepararPorDIA);
  EXPECT_EQ(lido.sat.ArqLog, arqLog());
  EXPECT_EQ(lido.emitente.RegTribISSQN, 6);
  EXPECT_EQ(lido.posPrinter.Porta, "192.168.0.50:9100");
  EXPECT_FALSE(lido.fortes.UsarFortes);
  EXPECT_EQ(lido.rede.proxy_porta, 3128);
  EXPECT_EQ(lido.rede.proxy_senha, "s3cr3t");
  EXPECT_TRUE(lido.nfce.Habilitar);
  EXPECT_EQ(lido.nfce.Intervalo, 3000);
  EXPECT_EQ(lido.certificado.Caminho, "/certs/loja.pfx");
  EXPECT_EQ(lido.certificado.Senha, "pfxpass");
  EXPECT_EQ(lido.certificado.Vencimento, "31/12/2027");
  EXPECT_EQ(lido.mfe.Sesvenda, 7);
  EXPECT_EQ(lido.mfe.Sessao, 42);
  // Whole sections as shown come back unchanged (Sesvenda/Sessao as read).
  EXPECT_TRUE(lido.sat == mostrado.sat);
  EXPECT_TRUE(lido.emitente == mostrado.emitente);
  EXPECT_TRUE(lido.posPrinter == mostrado.posPrinter);
  EXPECT_TRUE(lido.rede == mostrado.rede);
  EXPECT_TRUE(lido.nfce == mostrado.nfce);
  EXPECT_TRUE(lido.certificado == mostrado.certificado);

  // A new window shows the same.
  FrmSAT outra(paths_, nullptr, &dialogs_, clock_);
  const FiscalSettings reaberto = outra.configuracao();
  EXPECT_TRUE(reaberto.sat == mostrado.sat);
  EXPECT_TRUE(reaberto.rede == mostrado.rede);
  EXPECT_TRUE(reaberto.fortes == mostrado.fortes);
  EXPECT_TRUE(reaberto.certificado == mostrado.certificado);
  EXPECT_EQ(outra.findChild<QWidget*>("gbIPFIX")->isHidden(), false);
  EXPECT_EQ(outra.findChild<QWidget*>("gbPPPoE")->isHidden(), true);
}

// Letters or a value out of range typed in a number field: "Salvar" names the field,
// brings the operator back to it and writes nothing (letters in "Largura" once became
// a width of 9999 and an unreadable extract).
TEST_F(FrmSATTest, NumberFieldWithLettersIsRefusedOnSave) {
  struct Caso {
    const char* campo;
    const char* digitado;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"Fortes/Largura", "abc99999", "Largura: \"abc99999\" não é um número de 0 a 9999"},
      {"Fortes/Largura", "99999", "Largura: \"99999\" não é um número de 0 a 9999"},
      {"NFCE/Tentativas", "5x", "Tentativas: \"5x\" não é um número de 2 a 10"},
  };
  for (const Caso& c : casos) {
    FrmSAT f(paths_, nullptr, &dialogs_, clock_);
    f.show();
    dialogs_.clear();
    auto* e = campo<QLineEdit>(f, c.campo);
    e->clear();
    QTest::keyClicks(e, c.digitado);
    f.paginas()->setCurrentIndex(0);
    QTest::mouseClick(f.findChild<QPushButton*>("btnSalvar"), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages().size(), 1u) << c.digitado;
    EXPECT_EQ(dialogs_.messages()[0].linha1, QString::fromUtf8(c.mensagem));
    EXPECT_EQ(dialogs_.messages()[0].linha2, "A configuração não foi gravada.");
    EXPECT_FALSE(QFile::exists(paths_.fiscalIni())) << c.digitado;
    EXPECT_EQ(e->text(), c.digitado) << "what was typed stays, to be corrected";
    EXPECT_EQ(f.focusWidget(), e);
    EXPECT_TRUE(f.paginas()->currentWidget()->isAncestorOf(e));
  }
  // Corrected, it is saved.
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  dialogs_.clear();
  campo<QLineEdit>(f, "Fortes/Largura")->setText("abc");
  EXPECT_FALSE(f.Salvar());
  campo<QLineEdit>(f, "Fortes/Largura")->setText("400");
  EXPECT_TRUE(f.Salvar());
  EXPECT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(FiscalSettings::fromFiles(paths_).fortes.Largura, 400);
}

TEST_F(FrmSATTest, CertificateNeedsADateButTheSettingsAreSavedAllTheSame) {
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  dialogs_.clear();
  campo<QLineEdit>(f, "Certificado/Caminho")->setText("/certs/loja.pfx");
  campo<QLineEdit>(f, "Certificado/Vencimento")->setText("31/02/2027");
  campo<QLineEdit>(f, "MFE/Timeout")->setText("60");
  EXPECT_FALSE(f.GravarCertificado());
  ASSERT_EQ(dialogs_.messages().size(), 1u);
  EXPECT_EQ(dialogs_.messages()[0].linha1, "Informe a data de vencimento do certificado");
  EXPECT_FALSE(QFile::exists(paths_.nfceCfgIni()));
  EXPECT_EQ(FiscalSettings::fromFiles(paths_).mfe.Timeout, 60);
}

TEST_F(FrmSATTest, ReadingRules) {
  struct Caso {
    const char* ini;
    bool utf8, openSsl;
  };
  const Caso casos[] = {
      {"[SAT]\nPaginaDeCodigo=65001\nUTF8=0\n", false, false},  // the UTF8 key, read last, wins
      {"[SAT]\nPaginaDeCodigo=65001\nUTF8=1\n[NFCE]\nHabilitar=1\n", true, true},  // cbxOpen follows Habilitar
      {"[NFCE]\nHabilitar=1\ncbxOpen=0\n", true, false},
  };
  for (const Caso& c : casos) {
    escrever(paths_.fiscalIni(), QString::fromLatin1(c.ini));
    FrmSAT f(paths_, nullptr, &dialogs_, clock_);
    EXPECT_EQ(campo<QCheckBox>(f, "SAT/UTF8")->isChecked(), c.utf8) << c.ini;
    EXPECT_EQ(campo<QCheckBox>(f, "NFCE/cbxOpen")->isChecked(), c.openSsl) << c.ini;
  }
  // Typing code page 65001 ticks UTF8 at once.
  escrever(paths_.fiscalIni(), "[SAT]\nUTF8=0\n");
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  ASSERT_FALSE(campo<QCheckBox>(f, "SAT/UTF8")->isChecked());
  campo<QLineEdit>(f, "SAT/PaginaDeCodigo")->setText("65001");
  EXPECT_TRUE(campo<QCheckBox>(f, "SAT/UTF8")->isChecked());
  // A missing validator key leaves the field as it was.
  campo<QLineEdit>(f, "Emit/CA")->setText("CHAVE-DIGITADA");
  f.lerConfiguracao();
  EXPECT_EQ(campo<QLineEdit>(f, "Emit/CA")->text(), "CHAVE-DIGITADA");
}

TEST_F(FrmSATTest, ValidationAgainstASchemaFile) {
  FrmSAT f(paths_, nullptr, &dialogs_, clock_);
  // No schema file: an error, not a crash.
  f.xmlGerado()->setPlainText("<CFe/>");
  EXPECT_FALSE(f.operacoes().ValidarXmlGerado());
  EXPECT_EQ(f.linhasLog().value(f.linhasLog().size() - 2), "Erro na Validação do XML Gerado pela aplicação.");

  const QString xsd = QDir(home_.path()).filePath("CfeTeste.xsd");
  escrever(xsd,
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<xs:element name=\"CFe\"><xs:complexType><xs:sequence>"
           "<xs:element name=\"infCFe\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>"
           "</xs:schema>");
  campo<QLineEdit>(f, "SAT/SchemaVendaAPL")->setText(xsd);
  f.xmlGerado()->setPlainText("<CFe><infCFe>x</infCFe></CFe>");
  EXPECT_TRUE(f.operacoes().ValidarXmlGerado());
  EXPECT_EQ(f.linhasLog().last(), "XML Gerado pela aplicação, validado com sucesso");
  f.xmlGerado()->setPlainText("<CFe><outro/></CFe>");
  EXPECT_FALSE(f.operacoes().ValidarXmlGerado());
  const QStringList l = f.linhasLog();
  EXPECT_EQ(l.value(l.size() - 2), "Erro na Validação do XML Gerado pela aplicação.");
  EXPECT_TRUE(l.last().contains("outro")) << l.last().toStdString();
}

TEST_F(FrmSATTest, WithoutADeviceTheCreationStopsBeforeTheShopData) {
  int empresa = 0;
  { FrmSAT f(paths_, nullptr, &dialogs_, clock_, nullptr, {}, nullptr, [&] { ++empresa; }); }
  EXPECT_EQ(empresa, 0);
  // With the NFC-e switch on no device is needed.
  escrever(paths_.fiscalIni(), "[NFCE]\nHabilitar=1\n");
  dialogs_.clear();
  FrmSAT f(paths_, nullptr, &dialogs_, clock_, nullptr, {}, nullptr, [&] { ++empresa; });
  EXPECT_EQ(empresa, 1);
  EXPECT_TRUE(dialogs_.messages().empty());
  EXPECT_EQ(f.numeroNFCe(), -1);
}

// ---------------------------------------------------------------------------
// Against the emulator.

class FrmSATEmulador : public FrmSATTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(satHome_.isValid());
    qputenv("SATEMU_HOME", satHome_.path().toUtf8());
    sat_ = std::make_unique<SatClient>(QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so", 10000);
    ASSERT_TRUE(sat_->carregada()) << sat_->erro().toStdString();
    // The emulator's taxpayer and the activation code of a fresh unit.
    escrever(paths_.fiscalIni(),
             "[SAT]\nModelo=1\nCodigoAtivacao=12345678\n[Emit]\nCNPJ=11222333000181\nIE=061234567\n");
  }
  void TearDown() override { qunsetenv("SATEMU_HOME"); }

  QTemporaryDir satHome_;
  std::unique_ptr<SatClient> sat_;
};

TEST_F(FrmSATEmulador, ConsultationsShowTheAnswerInTheLog) {
  FrmSAT f(paths_, sat_.get(), &dialogs_, clock_);
  const SatRetorno r = f.operacoes().ConsultarSAT();
  EXPECT_EQ(r.codigo, 8000) << r.bruto.toStdString();
  EXPECT_TRUE(f.linhasLog().contains(r.bruto));
  EXPECT_EQ(f.paginasLog()->currentWidget(), f.logComandos());
  EXPECT_EQ(f.barraStatus()->findChild<QLabel*>("painel1")->text(), "8000");
  // Session numbers move on through the INI.
  EXPECT_EQ(f.barraStatus()->findChild<QLabel*>("painel0")->text(), "1");
  f.operacoes().ConsultarSAT();
  EXPECT_EQ(f.barraStatus()->findChild<QLabel*>("painel0")->text(), "2");
  EXPECT_EQ(FiscalSettings::fromFiles(paths_).mfe.Sessao, 2);
  // The menu item runs the same command.
  QAction* consultar = nullptr;
  for (QAction* m : f.menu()->actions())
    if (m->text() == "Consultas")
      for (QAction* a : m->menu()->actions())
        if (a->text() == "Consultar SAT") consultar = a;
  ASSERT_NE(consultar, nullptr);
  consultar->trigger();
  EXPECT_EQ(f.barraStatus()->findChild<QLabel*>("painel0")->text(), "3");
  EXPECT_TRUE(f.linhasLog().last().contains("|08000|")) << f.linhasLog().last().toStdString();

  const SatRetorno st = f.operacoes().ConsultarStatusOperacional();
  ASSERT_EQ(st.codigo, 10000) << st.bruto.toStdString();
  const QStringList l = f.linhasLog();
  int i = 0;
  while (i < l.size() && !l[i].startsWith("NSERIE.........: ")) ++i;
  ASSERT_LT(i + 17, l.size()) << l.join('\n').toStdString();
  EXPECT_EQ(l[i], "NSERIE.........: 900004019");
  EXPECT_TRUE(l[i + 16].startsWith("ESTADO_OPERACAO: "));
  EXPECT_TRUE(l[i + 17].startsWith("IP.............: "));  // no TIMEOUT line here
  EXPECT_FALSE(l.join('\n').contains("TIMEOUT"));
  EXPECT_EQ(campo<QLineEdit>(f, "Rede/lanIP")->text(), l[i + 17].mid(17));
  // No secret reaches the log.
  EXPECT_FALSE(l.join('\n').contains("12345678"));

  // Session consultation: a number below 1 is refused; a used one is answered.
  f.operacoes().setPerguntar([](const QString&, const QString&, const QString&) { return std::optional<QString>("0"); });
  EXPECT_FALSE(f.operacoes().ConsultarNumeroSessao());
  ASSERT_FALSE(dialogs_.messages().empty());
  EXPECT_EQ(dialogs_.messages().back().linha1, "Numero de sessão informado é inválido");
  f.operacoes().setPerguntar([](const QString&, const QString&, const QString&) { return std::optional<QString>("1"); });
  const auto ns = f.operacoes().ConsultarNumeroSessao();
  ASSERT_TRUE(ns);
  EXPECT_TRUE(ns->bruto.contains("08000")) << ns->bruto.toStdString();
}

TEST_F(FrmSATEmulador, SampleSaleIsSentPrintedAsTextAndTested) {
  FrmSAT f(paths_, sat_.get(), &dialogs_, clock_);
  f.itensAVender()->setValue(7);  // two groups of three
  f.operacoes().GerarVenda();
  ASSERT_FALSE(f.xmlGerado()->toPlainText().isEmpty()) << f.linhasLog().join('\n').toStdString();
  EXPECT_EQ(f.xmlGerado()->toPlainText().count("<det "), 6);

  const SatRetorno r = f.operacoes().EnviarVenda();
  ASSERT_EQ(r.codigo, 6000) << r.bruto.toStdString();
  EXPECT_EQ(f.paginasLog()->currentWidget(), f.xmlRecebido());
  EXPECT_TRUE(f.xmlRecebido()->toPlainText().contains("<Signature"));
  const QStringList l = f.linhasLog();
  EXPECT_TRUE(l.contains(QString(48, '-')));
  EXPECT_TRUE(l.contains("Iniciado em: 05/03/2024 10:00:00"));
  EXPECT_TRUE(l.contains("Tempo de Envio e Recebimento: 0,00 segundos"));

  f.operacoes().GerarTextoExtrato();
  const QString texto = f.linhasLog().join('\n');
  EXPECT_TRUE(texto.contains("ARROZ")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Diferença: "));

  // The extract of the document held, as PDF.
  const QString pdf = QDir(home_.path()).filePath("extrato.pdf");
  f.operacoes().setArquivoPdf(pdf);
  f.operacoes().ImprimirExtratoVenda();
  QFile arquivo(pdf);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  EXPECT_TRUE(arquivo.read(5).startsWith("%PDF"));

  const SatRetorno t = f.operacoes().TesteFimAFim();
  EXPECT_EQ(t.codigo, 9000) << t.bruto.toStdString();
  EXPECT_EQ(f.paginasLog()->currentWidget(), f.xmlRecebido());
}

TEST_F(FrmSATEmulador, LoadedDocumentsAndExtractedLogs) {
  FrmSAT f(paths_, sat_.get(), &dialogs_, clock_);
  f.operacoes().GerarVenda();
  ASSERT_EQ(f.operacoes().EnviarVenda().codigo, 6000);

  // A returned document goes to "XML Recebido"; application data to "XML Gerado".
  const QString devolvido = QDir(home_.path()).filePath("AD.xml");
  escrever(devolvido, QString::fromUtf8(f.operacoes().cfeAtual()));
  const QString enviado = QDir(home_.path()).filePath("envio.xml");
  escrever(enviado, "<CFe><infCFe versaoDadosEnt=\"0.07\"/></CFe>");
  FrmSAT g(paths_, sat_.get(), &dialogs_, clock_);
  ASSERT_TRUE(g.operacoes().CarregarXML(enviado));
  EXPECT_EQ(g.paginasLog()->currentWidget(), g.xmlGerado());
  EXPECT_TRUE(g.operacoes().cfeAtual().isEmpty());
  ASSERT_TRUE(g.operacoes().CarregarXML(devolvido));
  EXPECT_EQ(g.paginasLog()->currentWidget(), g.xmlRecebido());
  EXPECT_EQ(g.operacoes().cfeAtual(), f.operacoes().cfeAtual());

  const QString arquivoLog = QDir(home_.path()).filePath("SAT.LOG");
  QString inicial;
  g.operacoes().setPerguntar([&](const QString& titulo, const QString&, const QString& ini) {
    EXPECT_EQ(titulo, "ExtrairLogs");
    inicial = ini;
    return std::optional<QString>(arquivoLog);
  });
  const auto r = g.operacoes().ExtrairLogs();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->sucesso()) << r->bruto.left(200).toStdString();
  EXPECT_EQ(inicial, arquivoLog);
  QFile log(arquivoLog);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("EnviarDadosVenda"));
}

TEST_F(FrmSATEmulador, SharedSessionNumbersAndTheShopData) {
  IniFile ini(paths_.fiscalIni());
  SessaoCFe compartilhada(ini, "2");
  int empresa = 0;
  FrmSAT f(paths_, sat_.get(), &dialogs_, clock_, nullptr, "2", &compartilhada, [&] { ++empresa; });
  EXPECT_EQ(empresa, 1);
  EXPECT_TRUE(dialogs_.messages().empty());
  EXPECT_EQ(&f.sessao(), &compartilhada);

  // "Salvar", then a command: the settings just saved stay (the session writes its key only).
  campo<QLineEdit>(f, "MFE/Timeout")->setText("77");
  ASSERT_TRUE(f.Salvar());
  EXPECT_EQ(f.operacoes().ConsultarSAT().codigo, 8000);
  EXPECT_EQ(compartilhada.numeroAtual(), 200001);
  EXPECT_EQ(FiscalSettings::fromFiles(paths_).mfe.Timeout, 77);
  EXPECT_EQ(FiscalSettings::fromFiles(paths_).mfe.Sessao, 1);

  // The session kept for reuse by the sale path shows when the window is shown.
  compartilhada.setSessaoVenda(200005);
  f.show();
  EXPECT_EQ(f.barraStatus()->findChild<QLabel*>("painel2")->text(), "200005");
  f.hide();

  // The command log is also in the daily file shown in "Arq.Log:".
  QFile log(campo<QLineEdit>(f, "SAT/ArqLog")->text());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_TRUE(log.readAll().contains("ConsultarSAT - Sessão: 200001"));

  // A failure of the shop's data is ignored.
  FrmSAT g(paths_, sat_.get(), &dialogs_, clock_, nullptr, "2", &compartilhada,
           [] { throw std::runtime_error("TB_SPEDF_EMPRESA"); });
  EXPECT_TRUE(dialogs_.messages().empty());
  EXPECT_TRUE(g.linhasLog().isEmpty());
}

TEST_F(FrmSATEmulador, StatusWindow) {
  FrmStatusMFE w;
  EXPECT_EQ(w.windowTitle(), "Ventara - Status do MFE");
  EXPECT_TRUE(w.mLog()->isReadOnly());
  SatRetorno r = w.ConsultarStatusMFE(*sat_, 5, "12345678", 30);
  ASSERT_EQ(r.codigo, 10000) << r.bruto.toStdString();
  QStringList l = w.linhas();
  ASSERT_EQ(l.size(), 18);
  EXPECT_EQ(l[0], "NSERIE.........: 900004019");
  EXPECT_TRUE(l[6].contains(QRegularExpression("^DH_ATUAL\\.{7}: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")))
      << l[6].toStdString();
  EXPECT_TRUE(l[15].contains(QRegularExpression("^CERT_VENCIMENTO: \\d\\d/\\d\\d/\\d{4}$"))) << l[15].toStdString();
  EXPECT_EQ(l[17], "TIMEOUT        : 30");

  // Any other answer: the line as received.
  r = w.ConsultarStatusMFE(*sat_, 6, "00000000", 30);
  EXPECT_NE(r.codigo, 10000);
  EXPECT_EQ(w.linhas(), QStringList{r.bruto});
}

// The folder of the sources (where scripts/run lives), looked for above the test program.
QString pastaFontes() {
  QDir d(QCoreApplication::applicationDirPath());
  do {
    if (QFileInfo(d.filePath("scripts/run")).isFile()) return d.path();
  } while (d.cdUp());
  return {};
}

// The settings a demo home gets from scripts/run: the emulator issues for the demo
// shop in Ceará (state code 23), and the SAT page tells the communication in force.
TEST_F(FrmSATEmulador, DemoHomeSettingsMatchTheShopAndTheDevice) {
  const QString fontes = pastaFontes();
  if (fontes.isEmpty()) GTEST_SKIP() << "scripts/run not found above the test program";
  QProcess bash;
  bash.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  bash.start("bash", {"-c", "eval \"$(sed -n '/^sat_settings()/,/^}/p' \"$0\")\" && BUILD_DIR=\"$1\" sat_settings \"$2\"",
                      fontes + "/scripts/run", QCoreApplication::applicationDirPath() + "/..", home_.path()});
  ASSERT_TRUE(bash.waitForFinished(20000));
  ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
  const Paths demo(home_.path(), {{"fiscalIni", home_.path() + "/ventara.ini"}});
  const FiscalSettings s = FiscalSettings::fromFiles(demo);
  SatClient sat(s.bibliotecaSat(demo), 10000);
  ASSERT_TRUE(sat.carregada()) << sat.erro().toStdString();

  FrmSAT f(demo, &sat, &dialogs_, clock_);
  EXPECT_EQ(f.operacoes().ConsultarSAT().codigo, 8000);
  EXPECT_EQ(f.labelInicializacao()->text(), "Comunicação: 2-DLL");
  EXPECT_EQ(campo<QLineEdit>(f, "SAT/CodigoUF")->text(), "23");
  EXPECT_TRUE(dialogs_.messages().empty()) << dialogs_.firstLines().join(';').toStdString();
}

// The serial-port window of the receipt printer: the handshaking and the flow boxes
// follow each other; OK gives the port and the parameters chosen.
TEST(FrmPortaSerial, HandshakingAndFlowBoxesFollowEachOther) {
  SerialParams p;
  p.baudRate = 19200;
  p.handshake = SerialParams::Handshake::RtsCts;
  p.sendBuffer = 512;
  FrmPortaSerial d("COM3", p);
  EXPECT_EQ(d.windowTitle(), "Porta Serial");
  EXPECT_EQ(d.baudRate()->currentText(), "19200");
  EXPECT_TRUE(d.hardFlow()->isChecked());
  EXPECT_FALSE(d.softFlow()->isChecked());
  d.softFlow()->setChecked(true);
  EXPECT_EQ(d.handshaking()->currentText(), "XON/XOFF");
  EXPECT_FALSE(d.hardFlow()->isChecked());
  d.softFlow()->setChecked(false);
  EXPECT_EQ(d.handshaking()->currentText(), "Nenhum");
  d.handshaking()->setCurrentText("RTS/CTS");
  EXPECT_TRUE(d.hardFlow()->isChecked());
  d.handshaking()->setCurrentText("DTR/DSR");
  EXPECT_FALSE(d.hardFlow()->isChecked() || d.softFlow()->isChecked());

  d.portaSerial()->setCurrentText("/dev/ttyUSB0");
  EXPECT_EQ(d.porta(), "/dev/ttyUSB0");
  SerialParams esperado = p;
  esperado.handshake = SerialParams::Handshake::DtrDsr;
  EXPECT_EQ(d.params(), esperado);
}

}  // namespace
