// The scale, the fixed barcode reader and the cash drawer in the real main
// window (offscreen): the devices are the serial simulator (tools/serialsim)
// on a pseudo-terminal, reached as "COM3"/"COM4" through [Portas].
#include "Casa.h"
#include "../devices/Simulador.h"
#include "devices/BalancaSerial.h"
#include "devices/LeitorSerial.h"
#include "devices/Pesagem.h"
#include "store/dbf/Tb001.h"
#include "support/Valores.h"
#include "terminal/EntradaItem.h"
#include "terminal/ui/FrmConsultaPreco.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::d;
using ventara::test::s;

// The terminal's objects on a home, with the real serial devices.
struct MontagemComDispositivos {
  explicit MontagemComDispositivos(const Casa& casa)
      : paths(casa.home()),
        dados(paths, dialogs, clock),
        terminal({dados, caixa, dialogs, processos, programas, balanca, leitor, clock}) {
    const MapaDePortas portas = lerMapaDePortas(IniFile(casa.ini()));
    balanca.setPortas(portas);
    leitor.setPortas(portas);
    terminal.setEncerrar([](int) {});
  }
  Paths paths;
  ScriptedDialogs dialogs;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0))};
  ProcessosFalsos processos;
  ProgramasGravados programas;
  BalancaSerial balanca;
  LeitorSerial leitor;
  DataModule dados;
  Caixa caixa;
  Terminal terminal;
};

class Dispositivos : public ::testing::Test {
 protected:
  Casa casa;
  std::unique_ptr<MontagemComDispositivos> m;
  std::unique_ptr<FrmPrincipal> w;

  void TearDown() override {
    w.reset();
    m.reset();
  }
  // The scale on "COM3" and the reader on "COM4" (a path that does not exist
  // when no simulator plays the device).
  void portas(const QString& balanca, const QString& leitor = QStringLiteral("/nao/existe/leitor")) {
    casa.ajuste(s("Portas"), s("COM3"), balanca);
    casa.ajuste(s("Portas"), s("COM4"), leitor);
  }
  void balancaLigada(bool automatico = false) {
    casa.sql(QStringLiteral("update TBOPCOES set BALANCA = 'S', MODELO = 'TOLEDO', PORTA = 'COM3', "
                            "PESAR_AUTOMATICO = '%1'")
                 .arg(automatico ? s("S") : s("N")));
  }
  void abrir() {
    m = std::make_unique<MontagemComDispositivos>(casa);
    w = std::make_unique<FrmPrincipal>(m->terminal, m->dialogs);
    w->setAtrasoLogin(600000);
    bool ocioso = false;
    QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
    ASSERT_TRUE(m->dados.Criar());
    w->show();
    ASSERT_TRUE(esperar([&] { return ocioso; })) << m->dialogs.firstLines().join(u'|').toStdString();
    w->timerLogin()->stop();
    m->caixa.operadorAtual = s("CAIXA");
    w->activateWindow();
    w->codigo()->setFocus();
  }
  void tecla(Qt::Key k) { QTest::keyClick(w->codigo(), k, Qt::NoModifier); }
  void enter(const QString& t) {
    QTest::keyClicks(w->codigo(), t);
    QTest::keyClick(w->codigo(), Qt::Key_Return);
  }
  QString quantidade() const { return w->findChild<QLabel*>(s("quantidade"))->text(); }
  std::vector<ItemVenda> itens() { return m->terminal.tabelaItens().itemsByCod(); }
  bool focoNoCodigo() const { return QApplication::focusWidget() == w->codigo(); }
  // A key pressed as soon as the wait window shows (it would otherwise stay kAvisoPesoMs).
  void teclaNaEspera(QTimer& t) {
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [this, &t] {
      if (!m->dialogs.waitOpen()) return;
      t.stop();
      QTest::keyClick(w->codigo(), Qt::Key_Space);
    });
    t.start();
  }
};

// F7: a stable weight becomes the quantity of the next item; a status of the
// scale is shown in the wait window until a key; a scale that does not answer
// on its port asks for its configuration. The keyboard stays in the product field.
TEST_F(Dispositivos, F7PesaAvisaOuPedeAConfiguracao) {
  Simulador sim({s("balanca"), s("--modelo"), s("TOLEDO"), s("--peso"), s("1,25")});
  ASSERT_TRUE(sim.pronto());
  portas(sim.porta());
  balancaLigada();
  abrir();

  tecla(Qt::Key_F7);
  EXPECT_EQ(quantidade(), s("1,250"));
  EXPECT_TRUE(m->dialogs.messages().empty()) << m->dialogs.firstLines().join(u'|').toStdString();
  EXPECT_TRUE(focoNoCodigo());
  enter(QLatin1String(demo::kProductNormal));
  ASSERT_EQ(itens().size(), 1u);
  EXPECT_EQ(itens()[0].QUANTIDADE, d("1.250"));
  EXPECT_EQ(quantidade(), s("1,000"));

  // Unstable: the status text waits for a key (not the whole kAvisoPesoMs); no weight.
  sim.comando("falha instavel");
  QTimer chave;
  teclaNaEspera(chave);
  QElapsedTimer t;
  t.start();
  tecla(Qt::Key_F7);
  EXPECT_LT(t.elapsed(), kAvisoPesoMs);
  EXPECT_EQ(m->dialogs.waitEvents().mid(m->dialogs.waitEvents().size() - 2),
            (QStringList{s("Peso Instavel!  Tente Nova Leitura"), s("<close>")}));
  EXPECT_EQ(quantidade(), s("1,000"));
  EXPECT_TRUE(m->dialogs.messages().empty());
  EXPECT_TRUE(focoNoCodigo());
  EXPECT_TRUE(m->caixa.codigo().isEmpty());  // the key that ended the wait typed nothing

  // Cable pulled: "Verifique as configurações da balança", and the scale is configured again.
  sim.desligar();
  tecla(Qt::Key_F7);
  EXPECT_EQ(m->dialogs.firstLines(), QStringList{s("Verifique as configurações da balança")});
  EXPECT_EQ(quantidade(), s("1,000"));
  EXPECT_TRUE(focoNoCodigo());
  // Plugged back: the next F7 configures it (and still asks), the one after weighs.
  ASSERT_TRUE(sim.religar());
  sim.comando("peso 0,735");
  tecla(Qt::Key_F7);
  EXPECT_EQ(m->dialogs.messages().size(), 2u);
  tecla(Qt::Key_F7);
  EXPECT_EQ(quantidade(), s("0,735"));
  EXPECT_EQ(m->dialogs.messages().size(), 2u);
}

// A terminal without a scale (BALANCA "N", nothing on the port): F7 says so.
TEST_F(Dispositivos, F7SemBalancaPedeAConfiguracao) {
  portas(s("/nao/existe/balanca"));
  abrir();
  tecla(Qt::Key_F7);
  EXPECT_EQ(m->dialogs.firstLines(), QStringList{s("Verifique as configurações da balança")});
  EXPECT_EQ(quantidade(), s("1,000"));
  EXPECT_TRUE(focoNoCodigo());
}

// A scale switched on by F7 after the start-up (BALANCA "N") is switched off
// when the program ends.
TEST_F(Dispositivos, BalancaLigadaPeloF7DesligaNoFim) {
  Simulador sim({s("balanca"), s("--modelo"), s("TOLEDO"), s("--peso"), s("2,5")});
  ASSERT_TRUE(sim.pronto());
  portas(sim.porta());
  casa.sql(s("update TBOPCOES set MODELO = 'TOLEDO', PORTA = 'COM3'"));
  abrir();
  tecla(Qt::Key_F7);  // configures it
  tecla(Qt::Key_F7);
  EXPECT_EQ(quantidade(), s("2,500"));
  ASSERT_TRUE(m->balanca.ligada());
  m->terminal.FinalizarOSistema();
  EXPECT_FALSE(m->balanca.ligada());
}

// A weighable product with the automatic weighing goes in at the weight read;
// with the scale silent it is refused (not entered at 1,000) and its code stays
// in the field for another try.
TEST_F(Dispositivos, PesagemAutomaticaSemPesoRecusaOItem) {
  Simulador sim({s("balanca"), s("--modelo"), s("TOLEDO"), s("--peso"), s("1,25")});
  ASSERT_TRUE(sim.pronto());
  portas(sim.porta());
  balancaLigada(true);
  abrir();
  const QString banana = QLatin1String(demo::kProductWeighable);

  enter(banana);
  ASSERT_EQ(itens().size(), 1u);
  EXPECT_EQ(itens()[0].PRODUTO.trimmed(), banana);
  EXPECT_EQ(itens()[0].QUANTIDADE, d("1.250"));

  sim.comando("falha mudo");
  QTimer chave;
  teclaNaEspera(chave);
  enter(banana);
  EXPECT_EQ(itens().size(), 1u);
  EXPECT_TRUE(m->dialogs.waitEvents().contains(s("Não Leu! Coloque o produto sobre a Balança!")))
      << m->dialogs.waitEvents().join(u'|').toStdString();
  EXPECT_EQ(m->caixa.codigo(), banana);
  EXPECT_FALSE(m->caixa.ocupado);
  EXPECT_TRUE(focoNoCodigo());

  // The scale answers again: the same Enter puts the item in.
  sim.comando("falha nenhuma");
  tecla(Qt::Key_Return);
  ASSERT_EQ(itens().size(), 2u);
  EXPECT_EQ(itens()[1].QUANTIDADE, d("1.250"));

  // A product that is not weighable never asks the scale.
  sim.comando("falha mudo");
  enter(QLatin1String(demo::kProductNormal));
  ASSERT_EQ(itens().size(), 3u);
  EXPECT_EQ(itens()[2].QUANTIDADE, d("1.000"));
}

// Key M: the drawer pulse (ESC p 0 25 250) goes to the receipt printer's port.
TEST_F(Dispositivos, TeclaMAbreAGavetaPelaImpressoraDeRecibos) {
  const QString arquivo = casa.home() + s("/impressora.prn");
  casa.ajuste(s("PosPrinter"), s("Modelo"), s("1"));
  casa.ajuste(s("PosPrinter"), s("Porta"), arquivo);
  portas(s("/nao/existe/balanca"));
  abrir();
  tecla(Qt::Key_M);
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toHex(), QByteArray("\x1bp\x00\x19\xfa", 5).toHex());
  EXPECT_TRUE(m->dialogs.messages().empty());
  EXPECT_TRUE(m->caixa.codigo().isEmpty());
  EXPECT_TRUE(focoNoCodigo());
}

// No receipt printer configured: key M does nothing, and says nothing.
TEST_F(Dispositivos, TeclaMSemImpressoraNaoAvisa) {
  portas(s("/nao/existe/balanca"));
  abrir();
  tecla(Qt::Key_M);
  EXPECT_TRUE(m->dialogs.messages().empty());
  EXPECT_TRUE(w->aviso().isEmpty());
  EXPECT_TRUE(focoNoCodigo());
}

// The fixed reader: codes scanned in a burst all go into the sale, in order;
// while the price consultation (F1) is open its codes go to that window only,
// and the main reader takes over again when it closes.
TEST_F(Dispositivos, LeitorFixoEntregaTodosEmOrdemEConsultaTemOSeu) {
  Simulador sim({s("leitor")});
  ASSERT_TRUE(sim.pronto());
  portas(s("/nao/existe/balanca"), sim.porta());
  casa.sql(s("update TBOPCOES set LEITORFIXO = 'S', PORTALIETOR = 'COM4'"));
  abrir();
  ASSERT_TRUE(m->terminal.leitorLigado()) << m->dialogs.firstLines().join(u'|').toStdString();

  const QString normal = QLatin1String(demo::kBarcodeNormal), promo = QLatin1String(demo::kBarcodePromotion);
  sim.comando(QStringLiteral("codigos %1,%2,%1").arg(normal, promo).toUtf8().constData());
  ASSERT_TRUE(esperar([&] { return itens().size() == 3; }, 6000)) << itens().size();
  const auto lidos = itens();
  EXPECT_EQ(lidos[0].PRODUTO.trimmed(), QLatin1String(demo::kProductNormal));
  EXPECT_EQ(lidos[1].PRODUTO.trimmed(), QLatin1String(demo::kProductPromotion));
  EXPECT_EQ(lidos[2].PRODUTO.trimmed(), QLatin1String(demo::kProductNormal));
  EXPECT_TRUE(focoNoCodigo());

  QString descricao;
  QTimer::singleShot(50, w.get(), [&] {
    auto* frm = qobject_cast<FrmConsultaPreco*>(QApplication::activeModalWidget());
    if (!frm) return;
    sim.comando(QStringLiteral("codigo %1").arg(promo).toUtf8().constData());
    esperar([&] { return !frm->descricao()->text().isEmpty(); }, 3000);
    descricao = frm->descricao()->text();
    frm->reject();
  });
  tecla(Qt::Key_F1);
  EXPECT_FALSE(descricao.isEmpty());
  EXPECT_NE(descricao, s("Produto não encontrado"));
  processarPor(1000);
  EXPECT_EQ(itens().size(), 3u);  // the consultation's code is not sold
  EXPECT_TRUE(focoNoCodigo());

  sim.comando(QStringLiteral("codigo %1").arg(promo).toUtf8().constData());
  ASSERT_TRUE(esperar([&] { return itens().size() == 4; }, 3000));
  EXPECT_EQ(itens()[3].PRODUTO.trimmed(), QLatin1String(demo::kProductPromotion));
}

}  // namespace
