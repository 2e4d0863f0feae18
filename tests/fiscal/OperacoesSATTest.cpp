// The device menu of the settings window, headless, against the real emulator
// library (build/lib/libsatemu.so) in a temporary SATEMU_HOME; the schema
// validation through libxml2.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/OperacoesSAT.h"
#include "fiscal/ValidacaoXml.h"
#include "fiscal/cfe/SatClient.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

using namespace ventara;

namespace {

void escrever(const QString& arquivo, const QByteArray& texto) {
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto);
}

QByteArray ler(const QString& arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A schema in two files: CFe with one infCFe holding a number, its type included.
void escreverSchema(const QString& pasta) {
  escrever(QDir(pasta).filePath("tipos.xsd"),
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<xs:simpleType name=\"TNumero\"><xs:restriction base=\"xs:int\"/></xs:simpleType></xs:schema>");
  escrever(QDir(pasta).filePath("CfeTeste.xsd"),
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<xs:include schemaLocation=\"tipos.xsd\"/>"
           "<xs:element name=\"CFe\"><xs:complexType><xs:sequence>"
           "<xs:element name=\"infCFe\" type=\"TNumero\"/></xs:sequence></xs:complexType></xs:element>"
           "</xs:schema>");
}

TEST(ValidacaoXml, ValidInvalidAndUnreadable) {
  QTemporaryDir dir;
  escreverSchema(dir.path());
  const QString xsd = dir.filePath("CfeTeste.xsd");
  escrever(dir.filePath("segredo.txt"), "root:x:0:0");

  EXPECT_TRUE(validarXml("<CFe><infCFe>12</infCFe></CFe>", xsd).ok);

  struct Caso {
    const char* nome;
    QByteArray xml;
    QString schema;
    const char* erroContem;
  };
  const QByteArray entidade = "<!DOCTYPE CFe [<!ENTITY s SYSTEM \"" + QFile::encodeName(dir.filePath("segredo.txt")) +
                              "\">]><CFe><infCFe>&s;</infCFe></CFe>";
  const Caso casos[] = {
      {"wrong element", "<CFe><outro/></CFe>", xsd, "outro"},
      {"wrong type", "<CFe><infCFe>doze</infCFe></CFe>", xsd, "doze"},
      {"not well formed", "<CFe><infCFe>", xsd, "Linha"},
      {"empty document", "  ", xsd, "XML vazio"},
      {"no schema file", "<CFe/>", dir.filePath("nao-existe.xsd"), "Schema não encontrado"},
      {"schema that is not one", "<CFe/>", dir.filePath("segredo.txt"), ""},
      // An external entity is neither loaded nor shown.
      {"external entity", entidade, xsd, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const ResultadoValidacaoXml r = validarXml(c.xml, c.schema);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_TRUE(r.erro.contains(QString::fromUtf8(c.erroContem))) << r.erro.toStdString();
    EXPECT_FALSE(r.erro.contains("root:x")) << r.erro.toStdString();
  }
}

// ---------------------------------------------------------------------------

class OperacoesSATTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(satHome_.isValid());
    qputenv("SATEMU_HOME", satHome_.path().toUtf8());
    cliente_ = std::make_unique<SatClient>(QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so", 10000);
    ASSERT_TRUE(cliente_->carregada()) << cliente_->erro().toStdString();
    // The emulator's taxpayer and the activation code of a fresh unit.
    config_.sat.CodigoAtivacao = "12345678";
    config_.emitente.CNPJ = "11222333000181";
    config_.emitente.IE = "061234567";
    OperacoesSAT::Vista v;
    v.pagina = [this](OperacoesSAT::Pagina p) { paginas_.push_back(p); };
    v.sessao = [this](int n) { sessoes_.push_back(n); };
    v.codigo = [this](int c) { codigos_.push_back(c); };
    v.rede = [this](const StatusOperacional& st) { ipRede_ = st.lanIp; };
    ops_.setVista(v);
  }
  void TearDown() override { qunsetenv("SATEMU_HOME"); }

  QString logDoDia() const { return QDir(paths_.logDir()).filePath("SatLog20240305.log"); }

  QTemporaryDir satHome_, home_;
  Paths paths_{home_.path()};
  TestClock clock_;
  ScriptedDialogs dialogs_;
  IniFile ini_{paths_.fiscalIni()};
  SessaoCFe sessao_{ini_, "1"};
  LogSat log_{paths_.logDir(), clock_};
  FiscalSettings config_;
  std::unique_ptr<SatClient> cliente_;
  OperacoesSAT ops_{paths_, nullptr, sessao_, dialogs_, clock_, log_, [this] { return config_; }};
  std::vector<OperacoesSAT::Pagina> paginas_;
  std::vector<int> sessoes_, codigos_;
  QString ipRede_;
};

// The same object with the emulator as device.
class OperacoesSATEmulador : public OperacoesSATTest {
 protected:
  void SetUp() override {
    OperacoesSATTest::SetUp();
    if (HasFatalFailure()) return;
    com_ = std::make_unique<OperacoesSAT>(paths_, cliente_.get(), sessao_, dialogs_, clock_, log_,
                                          [this] { return config_; });
    OperacoesSAT::Vista v;
    v.pagina = [this](OperacoesSAT::Pagina p) { paginas_.push_back(p); };
    v.sessao = [this](int n) { sessoes_.push_back(n); };
    v.codigo = [this](int c) { codigos_.push_back(c); };
    v.rede = [this](const StatusOperacional& st) { ipRede_ = st.lanIp; };
    com_->setVista(v);
  }
  std::unique_ptr<OperacoesSAT> com_;
};

TEST_F(OperacoesSATTest, WithoutADeviceTheCommandsSaySoAndSendNothing) {
  EXPECT_EQ(ops_.ConsultarSAT().codigo, 0);
  EXPECT_EQ(ops_.TesteFimAFim().codigo, 0);
  EXPECT_EQ(log_.linhas().count("Dispositivo SAT não configurado"), 2);
  EXPECT_TRUE(sessoes_.empty()) << "no session number is spent";
  EXPECT_EQ(IniFile(paths_.fiscalIni()).readInteger("MFE", "Sessao", -1), -1);
  // The sample sale is built all the same.
  EXPECT_TRUE(ops_.xmlGerado().contains("<det nItem=\"3\""));
}

TEST_F(OperacoesSATTest, SessionNumberAskedMustBeANumberFromOne) {
  for (const char* texto : {"0", "-4", "doze", ""}) {
    SCOPED_TRACE(texto);
    dialogs_.clear();
    ops_.setPerguntar([&](const QString& titulo, const QString& prompt, const QString&) {
      EXPECT_EQ(titulo, "Consultar Número de Sessão");
      EXPECT_EQ(prompt, "Entre com o Número de Sessão a ser consultada:");
      return std::optional<QString>(QString::fromLatin1(texto));
    });
    EXPECT_FALSE(ops_.ConsultarNumeroSessao());
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].linha1, "Numero de sessão informado é inválido");
    EXPECT_EQ(log_.linhas().last(), "std::invalid_argument - Numero de sessão informado é inválido");
  }
  // Cancelled: nothing at all.
  dialogs_.clear();
  ops_.setPerguntar([](const QString&, const QString&, const QString&) { return std::nullopt; });
  EXPECT_FALSE(ops_.ConsultarNumeroSessao());
  EXPECT_TRUE(dialogs_.messages().empty());
}

TEST_F(OperacoesSATTest, SchemaNamedWithoutAFolderIsFoundBesideTheProgram) {
  escreverSchema(home_.path());
  config_.sat.SchemaVendaAPL = "CfeTeste.xsd";
  ops_.setXmlGerado("<CFe><infCFe>7</infCFe></CFe>");
  EXPECT_TRUE(ops_.ValidarXmlGerado());
  EXPECT_EQ(log_.linhas().last(), "XML Gerado pela aplicação, validado com sucesso");
  ops_.setXmlGerado("<CFe><infCFe>sete</infCFe></CFe>");
  EXPECT_FALSE(ops_.ValidarXmlGerado());
  EXPECT_EQ(log_.linhas().value(log_.linhas().size() - 2), "Erro na Validação do XML Gerado pela aplicação.");
  // Nothing received yet.
  config_.sat.SchemaVendaSAT = "CfeTeste.xsd";
  EXPECT_FALSE(ops_.ValidarXmlRecebido());
  EXPECT_EQ(log_.linhas().value(log_.linhas().size() - 2), "Erro na Validação do XML Recebido do SAT.");
  EXPECT_EQ(log_.linhas().last(), "XML vazio");
}

TEST_F(OperacoesSATEmulador, SampleSaleSentWithTheSharedSessionAndLoggedToTheDailyFile) {
  // A session kept for reuse by the sale path is the one the command uses.
  sessao_.setSessaoVenda(100077);
  com_->setItensAVender(8);  // two groups of three
  const SatRetorno r = com_->EnviarVenda();
  ASSERT_EQ(r.codigo, 6000) << r.bruto.toStdString();
  EXPECT_EQ(com_->xmlGerado().count("<det "), 6);
  EXPECT_EQ(sessoes_, std::vector<int>{100077});
  EXPECT_EQ(codigos_, std::vector<int>{6000});
  EXPECT_EQ(paginas_, (std::vector<OperacoesSAT::Pagina>{OperacoesSAT::Pagina::XmlGerado,
                                                         OperacoesSAT::Pagina::LogComandos,
                                                         OperacoesSAT::Pagina::XmlRecebido}));
  EXPECT_TRUE(com_->cfeAtual().contains("<Signature"));
  EXPECT_TRUE(log_.linhas().contains("Tempo de Envio e Recebimento: 0,00 segundos"));

  // The next command without a session to reuse takes the sequence on.
  sessao_.setSessaoVenda(0);
  EXPECT_EQ(com_->ConsultarSAT().codigo, 8000);
  EXPECT_EQ(sessoes_.back(), 100001);
  EXPECT_EQ(IniFile(paths_.fiscalIni()).readInteger("MFE", "Sessao", -1), 1);

  // Everything logged is in the daily file of the log folder; the activation code is not.
  EXPECT_EQ(com_->caminhoLogSAT(), QDir::toNativeSeparators(logDoDia()));
  const QByteArray arquivo = ler(logDoDia());
  EXPECT_TRUE(arquivo.contains("EnviarDadosVenda - Sessão: 100077"));
  EXPECT_TRUE(arquivo.contains("|08000|"));
  EXPECT_FALSE(arquivo.contains("12345678"));

  // The extract of the document held, as text with the timing lines.
  ASSERT_TRUE(com_->GerarTextoExtrato());
  EXPECT_TRUE(log_.linhas().join('\n').contains("ARROZ"));
  EXPECT_TRUE(log_.linhas().last().startsWith("Diferença: "));
}

TEST_F(OperacoesSATEmulador, ConsultationsTestAndLogs) {
  const SatRetorno st = com_->ConsultarStatusOperacional();
  ASSERT_EQ(st.codigo, 10000) << st.bruto.toStdString();
  EXPECT_TRUE(log_.linhas().last().startsWith("IP.............: "));
  EXPECT_FALSE(ipRede_.isEmpty()) << "the network page is refilled";

  // A device answer of a refused command is logged as received.
  escrever(satHome_.filePath("falha"), "6099 1 ConsultarSAT\n");
  const SatRetorno recusa = com_->ConsultarSAT();
  EXPECT_EQ(recusa.codigo, 8099);
  EXPECT_TRUE(log_.linhas().contains(recusa.bruto));

  const SatRetorno teste = com_->TesteFimAFim();
  EXPECT_EQ(teste.codigo, 9000) << teste.bruto.toStdString();
  EXPECT_EQ(paginas_.back(), OperacoesSAT::Pagina::XmlRecebido);
  EXPECT_TRUE(com_->cfeAtual().isEmpty()) << "a test document is not a CF-e held";

  const QString destino = home_.filePath("SAT.LOG");
  com_->setPerguntar([&](const QString&, const QString& prompt, const QString& inicial) {
    EXPECT_EQ(prompt, "Informe o nome para criação do Arquivo de Log:");
    EXPECT_EQ(inicial, destino);
    return std::optional<QString>(inicial);
  });
  const auto logs = com_->ExtrairLogs();
  ASSERT_TRUE(logs && logs->sucesso());
  EXPECT_TRUE(ler(destino).contains("TesteFimAFim"));
  EXPECT_EQ(log_.linhas().last(), "Log gravado em " + destino);
}

}  // namespace
