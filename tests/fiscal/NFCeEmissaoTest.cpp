// The closing of a sale as NFC-e on the demo shop's database with a scripted web
// service: columns of the sale row, retries on a duplicate number, a rejection that
// keeps the number, a failed send with its cleaned message. Every note sent is also
// checked by xmllint and xmlsec1.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "DemoData.h"
#include "fiscal/NFCeAmostra.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/nfce/ConfigurarNFCe.h"
#include "fiscal/nfce/EmissaoNFCe.h"
#include "store/firebird/Firebird.h"
#include "support/ProgressoEmMemoria.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

class SemEspera final : public Waiter {
 public:
  void Aguardar(int ms) override { esperas.push_back(ms); }
  std::vector<int> esperas;
};

// Answers in order; each send's note is kept and checked by the outside tools.
class SefazRoteirizada final : public TransporteNFCe {
 public:
  std::deque<std::function<RetornoSefaz(const QByteArray&)>> respostas;
  std::vector<QByteArray> enviadas;
  RetornoSefaz autorizar(const QByteArray& nfe, int) override {
    enviadas.push_back(nfe);
    test::conferirComXmllint(nfe);
    test::conferirComXmlsec1(nfe);
    auto f = respostas.front();
    respostas.pop_front();
    return f(nfe);
  }
  RetornoSefaz status() override { return {}; }
  // The consultation by key (no script: the state cannot be reached).
  std::function<RetornoSefaz(const QString&)> consulta;
  RetornoSefaz consultar(const QString& chave) override {
    if (!consulta) throw std::runtime_error("Falha na comunicação com a SEFAZ");
    return consulta(chave);
  }
};

std::function<RetornoSefaz(const QByteArray&)> responde(const char* cStat, const char* xMotivo) {
  return [=](const QByteArray& nfe) {
    RetornoSefaz r;
    r.tpAmb = QStringLiteral("2");
    r.cUF = QStringLiteral("13");
    r.verAplic = QStringLiteral("SIM-1");
    r.cStat = QString::fromLatin1(cStat);
    r.xMotivo = QString::fromUtf8(xMotivo);
    if (r.autorizada()) {
      r.nProt = QStringLiteral("113260000000001");
      const qsizetype i = nfe.indexOf("Id=\"NFe");
      r.protNFe = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIM-1</verAplic><chNFe>" +
                  nfe.mid(i + 7, 44) + "</chNFe><dhRecbto>2026-12-14T10:30:00-03:00</dhRecbto><nProt>113260000000001"
                  "</nProt><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
                  "</xMotivo></infProt></protNFe>";
    }
    return r;
  };
}

struct Cenario {
  std::unique_ptr<fb::Database> db =
      test::freshDatabase(test::templateDatabase(QStringLiteral("demo"), [](fb::Database& d) { loadDemoShop(d); }));
  FiscalSettings settings;
  NumeracaoNFCe numeracao{*db, 1};
  SefazRoteirizada sefaz;
  CertificadoA1 cert = test::certificadoTeste();
  TestClock clock{QDateTime(QDate::currentDate(), QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600)};
  SemEspera espera;
  ProgressoEmMemoria progresso;
  ScriptedDialogs dialogs;
  QTemporaryDir pasta;
  std::vector<ItemVenda> itens;
  fb::Transaction tx{*db};

  Cenario() {
    settings.sat.Ambiente = 1;  // taHomologacao
    fb::Statement p(tx, QStringLiteral("SELECT FIRST 2 COD, DESCRICAO, BARRAS FROM TBPRODUTOS ORDER BY COD"));
    for (const fb::Row& r : p.all()) {
      ItemVenda i;
      i.VENDA = QStringLiteral("00009001");
      i.PRODUTO = r.text(QStringLiteral("COD"));
      i.DESCRICAO = r.text(QStringLiteral("DESCRICAO"));
      i.BARRAS = r.text(QStringLiteral("BARRAS"));
      i.UND = QStringLiteral("UN");
      i.QUANTIDADE = Decimal::fromInt(1);
      i.PRECO = Decimal::fromInt(5);
      i.TOTAL = Decimal::fromInt(5);
      itens.push_back(i);
    }
    tx.executeImmediate(QStringLiteral("INSERT INTO TBVENDAS (COD, DATA) VALUES ('00009001', CURRENT_DATE)"));
    tx.executeImmediate(QStringLiteral("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('00009001', 'DINHEIRO', 10)"));
  }
  FecharVendaNFCe emissor() {
    return FecharVendaNFCe(AmbienteNFCe{settings, numeracao, sefaz, &cert, {}, clock, espera, progresso, dialogs,
                                        pasta.path(), [](int m) { return m / 2; }});
  }
  fb::Row venda() {
    fb::Statement st(tx, QStringLiteral("SELECT * FROM TBVENDAS WHERE COD = '00009001'"));
    return *st.first();
  }
  int armazenado() {
    fb::Transaction t(*db);
    fb::Statement st(t, QStringLiteral("select NUMERO from TBNFCE_SERIES where SERIE = 1"));
    return int(st.first()->integer(QStringLiteral("NUMERO")));
  }
  void fixarNumero(int n) {
    fb::Transaction t(*db);
    t.executeImmediate(QStringLiteral("update TBNFCE_SERIES set NUMERO = %1 where SERIE = 1").arg(n));
    t.commit();
  }
};

}  // namespace

TEST(NFCeEmissao, AutorizadaGravaAsColunasEONumeroSoDepoisDeConfirmar) {
  Cenario c;
  ASSERT_EQ(c.itens.size(), 2u);
  c.sefaz.respostas = {responde("100", "Autorizado o uso da NF-e")};
  FecharVendaNFCe e = c.emissor();
  const ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
  ASSERT_TRUE(r.ok()) << c.dialogs.firstLines().join(u'\n').toStdString();
  EXPECT_EQ(r.nCFe, u"1");
  EXPECT_EQ(r.chave.size(), 44);
  const fb::Row v = c.venda();
  EXPECT_EQ(v.text(QStringLiteral("CUPON")), u"MFE");
  EXPECT_EQ(v.text(QStringLiteral("ECF")), u"NFCE");
  EXPECT_EQ(v.text(QStringLiteral("CCF")), u"nfce");
  EXPECT_EQ(v.text(QStringLiteral("MD5")), u"NFEC");
  EXPECT_EQ(v.text(QStringLiteral("MODELO")), u"60");
  EXPECT_EQ(v.text(QStringLiteral("NUMDOC")), u"1");
  EXPECT_EQ(v.text(QStringLiteral("CHAVE_DOC")), r.chave);
  EXPECT_TRUE(v.text(QStringLiteral("XML")).contains(QStringLiteral("<nfeProc")));
  EXPECT_EQ(v.text(QStringLiteral("XML_PATH")), QFileInfo(r.arquivoXml).fileName());
  // The saved file: the note with its protocol; no secret in it.
  QFile f(r.arquivoXml);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray salvo = f.readAll();
  EXPECT_TRUE(salvo.contains("<protNFe"));
  EXPECT_FALSE(salvo.contains(test::senhaPfx().toLatin1()));
  EXPECT_FALSE(salvo.contains(cscHomologacao(c.settings).toLatin1()));
  EXPECT_TRUE(c.progresso.historico().contains(QStringLiteral("Status   : 100")));
  EXPECT_TRUE(c.progresso.historico().contains(QStringLiteral("XML da NFCE: ") + QFileInfo(r.arquivoXml).fileName()));
  // The number is stored only when the closing confirms it.
  EXPECT_EQ(c.armazenado(), 0);
  c.numeracao.ConfirmarNumeroNFCe();
  EXPECT_EQ(c.armazenado(), 1);
}

TEST(NFCeEmissao, DuplicidadeEm41TentaCom42) {
  Cenario c;
  c.fixarNumero(40);
  c.sefaz.respostas = {responde("539", "Rejeição: Duplicidade de NF-e [chNFe:123]"), responde("100", "Autorizado o uso da NF-e")};
  FecharVendaNFCe e = c.emissor();
  const ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.nCFe, u"42");
  ASSERT_EQ(c.sefaz.enviadas.size(), 2u);
  EXPECT_TRUE(c.sefaz.enviadas[0].contains("<nNF>41</nNF>"));
  EXPECT_TRUE(c.sefaz.enviadas[1].contains("<nNF>42</nNF>"));
  EXPECT_EQ(c.armazenado(), 41);
  EXPECT_TRUE(c.progresso.historico().contains(QStringLiteral("Erro: Tentando novamente: 1 de 3 tentativas")));
  c.numeracao.ConfirmarNumeroNFCe();
  EXPECT_EQ(c.armazenado(), 42);
}

TEST(NFCeEmissao, QuartaDuplicidadeDesisteEOutraRejeicaoGuardaONumero) {
  {
    Cenario c;
    for (int i = 0; i < 4; ++i) c.sefaz.respostas.push_back(responde("539", "Rejeição: Duplicidade de NF-e"));
    FecharVendaNFCe e = c.emissor();
    const ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.excluirVenda());
    EXPECT_EQ(c.sefaz.enviadas.size(), 4u);
    EXPECT_EQ(c.armazenado(), 4);
  }
  {
    Cenario c;
    c.fixarNumero(41);
    c.sefaz.respostas = {responde("225", "Rejeição: Falha no Schema XML do lote de NFe")};
    FecharVendaNFCe e = c.emissor();
    const ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(c.numeracao.numeroNFCe(), 42);  // left drawn: the next sale uses it again
    EXPECT_EQ(c.armazenado(), 41);
    // The sale row's columns are undone; the operator reads the cleaned text, then xMotivo.
    EXPECT_TRUE(c.venda().isNull(QStringLiteral("CUPON")));
    ASSERT_EQ(c.dialogs.messages().size(), 2u);
    EXPECT_EQ(c.dialogs.messages()[0].linha1, u"Erro na venda");
    EXPECT_EQ(c.dialogs.messages()[0].linha3,
              QStringLiteral("Informe ao suporte: Cód. do erro: Rejeição: Falha no Schema XML do lote de NFe"));
    EXPECT_EQ(c.dialogs.messages()[1].linha3,
              QStringLiteral("Informe ao suporte: Cód. do erro: Rejeição: Falha no Schema XML do lote de NFe"));
    EXPECT_EQ(c.espera.esperas, std::vector<int>{2500});
  }
}

TEST(NFCeEmissao, FalhaDeComunicacaoENotaInvalidaNaoSaem) {
  Cenario c;
  c.sefaz.respostas = {[](const QByteArray&) -> RetornoSefaz { throw std::runtime_error("Tempo esgotado na\n comunicação - SEFAZ \"x\""); }};
  FecharVendaNFCe e = c.emissor();
  ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(c.dialogs.messages().size(), 1u);
  EXPECT_EQ(c.dialogs.messages()[0].linha3, QStringLiteral("Informe ao suporte: Cód. do erro: Tempo esgotado na comunicação  SEFAZ x"));

  // An issuer IE the schema refuses: nothing is sent and the field is named.
  Cenario d;
  fb::Transaction t(*d.db);
  t.executeImmediate(QStringLiteral("update TB_SPEDF_EMPRESA set IE = 'ABC'"));
  t.commit();
  FecharVendaNFCe e2 = d.emissor();
  r = e2.FecharVenda(d.tx, QStringLiteral("00009001"), d.itens, {});
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(d.sefaz.enviadas.empty());
  ASSERT_FALSE(d.dialogs.messages().empty());
  EXPECT_TRUE(d.dialogs.messages()[0].linha3.contains(QStringLiteral("Campo emit/IE"))) << d.dialogs.messages()[0].linha3.toStdString();
}

TEST(NFCeEmissao, LimpezaDoTextoDeErro) {
  EXPECT_EQ(limparErroNFCe(QStringLiteral("  Rejeição:\r\n  Duplicidade   de NF-e \"[x]\" É ação ")),
            QStringLiteral("Rejeição: Duplicidade de NFe [x]  ação"));
}

// The whole closing as NFC-e against the simulator, prepared from the settings files:
// the simulator has already seen number 41 of the series, the series stores 40.
TEST(NFCeEmissao, ContraOSimuladorComDuplicidadeEStatus) {
  QFile estado(test::pastaTeste() + QStringLiteral("/sim-estado.txt"));
  ASSERT_TRUE(estado.open(QIODevice::WriteOnly));
  estado.write("protocolo=5\n11222333000181/1/41\n");
  estado.close();
  test::Simulador sim(QStringLiteral("nenhuma"), estado.fileName());
  const nfce::ConfigTransporte doSim = sim.config();

  Cenario c;
  c.fixarNumero(40);
  const Paths paths(c.pasta.path());
  {
    IniFile ini(paths.nfceCfgIni());
    ini.writeString(QStringLiteral("WebService"), QStringLiteral("CABundle"), doSim.caBundle);
    ini.writeString(QStringLiteral("WebService"), QStringLiteral("URLAutorizacao"), doSim.enderecos.autorizacao);
    ini.writeString(QStringLiteral("WebService"), QStringLiteral("URLStatus"), doSim.enderecos.status);
    ASSERT_TRUE(ini.save());
  }
  c.settings.certificado.Caminho = doSim.certificadoPfx;
  c.settings.certificado.Senha = test::senhaPfx();
  c.settings.certificado.Vencimento = c.clock.today().addDays(5).toString(QStringLiteral("dd/MM/yyyy"));
  PreparoNFCe prep = ConfigurarNFCe(paths, c.settings, c.clock.today());
  ASSERT_TRUE(prep.certificado) << prep.erroCertificado.toStdString();
  ASSERT_TRUE(prep.aviso);
  EXPECT_EQ(prep.aviso->linha2, u"Faltam 5 dias");
  TransporteCurl transporte(prep.transporte);

  EXPECT_EQ(ConsultarStatusNFCe(transporte, c.progresso).first(), QStringLiteral("Status   : 107 - Serviço em Operação"));

  FecharVendaNFCe e(AmbienteNFCe{c.settings, c.numeracao, transporte, &*prep.certificado, {}, c.clock, c.espera,
                                 c.progresso, c.dialogs, prep.pastaXml, {}});
  const ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
  ASSERT_TRUE(r.ok()) << c.dialogs.firstLines().join(u'\n').toStdString();
  EXPECT_EQ(r.nCFe, u"42");
  EXPECT_EQ(c.armazenado(), 41);
  EXPECT_TRUE(r.xml.contains("<nProt>133000000000006</nProt>")) << r.xml.right(600).toStdString();
  test::conferirComXmlsec1(r.xml);
  test::conferirComXmllint(r.xml, QStringLiteral("procNFe_v4.00.xsd"));
  c.numeracao.ConfirmarNumeroNFCe();
  EXPECT_EQ(c.armazenado(), 42);
}

// The program stops after the state authorised the note and before the sale was
// committed; after the restart the operator is told which note to cancel, and the next
// note does not reuse the number (the state answers a duplicate, the number is skipped).
TEST(NFCeEmissao, ParadaEntreAutorizacaoEGravacaoAvisaNoReinicio) {
  test::Simulador sim;
  Cenario c;
  const QString pend = arquivoPendenciaNFCe(c.pasta.path());
  TransporteCurl transporte(sim.config());
  auto ambiente = [&](NumeracaoNFCe& n) {
    return AmbienteNFCe{c.settings, n, transporte, &c.cert, {}, c.clock, c.espera, c.progresso, c.dialogs,
                        c.pasta.path(), {}, QStringLiteral("Ventara teste"), pend};
  };
  {
    FecharVendaNFCe e(ambiente(c.numeracao));
    ASSERT_TRUE(e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {}).ok());
    c.tx.rollback();  // stopped here: nothing committed, the number not confirmed
  }
  const std::optional<PendenciaNFCe> p = verificarPendenciaNFCe(pend);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->autorizada);
  EXPECT_EQ(p->codVenda, u"00009001");

  // Restart: a new run, the sale rung up again.
  NumeracaoNFCe numeracao(*c.db, 1);
  fb::Transaction tx(*c.db);
  tx.executeImmediate(QStringLiteral("INSERT INTO TBVENDAS (COD, DATA) VALUES ('00009002', CURRENT_DATE)"));
  tx.executeImmediate(QStringLiteral("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('00009002', 'DINHEIRO', 10)"));
  FecharVendaNFCe e(ambiente(numeracao));
  const ResultadoFecharVenda r = e.FecharVenda(tx, QStringLiteral("00009002"), c.itens, {});
  ASSERT_FALSE(c.dialogs.messages().empty());
  EXPECT_EQ(c.dialogs.messages()[0].linha1, QStringLiteral("NFC-e 1 autorizada sem a venda 00009001 gravada"));
  EXPECT_EQ(c.dialogs.messages()[0].linha2, QStringLiteral("Chave: ") + p->chave);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.nCFe, u"2");
  EXPECT_NE(r.chave, p->chave);
  // The record of the stopped note is kept aside; the new one waits for the commit.
  EXPECT_TRUE(QFile::exists(pend.chopped(4) + u'-' + p->chave + QStringLiteral(".ini")));
  tx.commit();
  removerPendenciaNFCe(pend);
  EXPECT_FALSE(verificarPendenciaNFCe(pend));
}

TEST(NFCeEmissao, SemRespostaDaSefazORegistroFica) {
  test::Simulador sim(QStringLiteral("timeout"));
  Cenario c;
  const QString pend = arquivoPendenciaNFCe(c.pasta.path());
  TransporteCurl transporte(sim.config(1000));
  FecharVendaNFCe e(AmbienteNFCe{c.settings, c.numeracao, transporte, &c.cert, {}, c.clock, c.espera, c.progresso,
                                 c.dialogs, c.pasta.path(), {}, QStringLiteral("Ventara teste"), pend});
  EXPECT_FALSE(e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {}).ok());
  const std::optional<PendenciaNFCe> p = verificarPendenciaNFCe(pend);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->autorizada);
  EXPECT_TRUE(p->aviso().value(0).startsWith(QStringLiteral("NFC-e 1 enviada sem resposta")));
}

// Every product of the demo shop (each of its tax situations) goes into a note that the
// published schema accepts.
TEST(NFCeEmissao, CadaProdutoDaLojaDemoGeraNotaValida) {
  Cenario c;
  std::vector<ItemVenda> todos;
  {
    fb::Statement p(c.tx, QStringLiteral("SELECT COD, DESCRICAO, BARRAS, UND FROM TBPRODUTOS ORDER BY COD"));
    for (const fb::Row& r : p.all()) {
      ItemVenda i;
      i.PRODUTO = r.text(QStringLiteral("COD"));
      i.DESCRICAO = r.text(QStringLiteral("DESCRICAO"));
      i.BARRAS = r.text(QStringLiteral("BARRAS"));
      i.UND = r.text(QStringLiteral("UND"), QStringLiteral("UN"));
      if (i.UND.trimmed().isEmpty()) i.UND = QStringLiteral("UN");
      i.QUANTIDADE = Decimal::fromInt(1);
      i.PRECO = Decimal::fromInt(1);
      todos.push_back(i);
    }
  }
  ASSERT_GT(todos.size(), 5u);
  NFCeVenda v = carregarNFCeVenda(c.tx, QStringLiteral("00009001"), todos, c.settings, {});
  v.nNF = 1;
  v.cNF = 1;
  v.dhEmi = c.clock.now();
  std::size_t validas = 0;
  for (std::size_t i = 0; i < v.itens.size(); ++i) {
    NFCeVenda uma = v;
    uma.itens = {v.itens[i]};
    uma.pagamentos = {{QStringLiteral("DINHEIRO"), Decimal::fromInt(1), {}, {}, {}}};
    const NFCeMontada m = MontarNFCe(uma);
    if (!m.ok) {
      // A CSOSN the note cannot carry stops the build with the operator's message.
      EXPECT_EQ(m.erroLinha2, QStringLiteral("Informe um CSOSN válido")) << v.itens[i].item.PRODUTO.toStdString();
      continue;
    }
    const ResultadoValidacao r = validarNFCe(m.xml);
    EXPECT_TRUE(r.ok) << v.itens[i].item.PRODUTO.toStdString() << ": " << r.erro.toStdString();
    validas += r.ok ? 1 : 0;
  }
  EXPECT_GT(validas, v.itens.size() / 2);
  // The issuer of the demo shop as read from TB_SPEDF_EMPRESA.
  EXPECT_EQ(v.emitente.CNPJ, u"11222333000181");
  EXPECT_EQ(v.emitente.cMun, 2304400);
  EXPECT_EQ(v.emitente.nfe, 0);
}

// The send got no answer: the note is asked for by its key. Authorised at the state, the
// sale goes on with its protocol; unknown or unreachable, the sale is abandoned and the
// record of the note stays for the operator.
TEST(NFCeEmissao, SemRespostaConsultaAChaveAntesDeDesistir) {
  for (const char* caso : {"autorizada", "nao consta", "inalcancavel"}) {
    SCOPED_TRACE(caso);
    Cenario c;
    const QString pendencia = c.pasta.filePath(QStringLiteral("NFCePendente.ini"));
    QByteArray enviada;
    c.sefaz.respostas = {[&](const QByteArray& nfe) -> RetornoSefaz {
      enviada = nfe;
      throw std::runtime_error("Tempo esgotado na comunicação com a SEFAZ");
    }};
    if (QByteArray(caso) == "autorizada")
      c.sefaz.consulta = [&](const QString&) { return responde("100", "Autorizado o uso da NF-e")(enviada); };
    else if (QByteArray(caso) == "nao consta")
      c.sefaz.consulta = [&](const QString&) { return responde("217", "Rejeição: NF-e não consta na base de dados da SEFAZ")(enviada); };
    FecharVendaNFCe e(AmbienteNFCe{c.settings, c.numeracao, c.sefaz, &c.cert, {}, c.clock, c.espera, c.progresso,
                                   c.dialogs, c.pasta.path(), [](int m) { return m / 2; },
                                   QStringLiteral("Ventara 0.1.0"), pendencia});
    const ResultadoFecharVenda r = e.FecharVenda(c.tx, QStringLiteral("00009001"), c.itens, {});
    const bool autorizada = QByteArray(caso) == "autorizada";
    EXPECT_EQ(r.ok(), autorizada) << c.dialogs.firstLines().join(u'|').toStdString();
    if (autorizada) {
      EXPECT_TRUE(r.xml.contains("<protNFe"));
      EXPECT_EQ(c.venda().text(QStringLiteral("CHAVE_DOC")), r.chave);
      EXPECT_TRUE(c.dialogs.messages().empty()) << c.dialogs.firstLines().join(u'|').toStdString();
    } else {
      // Abandoned with the reason, the number kept drawn, the note's record kept.
      EXPECT_TRUE(c.dialogs.firstLines().contains(QStringLiteral("Erro na venda")));
      EXPECT_EQ(c.numeracao.numeroNFCe(), 1);
      const std::optional<PendenciaNFCe> p = verificarPendenciaNFCe(pendencia);
      ASSERT_TRUE(p);
      EXPECT_FALSE(p->autorizada);
    }
  }
}
