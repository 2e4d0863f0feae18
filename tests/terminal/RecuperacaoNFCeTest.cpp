// A closing as NFC-e killed after the state authorised the note and before the sale
// was committed, then the terminal started again: the sale ends recorded with the
// note's key, number and protocol, once, and the number is never drawn twice. When
// the answer never came, the state is asked by the key.
#include "Casa.h"
#include "FechamentoFalso.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/EmissaoNFCe.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "support/NFCeLigada.h"
#include "support/TerminalMorto.h"
#include "support/Valores.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

QDateTime agora() { return QDateTime(QDate::currentDate(), QTime(10, 30)); }

// The home issues NFC-e in homologation against the simulator given.
void configurarNFCe(const Casa& casa, const nfce::ConfigTransporte& t) {
  casa.configurarSatEmulador();
  ligarNFCe(casa.home(), t, "taHomologacao", true, false);
}

// Run only as a child of the tests below: one sale closed as NFC-e, killed at the moment named.
TEST(RecuperacaoNFCeFilho, DISABLED_Executa) {
  TerminalFilho<> t;
  ASSERT_NO_FATAL_FAILURE(t.iniciar([](Montagem& m) { m.clock.setNow(agora()); }));
  Montagem& m = *t.m;
  ASSERT_TRUE(m.terminal.entrada().entrarCodigo(s(demo::kProductNormal), d("2")));
  ASSERT_NO_FATAL_FAILURE(anotarParaOTeste(m.caixa.codVenda));
  m.terminal.fechamento().FinalizarVenda();
}

class RecuperacaoNFCe : public ::testing::Test {
 protected:
  QTemporaryDir satHome;
  std::unique_ptr<Montagem> m;
  PagamentoFalso pagamento;

  void SetUp() override {
    if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
    qputenv("SATEMU_HOME", satHome.path().toUtf8());
  }
  void TearDown() override {
    m.reset();
    qunsetenv("SATEMU_HOME");
  }

  // The child closes a sale on `casa` and is killed at `etapa`; `cod`: the sale's code.
  static void vendaMorta(const Casa& casa, const char* etapa, QString& cod) {
    executarFilhoMorto(s("RecuperacaoNFCeFilho.DISABLED_Executa"), casa.home(), s(etapa), {}, cod);
  }
  void iniciar(const Casa& casa) {
    m = std::make_unique<Montagem>(casa);
    m->clock.setNow(agora());
    ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
    m->caixa.operadorAtual = s("CAIXA");
    pagamento.banco = &m->dados.bdGerente();
    m->terminal.fechamento().setJanelas(&pagamento);
  }
  std::vector<fb::Row> linhas(const QString& sql, const QString& venda) {
    fb::Transaction tx(m->dados.bdGerente());
    fb::Statement q(tx, sql);
    q.set(s("V"), venda);
    return q.all();
  }
  int numeroSerie() {
    fb::Transaction tx(m->dados.bdGerente());
    fb::Statement q(tx, s("select NUMERO from TBNFCE_SERIES where SERIE = 1"));
    const std::optional<fb::Row> r = q.first();
    return r ? int(r->integer(s("NUMERO"), -1)) : -1;
  }
  // Another sale at the register: the number its note takes.
  QString proximaVenda() {
    EXPECT_TRUE(m->terminal.entrada().entrarCodigo(s(demo::kProductNormal), d("1")));
    const QString cod = m->caixa.codVenda;
    m->terminal.fechamento().FinalizarVenda();
    const auto cab = linhas(s("select NUMDOC from TBVENDAS where COD = :V"), cod);
    return cab.size() == 1 ? cab[0].text(s("NUMDOC")).trimmed() : QString();
  }
};

TEST_F(RecuperacaoNFCe, KilledBetweenTheStateAndTheDatabaseTheSaleEndsRecordedOnce) {
  struct Caso {
    const char* nome;
    bool semResposta;      // the protocol never reached the saved note: the state is asked
    bool estadoEsquecido;  // ... and the state does not have the note (it never arrived)
    bool emitida;          // the sale ends recorded
    const char* proximo;   // the number of the next sale's note
  } casos[] = {
      {"autorizada", false, false, true, "2"},
      {"sem resposta, autorizada", true, false, true, "2"},
      {"sem resposta, desconhecida do estado", true, true, false, "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir pastaSefaz;
    auto sefaz = std::make_unique<Simulador>(s("nenhuma"), pastaSefaz.filePath(s("estado.txt")));
    Casa casa;
    configurarNFCe(casa, sefaz->config());
    QString cod;
    ASSERT_NO_FATAL_FAILURE(vendaMorta(casa, kEtapaEmitida, cod));
    const Paths paths(casa.home());
    const std::optional<nfce::PendenciaNFCe> p = nfce::verificarPendenciaNFCe(nfce::arquivoPendenciaNFCe(paths.dataDir()));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->autorizada);
    if (c.semResposta) {
      // Killed before the protocol was added: the saved note is the signed one only.
      QFile f(p->arquivoXml);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      QByteArray x = f.readAll();
      f.close();
      x = x.mid(x.indexOf("<NFe "), x.indexOf("</NFe>") + 6 - x.indexOf("<NFe "));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + x);
      f.close();
    }
    if (c.estadoEsquecido) {
      sefaz = std::make_unique<Simulador>();  // a state with no record of it
      configurarNFCe(casa, sefaz->config());
    }

    for (int inicio = 1; inicio <= 2; ++inicio) {
      SCOPED_TRACE(inicio);
      iniciar(casa);
      const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
      ASSERT_EQ(cab.size(), c.emitida ? 1u : 0u) << m->dialogs.firstLines().join(u'|').toStdString();
      EXPECT_EQ(linhas(s("select * from TBVENDASDET where VENDA = :V"), cod).size(), c.emitida ? 1u : 0u);
      EXPECT_EQ(linhas(s("select * from TBVENDASPAG where VENDA = :V"), cod).size(), c.emitida ? 1u : 0u);
      EXPECT_FALSE(nfce::verificarPendenciaNFCe(nfce::arquivoPendenciaNFCe(paths.dataDir())));
      EXPECT_FALSE(QFileInfo::exists(arquivoFechamentoEmCurso(paths)));
      const QString ditas = m->dialogs.firstLines().join(u'|');
      EXPECT_EQ(ditas.contains(s("A venda ") + cod + s(" foi gravada ao reiniciar")), inicio == 1 && c.emitida)
          << ditas.toStdString();
      EXPECT_FALSE(ditas.contains(s("Cancele"))) << ditas.toStdString();
      if (c.emitida) {
        EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).trimmed(), p->chave);
        EXPECT_EQ(cab[0].text(s("NUMDOC")).trimmed(), s("1"));
        EXPECT_EQ(cab[0].text(s("MODELO")).trimmed(), s("60"));
        EXPECT_EQ(cab[0].text(s("ECF")).trimmed(), s("NFCE"));
        EXPECT_EQ(cab[0].text(s("XML_PATH")).trimmed(), QFileInfo(p->arquivoXml).fileName());
        EXPECT_TRUE(cab[0].text(s("XML")).contains(s("<nProt>")));
        EXPECT_GT(cab[0].decimal(s("VALORLIQUIDO")), Decimal());
        EXPECT_EQ(numeroSerie(), 1);
      }
      if (inicio == 2) {
        // The next note: never the number of the one the state authorised.
        EXPECT_EQ(proximaVenda(), s(c.proximo)) << m->dialogs.firstLines().join(u'|').toStdString();
      }
      m.reset();
    }
  }
}

// The state cannot be reached at the restart: the operator is told which key to check
// and what to undo, once; the sale, without a known document, is undone.
TEST_F(RecuperacaoNFCe, StateUnreachableAtTheRestartTellsTheKeyToCheckOnce) {
  QTemporaryDir pastaSefaz;
  auto sefaz = std::make_unique<Simulador>(s("nenhuma"), pastaSefaz.filePath(s("estado.txt")));
  Casa casa;
  configurarNFCe(casa, sefaz->config());
  QString cod;
  ASSERT_NO_FATAL_FAILURE(vendaMorta(casa, kEtapaEmitida, cod));
  const Paths paths(casa.home());
  const std::optional<nfce::PendenciaNFCe> p = nfce::verificarPendenciaNFCe(nfce::arquivoPendenciaNFCe(paths.dataDir()));
  ASSERT_TRUE(p);
  // The protocol never reached the note, and the state does not answer.
  {
    QFile f(p->arquivoXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray x = f.readAll();
    f.close();
    x = x.left(x.indexOf("<protNFe"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(x.mid(x.indexOf("<NFe ")));
  }
  sefaz.reset();

  iniciar(casa);
  const QString ditas = m->dialogs.firstLines().join(u'|');
  EXPECT_TRUE(ditas.contains(s("enviada sem resposta da SEFAZ"))) << ditas.toStdString();
  QStringList todas;
  for (const auto& msg : m->dialogs.messages()) todas << msg.text();
  EXPECT_TRUE(todas.join(u'|').contains(p->chave)) << todas.join(u'|').toStdString();
  EXPECT_TRUE(linhas(s("select * from TBVENDAS where COD = :V"), cod).empty());
  m.reset();
  iniciar(casa);
  EXPECT_FALSE(m->dialogs.firstLines().join(u'|').contains(s("NFC-e"))) << m->dialogs.firstLines().join(u'|').toStdString();
}

// The database refuses the authorised sale for good: the note waits with the sales to
// record, and is not also left as a note "sent without an answer" that the next closing
// would tell the operator to cancel. The next start records it as an NFC-e, once.
TEST_F(RecuperacaoNFCe, AuthorisedSaleTheDatabaseRefusesIsRecordedAsNFCeAtTheNextStart) {
  Simulador sefaz;
  Casa casa;
  configurarNFCe(casa, sefaz.config());
  iniciar(casa);
  m->terminal.fechamento().setEtapa([](const char* etapa) {
    if (QLatin1String(etapa) == QLatin1String(kEtapaEmitida) || QLatin1String(etapa) == QLatin1String(kEtapaRegistro))
      throw std::runtime_error("database down");
  });
  ASSERT_TRUE(m->terminal.entrada().entrarCodigo(s(demo::kProductNormal), d("2")));
  const QString cod = m->caixa.codVenda;
  m->terminal.fechamento().FinalizarVenda();
  EXPECT_TRUE(linhas(s("select * from TBVENDAS where COD = :V"), cod).empty());
  EXPECT_TRUE(m->dialogs.firstLines().join(u'|').contains(s("A NFC-e nº 1 foi emitida")))
      << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_FALSE(nfce::verificarPendenciaNFCe(nfce::arquivoPendenciaNFCe(m->paths.dataDir())));
  m.reset();

  iniciar(casa);
  const auto cab = linhas(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("MODELO")).trimmed(), s("60"));
  EXPECT_EQ(cab[0].text(s("ECF")).trimmed(), s("NFCE"));
  EXPECT_EQ(cab[0].text(s("NUMDOC")).trimmed(), s("1"));
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).trimmed().mid(20, 2), s("65"));
  EXPECT_EQ(numeroSerie(), 1);
  EXPECT_FALSE(m->dialogs.firstLines().join(u'|').contains(s("Cancele")));
}

}  // namespace
