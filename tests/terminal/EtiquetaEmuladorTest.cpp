// The scale labels of the demo shop rung up in the real main window, paid in
// cash and issued by the SAT emulator: the device's item values are the
// amounts printed on the labels, and the sale's safety copy leaves the list of
// parked sales once the sale is recorded.
#include "VendaNoEmulador.h"
#include "support/Valores.h"
#include "common/Format.h"
#include "support/Modal.h"
#include "payment/ui/FrmFechaVenda.h"
#include "terminal/Andamento.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {


class EtiquetaEmulador : public VendaNoEmulador {
 protected:
  std::optional<fb::Row> venda(const QString& cod) {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, s("select VALORLIQUIDO, XML_PATH from TBVENDAS where COD = :V"));
    st.set(s("V"), cod);
    std::optional<fb::Row> r = st.first();
    st.close();
    tx.commit();
    return r;
  }
};

TEST_F(EtiquetaEmulador, EquipamentoCobraOValorDeCadaEtiqueta) {
  // A product at 53,00/kg whose label of 10,52 once came out 0,199 kg for 10,55.
  casa.sql(s("update TBPRODUTOS set PRECO = 53, PROMOCAO = 'N' where COD = '%1'").arg(s(demo::kProductWeighable)));
  abrir();
  const QStringList etiquetas{s("2000200004509"), s("2000100010520")};
  for (const QString& e : etiquetas) enter(e);
  ASSERT_EQ(w->lista()->count(), 2) << m->dialogs.firstLines().join(u'|').toStdString();
  const QString cod = m->caixa.codVenda;
  ASSERT_EQ(m->caixa.totalCalculado, d("15.02"));

  pagarEmDinheiro(d("15.02"));
  const std::optional<fb::Row> r = venda(cod);
  ASSERT_TRUE(r.has_value()) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_EQ(r->decimal(s("VALORLIQUIDO")), d("15.02"));
  QFile xml(r->text(s("XML_PATH")).trimmed());
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << xml.fileName().toStdString();
  const QString doc = QString::fromUtf8(xml.readAll());
  QStringList vProd, qCom;
  static const QRegularExpression reV(s("<prod>.*?<qCom>([^<]*)</qCom>.*?<vProd>([^<]*)</vProd>"),
                                      QRegularExpression::DotMatchesEverythingOption);
  for (auto it = reV.globalMatch(doc); it.hasNext();) {
    const auto mm = it.next();
    qCom << mm.captured(1);
    vProd << mm.captured(2);
  }
  EXPECT_EQ(qCom, (QStringList{s("0.2814"), s("0.1985")}));
  EXPECT_EQ(vProd, (QStringList{s("4.50"), s("10.52")}));

  // The safety copy taken before the payment is not offered for reopening.
  Andamento lista(m->terminal.dados().bdGerente());
  EXPECT_TRUE(lista.listar(Andamento::dataInicial(m->terminal.clock().today())).empty());
  fb::Database db;
  db.attach(casa.venda());
  fb::Transaction tx(db);
  fb::Statement copia(tx, s("select CANCELADA from VENDASA where COD = :V"));
  copia.set(s("V"), cod);
  const std::vector<fb::Row> copias = copia.all();
  ASSERT_EQ(copias.size(), 1u);  // kept for audit, marked as recorded
  EXPECT_EQ(copias[0].text(s("CANCELADA")), s("V"));
}

}  // namespace
