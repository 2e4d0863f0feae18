// Closing a sale (key F) on a real terminal: the demo shop in an embedded
// database, the SAT emulator as the device, and the payment window replaced by
// a double that records its payment rows as the window does.
#include "Casa.h"
#include "FechamentoFalso.h"
#include "common/Format.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "store/RecordDigest.h"
#include "store/dbf/Tb001.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/JanelasVenda.h"
#include "terminal/Venda.h"
#include "support/TerminalMorto.h"
#include "support/Valores.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;
using ventara::test::d;
QString emulador() { return Casa::emuladorSat(); }

class Fechamento : public ::testing::Test {
 protected:
  Casa casa;
  QTemporaryDir satHome;
  std::unique_ptr<Montagem> m;
  PagamentoFalso pagamento;

  void SetUp() override {
    if (!QFileInfo::exists(emulador())) GTEST_SKIP() << "libsatemu.so not built";
    qputenv("SATEMU_HOME", satHome.path().toUtf8());
    casa.configurarSatEmulador();
  }
  void TearDown() override {
    m.reset();
    qunsetenv("SATEMU_HOME");
  }
  void abrir() {
    m = std::make_unique<Montagem>(casa);
    ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
    m->caixa.operadorAtual = s("CAIXA");
    m->caixa.setSessao(Caixa::kPainelOperador, s("OPERADOR: CAIXA"));
    pagamento.banco = &m->dados.bdGerente();
    m->terminal.fechamento().setJanelas(&pagamento);
  }
  void item(const char* produto, const char* quantidade = "1") {
    ASSERT_TRUE(m->terminal.entrada().entrarCodigo(s(produto), d(quantidade)));
  }
  void F() { m->terminal.fechamento().FinalizarVenda(); }

  std::vector<fb::Row> linhas(const QString& sql, const QString& venda) {
    fb::Transaction tx(m->dados.bdGerente());
    fb::Statement q(tx, sql);
    q.set(s("V"), venda);
    return q.all();
  }
  // Every other attachment to the sale database is cut, the terminal's among them.
  void derrubarConexoes() {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement(tx, s("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION")).execute();
    tx.commit();
  }
  int contar(const char* tabela, const QString& venda) {
    return int(linhas(s("select * from ") + s(tabela) + s(" where VENDA = :V"), venda).size());
  }
  QStringList logs() {
    fb::Transaction tx(m->dados.bdGerente());
    QStringList r;
    for (const fb::Row& row : fb::Statement(tx, s("select DESCRICAO from TBLOGPDV order by COD")).all())
      r << row.text(s("DESCRICAO")).trimmed();
    return r;
  }
  QStringList mensagens() const { return m->dialogs.firstLines(); }
  // Stored items of the sale whose digest is not that of their own row.
  int itensSemDigestoCerto(const QString& venda) {
    static const QStringList colunas = {
        s("COD"),     s("VENDA"),    s("PRODUTO"),  s("DATA"),          s("PRECO"),         s("LIQUIDO"),
        s("QUANTIDADE"), s("TOTALBRUTO"), s("DESCONTO"), s("TOTAL"),     s("CANCELADA"),     s("ITEN"),
        s("ALICOTA"), s("CALCELADO"), s("SITUACAO"), s("ALIC"),          s("UND"),           s("PROMOCAO"),
        s("HORA"),    s("EMPRESA"),  s("ATACADO"),  s("CUSTO"),         s("DAV_ST"),        s("TIPO_DOC"),
        s("VALOR_ALICOTA"), s("DAV_CANCELADO"), s("CX"), s("MESCLADO"), s("CODGRADE")};
    int n = 0;
    for (const fb::Row& r : linhas(s("select * from TBVENDASDET where VENDA = :V"), venda))
      if (r.text(s("MD5")) != md5Digest(ConcatenarCampos(r, colunas))) ++n;
    return n;
  }
  int logsFinalizada(const QString& venda) { return int(logs().count(s("VENDA FINALIZADA ") + venda)); }
  // The committed parked copy of the sale: its state (VENDASA.CANCELADA) and item count; "" when none.
  std::pair<QString, int> copia(const QString& venda) {
    const auto a = linhas(s("select CANCELADA from VENDASA where COD = :V"), venda);
    if (a.size() != 1) return {a.empty() ? QString() : s("varias"), 0};
    return {a[0].text(s("CANCELADA")).trimmed(), int(linhas(s("select * from TBVENDASADET where VENDA = :V"), venda).size())};
  }
};

TEST_F(Fechamento, CashSaleIsIssuedAndRecordedWhole) {
  abrir();
  item(demo::kProductNormal, "2");
  item(demo::kProductPromotion);
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  ASSERT_GT(total, Decimal());
  pagamento.formas = {{s("DINHEIRO"), d("5")}, {s("DINHEIRO"), Decimal()}};
  F();

  ASSERT_EQ(pagamento.pagamentos, 1);
  EXPECT_EQ(pagamento.ultima.codVenda, cod);
  EXPECT_EQ(pagamento.ultima.nomeCliente, s("CLIENTE A VULSO"));
  EXPECT_EQ(pagamento.ultima.bruto, total);
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado());
  EXPECT_TRUE(m->terminal.fechamento().ultimoResultado()->ok()) << mensagens().join(u'|').toStdString();

  // The header with the common and the document columns.
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u);
  const fb::Row& h = cab[0];
  EXPECT_EQ(h.text(s("TIPO")).trimmed(), s("DINHEIRO"));
  EXPECT_EQ(h.decimal(s("VALORBRUTO")), total);
  EXPECT_EQ(h.decimal(s("VALORLIQUIDO")), total);
  EXPECT_EQ(h.text(s("CLIENTE")).trimmed(), s("00000001"));
  EXPECT_EQ(h.text(s("VENDEDOR")).trimmed(), s("00000000"));
  EXPECT_EQ(h.text(s("DT")), s("S"));
  EXPECT_EQ(h.text(s("MODELO")), s("59"));
  EXPECT_EQ(h.text(s("CHAVE_DOC")).size(), 44);
  EXPECT_FALSE(h.text(s("NUMDOC")).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(h.text(s("XML_PATH"))));

  // The stored items, each with the digest of its own signature text.
  const auto det = linhas(s("select * from TBVENDASDET where VENDA = :V order by ITEN"), cod);
  ASSERT_EQ(det.size(), 2u);
  const QStringList colunas = {s("COD"), s("VENDA"), s("PRODUTO"), s("DATA"), s("PRECO"), s("LIQUIDO"),
                               s("QUANTIDADE"), s("TOTALBRUTO"), s("DESCONTO"), s("TOTAL"), s("CANCELADA"),
                               s("ITEN"), s("ALICOTA"), s("CALCELADO"), s("SITUACAO"), s("ALIC"), s("UND"),
                               s("PROMOCAO"), s("HORA"), s("EMPRESA"), s("ATACADO"), s("CUSTO"), s("DAV_ST"),
                               s("TIPO_DOC"), s("VALOR_ALICOTA"), s("DAV_CANCELADO"), s("CX"), s("MESCLADO"),
                               s("CODGRADE")};
  for (const fb::Row& r : det) {
    EXPECT_EQ(r.text(s("MD5")), md5Digest(ConcatenarCampos(r, colunas)));
    EXPECT_EQ(r.text(s("TIPO_DOC")), s("V"));
    EXPECT_FALSE(r.text(s("COD")).startsWith(u'0'));
  }
  EXPECT_EQ(det[0].decimal(s("QUANTIDADE")), d("2"));
  EXPECT_EQ(contar("TBVENDASPAG", cod), 2);

  // The terminal is free again, with nothing left over.
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
  EXPECT_EQ(m->caixa.totalVenda(), Decimal());
  EXPECT_EQ(m->caixa.totalCalculado, Decimal());
  EXPECT_TRUE(m->caixa.linhasItens().isEmpty());
  EXPECT_EQ(m->terminal.tabelaItens().count(), 0);
  EXPECT_EQ(m->caixa.descricao(), s("C A I X A   L I V R E"));
  EXPECT_EQ(pagamento.extratos, 1);
  EXPECT_FALSE(QFileInfo::exists(arquivoFechamentoEmCurso(m->paths)));
  EXPECT_FALSE(verificarPendencia(m->paths));
  EXPECT_EQ(IniFile(casa.ini()).readString(s("MFE"), s("Sesvenda"), s("?")), s("0"));
  EXPECT_TRUE(logs().contains(s("VENDA FINALIZADA ") + cod));
  // The parked copy taken before payment stays, finished.
  EXPECT_EQ(copia(cod), std::make_pair(s("V"), 2));
}

TEST_F(Fechamento, LeavingThePaymentWindowDeletesItsRowsAndKeepsTheSale) {
  abrir();
  item(demo::kProductNormal);
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  pagamento.formas = {{s("DINHEIRO"), d("1")}};
  pagamento.concluir = false;
  F();
  EXPECT_EQ(contar("TBVENDASPAG", cod), 0);
  EXPECT_EQ(linhas(s("select * from TBVENDAS where COD = :V"), cod).size(), 0u);
  EXPECT_EQ(m->terminal.tabelaItens().count(), 1);
  EXPECT_EQ(m->caixa.totalCalculado, total);
  EXPECT_EQ(m->caixa.clienteVenda(), s("00000001"));
  EXPECT_EQ(m->caixa.formaVenda, s("EXCLUIDA"));
  EXPECT_TRUE(logs().contains(s("DESIST. DA VENDA ") + cod));
  EXPECT_FALSE(QFileInfo::exists(arquivoFechamentoEmCurso(m->paths)));
  EXPECT_EQ(copia(cod), std::make_pair(s("F"), 1));  // still offered for reopening

  // F again pays and issues the same sale.
  pagamento.concluir = true;
  pagamento.formas = {{s("DINHEIRO"), Decimal()}};
  F();
  EXPECT_EQ(linhas(s("select * from TBVENDAS where COD = :V"), cod).size(), 1u);
  EXPECT_EQ(contar("TBVENDASPAG", cod), 1);
}

TEST_F(Fechamento, ChecksBeforePayment) {
  struct Caso {
    const char* nome;
    const char* mostrado;
    const char* calculado;
    bool naoCadastrado;
    const char* nomeComprador;
    const char* documento;
    const char* mensagem;  // "" = the payment window opens
  } casos[] = {
      {"tresPorCentoAcima", "100,00", "103", false, "", "", ""},
      {"maisQueTresPorCento", "100,00", "96.99", false, "", "", "Erro no calculo dos produtos"},
      {"abaixoDe200", "199,99", "199.99", true, "", "", ""},
      {"semNome", "200,00", "200", true, "", "", "Informe o nome do comprador"},
      {"documentoInvalido", "200,00", "200", true, "JOSE", "12345678900", "Numéro do documento inválido"},
      {"identificado", "200,00", "200", true, "JOSE", "52998224725", ""},
  };
  abrir();
  item(demo::kProductNormal);
  pagamento.concluir = false;
  for (const Caso& c : casos) {
    m->dialogs.clear();
    const int antes = pagamento.pagamentos;
    m->caixa.setTotalVenda(d(c.mostrado));
    m->caixa.totalCalculado = d(c.calculado);
    m->caixa.setPainelNaoCadastrado(c.naoCadastrado);
    m->caixa.naoCadastrado.limpar();
    m->caixa.naoCadastrado.setNome(s(c.nomeComprador));
    m->caixa.naoCadastrado.setDocumento(s(c.documento));
    F();
    if (*c.mensagem) {
      EXPECT_EQ(pagamento.pagamentos, antes) << c.nome;
      EXPECT_EQ(mensagens(), QStringList{s(c.mensagem)}) << c.nome;
    } else {
      EXPECT_EQ(pagamento.pagamentos, antes + 1) << c.nome;
    }
  }
}

TEST_F(Fechamento, SellerIsChosenWhenCommissionsAreOn) {
  casa.sql(s("update TBOPCOESGERAIS set COMISSAO = 'S', COMISSAOAVISTA = 2, COMISSAOAPRAZO = 3"));
  abrir();
  item(demo::kProductNormal);
  F();  // seller window cancelled: nothing happens
  EXPECT_EQ(pagamento.vendedores, 1);
  EXPECT_EQ(pagamento.pagamentos, 0);

  pagamento.vendedor = VendedorEscolhido{s("00000002"), s("FRANCISCO JOSE")};
  pagamento.formas = {{s("DINHEIRO"), d("1")}, {s("CHEQUE"), Decimal()}};
  const QString cod = m->caixa.codVenda;
  F();
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u);
  EXPECT_EQ(cab[0].text(s("VENDEDOR")).trimmed(), s("00000002"));
  EXPECT_EQ(cab[0].text(s("TIPO")).trimmed(), s("CHEQUE"));
  EXPECT_EQ(cab[0].decimal(s("COMISSAO")), d("3"));  // the last amount was not cash
}

TEST_F(Fechamento, DeviceNotReadyParksTheSaleAndRecordsNothing) {
  abrir();
  item(demo::kProductNormal);
  const QString cod = m->caixa.codVenda;
  QFile f(satHome.path() + s("/falha"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("6099 1 ConsultarSAT\n");
  f.close();
  F();
  EXPECT_EQ(pagamento.pagamentos, 0);
  EXPECT_EQ(mensagens(), QStringList{s("Não foi possível a comunicação com o MFE")});
  EXPECT_EQ(linhas(s("select * from VENDASA where COD = :V"), cod).size(), 1u);
  EXPECT_EQ(m->terminal.tabelaItens().count(), 1);
}

// A document the device did not issue leaves nothing of the sale in the
// database, and the sale stays on screen, complete, for another F.
TEST_F(Fechamento, FailedDocumentKeepsTheSaleReadyForAnotherTry) {
  abrir();
  item(demo::kProductNormal, "3");
  item(demo::kProductService);
  const Decimal total = m->caixa.totalCalculado;
  const QString cod = m->caixa.codVenda;
  QFile f(satHome.path() + s("/falha"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("mudo 20 EnviarDadosVenda\n");
  f.close();
  F();
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado());
  EXPECT_FALSE(m->terminal.fechamento().ultimoResultado()->ok());
  EXPECT_EQ(linhas(s("select * from TBVENDAS where COD = :V"), cod).size(), 0u);
  EXPECT_EQ(contar("TBVENDASPAG", cod), 0);
  EXPECT_EQ(contar("TBVENDASDET", cod), 0);
  EXPECT_EQ(logsFinalizada(cod), 1);  // the attempt stays in the log
  EXPECT_EQ(copia(cod), std::make_pair(s("F"), 2));
  // Rebuilt: the items, the list and the totals agree under a new sale.
  EXPECT_EQ(m->terminal.tabelaItens().count(), 2);
  EXPECT_EQ(m->caixa.linhasItens().size(), 2);
  EXPECT_EQ(m->caixa.totalCalculado, total);
  EXPECT_EQ(m->caixa.totalVenda(), total);
  EXPECT_NE(m->caixa.codVenda, cod);
  EXPECT_EQ(m->terminal.tabelaItens().activeTotal(), total);

  QFile::remove(satHome.path() + s("/falha"));
  const QString novo = m->caixa.codVenda;
  F();
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado()->ok()) << mensagens().join(u'|').toStdString();
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), novo);
  ASSERT_EQ(cab.size(), 1u);
  EXPECT_EQ(cab[0].decimal(s("VALORBRUTO")), total);
  EXPECT_EQ(contar("TBVENDASDET", novo), 2);
}

// The extract is printed from the committed sale, and the change stays on
// screen its full time after the preview is closed, however long it was open.
TEST_F(Fechamento, ExtractComesFromTheCommittedSaleAndTheChangeOutlastsIt) {
  abrir();
  item(demo::kProductNormal);
  const QString cod = m->caixa.codVenda;
  const QString troco = s("T R O C O:   R$     5,00");
  pagamento.aoPagar = [&] { m->caixa.mostrarTroco(troco); };
  std::vector<size_t> vendasAoImprimir;
  pagamento.aoImprimir = [&] {
    vendasAoImprimir.push_back(linhas(s("select * from TBVENDAS where COD = :V"), cod).size());
    m->caixa.fimTroco();  // the 10 s ran out while the preview was open
  };
  int timers = 0;
  QObject::connect(&m->caixa, &Caixa::iniciarTimerTroco, [&timers] { ++timers; });
  F();
  EXPECT_EQ(vendasAoImprimir, std::vector<size_t>{1u});  // committed before printing
  const auto cab = linhas(s("select XML from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u);
  EXPECT_EQ(pagamento.extrato, cab[0].text(s("XML")).toUtf8());
  EXPECT_EQ(m->caixa.descricao(), troco);
  EXPECT_EQ(timers, 2);  // started again once the printing ended
}

// The device writes the shop's registered name into the document itself: a name
// with accents reaches the extract as the very bytes the device returned.
TEST_F(Fechamento, ExtractPrintsTheBytesTheDeviceReturned) {
  abrir();
  item(demo::kProductNormal);
  F();  // the emulator writes its settings file at its first command
  QFile arq(satHome.filePath(s("satemu.ini")));
  ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
  QByteArray ini = arq.readAll();
  arq.close();
  ASSERT_TRUE(ini.contains("RazaoSocial=MERCADINHO VENTARA LTDA"));
  ini.replace("RazaoSocial=MERCADINHO VENTARA LTDA", "RazaoSocial=PADARIA SÃO JOÃO LTDA");
  ASSERT_TRUE(arq.open(QIODevice::WriteOnly | QIODevice::Truncate));
  arq.write(ini);
  arq.close();

  item(demo::kProductNormal);
  F();
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado()->ok()) << mensagens().join(u'|').toStdString();
  const QByteArray devolvido = m->terminal.fechamento().ultimoResultado()->xml;
  ASSERT_TRUE(devolvido.contains("PADARIA SÃO JOÃO LTDA"));
  EXPECT_EQ(pagamento.extrato, devolvido);
}

// A failure between the device's answer and the commit: the sale is recorded by
// another try, and its items are not put back on screen for a second document.
TEST_F(Fechamento, CommitFailureAfterTheDeviceAnsweredStillRecordsTheSale) {
  abrir();
  item(demo::kProductNormal, "2");
  item(demo::kProductPromotion);
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  int falhas = 0;
  m->terminal.fechamento().setEtapa([&falhas](const char* etapa) {
    if (QLatin1String(etapa) != QLatin1String(kEtapaEmitida)) return;
    ++falhas;
    throw std::runtime_error("connection lost at commit");
  });
  F();
  EXPECT_EQ(falhas, 1);
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << mensagens().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44);
  EXPECT_EQ(cab[0].text(s("MODELO")), s("59"));
  EXPECT_EQ(cab[0].decimal(s("VALORBRUTO")), total);
  EXPECT_TRUE(QFileInfo::exists(cab[0].text(s("XML_PATH"))));
  EXPECT_EQ(contar("TBVENDASDET", cod), 2);
  EXPECT_EQ(itensSemDigestoCerto(cod), 0);
  EXPECT_EQ(logsFinalizada(cod), 1);
  EXPECT_EQ(contar("TBVENDASPAG", cod), 1);
  EXPECT_EQ(copia(cod), std::make_pair(s("V"), 2));
  EXPECT_EQ(m->terminal.tabelaItens().count(), 0);
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
  EXPECT_EQ(pagamento.extratos, 1);
  EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(u'|').toStdString();
  EXPECT_FALSE(verificarPendencia(m->paths));
  EXPECT_FALSE(QFileInfo::exists(arquivoFechamentoEmCurso(m->paths)));
}

// The database refuses the issued sale for good: the operator is told which
// document was issued, no other document is issued without their word, and the
// next start records the sale, once.
TEST_F(Fechamento, IssuedSaleTheDatabaseRefusesIsKeptBlocksAnotherDocumentAndIsRecordedAtTheNextStart) {
  abrir();
  item(demo::kProductNormal, "2");
  item(demo::kProductPromotion);
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  m->terminal.fechamento().setEtapa([](const char* etapa) {
    if (QLatin1String(etapa) == QLatin1String(kEtapaEmitida) || QLatin1String(etapa) == QLatin1String(kEtapaRegistro))
      throw std::runtime_error("database down");
  });
  F();
  EXPECT_TRUE(linhas(s("select * from TBVENDAS where COD = :V"), cod).empty());
  ASSERT_EQ(m->dialogs.messages().size(), 1u);
  const QString aviso = m->dialogs.messages()[0].text();
  EXPECT_TRUE(aviso.startsWith(s("O CF-e nº "))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(cod + s(" não pôde ser gravada"))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(s("Chave: "))) << aviso.toStdString();
  EXPECT_EQ(m->terminal.tabelaItens().count(), 0);  // the items have their document
  EXPECT_TRUE(m->caixa.linhasItens().isEmpty());
  EXPECT_EQ(pagamento.extratos, 1);

  // Another sale: F asks first; the answer "Não" (the default) stops it before payment.
  item(demo::kProductService);
  m->dialogs.clear();
  F();
  EXPECT_EQ(pagamento.pagamentos, 1);
  ASSERT_FALSE(m->dialogs.messages().empty());
  EXPECT_TRUE(m->dialogs.messages()[0].linha1.contains(s("foi emitido e ainda não está gravado")));
  EXPECT_EQ(m->dialogs.messages()[0].tipo, s("?"));
  EXPECT_EQ(m->terminal.tabelaItens().count(), 1);

  // The next start records it, says so once, and the log keeps it.
  m.reset();
  abrir();
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << mensagens().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44);
  EXPECT_EQ(cab[0].decimal(s("VALORBRUTO")), total);
  EXPECT_EQ(cab[0].text(s("TIPO")).trimmed(), s("DINHEIRO"));
  EXPECT_EQ(contar("TBVENDASDET", cod), 2);
  EXPECT_EQ(contar("TBVENDASPAG", cod), 1);
  EXPECT_TRUE(logs().contains(s("CFE GRAVADO ") + cod));
  m.reset();
  abrir();
  EXPECT_FALSE(mensagens().join(u'|').contains(s("CF-e"))) << mensagens().join(u'|').toStdString();
  EXPECT_EQ(linhas(s("select * from TBVENDAS where COD = :V"), cod).size(), 1u);
}

}  // namespace

// ---- a closing killed at any moment ----

namespace {

// Run only as a child of the test below: rings up a sale on the home it is
// given and closes it, killing itself at the named moment.
TEST(FechamentoFilho, DISABLED_Executa) {
  TerminalFilho<> t;
  ASSERT_NO_FATAL_FAILURE(t.iniciar());
  Montagem& m = *t.m;
  ASSERT_TRUE(m.terminal.entrada().entrarCodigo(s(demo::kProductNormal), d("2")));
  ASSERT_TRUE(m.terminal.entrada().entrarCodigo(s(demo::kProductPromotion), d("1")));
  ASSERT_NO_FATAL_FAILURE(anotarParaOTeste(m.caixa.codVenda));
  m.terminal.fechamento().FinalizarVenda();
}

}  // namespace

TEST_F(Fechamento, KilledAnywhereTheSaleIsWholeOrAbsentAfterRestart) {
  struct Caso {
    const char* etapa;
    bool emitida;          // the device issued the document before the kill
    bool semResposta;      // the answer was lost: only the device's session tells
    bool gravadaAoMorrer;  // committed before the kill
  } casos[] = {
      {kEtapaAntesDoPagamento, false, false, false},
      {kEtapaItensGravados, false, false, false},
      {kEtapaAntesDoEnvio, false, false, false},
      {kEtapaEmitida, true, false, false},
      {kEtapaEmitida, true, true, false},
      {kEtapaConfirmada, true, false, true},
      {kEtapaExtrato, true, false, true},  // the extract preview open
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.etapa) + (c.semResposta ? " sem resposta" : ""));
    Casa local;
    QTemporaryDir sat;
    local.configurarSatEmulador();

    QString cod;
    ASSERT_NO_FATAL_FAILURE(executarFilhoMorto(s("FechamentoFilho.DISABLED_Executa"), local.home(), s(c.etapa),
                                               {{s("SATEMU_HOME"), sat.path()}}, cod));
    const Paths paths(local.home());
    if (c.semResposta) {
      // Killed before the answer was noted: neither the key nor the file is there.
      const std::optional<PendenciaCFe> p = verificarPendencia(paths);
      ASSERT_TRUE(p);
      ASSERT_TRUE(QFile::remove(QDir(paths.vendasDir()).filePath(s("AD") + p->chave + s(".xml"))));
      IniFile ini(arquivoPendencia(paths));
      ini.writeString(s("Pendente"), s("Chave"), QString());
      ini.writeString(s("Pendente"), s("nCFe"), QString());
      ASSERT_TRUE(ini.save());
    }

    if (c.emitida && !c.gravadaAoMorrer) {
      // The items are not committed before the document: they come from the
      // closing's record, not from the parked copy.
      fb::Database db;
      db.attach(local.venda());
      fb::Transaction tx(db);
      fb::Statement(tx, s("delete from TBVENDASADET where VENDA = :V")).set(s("V"), cod).execute();
      tx.commit();
    }

    // The restart, then another one.
    qputenv("SATEMU_HOME", sat.path().toUtf8());
    for (int inicio = 1; inicio <= 2; ++inicio) {
      SCOPED_TRACE(inicio);
      m = std::make_unique<Montagem>(local);
      ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
      const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
      EXPECT_EQ(cab.size(), c.emitida ? 1u : 0u);
      EXPECT_EQ(contar("TBVENDASDET", cod), c.emitida ? 2 : 0);
      EXPECT_EQ(contar("TBVENDASPAG", cod), c.emitida ? 1 : 0);
      EXPECT_EQ(linhas(s("select * from VENDASA where COD = :V"), cod).size(), 1u);  // the parked copy
      EXPECT_FALSE(QFileInfo::exists(arquivoFechamentoEmCurso(m->paths)));
      EXPECT_FALSE(verificarPendencia(m->paths));
      if (c.emitida) {
        ASSERT_EQ(cab.size(), 1u);
        EXPECT_EQ(itensSemDigestoCerto(cod), 0);
        EXPECT_EQ(logsFinalizada(cod), 1);
        EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44);
        EXPECT_TRUE(QFileInfo::exists(cab[0].text(s("XML_PATH"))));
      }
      // Recorded at the restart: said at the first start only. Nothing else to say.
      const QString ditas = m->dialogs.firstLines().join(u'|');
      const bool recuperada = ditas.contains(s("A venda ") + cod + s(" foi gravada ao reiniciar"));
      EXPECT_EQ(recuperada, inicio == 1 && c.emitida && !c.gravadaAoMorrer) << ditas.toStdString();
      EXPECT_FALSE(ditas.contains(s("pode não ter sido gravada"))) << ditas.toStdString();
      m.reset();
    }
  }
}

// The end of a closing keeps a live attachment, but the option rows the back
// office changed during the sale are in force for the next one.
TEST_F(Fechamento, OptionsChangedDuringASaleAreInForceForTheNext) {
  abrir();
  const void* conexao = m->dados.bdGerente().handle();
  item(demo::kProductNormal);
  pagamento.aoPagar = [&] {
    casa.sql(s("update TBOPCOESGERAIS set COMISSAO = 'S', COMISSAOAVISTA = 2, COMISSAOAPRAZO = 3"));
  };
  F();
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado()->ok()) << mensagens().join(u'|').toStdString();
  EXPECT_EQ(pagamento.vendedores, 0);
  EXPECT_EQ(m->dados.bdGerente().handle(), conexao);

  pagamento.aoPagar = nullptr;
  pagamento.vendedor = VendedorEscolhido{s("00000002"), s("FRANCISCO JOSE")};
  item(demo::kProductNormal);
  const QString cod = m->caixa.codVenda;
  F();
  EXPECT_EQ(pagamento.vendedores, 1);
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u);
  EXPECT_EQ(cab[0].text(s("VENDEDOR")).trimmed(), s("00000002"));
  EXPECT_EQ(cab[0].decimal(s("COMISSAO")), d("2"));
}

// The payment window's own session, whose statements the terminal keeps from one
// sale to the next: every sale gets its cash row, also the first sale after the
// attachment was lost in the middle of a closing (and made again by its end).
TEST_F(Fechamento, PaymentRowsOfTheWindowSessionAcrossSalesAndALostAttachment) {
  abrir();
  PagamentoEmDinheiro dinheiro;
  dinheiro.terminal = &m->terminal;
  m->terminal.fechamento().setJanelas(&dinheiro);
  auto vender = [&](bool perderConexao) {
    if (m->terminal.tabelaItens().count() > 0) m->terminal.venda().DescartarVenda();
    item(demo::kProductNormal);
    const QString cod = m->caixa.codVenda;
    dinheiro.aoPagar = nullptr;
    if (perderConexao)
      dinheiro.aoPagar = [&] { derrubarConexoes(); };
    F();
    return cod;
  };
  for (const bool perder : {false, false, true, false}) {
    const QString cod = vender(perder);
    EXPECT_TRUE(m->dados.conexaoViva());
    if (perder) continue;
    ASSERT_TRUE(m->terminal.fechamento().ultimoResultado());
    EXPECT_TRUE(m->terminal.fechamento().ultimoResultado()->ok()) << mensagens().join(u'|').toStdString();
    EXPECT_EQ(contar("TBVENDASPAG", cod), 1);
  }
  EXPECT_EQ(dinheiro.pagamentos, 4);
}

// An attachment lost in the middle of a closing is made again by its end: the
// next sale is rung up and issued.
TEST_F(Fechamento, AttachmentLostDuringTheClosingIsMadeAgainForTheNextSale) {
  abrir();
  item(demo::kProductNormal);
  pagamento.aoPagar = [&] { derrubarConexoes(); };
  F();
  pagamento.aoPagar = nullptr;
  EXPECT_TRUE(m->dados.conexaoViva());

  if (m->terminal.tabelaItens().count() > 0) m->terminal.venda().DescartarVenda();
  item(demo::kProductService);
  const QString cod = m->caixa.codVenda;
  F();
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado());
  EXPECT_TRUE(m->terminal.fechamento().ultimoResultado()->ok()) << mensagens().join(u'|').toStdString();
  EXPECT_EQ(linhas(s("select * from TBVENDAS where COD = :V"), cod).size(), 1u);
}
