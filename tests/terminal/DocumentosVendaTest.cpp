// Pre-sales taken at the register: Ctrl+P typed into the real main window
// captures a pending pre-sale through its window; paid and issued, the
// pre-sale stays finalised with the sale; abandoned, it is pending again.
#include "DemoDav.h"
#include "VendaNoEmulador.h"
#include "paf/ui/FrmDocumentos.h"
#include "support/Valores.h"
#include "terminal/Venda.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace ventara;
using namespace ventara::test;

namespace {

class DocumentosVenda : public VendaNoEmulador {
 protected:
  std::vector<fb::Row> consulta(const QString& sql, const QString& parametro) {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, sql);
    st.set(s("V"), parametro);
    std::vector<fb::Row> r = st.all();
    st.close();
    tx.commit();
    return r;
  }
  QString situacao(const char* numero) {
    const auto r = consulta(s("select DAV_STATUS from TBVENDAS where DAV_NUM = :V and DOC_TIPO = 'P'"), s(numero));
    return r.size() == 1 ? r[0].text(s("DAV_STATUS")).trimmed() : s("?");
  }
  // Ctrl+P in the product field, the pre-sale's number typed in its window, Enter, Enter.
  bool capturarPrevenda(const char* numero) {
    bool abriu = false;
    quandoModal([&](QWidget* j) {
      auto* janela = dynamic_cast<FrmDocumentos*>(j);
      if (!janela) {
        ADD_FAILURE() << "the pre-sale window did not open";
        j->close();
        return;
      }
      abriu = true;
      w->clearFocus();
      QApplication::setActiveWindow(janela);
      janela->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
      digitar(janela, s(numero));
      tecla(janela, Qt::Key_Return);
      EXPECT_EQ(QApplication::focusWidget(), janela->botaoAbrir());
      tecla(janela, Qt::Key_Return);
      if (janela->isVisible()) {
        ADD_FAILURE() << "the pre-sale window is still open";
        janela->reject();
      }
    });
    w->activateWindow();
    QTest::keyClick(w->codigo(), Qt::Key_P, Qt::ControlModifier);
    return abriu;
  }
  bool focoNoCodigo() {
    return esperar([&] { return QApplication::focusWidget() == w->codigo(); }, 2000);
  }
};

TEST_F(DocumentosVenda, PrevendaCapturadaEPagaFicaFinalizadaComAVenda) {
  abrir();
  const char* numero = demo::kPrevendaSemCliente;
  ASSERT_EQ(situacao(numero), s("P"));
  ASSERT_TRUE(capturarPrevenda(numero)) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(m->caixa.numeroPrevenda, s(numero));
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Vendendo);
  ASSERT_EQ(m->terminal.tabelaItens().count(), 2) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(w->lista()->count(), 2);
  EXPECT_TRUE(focoNoCodigo()) << "the product field lost the keyboard after Ctrl+P";
  // The pre-sale's items entered with its prices: 2 x the normal product, 1 x the substitution product.
  const auto doc = consulta(s("select sum(d.TOTAL) as T from TBVENDASDET d join TBVENDAS v on v.COD = d.VENDA "
                              "where v.DAV_NUM = :V and v.DOC_TIPO = 'P' and d.DAV_CANCELADO <> 'S'"),
                            s(numero));
  ASSERT_EQ(doc.size(), 1u);
  const Decimal total = m->caixa.totalCalculado;
  EXPECT_EQ(total, doc[0].decimal(s("T")));
  // Another pre-sale into the same sale is refused.
  m->dialogs.clear();
  QTest::keyClick(w->codigo(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(m->dialogs.firstLines(), QStringList{s("Não é permitido incluir outra pré-venda neste cupom")});

  const QString cod = m->caixa.codVenda;
  ASSERT_TRUE(pagarEmDinheiro(total));
  const auto cab = consulta(s("select CHAVE_DOC, VALORLIQUIDO from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44);
  EXPECT_EQ(consulta(s("select COD from TBVENDASDET where VENDA = :V"), cod).size(), 2u);
  EXPECT_EQ(situacao(numero), s("F"));
  EXPECT_EQ(m->caixa.numeroPrevenda, s("00"));
  EXPECT_TRUE(focoNoCodigo());
}

TEST_F(DocumentosVenda, VendaCanceladaDevolveAPrevendaAPendente) {
  abrir();
  const char* numero = demo::kPrevendaSemCliente;
  ASSERT_TRUE(capturarPrevenda(numero)) << m->dialogs.firstLines().join(u'|').toStdString();
  ASSERT_EQ(m->terminal.tabelaItens().count(), 2) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(situacao(numero), s("F"));

  m->caixa.podeCancelar = true;
  m->dialogs.answerMessage(kMrYes);  // "Cancelar Venda?"
  w->acao(s("Cancelar venda atual"))->trigger();
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
  EXPECT_EQ(m->caixa.numeroPrevenda, s("00"));
  EXPECT_EQ(situacao(numero), s("P"));
  EXPECT_TRUE(focoNoCodigo());

  // Pending again, it is taken once more.
  ASSERT_TRUE(capturarPrevenda(numero)) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(m->caixa.numeroPrevenda, s(numero));
  EXPECT_EQ(m->terminal.tabelaItens().count(), 2);
}

}  // namespace
