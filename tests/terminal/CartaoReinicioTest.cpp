// A card approved by the POS, then the terminal killed anywhere before the sale
// is whole: after the restart the approved payment is either in the recorded sale
// (its fiscal response pending or already given) or named to the operator for
// reversal on the POS, never silently gone; no fiscal response is sent twice.
#include "Casa.h"
#include "FechamentoFalso.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "payment/Cartoes.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "support/IntegradorSimulado.h"
#include "support/TerminalMorto.h"
#include "support/Valores.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

// The payment window as it ends with a card the POS approved: the row with its
// card columns, the sale marked as paid by card.
struct PagamentoCartaoFalso : PagamentoFalso {
  bool pagamento(const EntradaPagamento& e, ValoresPagamento& v) override {
    const bool r = PagamentoFalso::pagamento(e, v);
    v.cartaoRegistrado = true;
    return r;
  }
};

// Run only as a child of the test below: a sale paid by a card approved through
// the Integrador, killed at the named moment of its closing.
TEST(CartaoReinicioFilho, DISABLED_Executa) {
  TerminalFilho<PagamentoCartaoFalso> t;
  ASSERT_NO_FATAL_FAILURE(t.iniciar());
  Montagem& m = *t.m;
  ASSERT_TRUE(m.terminal.entrada().entrarCodigo(s(demo::kProductNormal), d("1")));
  const QString cod = m.caixa.codVenda;

  PagamentoCartaoFalso& pagamento = t.pagamento;
  pagamento.formas = {{s("CARTAO CREDITO"), Decimal()}};
  pagamento.aoPagar = [&] {
    integrador::Cliente* cliente = m.terminal.fiscal().integrador();
    ASSERT_NE(cliente, nullptr);
    const FiscalSettings& cfg = m.terminal.fiscal().configuracao();
    integrador::PagamentoIntegrador pag(*cliente, cfg.emitente.CA, cfg.emitente.CNPJ);
    QString msg;
    const QString id = pag.EnviarPagamentoMFE(s("chave-pos"), s("000001"), s("PDV-ABCD"), m.caixa.totalCalculado,
                                              m.caixa.totalCalculado, &msg);
    ASSERT_NE(id, s("ERRO")) << msg.toStdString();
    ASSERT_EQ(pag.ConsultarPagamentoMFE(id), s("OK"));
    fb::Transaction tx(m.dados.bdGerente());
    fb::Statement st(tx, s("update TBVENDASPAG set SAT_IDPAG = :ID, SAT_AUTORIZACAO = :A, SAT_BIN = :B, "
                           "SAT_BANDEIRA = :BA, SAT_ADQUERENTE = :AD, SAT_RESP_FISCAL = '0' where VENDA = :V"));
    st.set(s("ID"), id)
        .set(s("A"), pag.dadosCartao().autorizacao)
        .set(s("B"), pag.dadosCartao().bin)
        .set(s("BA"), pag.dadosCartao().tipo)
        .set(s("AD"), pag.dadosCartao().instituicao)
        .set(s("V"), cod)
        .execute();
    tx.commit();
    ASSERT_NO_FATAL_FAILURE(anotarParaOTeste(cod + u'\n' + id));
  };
  m.terminal.fechamento().FinalizarVenda();
}

TEST(CartaoReinicio, MortoEntreAAprovacaoEAGravacaoOCartaoNaoSomeENemEhRespondidoDuasVezes) {
  if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
  if (!QFileInfo::exists(IntegradorSimulado::programa())) GTEST_SKIP() << "integrador-sim not built";
  struct Caso {
    const char* etapa;
    bool gravada;            // the sale is recorded after the restart
    bool respondidaAoMorrer;  // its fiscal response was given before the kill
  } casos[] = {
      {kEtapaItensGravados, false, false},
      {kEtapaAntesDoEnvio, false, false},
      {kEtapaEmitida, true, false},
      {kEtapaConfirmada, true, false},
      {kEtapaExtrato, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.etapa);
    IntegradorSimulado sim;
    Casa local;
    QTemporaryDir sat;
    local.configurarSatEmulador();
    local.ajuste(s("MFE"), s("Input"), sim.entrada());
    local.ajuste(s("MFE"), s("Output"), sim.saida());
    local.ajuste(s("MFE"), s("Timeout"), s("10"));
    local.ajuste(s("Emit"), s("CA"), s("chave-validador-demo"));

    QString anotado;
    ASSERT_NO_FATAL_FAILURE(executarFilhoMorto(s("CartaoReinicioFilho.DISABLED_Executa"), local.home(), s(c.etapa),
                                               {{s("SATEMU_HOME"), sat.path()}}, anotado));
    const QStringList venda = anotado.split(u'\n');
    ASSERT_EQ(venda.size(), 2);
    const QString cod = venda[0], id = venda[1];

    // How many fiscal responses the Integrador was sent for the payment.
    auto respostas = [&] {
      QFile log(sim.estado() + s("/integrador-sim.log"));
      if (!log.open(QIODevice::ReadOnly)) return -1;
      const QRegularExpression re(s("RespostaFiscal.*idFila=") + id + s("\\b"));
      int n = 0;
      for (const QString& l : QString::fromUtf8(log.readAll()).split(u'\n'))
        if (re.match(l).hasMatch()) ++n;
      return n;
    };
    EXPECT_EQ(respostas(), c.respondidaAoMorrer ? 1 : 0);

    qputenv("SATEMU_HOME", sat.path().toUtf8());
    for (int inicio = 1; inicio <= 2; ++inicio) {
      SCOPED_TRACE(inicio);
      auto m = std::make_unique<Montagem>(local);
      ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
      fb::Database& banco = m->dados.bdGerente();
      std::vector<fb::Row> pag;
      {
        fb::Transaction tx(banco);
        fb::Statement st(tx, s("select * from TBVENDASPAG where VENDA = :V"));
        st.set(s("V"), cod);
        pag = st.all();
      }
      const QString ditas = m->dialogs.firstLines().join(u'|');
      const bool estorno = ditas.contains(s("Pagamento em cartão aprovado sem venda concluída"));
      if (c.gravada) {
        // The card is in the recorded sale.
        ASSERT_EQ(pag.size(), 1u);
        EXPECT_EQ(pag[0].text(s("SAT_IDPAG")).trimmed(), id);
        EXPECT_FALSE(estorno) << ditas.toStdString();
        const std::vector<RespostaPendente> pendentes = respostasPendentes(banco);
        // Pending until the list gives it at the first start.
        EXPECT_EQ(pendentes.size(), c.respondidaAoMorrer || inicio > 1 ? 0u : 1u);
        // The pending list gives the response once.
        for (const RespostaPendente& p : pendentes) {
          const FiscalSettings& cfg = m->terminal.fiscal().configuracao();
          integrador::PagamentoIntegrador pi(*m->terminal.fiscal().integrador(), cfg.emitente.CA, cfg.emitente.CNPJ);
          EXPECT_TRUE(enviarRespostaPendente(banco, pi, m->dialogs, p));
        }
        EXPECT_TRUE(respostasPendentes(banco).empty());
        EXPECT_EQ(respostas(), 1);
      } else {
        // No sale: the operator is told, at the first start only, which payment to reverse.
        EXPECT_TRUE(pag.empty());
        EXPECT_EQ(estorno, inicio == 1) << ditas.toStdString();
        if (inicio == 1) {
          bool nomeado = false;
          for (const auto& msg : m->dialogs.messages())
            if (msg.linha2 == s("Estorne no POS o pagamento ID ") + id) nomeado = true;
          EXPECT_TRUE(nomeado) << ditas.toStdString();
        }
        EXPECT_EQ(respostas(), 0);
      }
      m.reset();
    }
    qunsetenv("SATEMU_HOME");
  }
}

}  // namespace
