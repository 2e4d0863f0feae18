// An approved card payment whose sale ends without a document: before the sale's
// data go, the operator is told which payment to reverse on the POS.
#include "Casa.h"
#include "FechamentoFalso.h"
#include "common/Paths.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/Venda.h"
#include "support/Valores.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

TEST(CartaoFechamento, DocumentoRecusadoDizQualPagamentoEstornarNoPos) {
  if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
  Casa casa;
  QTemporaryDir satHome;
  qputenv("SATEMU_HOME", satHome.path().toUtf8());
  casa.configurarSatEmulador();
  PagamentoFalso pagamento;
  auto m = std::make_unique<Montagem>(casa);
  ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
  m->caixa.operadorAtual = s("CAIXA");
  pagamento.banco = &m->dados.bdGerente();
  m->terminal.fechamento().setJanelas(&pagamento);
  ASSERT_TRUE(m->terminal.entrada().entrarCodigo(s(demo::kProductNormal), d("1")));
  const QString cod = m->caixa.codVenda;

  // The row the payment window records for a card the POS approved.
  pagamento.formas = {{s("CARTAO CREDITO"), Decimal()}};
  pagamento.aoPagar = [&] {
    fb::Transaction tx(m->dados.bdGerente());
    fb::Statement st(tx, s("update TBVENDASPAG set SAT_IDPAG = '4321', SAT_AUTORIZACAO = '123456', "
                           "SAT_RESP_FISCAL = '0' where VENDA = :V"));
    st.set(s("V"), cod).execute();
    tx.commit();
  };
  // The device never answers: no document, the sale's data are deleted.
  QFile f(satHome.path() + s("/falha"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("mudo 20 EnviarDadosVenda\n");
  f.close();
  m->terminal.fechamento().FinalizarVenda();
  ASSERT_TRUE(m->terminal.fechamento().ultimoResultado());
  EXPECT_FALSE(m->terminal.fechamento().ultimoResultado()->ok());

  bool avisado = false;
  for (const auto& msg : m->dialogs.messages())
    if (msg.linha1 == s("Pagamento em cartão aprovado sem venda concluída")) {
      avisado = true;
      EXPECT_EQ(msg.linha2, s("Estorne no POS o pagamento ID 4321"));
      EXPECT_TRUE(msg.linha3.contains(s("123456"))) << msg.linha3.toStdString();
    }
  EXPECT_TRUE(avisado) << m->dialogs.firstLines().join(u'|').toStdString();
  m.reset();
  qunsetenv("SATEMU_HOME");
}

}  // namespace
