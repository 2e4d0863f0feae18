// A sale with a desired-price item (key D), typed into the real windows and paid
// the reduced total in cash: the SAT emulator issues it, and the document carries
// the item's reduction so that its total is the sale's.
#include "VendaNoEmulador.h"
#include "support/Valores.h"
#include "common/Format.h"
#include "support/Modal.h"
#include "support/ScriptedAutorizador.h"
#include "payment/ui/FrmFechaVenda.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {


class PrecoDesejadoCFe : public VendaNoEmulador {};

TEST_F(PrecoDesejadoCFe, ItemWithADesiredPriceIsIssuedForTheReducedTotal) {
  abrir();

  // D, the desired price, then the product.
  m->dialogs.answerInput(s("3,00"));
  QTest::keyClicks(w->codigo(), s("D"));
  ASSERT_EQ(m->dialogs.inputs().size(), 1u);
  QTest::keyClicks(w->codigo(), s(demo::kBarcodeNormal));
  QTest::keyClick(w->codigo(), Qt::Key_Return);
  const QString cod = m->caixa.codVenda;
  const Decimal total = m->caixa.totalCalculado;
  ASSERT_EQ(total, d("3.00")) << m->dialogs.firstLines().join(u'|').toStdString();

  // F, cash for the reduced total.
  ASSERT_TRUE(pagarEmDinheiro(total));

  fb::Database db;
  db.attach(casa.venda());
  fb::Transaction tx(db);
  fb::Statement st(tx, s("select CHAVE_DOC, XML, VALORLIQUIDO from TBVENDAS where COD = :V"));
  st.set(s("V"), cod);
  const auto cab = st.all();
  ASSERT_EQ(cab.size(), 1u) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(cab[0].text(s("CHAVE_DOC")).size(), 44) << m->dialogs.firstLines().join(u'|').toStdString();
  const QString xml = cab[0].text(s("XML"));
  EXPECT_TRUE(xml.contains(s("<vCFe>3.00</vCFe>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(s("<vDesc>"))) << "the item's reduction is in the document";
  tx.commit();
  EXPECT_EQ(m->caixa.estado(), EstadoCaixa::Livre);
}

}  // namespace
