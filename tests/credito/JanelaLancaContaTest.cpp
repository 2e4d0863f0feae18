// The installment window driven by keys on the offscreen platform, and the
// entry point of a "CREDIARIO" amount.
#include "ContextoTeste.h"
#include "common/ui/QtDialogs.h"
#include "support/Modal.h"
#include "support/TextoVisivel.h"
#include "payment/credito/ui/FrmLancaConta.h"
#include "payment/credito/LancarCrediario.h"
#include "support/Valores.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace ventara {
namespace {

using test::ContextoTeste;
using test::digitar;
using test::quandoModal;
using test::tecla;

using ventara::test::D;
// The installment window as the payment window opens it.
const JanelaParcelas kJanela = [](LancaConta& conta) { return FrmLancaConta::executar(conta); };
const QString kParcelasDaVenda = QStringLiteral("select count(*) from TBCREDIARIO where NUMERODOC = 'A0009001'");

// Runs the steps on the installment window; a failed step still ends it (cancelled).
void naJanela(ContextoTeste& c, std::function<void(QWidget*, FrmLancaConta*)> passos) {
  quandoModal([&c, passos = std::move(passos)](QWidget* w) {
    auto* j = static_cast<FrmLancaConta*>(w);
    passos(w, j);
    if (w->isVisible()) {
      c.dialogs_.answerMessage(kMrYes);
      j->cancelar()->click();
    }
  });
}

TEST(JanelaLancaConta, TeclasGeramEditamEGravam) {
  ContextoTeste c;
  c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'N'"));
  bool visto = false;
  naJanela(c, [&](QWidget* w, FrmLancaConta* j) {
    visto = true;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Contas dos Clientes - Crediário"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("VALOR"))->text(), QStringLiteral("R$ 100,00"));
    EXPECT_EQ(j->dataConta()->text(), QStringLiteral("10/06/2024"));
    EXPECT_FALSE(j->gravar()->isEnabled());
    // Esc and the system close are refused.
    tecla(w, Qt::Key_Escape);
    w->close();
    EXPECT_TRUE(w->isVisible());

    j->parcelas()->setFocus();
    digitar(w, QStringLiteral("3"));
    tecla(w, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), j->periodo());
    j->periodo()->selectAll();
    digitar(w, QStringLiteral("6"));
    tecla(w, Qt::Key_Return);  // refused: stays, nothing generated
    EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("O Intervalo entre as parcelas"));
    EXPECT_EQ(j->grade()->rowCount(), 0);
    j->periodo()->selectAll();
    digitar(w, QStringLiteral("30"));
    tecla(w, Qt::Key_Return);
    ASSERT_EQ(j->grade()->rowCount(), 3);
    EXPECT_TRUE(j->gravar()->isEnabled());
    EXPECT_EQ(j->grade()->currentColumn(), FrmLancaConta::kColValor);
    EXPECT_EQ(j->grade()->item(0, FrmLancaConta::kColValor)->text(), QStringLiteral("33,34"));
    EXPECT_EQ(j->grade()->item(2, FrmLancaConta::kColVencimento)->text(), QStringLiteral("08/09/2024"));

    // An edited value redistributes the rest.
    j->grade()->item(0, FrmLancaConta::kColValor)->setText(QStringLiteral("50"));
    QCoreApplication::processEvents();
    EXPECT_EQ(j->grade()->item(1, FrmLancaConta::kColValor)->text(), QStringLiteral("25,00"));
    EXPECT_EQ(j->grade()->item(2, FrmLancaConta::kColValor)->text(), QStringLiteral("25,00"));
    // An edit that cannot be spread reverts.
    j->grade()->item(1, FrmLancaConta::kColValor)->setText(QStringLiteral("abc"));
    QCoreApplication::processEvents();
    EXPECT_EQ(j->grade()->item(1, FrmLancaConta::kColValor)->text(), QStringLiteral("25,00"));
    // The first due date moves the others.
    j->grade()->item(0, FrmLancaConta::kColVencimento)->setText(QStringLiteral("15/07/2024"));
    QCoreApplication::processEvents();
    EXPECT_EQ(j->grade()->item(1, FrmLancaConta::kColVencimento)->text(), QStringLiteral("14/08/2024"));

    j->grade()->setFocus();
    tecla(w, Qt::Key_Return);  // nothing being edited: to "&Gravar"
    EXPECT_EQ(w->focusWidget(), j->gravar());
    tecla(w, Qt::Key_Return);
  });
  EXPECT_TRUE(lancarCrediario(c, c.venda(), D("100"), kJanela));
  EXPECT_TRUE(visto);
  const auto rows = c.linhas(QStringLiteral("select VALOR, VENCIMENTO from TBCREDIARIO where NUMERODOC = 'A0009001' "
                                            "order by COD"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].decimal("VALOR"), D("50"));
  EXPECT_EQ(rows[2].date("VENCIMENTO"), QDate(2024, 9, 13));
}

// Every title and value of the installment grid is read whole.
TEST(JanelaLancaConta, GradeMostraTitulosEValoresInteiros) {
  ContextoTeste c;
  c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'N'"));
  QStringList cortadas{QStringLiteral("window not seen")};
  naJanela(c, [&](QWidget* w, FrmLancaConta* j) {
    j->parcelas()->setFocus();
    digitar(w, QStringLiteral("12"));
    tecla(w, Qt::Key_Return);
    j->periodo()->selectAll();
    digitar(w, QStringLiteral("30"));
    tecla(w, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(j->grade()->rowCount(), 12);
    cortadas = test::celulasCortadas(j->grade(), {FrmLancaConta::kColDocumento, FrmLancaConta::kColVencimento,
                                                  FrmLancaConta::kColValor});
  });
  lancarCrediario(c, c.venda(), D("12345,67"), kJanela);
  EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(u'\n').toStdString();
}

TEST(JanelaLancaConta, CancelarConfirmadoFechaSemGravar) {
  ContextoTeste c;
  c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'N'"));
  naJanela(c, [&](QWidget* w, FrmLancaConta* j) {
    j->parcelas()->setText(QStringLiteral("2"));
    j->periodo()->setFocus();
    tecla(w, Qt::Key_Return);
    ASSERT_EQ(j->grade()->rowCount(), 2);
    j->tipo()->setFocus();
    j->tipo()->setCurrentText(QStringLiteral("CARNE"));
    tecla(w, Qt::Key_Return);
    EXPECT_TRUE(c.carne);
    c.dialogs_.answerMessage(kMrNo);
    j->cancelar()->click();
    EXPECT_TRUE(w->isVisible());
    c.dialogs_.answerMessage(kMrYes);
    j->cancelar()->click();
  });
  EXPECT_FALSE(lancarCrediario(c, c.venda(), D("80"), kJanela));
  EXPECT_EQ(c.contar(kParcelasDaVenda), 0);
}

// The context with the real message windows; every message that opens is
// answered with Enter, as the operator does, and its lines are recorded.
struct ContextoComMensagens : ContextoTeste {
  ContextoComMensagens() {
    QObject::connect(&vigia, &QTimer::timeout, [this] {
      QWidget* m = QApplication::activeModalWidget();
      if (!m || !m->objectName().startsWith(QStringLiteral("FrmMensagem"))) return;
      QStringList linhas;
      for (QLabel* l : m->findChildren<QLabel*>())
        if (!l->text().isEmpty()) linhas << l->text();
      mensagens << linhas.join(u'|');
      tecla(m, Qt::Key_Return);
      // A message that comes back at once is a trap: after a few, the operator
      // fills "N° Parcelas" to get out (the test then fails on the count).
      if (mensagens.size() >= 5 && janela) janela->parcelas()->setText(QStringLiteral("2"));
    });
    vigia.start(20);
  }
  Dialogs& dialogs() override { return reais; }
  // Lets the events run until `n` messages were seen or a second has passed.
  void esperarMensagens(qsizetype n) {
    QElapsedTimer t;
    t.start();
    while (mensagens.size() < n && t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
  }

  QtDialogs reais;
  QTimer vigia;
  QStringList mensagens;
  FrmLancaConta* janela = nullptr;
};

// Types into whatever has the focus, key by key (a grid cell opens its editor
// on the first key, which then takes the others).
void digitarNoFoco(QWidget* w, const QString& texto) {
  for (QChar ch : texto) QTest::keyClick(test::foco(w), ch.toLatin1());
}

// Types the number of installments and the period, leaving "Período" by Enter.
void gerarParcelas(QWidget* w, FrmLancaConta* j, const QString& parcelas) {
  j->parcelas()->setFocus();
  digitar(w, parcelas);
  tecla(w, Qt::Key_Return);
  j->periodo()->selectAll();
  digitar(w, QStringLiteral("30"));
  tecla(w, Qt::Key_Return);
}

TEST(JanelaLancaConta, ValorRecusadoVoltaAoCampoDaParcela) {
  // 64,90 in two installments: 32,45 each. 100 and 0 cannot be spread.
  for (const char* digitado : {"100", "0"}) {
    SCOPED_TRACE(digitado);
    ContextoComMensagens c;
    c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'N'"));
    bool visto = false;
    quandoModal([&](QWidget* w) {
      auto* j = static_cast<FrmLancaConta*>(w);
      c.janela = j;
      gerarParcelas(w, j, QStringLiteral("2"));
      ASSERT_EQ(j->grade()->rowCount(), 2);
      ASSERT_EQ(w->focusWidget(), j->grade());
      digitarNoFoco(w, QString::fromLatin1(digitado));
      tecla(w, Qt::Key_Return);  // ends the edit: refused
      c.esperarMensagens(1);
      ASSERT_EQ(c.mensagens.size(), 1);
      EXPECT_TRUE(c.mensagens[0].contains(QStringLiteral("|Valor da parcela inválido|"))) << c.mensagens[0].toStdString();
      ASSERT_TRUE(w->isVisible());
      EXPECT_EQ(QApplication::activeModalWidget(), w);
      EXPECT_EQ(w->focusWidget(), j->grade());
      EXPECT_EQ(j->grade()->currentRow(), 0);
      EXPECT_EQ(j->grade()->currentColumn(), FrmLancaConta::kColValor);
      EXPECT_EQ(j->grade()->item(0, FrmLancaConta::kColValor)->text(), QStringLiteral("32,45"));
      // The operator types the right value where he is and saves.
      digitarNoFoco(w, QStringLiteral("40"));
      tecla(w, Qt::Key_Return);
      c.esperarMensagens(2);  // none comes: lets the edit be judged
      EXPECT_EQ(j->grade()->item(1, FrmLancaConta::kColValor)->text(), QStringLiteral("24,90"));
      visto = true;
      tecla(w, Qt::Key_Return);  // to "&Gravar"
      tecla(w, Qt::Key_Return);
    });
    EXPECT_TRUE(lancarCrediario(c, c.venda(), D("64.90"), kJanela));
    EXPECT_TRUE(visto);
    EXPECT_EQ(c.mensagens.size(), 1);
    EXPECT_EQ(c.contar(kParcelasDaVenda), 2);
  }
}

TEST(JanelaLancaConta, ShiftTabDoPeriodoVoltaAoNumeroDeParcelas) {
  ContextoComMensagens c;
  c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'N'"));
  quandoModal([&](QWidget* w) {
    auto* j = static_cast<FrmLancaConta*>(w);
    c.janela = j;
    // The operator's window is the active one: leaving a field sends its focus-out.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    j->periodo()->setFocus();  // "N° Parcelas" empty
    tecla(w, Qt::Key_Tab, Qt::ShiftModifier);
    c.esperarMensagens(1);
    EXPECT_EQ(c.mensagens, QStringList());
    EXPECT_EQ(w->focusWidget(), j->parcelas());
    // From there the operator goes on by keyboard alone.
    j->parcelas()->setText(QString());
    gerarParcelas(w, j, QStringLiteral("3"));
    EXPECT_EQ(j->grade()->rowCount(), 3);
    tecla(w, Qt::Key_Return);  // to "&Gravar"
    tecla(w, Qt::Key_Return);
  });
  EXPECT_TRUE(lancarCrediario(c, c.venda(), D("90"), kJanela));
  EXPECT_EQ(c.contar(kParcelasDaVenda), 3);
}

TEST(LancarCrediario, EscolheOCaminhoPeloClienteEPelaOpcao) {
  // PARCELAUNICA of the demo shop is "N"; anything else posts one installment.
  {
    ContextoTeste c;
    c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'S'"));
    c.carne = true;
    EXPECT_TRUE(lancarCrediario(c, c.venda(), D("60"), {}));
    EXPECT_FALSE(c.carne);
    EXPECT_EQ(c.contar(kParcelasDaVenda), 1);
  }
  {
    ContextoTeste c;
    c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("null"));
    EXPECT_TRUE(lancarCrediario(c, c.venda(), D("60"), {}));
    EXPECT_EQ(c.contar(kParcelasDaVenda), 1);
  }
  {
    ContextoTeste c;
    int janelas = 0;
    const JanelaParcelas janela = [&](LancaConta& lc) {
      ++janelas;
      EXPECT_EQ(lc.valor(), D("60"));
      EXPECT_EQ(lc.sairPeriodo(2, 30), LancaConta::Fim::Continua);
      return lc.gravar() == LancaConta::Fim::Sim;
    };
    EXPECT_TRUE(lancarCrediario(c, c.venda(), D("60"), janela));
    EXPECT_EQ(janelas, 1);
    EXPECT_EQ(c.contar(kParcelasDaVenda), 2);
  }
  // A current-account customer gets one debit, the balance before from SALDOCC.
  {
    ContextoTeste c;
    c.sql(QStringLiteral("update TBCLIENTES set SALDOCC = 33 where COD = '%1'")
              .arg(QString::fromLatin1(demo::kCustomerCurrentAccount)));
    DadosCrediario v = c.venda(QString::fromLatin1(demo::kCustomerCurrentAccount));
    v.tipoCliente = QStringLiteral("conta corrente ");
    EXPECT_TRUE(lancarCrediario(c, v, D("15"), {}));
    const auto m = c.linhas(QStringLiteral("select * from TBCCHISTORICO where DOCUMENTO = 'A0009001'"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].decimal("SALDOANTES"), D("33"));
    EXPECT_EQ(m[0].decimal("VALOR"), D("15"));
    // A second amount within 5 s is neither posted nor taken.
    EXPECT_FALSE(lancarCrediario(c, v, D("15"), {}));
    EXPECT_EQ(c.dialogs_.last()->linha2, QStringLiteral("Lançamento na CONTA CORRENTE já realizado"));
    EXPECT_EQ(c.contar(QStringLiteral("select count(*) from TBCCHISTORICO where DOCUMENTO = 'A0009001'")), 1);
    EXPECT_EQ(c.contar(kParcelasDaVenda), 0);
  }
}

TEST(LancarCrediario, FalhaAoLerOSaldoVaiAoArquivoDeErros) {
  ContextoTeste c;
  c.sql(QStringLiteral("alter table TBCLIENTES alter column SALDOCC to SALDO_CC"));
  DadosCrediario v = c.venda(QString::fromLatin1(demo::kCustomerCurrentAccount));
  v.tipoCliente = QStringLiteral("CONTA CORRENTE");
  EXPECT_FALSE(lancarCrediario(c, v, D("15"), {}));
  ASSERT_NE(c.dialogs_.last(), nullptr);
  EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("Erro ao abrir tabela de clientes"));
  EXPECT_TRUE(c.logDeErros().contains(QStringLiteral("SALDOCC"))) << c.logDeErros().toStdString();
}

TEST(LancarCrediario, FalhaDaParcelaUnicaAvisa) {
  ContextoTeste c;
  c.opcaoGeral(QStringLiteral("PARCELAUNICA"), QStringLiteral("'S'"));
  c.sql(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
  c.sql(QStringLiteral("create trigger TR_FALHA for TBCREDIARIO before insert as begin exception EX_TESTE; end"));
  EXPECT_FALSE(lancarCrediario(c, c.venda(), D("60"), {}));
  EXPECT_EQ(c.dialogs_.last()->text(), QStringLiteral("ATENÇÃO|Erro ao lançar no CREDIÁRIO|"));
  EXPECT_FALSE(lancarCrediario(c, c.venda(), Decimal(), {}));
  EXPECT_EQ(c.dialogs_.last()->text(), QStringLiteral("Atenção!|Valor inválido no recebimento|"));
}

}  // namespace
}  // namespace ventara
