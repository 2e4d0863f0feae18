// Whole sales typed into the real windows (main window, payment window) on the
// offscreen platform, issued as CF-e by the SAT emulator, with the extract sent
// to a receipt printer that is a file; checked on screen and in the database.
#include "VendaNoEmulador.h"
#include "common/Format.h"
#include "support/Modal.h"
#include "payment/ui/FrmFechaVenda.h"
#include "payment/ui/FrmPesTroca.h"
#include "support/ScriptedAutorizador.h"
#include "terminal/Fechamento.h"
#include "terminal/Venda.h"
#include "terminal/ui/FrmPrincipal.h"
#include "support/Valores.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;
using ventara::test::d;

class VendaCompleta : public VendaNoEmulador {
 protected:
  static void forma(FrmFechaVenda& j, const QString& texto) {
    digitar(&j, texto);
    tecla(&j, Qt::Key_Return);
  }
  std::vector<fb::Row> consulta(const QString& sql, const QString& venda) {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, sql);
    st.set(s("V"), venda);
    std::vector<fb::Row> r = st.all();
    tx.commit();
    return r;
  }
  QString legenda() const { return w->findChild<QLabel*>(s("descricao"))->text(); }
};

TEST_F(VendaCompleta, CashWithChangeIsIssuedPrintedAndShowsTheChange) {
  abrir();
  enter(s(demo::kBarcodeNormal));
  enter(s("6"));  // LEITE UHT
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  ASSERT_LT(total, d("100"));

  fechar([&](FrmFechaVenda& j) {
    EXPECT_EQ(j.ceBruto()->text(), formatMoney(total));
    digitar(&j, s("DINHEIRO"));
    EXPECT_EQ(j.cbForma()->currentText(), s("DINHEIRO"));
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.focusWidget(), j.ceValor());
    digitar(&j, s("100"));
    EXPECT_EQ(j.ceValor()->text(), s("100"));
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.focusWidget(), static_cast<QWidget*>(j.btReceber()));
    tecla(&j, Qt::Key_Return);  // "Receber"
    EXPECT_EQ(j.cePago()->text(), s("100,00"));
  });

  const Decimal troco = d("100") - total;
  EXPECT_TRUE(legenda().startsWith(s("T R O C O:   R$ "))) << legenda().toStdString();
  EXPECT_TRUE(legenda().endsWith(formatMoney(troco)));
  EXPECT_TRUE(w->tmTrco()->isActive());
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
  EXPECT_EQ(w->lista()->count(), 0);
  EXPECT_EQ(w->findChild<QLabel*>(s("totalg"))->text(), s("0,00"));

  const auto cab = consulta(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("TIPO")).trimmed(), s("DINHEIRO"));
  EXPECT_EQ(cab[0].decimal(s("VALORLIQUIDO")), total);
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44);
  const auto pag = consulta(s("select * from TBVENDASPAG where VENDA = :V"), cod);
  ASSERT_EQ(pag.size(), 1u);
  EXPECT_EQ(pag[0].decimal(s("VALOR")), total);  // the amount less the change
  EXPECT_EQ(pag[0].text(s("FORMA")).trimmed(), s("DINHEIRO"));
  EXPECT_GT(QFileInfo(cupom()).size(), 0);

  // Ten seconds later the caption is free again.
  w->tmTrco()->start(1);
  EXPECT_TRUE(esperar([&] { return legenda() == s("C A I X A   L I V R E"); }));
}

TEST_F(VendaCompleta, EscapeAfterAPartialPaymentCancelsTheSale) {
  abrir();
  enter(s(demo::kBarcodeNormal));
  const QString cod = m->caixa.codVenda;
  m->caixa.podeCancelar = true;
  m->dialogs.answerMessage(kMrYes);  // "Cancelar Venda?"
  fechar([&](FrmFechaVenda& j) {
    forma(j, s("DINHEIRO"));
    digitar(&j, s("1"));
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Escape);
  });
  EXPECT_TRUE(m->dialogs.firstLines().contains(s("Cancelar Venda?")));
  EXPECT_TRUE(consulta(s("select * from TBVENDASPAG where VENDA = :V"), cod).empty());
  EXPECT_TRUE(consulta(s("select * from TBVENDAS where COD = :V"), cod).empty());
  EXPECT_EQ(w->lista()->count(), 0);
  EXPECT_EQ(m->terminal.tabelaItens().count(), 0);
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
  EXPECT_TRUE(QFileInfo::exists(m->paths.ecfIni()));
}

TEST_F(VendaCompleta, CreditSalePostsTheInstallmentAndShowsTheAccountSummary) {
  casa.sql(s("update TBOPCOESGERAIS set PARCELAUNICA = 'S', PARCELAMENTO = 'N', VISUALIZARIMPRESAO = 'N', RESMO = 'S'"));
  abrir();
  m->terminal.venda().anexarCliente(s(demo::kCustomerCredit));
  ASSERT_TRUE(m->caixa.painelCliente());
  enter(s(demo::kBarcodeNormal));
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  fechar([&](FrmFechaVenda& j) {
    EXPECT_EQ(j.findChild<QLineEdit*>(s("Edit1"))->text(), s(demo::kCustomerCredit));
    forma(j, s("CREDIARIO"));
    EXPECT_EQ(j.ceValor()->text(), formatMoney(total));
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.focusWidget(), static_cast<QWidget*>(j.btReceber()));
    tecla(&j, Qt::Key_Return);  // "Receber"
  });
  const auto cab = consulta(s("select * from TBVENDAS where COD = :V"), cod);
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("TIPO")).trimmed(), s("CREDIARIO"));
  EXPECT_EQ(cab[0].text(s("CLIENTE")).trimmed(), s(demo::kCustomerCredit));
  const auto parcelas = consulta(s("select * from TBCREDIARIO where NUMERODOC = :V"), cod);
  ASSERT_EQ(parcelas.size(), 1u);
  EXPECT_EQ(parcelas[0].decimal(s("VALOR")), total);
  EXPECT_EQ(consulta(s("select * from TBHISTCLIENTE where DOC = :V"), cod).size(), 1u);
  EXPECT_EQ(consulta(s("select * from TBVENDASPAG where VENDA = :V"), cod).size(), 1u);
  // The account summary for 10 seconds, then the anonymous customer.
  EXPECT_TRUE(m->caixa.painelResumo());
  EXPECT_EQ(m->caixa.resumo().valorCompra, formatMoney(total));
  EXPECT_EQ(m->caixa.clienteVenda(), s("00000001"));
  w->tmResumo()->start(1);
  EXPECT_TRUE(esperar([&] { return !m->caixa.painelResumo(); }));
}

// A sale paid partly with an exchange voucher whose document the device refuses:
// what was recorded for it is deleted, and the voucher is free again for the
// sale rung up anew.
TEST_F(VendaCompleta, VoucherOfASaleTheDeviceRefusedIsFreeAgain) {
  abrir();
  for (int i = 0; i < 8 && !(m->caixa.totalCalculado > d("20")); ++i) enter(s(demo::kBarcodeNormal));
  const QString cod = m->caixa.codVenda;
  ASSERT_GT(m->caixa.totalCalculado, d("20"));
  auto troca = [&] {
    const auto r = consulta(s("select PENDENTE, VENDA_USO from TBTROCAS where COO = :V"), s("000123"));
    return r.empty() ? QString() : r[0].text(s("PENDENTE")) + u'/' + r[0].text(s("VENDA_USO")).trimmed();
  };
  ASSERT_EQ(troca(), s("S/"));
  QFile falha(satHome.path() + s("/falha"));
  ASSERT_TRUE(falha.open(QIODevice::WriteOnly));
  falha.write("6098 4 EnviarDadosVenda\n");
  falha.close();

  fechar([&](FrmFechaVenda& j) {
    quandoModal([&](QWidget* janela) {
      auto* vales = dynamic_cast<FrmPesTroca*>(janela);
      ASSERT_TRUE(vales);
      m->dialogs.answerInput(s("123"));
      digitar(vales->grade(), s("1"));
      tecla(vales->grade(), Qt::Key_Return);
    });
    forma(j, s("TROCA"));
    j.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&j));
    EXPECT_EQ(j.ceValor()->text(), s("15,00"));
    EXPECT_EQ(troca(), s("N/") + cod);
    tecla(&j, Qt::Key_Return);  // past the value
    tecla(&j, Qt::Key_Return);  // "Receber"
    forma(j, s("DINHEIRO"));
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(m->dialogs.firstLines().contains(s("Erro na venda"))) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_TRUE(consulta(s("select * from TBVENDASPAG where VENDA = :V"), cod).empty());
  EXPECT_EQ(troca(), s("S/"));
}

}  // namespace
