// The pending fiscal responses window: the list, "&Enviar Resposta Fiscal" for a
// sale with its document (stored) and without one (closed with -1), both leaving
// the list; a refusal keeps the row.
#include "payment/Cartoes.h"
#include "payment/Pagamento.h"
#include "payment/ui/FrmVendasResp.h"
#include "DemoData.h"
#include "support/DemoTemplate.h"
#include "support/IntegradorFalso.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "support/Valores.h"

#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace ventara;

namespace {

using test::d;

TEST(FrmVendasResp, EnviaComDocumentoFechaSemDocumentoEMantemARecusada) {
  auto db = test::freshDatabase(test::demoTemplate());
  {
    fb::Transaction t(*db);
    // A9000077 recorded with its CF-e; A9000078 has no sale recorded.
    t.executeImmediate(
        "insert into TBVENDAS (COD, CHAVE_DOC, NUMDOC) "
        "values ('A9000077', '23240311222333000181599000001230000151234567', '15')");
    const auto insere = prepararInsercaoPagamento(t);
    int n = 0;
    for (const char* venda : {"A9000077", "A9000078"}) {
      LinhaPagamento l;
      l.cod = QStringLiteral("7700000%1").arg(++n);
      l.codCaixa = l.cod;
      l.quando = QDateTime(QDate(2024, 3, 5), QTime(10, n));
      l.forma = "CARTAO CREDITO";
      l.venda = venda;
      l.valor = d("50");
      l.cx = "01";
      PagamentoCartao c;
      c.valor = d("50");
      c.idPagamento = QStringLiteral("432%1").arg(n);
      c.bin = "411111";
      c.autorizacao = "778899";
      l.cartao = c;
      gravarPagamento(*insere, l);
    }
    t.commit();
  }
  test::IntegradorFalso integ;
  bool recusar = true;
  integ.atender = [&](const integrador::RequisicaoLida& r) -> QByteArray {
    if (recusar) return {};
    return test::IntegradorFalso::ap(r, {{QStringLiteral("IdRespostaFiscal"), QStringLiteral("55")}});
  };
  integrador::PagamentoIntegrador pag(integ.cliente(), QStringLiteral("chave"), QStringLiteral("11222333000181"));
  ScriptedDialogs dlg;
  FrmVendasResp janela(*db, dlg, pag);
  EXPECT_EQ(janela.windowTitle(), "Ventara - Vendas com resposta fiscal pendente");
  ASSERT_EQ(janela.grade()->rowCount(), 2);
  EXPECT_EQ(janela.grade()->item(0, 0)->text(), "A9000077");
  EXPECT_EQ(janela.grade()->item(0, 3)->text(), "4321");
  EXPECT_EQ(janela.grade()->item(0, 8)->text(), "0");

  // Refused by the Integrador: the row stays.
  integ.cliente().setTempoLimiteSeg(1);
  janela.grade()->setCurrentCell(0, 0);
  janela.btEnviar()->click();
  EXPECT_EQ(dlg.last()->linha1, "Erro ao enviar resposta fiscal");
  EXPECT_EQ(janela.grade()->rowCount(), 2);

  recusar = false;
  janela.btEnviar()->click();
  EXPECT_EQ(dlg.last()->linha1, "Resposta enviada");
  ASSERT_EQ(janela.grade()->rowCount(), 1);
  EXPECT_EQ(janela.grade()->item(0, 0)->text(), "A9000078");

  janela.btEnviar()->click();  // no document: closed with -1
  EXPECT_EQ(dlg.last()->linha1, "Resposta enviada!");
  EXPECT_EQ(janela.grade()->rowCount(), 0);
  EXPECT_FALSE(janela.btEnviar()->isEnabled());

  fb::Transaction t(*db);
  fb::Statement st(t, "select SAT_RESP_FISCAL from TBVENDASPAG where SAT_IDPAG is not null order by SAT_IDPAG");
  const auto linhas = st.all();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].text("SAT_RESP_FISCAL"), "55");
  EXPECT_EQ(linhas[1].text("SAT_RESP_FISCAL"), "-1");
}

}  // namespace
