// Sending the CF-e to the real SAT emulator (build/lib/libsatemu.so) under each
// fault of its switch, with a recording waiter so the waits take no time; the
// fiscal branch of the closing on a real database; the session numbers; the
// pending-document record; the progress window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/SatClient.h"
#include "fiscal/ui/JanelaProgressoEmissao.h"
#include "store/dbf/Tb001.h"
#include "store/firebird/Firebird.h"
#include "support/SatRepasse.h"
#include "support/TestDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/ProgressoEmMemoria.h"

using namespace ventara;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

QString caminhoEmulador() { return QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so"; }

// The device with a hook run after each command (to throw the fault switch mid-sale).
using SatComGancho = test::SatRepasse;

// A fresh emulated unit, a fresh home folder and the injected clock, wait and windows.
class EnvioBase : public ::testing::Test {
 protected:
  static constexpr int kLimiteMs = 15000;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    satHome_ = dir_.filePath("satemu");
    QDir().mkpath(satHome_);
    qputenv("SATEMU_HOME", satHome_.toUtf8());
    paths_ = std::make_unique<Paths>(dir_.filePath("home"));
    ini_ = std::make_unique<IniFile>(paths_->fiscalIni());
    sessao_ = std::make_unique<SessaoCFe>(*ini_, "1");
    log_ = std::make_unique<LogSat>(paths_->logDir(), clock_);
    // A generous limit: the unit writes its state to disk before answering, which a
    // loaded machine can make slow; the time-out cases set their own short limit.
    cliente_ = std::make_unique<SatClient>(caminhoEmulador(), kLimiteMs);
    ASSERT_TRUE(cliente_->carregada()) << cliente_->erro().toStdString();
    // The unit's key pair is made at its first document: made here, outside the cases' limits.
    ASSERT_EQ(cliente_->ConsultarStatusOperacional(999999, "12345678").codigo, 10000);
    sat_ = std::make_unique<SatComGancho>(*cliente_);
  }
  void TearDown() override { qunsetenv("SATEMU_HOME"); }

  void falha(const QString& linha) {
    QFile f(satHome_ + "/falha");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(linha.toUtf8() + "\n");
  }

  // The sale as the builder makes it for the emulator's taxpayer.
  static FiscalSettings ajustes() {
    FiscalSettings s;
    s.emitente.CNPJ = "11222333000181";
    s.emitente.IE = "061234567";
    s.emitente.IM = "1234567";
    s.sat.CodigoAtivacao = "12345678";
    s.sat.SerieMFE = "900004019";
    return s;
  }

  QTemporaryDir dir_;
  QString satHome_;
  std::unique_ptr<Paths> paths_;
  std::unique_ptr<IniFile> ini_;
  std::unique_ptr<SessaoCFe> sessao_;
  TestClock clock_;
  RecordingWaiter waiter_{&clock_};
  ProgressoEmMemoria progresso_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<LogSat> log_;
  std::unique_ptr<SatClient> cliente_;
  std::unique_ptr<SatComGancho> sat_;
};

// ---------------------------------------------------------------------------
// Session numbers

TEST(SessaoCFe, NumbersFromTheOptionAndTheSequence) {
  struct Caso {
    const char* nome;
    const char* ini;
    const char* cx;
    int numero, sessaoDepois;
  } casos[] = {
      {"option 1, sequence 36", "[MFE]\nSessao=36\n", "1", 100037, 37},
      {"wraps past 99998", "[MFE]\nSessao=99998\n", "2", 200000, 0},
      {"unreadable sequence", "[MFE]\nSessao=abc\n", "1", 100001, 1},
      {"a session to reuse wins", "[MFE]\nSesvenda=100005\nSessao=7\n", "1", 100005, 7},
  };
  QTemporaryDir dir;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString arq = dir.filePath(QString::fromLatin1(c.nome) + ".ini");
    {
      IniFile ini(arq);
      ini.setText(QString::fromLatin1(c.ini));
      ASSERT_TRUE(ini.save());
    }
    IniFile ini(arq);
    SessaoCFe s(ini, c.cx);
    EXPECT_EQ(s.GetNumeroSessao(), c.numero);
    EXPECT_EQ(s.numeroAtual(), c.numero);
    EXPECT_EQ(IniFile(arq).readInteger("MFE", "Sessao", -1), c.sessaoDepois) << "written at once";
  }
}

TEST(SessaoCFe, SessionToReuseIsSaved) {
  QTemporaryDir dir;
  IniFile ini(dir.filePath("v.ini"));
  SessaoCFe s(ini, "3");
  s.setSessaoVenda(300012);
  ASSERT_TRUE(s.SalvarSessaoVenda());
  IniFile relido(dir.filePath("v.ini"));
  EXPECT_EQ(SessaoCFe(relido, "3").sessaoVenda(), 300012);
  EXPECT_EQ(SessaoCFe(relido, "3").GetNumeroSessao(), 300012);
}

TEST(SessaoCFe, WritingASessionKeepsWhatOthersSavedMeanwhile) {
  // The terminal keeps one session object for the whole run; the settings window
  // saves the same file in between.
  QTemporaryDir dir;
  const QString arq = dir.filePath("v.ini");
  IniFile ini(arq);
  SessaoCFe s(ini, "1");
  {
    IniFile outro(arq);
    outro.writeString("SAT", "NomeDLL", "/opt/sat/libsat.so");
    ASSERT_TRUE(outro.save());
  }
  EXPECT_EQ(s.GetNumeroSessao(), 100001);
  s.setSessaoVenda(100001);
  ASSERT_TRUE(s.SalvarSessaoVenda());
  IniFile relido(arq);
  EXPECT_EQ(relido.readString("SAT", "NomeDLL", ""), "/opt/sat/libsat.so");
  EXPECT_EQ(relido.readInteger("MFE", "Sessao", -1), 1);
  EXPECT_EQ(relido.readInteger("MFE", "Sesvenda", -1), 100001);
}

// ---------------------------------------------------------------------------
// The send and its retries, against the emulator

class Envio : public EnvioBase {
 protected:
  QByteArray xmlValido() {
    CFeSale s;
    s.config = CFeConfig::from(ajustes());
    CFeItem i;
    i.PRODUTO = "00000101";
    i.DESCRICAO = "ARROZ";
    i.UND = "UN";
    i.QUANTIDADE = dec("2");
    i.PRECO = dec("10.50");
    i.NCM = "10063021";
    i.CFOP = "5102";
    i.CSON = "0102";
    i.CSTPIS = "04";
    i.CSTCOFINS = "04";
    s.itens = {i};
    s.pagamentos = {{"DINHEIRO", dec("21")}};
    const CFeMontado m = CFeBuilder::MontarCFe(s);
    EXPECT_TRUE(m.ok) << m.erroLinha2.toStdString();
    return m.xml.toUtf8();
  }
};

std::vector<int> repetir(std::initializer_list<std::pair<int, int>> blocos) {
  std::vector<int> v;
  for (auto [vezes, ms] : blocos) v.insert(v.end(), vezes, ms);
  return v;
}

TEST_F(Envio, RetriesByAnswerCode) {
  const auto passe6098 = std::pair{3, 998};  // "Aguardando confirmação..."
  const auto espera = std::pair{3, 1000};    // "Tentando novamente em "
  struct Caso {
    const char* nome;
    QString falha;
    bool xmlRecusado;
    bool aceito;
    int envios;
    std::vector<int> esperas;
    int codigoEnvio;  // of the last send
  } casos[] = {
      {"6000 at the first send", "", false, true, 1, {}, 6000},
      {"6098 three times then 6000", "6098 3 EnviarDadosVenda", false, true, 4,
       repetir({passe6098, espera, passe6098, espera, passe6098, espera}), 6000},
      {"6099 then 6000", "6099 1 EnviarDadosVenda", false, true, 2, repetir({passe6098, espera}), 6000},
      {"answer too late: the session consultation finds the sale", "timeout 700 1 EnviarDadosVenda", false, true, 1,
       repetir({{15, 998}, passe6098}), 0},
      {"no answer, then 6000", "mudo 1 EnviarDadosVenda", false, true, 2,
       repetir({{15, 998}, passe6098, espera}), 6000},
      {"6098 at every send: refused at the fourth", "6098 4 EnviarDadosVenda", false, false, 4,
       repetir({passe6098, espera, passe6098, espera, passe6098, espera, passe6098}), 6098},
      {"6099 at every send: given up after ten repeats", "6099 11 EnviarDadosVenda", false, false, 11,
       [&] {
         std::vector<int> w;
         for (int i = 0; i < EnviadorCFe::kRepeticoes6099Maximas; ++i) {
           auto par = repetir({passe6098, espera});
           w.insert(w.end(), par.begin(), par.end());
         }
         auto ultimo = repetir({passe6098});
         w.insert(w.end(), ultimo.begin(), ultimo.end());
         return w;
       }(),
       6099},
      {"6000 with a cut line: the session consultation finds the whole answer", "cortada 1 EnviarDadosVenda", false,
       true, 1, repetir({passe6098}), 6000},
      {"content refused four times", "", true, false, 4,
       repetir({passe6098, espera, passe6098, espera, passe6098, espera, passe6098}), 6010},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    waiter_.clear();
    dialogs_.clear();
    progresso_.mostrar();
    if (!c.falha.isEmpty()) falha(c.falha);
    cliente_->setTempoLimiteMs(c.falha.startsWith("timeout") ? 150 : kLimiteMs);
    QByteArray xml = xmlValido();
    if (c.xmlRecusado) xml.replace("11222333000181", "11222333000100");

    EnviadorCFe e(*sat_, *sessao_, "12345678", clock_, waiter_, progresso_, dialogs_, *log_);
    const int antes = sessao_->sessaoSequencia();
    EXPECT_EQ(e.EnviarCFe(xml), c.aceito);
    EXPECT_EQ(e.envios(), c.envios);
    EXPECT_EQ(waiter_.waits(), c.esperas);
    EXPECT_EQ(e.retornoEnvio().codigo, c.codigoEnvio) << e.retornoEnvio().bruto.toStdString();
    // Every send after the first carries a new number (no session kept for reuse).
    EXPECT_GE(sessao_->sessaoSequencia() - antes, c.envios);
    if (c.aceito) {
      EXPECT_TRUE(dialogs_.messages().empty());
      EXPECT_TRUE(e.retornoVenda().documento.contains("<nCFe>")) << e.retornoVenda().bruto.toStdString();
      EXPECT_EQ(FecharVendaCFe::chaveCFe(e.retornoVenda().documento).size(), 44);
    } else {
      ASSERT_EQ(dialogs_.messages().size(), 1u);
      EXPECT_EQ(dialogs_.last()->linha1, QStringLiteral("Cód. do erro: %1").arg(c.codigoEnvio));
      EXPECT_TRUE(dialogs_.last()->linha2.startsWith("Erro ao enviar venda: ")) << dialogs_.last()->text().toStdString();
    }
    QFile::remove(satHome_ + "/falha");
  }
}

TEST_F(Envio, ProgressLinesAndLog) {
  falha("6098 1 EnviarDadosVenda");
  {
    EnviadorCFe e(*sat_, *sessao_, "12345678", clock_, waiter_, progresso_, dialogs_, *log_);
    progresso_.mostrar();
    ASSERT_TRUE(e.EnviarCFe(xmlValido()));
  }
  EXPECT_EQ(progresso_.linhas(), (QStringList{"Aguardando confirmação...1s", "Não foi possivel enviar a venda. Retorno: 6098",
                                              ".", "Tentando novamente em 1segundos",
                                              "Tentando enviar a venda novamente"}));

  progresso_.mostrar();
  EnviadorCFe e(*sat_, *sessao_, "12345678", clock_, waiter_, progresso_, dialogs_, *log_);
  QByteArray recusado = xmlValido().replace("11222333000181", "11222333000100");
  EXPECT_FALSE(e.EnviarCFe(recusado));
  EXPECT_TRUE(progresso_.linhas().contains("Enviando novamente: 3ª tentativa")) << progresso_.linhas().join('|').toStdString();
  EXPECT_TRUE(progresso_.linhas().contains("Tentando novamente em 1 segundos"));

  // The command log, in memory and in the daily file; the activation code never in it.
  QFile f(log_->arquivo());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(log_->arquivo().endsWith("SatLog20240305.log"));
  EXPECT_EQ(texto.count("Tempo de Envio e Recebimento: "), 6);
  EXPECT_TRUE(log_->linhas().contains(QString(48, u'-')));
  EXPECT_FALSE(texto.contains("12345678"));
}

TEST_F(Envio, VerificarSATEmOperacao) {
  EnviadorCFe e(*sat_, *sessao_, "12345678", clock_, waiter_, progresso_, dialogs_, *log_);
  const int antes = sessao_->sessaoSequencia();
  EXPECT_TRUE(e.VerificarSATEmOperacao(true));
  EXPECT_EQ(sessao_->sessaoSequencia(), antes) << "NFC-e on: the device is not asked";
  EXPECT_TRUE(e.VerificarSATEmOperacao(false));
  EXPECT_EQ(e.ultimoRetorno().codigo, 8000);
  falha("6099 1 ConsultarSAT");
  EXPECT_FALSE(e.VerificarSATEmOperacao(false));
  EXPECT_EQ(e.ultimoRetorno().codigo, 8099);
}

// ---------------------------------------------------------------------------
// The fiscal branch of the closing, on a real database

class Fechar : public EnvioBase {
 protected:
  void SetUp() override {
    EnvioBase::SetUp();
    db_ = test::freshDatabase();
    tx_ = std::make_unique<fb::Transaction>(*db_);
    exec("INSERT INTO TBPRODUTOS (COD, DESCRICAO, NCM, CFOP, CSON, CSTPIS, PIS, CSTCOFINS, CONFINS) "
         "VALUES ('00000001', 'ARROZ', '10063021', '5102', '0102', '01', 0.65, '01', 3.00)");
    exec("INSERT INTO TBVENDAS (COD, VALORBRUTO) VALUES ('A0000001', 21)");
    exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('A0000001', 'DINHEIRO', 21)");
    ItemVenda i;
    i.PRODUTO = "00000001";
    i.DESCRICAO = "ARROZ";
    i.UND = "UN";
    i.QUANTIDADE = dec("2");
    i.PRECO = dec("10.50");
    i.BARRAS = "7891000315507";
    itens_ = {i};
    ctx_.linhaOperador = "OPERADOR: ANA";
  }
  void exec(const char* sql) { fb::Statement(*tx_, QString::fromUtf8(sql)).execute(); }

  fb::Row venda() {
    fb::Statement st(*tx_, "SELECT * FROM TBVENDAS WHERE COD = 'A0000001'");
    return *st.first();
  }

  ResultadoFecharVenda fechar(const QString& cod = "A0000001") {
    AmbienteCFe amb{*paths_, settings_, *sat_, *sessao_, clock_, waiter_, progresso_, dialogs_, *log_,
                    [this](const SatRetorno& r) { impressos_ << r.chaveConsulta(); }};
    FecharVendaCFe f(amb);
    return f.FecharVenda(*tx_, cod, itens_, ctx_);
  }

  FiscalSettings settings_ = ajustes();
  std::unique_ptr<fb::Database> db_;
  std::unique_ptr<fb::Transaction> tx_;
  std::vector<ItemVenda> itens_;
  CFeContexto ctx_;
  QStringList impressos_;
};

TEST_F(Fechar, IssuedSaleIsWrittenOnTheRowAndSaved) {
  const ResultadoFecharVenda r = fechar();
  ASSERT_TRUE(r.ok()) << dialogs_.firstLines().join('|').toStdString();
  EXPECT_TRUE(dialogs_.messages().empty());
  ASSERT_EQ(r.chave.size(), 44);
  EXPECT_EQ(impressos_, QStringList{"CFe" + r.chave});

  // The pending record holds the document until the caller has committed.
  auto pend = verificarPendencia(*paths_);
  ASSERT_TRUE(pend);
  EXPECT_EQ(pend->codVenda, "A0000001");
  EXPECT_EQ(pend->sessao, r.sessao);
  EXPECT_EQ(pend->chave, r.chave);
  EXPECT_EQ(pend->nCFe, r.nCFe);
  EXPECT_TRUE(pend->aviso().join('|').contains(QString::number(r.sessao)));

  tx_->commit();  // the closing's commit
  removerPendencia(*paths_);
  EXPECT_FALSE(verificarPendencia(*paths_));

  const fb::Row v = venda();
  for (const char* col : {"CUPON", "DAV_ECF_MODELO", "DAV_ECF_MARCA", "DAV_ECF_COO", "COO", "CCF", "MD5"})
    EXPECT_EQ(v.text(col), "MFE") << col;
  EXPECT_EQ(v.text("ECF"), "900004019");
  EXPECT_EQ(v.text("DOC_TIPO"), "V");
  EXPECT_EQ(v.text("MODELO"), "59");
  EXPECT_EQ(v.text("CHAVE_DOC"), r.chave);
  EXPECT_EQ(v.text("NUMDOC"), r.nCFe);
  EXPECT_FALSE(r.nCFe.isEmpty());
  EXPECT_EQ(v.text("XML").toUtf8(), r.xml);
  EXPECT_EQ(v.text("XML_PATH"), r.arquivoXml);
  EXPECT_TRUE(r.arquivoXml.startsWith(paths_->vendasDir()));
  QFile f(r.arquivoXml);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), r.xml);

  EXPECT_EQ(progresso_.historico().mid(0, 3),
            (QStringList{"Gerando a venda, Aguarde...", "Venda gerada!", "Enviando a venda, Aguarde..."}));
  EXPECT_TRUE(progresso_.historico().contains("Imprimindo cupom..."));
  EXPECT_EQ(progresso_.historico().last(), "XML do cupom: " + r.arquivoXml);
  EXPECT_FALSE(progresso_.visivel());
  EXPECT_EQ(IniFile(paths_->fiscalIni()).readInteger("MFE", "Sesvenda", -1), 0);
  EXPECT_TRUE(log_->linhas().contains("Venda Gerada"));
  // The device's answers and the folder of the saved document are in the daily log.
  QFile diario(log_->arquivo());
  ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(diario.readAll());
  EXPECT_TRUE(texto.contains("ConsultarSAT - Sessão: ")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("EnviarDadosVenda - Sessão: " + QString::number(r.sessao)));
  EXPECT_TRUE(texto.contains("|06000|"));
  EXPECT_TRUE(texto.contains("O Path para o CNPJ: 11222333000181 Data: 05/03/2024 é: " +
                             QDir::toNativeSeparators(paths_->vendasDir())));
  EXPECT_FALSE(texto.contains("12345678")) << "no activation code";
}

TEST_F(Fechar, FailuresLeaveNothingToCommit) {
  struct Caso {
    const char* nome;
    QString falhaInicial;        // before the sale
    QString falhaAposConsulta;   // thrown after ConsultarSAT answered
    const char* cod;
    ResultadoFecharVenda::Situacao situacao;
    QStringList mensagem;        // lines 1 and 2; line 3 checked by prefix
    const char* linha3;
    bool sessaoGuardada;
  } casos[] = {
      {"no sale row", "", "", "A0000099", ResultadoFecharVenda::Situacao::ErroGravacao,
       {"Erro", "Informe o código abaixo ao suporte"}, "ERRO N°: 0003", false},
      {"device not in operation", "6099 1 ConsultarSAT", "", "A0000001", ResultadoFecharVenda::Situacao::NaoGerada,
       {"Erro na venda", "A venda foi cancelada e precisará ser realizada novamente"},
       "Informe ao suporte: Cód. do erro: 8099 - ", false},
      {"refused after four sends", "6098 4 EnviarDadosVenda", "", "A0000001",
       ResultadoFecharVenda::Situacao::Recusada,
       {"Erro na venda", "A venda foi cancelada e precisará ser realizada novamente"},
       "Informe ao suporte: Cód. do erro: 6098 - ", true},
      {"the unit never answers in time", "", "timeout 400 8", "A0000001", ResultadoFecharVenda::Situacao::SemResposta,
       {"O Módulo não respondeu", "Tente Finalizar a venda novamente"}, "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs_.clear();
    sessao_->setSessaoVenda(0);
    sessao_->SalvarSessaoVenda();
    if (!c.falhaInicial.isEmpty()) falha(c.falhaInicial);
    sat_->depois = [&](const char* cmd) {
      if (!c.falhaAposConsulta.isEmpty() && QLatin1String(cmd) == QLatin1String("ConsultarSAT")) falha(c.falhaAposConsulta);
    };
    cliente_->setTempoLimiteMs(c.falhaAposConsulta.isEmpty() ? kLimiteMs : 100);

    const ResultadoFecharVenda r = fechar(c.cod);
    sat_->depois = nullptr;
    QFile::remove(satHome_ + "/falha");
    EXPECT_EQ(int(r.situacao), int(c.situacao));
    EXPECT_FALSE(r.ok());
    ASSERT_FALSE(dialogs_.messages().empty());
    const auto& m = dialogs_.messages().back();
    EXPECT_EQ((QStringList{m.linha1, m.linha2}), c.mensagem);
    if (*c.linha3)
      EXPECT_TRUE(m.linha3.startsWith(QString::fromUtf8(c.linha3))) << m.linha3.toStdString();
    else
      EXPECT_TRUE(m.linha3.isEmpty()) << m.linha3.toStdString();
    EXPECT_FALSE(progresso_.visivel());
    EXPECT_FALSE(verificarPendencia(*paths_)) << "the operator was told at once";
    EXPECT_TRUE(impressos_.isEmpty());

    // What the closing would commit: the row as it was before the branch.
    const fb::Row v = venda();
    EXPECT_TRUE(v.isNull("CUPON"));
    EXPECT_TRUE(v.isNull("DOC_TIPO"));
    EXPECT_TRUE(v.isNull("CHAVE_DOC"));
    EXPECT_TRUE(v.isNull("XML"));
    EXPECT_TRUE(QDir(paths_->vendasDir()).entryList(QDir::Files).isEmpty());

    const int guardada = IniFile(paths_->fiscalIni()).readInteger("MFE", "Sesvenda", -1);
    if (c.sessaoGuardada) {
      EXPECT_EQ(guardada, r.sessao);
      EXPECT_GT(r.sessao, 100000);
      EXPECT_EQ(sessao_->GetNumeroSessao(), r.sessao) << "the next command reuses it";
    } else {
      EXPECT_EQ(guardada, 0);
    }
  }
}

// A 6000 whose document cannot be read, and a consultation that cannot read it either:
// the unit may have issued it, so the sale is neither marked issued nor sent again.
TEST_F(Fechar, Unreadable6000IsNeitherIssuedNorResent) {
  int envios = 0;
  sat_->antes = [&](const char* cmd) {
    if (QLatin1String(cmd) == QLatin1String("EnviarDadosVenda")) {
      ++envios;
      falha("cortada 2");  // this send and the consultation after it
    }
  };
  const ResultadoFecharVenda r = fechar();
  sat_->antes = nullptr;
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.situacao, ResultadoFecharVenda::Situacao::EmitidaSemGravar);
  EXPECT_FALSE(r.excluirVenda());
  EXPECT_EQ(envios, 1);
  EXPECT_EQ(r.retorno.codigo, 6000);
  EXPECT_FALSE(r.retorno.valido);
  EXPECT_TRUE(r.xml.isEmpty());
  EXPECT_TRUE(impressos_.isEmpty());
  ASSERT_FALSE(dialogs_.messages().empty());
  EXPECT_TRUE(dialogs_.last()->linha2.contains(QString::number(r.sessao))) << dialogs_.last()->text().toStdString();
  const auto pend = verificarPendencia(*paths_);
  ASSERT_TRUE(pend) << "the operator is told at the next start which session to check";
  EXPECT_EQ(pend->sessao, r.sessao);
  const fb::Row v = venda();
  EXPECT_TRUE(v.isNull("CHAVE_DOC"));
  EXPECT_TRUE(v.isNull("XML"));
  EXPECT_TRUE(QDir(paths_->vendasDir()).entryList(QDir::Files).isEmpty()) << "no empty AD<key>.xml";
}

TEST_F(Fechar, BuildRefusedStopsBeforeTheDevice) {
  exec("UPDATE TBPRODUTOS SET CSON = '0999'");
  const ResultadoFecharVenda r = fechar();
  EXPECT_EQ(r.situacao, ResultadoFecharVenda::Situacao::NaoGerada);
  EXPECT_EQ(dialogs_.firstLines(), (QStringList{"Erro ao gerar a nota", "Erro na venda"}));
  EXPECT_TRUE(dialogs_.last()->linha3.startsWith("Informe ao suporte: Cód. do erro: 8000 - "));
  EXPECT_TRUE(r.xml.isEmpty());
}

// ---------------------------------------------------------------------------
// The pending-document record

TEST(PendenciaCFe, SurvivesARestart) {
  QTemporaryDir dir;
  Paths paths(dir.path());
  EXPECT_FALSE(verificarPendencia(paths));
  PendenciaCFe p{"A0000007", 100042, QDateTime(QDate(2024, 3, 5), QTime(10, 1, 2)), {}, {}};
  ASSERT_TRUE(gravarPendencia(paths, p));
  auto lida = verificarPendencia(paths);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->sessao, 100042);
  EXPECT_EQ(lida->inicio, p.inicio);
  EXPECT_EQ(lida->aviso(), (QStringList{"A venda A0000007 pode não ter sido gravada",
                                        "Confira no MFE a sessão 100042", "Iniciada em: 05/03/2024 10:01:02"}));
  p.chave = QString(44, u'3');
  p.nCFe = "000123";
  ASSERT_TRUE(gravarPendencia(paths, p));
  EXPECT_EQ(verificarPendencia(paths)->aviso().mid(1),
            (QStringList{"Confira no MFE a sessão 100042 - CF-e nº 000123", "Chave: " + QString(44, u'3')}));
  removerPendencia(paths);
  EXPECT_FALSE(verificarPendencia(paths));
}

// ---------------------------------------------------------------------------
// The progress window

TEST(FrmMFEstatus, SecondsCounter) {
  struct Caso {
    QStringList antes, depois;
  } casos[] = {
      {{"Gerando a venda, Aguarde..."}, {"1s", "Gerando a venda, Aguarde..."}},
      {{"1s", "Gerando a venda, Aguarde..."}, {"2s", "Gerando a venda, Aguarde..."}},
      {{"41s", "x"}, {"42s", "x"}},
      {{}, {"1s"}},
  };
  for (const Caso& c : casos) EXPECT_EQ(FrmMFEstatus::passarSegundo(c.antes), c.depois) << c.antes.join('|').toStdString();
}

TEST(FrmMFEstatus, WindowShowsTheLines) {
  FrmMFEstatus w;
  EXPECT_EQ(w.windowTitle(), "Status");
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.mmo1()->isReadOnly());
  w.mostrar();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.timer()->isActive());
  w.adicionar("Gerando a venda, Aguarde...");
  w.tick();
  w.adicionar("Aguardando resposta do MFE...15s");
  w.substituirUltima("Aguardando resposta do MFE...14s");
  EXPECT_EQ(w.linhas(), (QStringList{"1s", "Gerando a venda, Aguarde...", "Aguardando resposta do MFE...14s"}));
  w.fechar();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.timer()->isActive());
  w.mostrar();
  EXPECT_TRUE(w.linhas().isEmpty()) << "emptied each time it is shown";
}

}  // namespace
