// The scale labels of the demo shop rung up in the real main window, paid in
// cash and issued by the SAT emulator: the device's item values are the
// amounts printed on the labels, and the sale's safety copy leaves the list of
// parked sales once the sale is recorded.
#include "Casa.h"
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

QString s(const char* t) { return QString::fromUtf8(t); }
Decimal d(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }

class EtiquetaEmulador : public ::testing::Test {
 protected:
  Casa casa;
  QTemporaryDir satHome;
  std::unique_ptr<Montagem> m;
  std::unique_ptr<FrmPrincipal> w;

  void SetUp() override {
    if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
    qputenv("SATEMU_HOME", satHome.path().toUtf8());
    casa.configurarSatEmulador();
    casa.ajuste(s("Fortes"), s("UsarFortes"), s("0"));
    casa.ajuste(s("PosPrinter"), s("Porta"), casa.home() + s("/cupom.prn"));
  }
  void TearDown() override {
    w.reset();
    m.reset();
    qunsetenv("SATEMU_HOME");
  }

  void abrir() {
    m = std::make_unique<Montagem>(casa);
    w = std::make_unique<FrmPrincipal>(m->terminal, m->dialogs);
    w->setAtrasoLogin(600000);
    bool ocioso = false;
    QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
    ASSERT_TRUE(m->dados.Criar());
    w->show();
    ASSERT_TRUE(esperar([&] { return ocioso; }));
    w->timerLogin()->stop();
    m->caixa.operadorAtual = s("CAIXA");
  }
  void enter(const QString& t) {
    QTest::keyClicks(w->codigo(), t);
    QTest::keyClick(w->codigo(), Qt::Key_Return);
  }
  // F, then the exact total in cash in the payment window.
  void pagarEmDinheiro(Decimal total) {
    bool abriu = false;
    QTimer espera;
    espera.setInterval(5);
    QObject::connect(&espera, &QTimer::timeout, [&] {
      auto* j = dynamic_cast<FrmFechaVenda*>(QApplication::activeModalWidget());
      if (!j || abriu) return;
      abriu = true;
      espera.stop();
      w->clearFocus();
      QApplication::setActiveWindow(j);
      j->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(j));
      QCoreApplication::processEvents();
      j->cbForma()->setFocus();
      digitar(j, s("DINHEIRO"));
      tecla(j, Qt::Key_Return);
      digitar(j, formatMoney(total));
      tecla(j, Qt::Key_Return);
      tecla(j, Qt::Key_Return);  // "Receber"
      if (j->isVisible()) {
        ADD_FAILURE() << "payment window still open: " << m->dialogs.firstLines().join(u'|').toStdString();
        j->reject();
      }
    });
    espera.start();
    QTest::keyClicks(w->codigo(), s("F"));
    espera.stop();
    EXPECT_TRUE(abriu);
  }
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
