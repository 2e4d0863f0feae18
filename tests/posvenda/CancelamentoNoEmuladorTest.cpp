// A CF-e cancelled through the main window (Ctrl+C) against the SAT emulator:
// accepted, refused by the device, and a terminal killed right after the device
// accepted it.
#include "terminal/FechamentoFalso.h"
#include "terminal/VendaNoEmulador.h"
#include "support/TerminalMorto.h"

#include "common/Format.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/cfe/LeitorCFe.h"
#include "fiscal/posvenda/CancelamentoVenda.h"
#include "fiscal/posvenda/ui/FrmVendasHoje.h"
#include "fiscal/posvenda/ui/FrmVendasReimprimir.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ventara::test {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

std::vector<fb::Row> consulta(const QString& banco, const QString& sql, const QString& v) {
  fb::Database db;
  db.attach(banco);
  fb::Transaction tx(db);
  fb::Statement st(tx, sql);
  st.set(s("V"), v);
  std::vector<fb::Row> r = st.all();
  tx.commit();
  return r;
}

class CancelamentoNoEmulador : public VendaNoEmulador {
 protected:
  // A sale of one item paid in cash through the windows; its code.
  QString vender() {
    enter(s(demo::kBarcodeNormal));
    const QString cod = m->caixa.codVenda;
    EXPECT_TRUE(pagarEmDinheiro(m->caixa.totalCalculado));
    return cod;
  }
  std::optional<fb::Row> linha(const QString& cod) {
    const auto r = consulta(casa.venda(), s("select * from TBVENDAS where COD = :V"), cod);
    if (r.empty()) return std::nullopt;
    return r[0];
  }
  // The offscreen platform does not give the activation back to the main window
  // when the payment window closes (a window manager does): take it back, so
  // that the menu's shortcuts reach the window.
  void ativarJanela() {
    QApplication::setActiveWindow(w.get());
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->codigo()->setFocus();
  }
  // Ctrl+C on the product field; `passos` on the list window.
  void listaDeCancelamento(std::function<void(FrmVendasHoje&)> passos) {
    ativarJanela();
    bool abriu = false;
    quandoModal([&](QWidget* j) {
      auto* lista = dynamic_cast<FrmVendasHoje*>(j);
      if (!lista) {
        ADD_FAILURE() << "not the cancellation list";
        j->close();
        return;
      }
      abriu = true;
      passos(*lista);
      if (lista->isVisible()) lista->reject();
    });
    QTest::keyClick(w->codigo(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(abriu);
    // The main window's own focus (what the activation gives back) is the product field.
    EXPECT_EQ(w->focusWidget(), w->codigo());
  }
};

TEST_F(CancelamentoNoEmulador, CtrlCCancelsTheSaleJustMadeAndPrintsTheCancellationExtract) {
  abrir();
  const QString antiga = vender();
  m->clock.advance(31 * 60 * 1000);  // 31 minutes later: that sale is out of time
  const QString cod = vender();
  ASSERT_TRUE(linha(cod));
  const qint64 impresso = QFileInfo(cupom()).size();

  listaDeCancelamento([&](FrmVendasHoje& lista) {
    EXPECT_EQ(lista.focusWidget(), lista.grade());
    ASSERT_EQ(lista.vendas().size(), 1u);
    EXPECT_EQ(lista.vendas()[0].cod, cod);
    EXPECT_EQ(lista.grade()->item(0, 5)->text(), formatMoney(linha(cod)->decimal(s("VALORLIQUIDO"))));
    lista.botaoCancelar()->click();
    EXPECT_EQ(lista.grade()->rowCount(), 0);
    EXPECT_EQ(lista.focusWidget(), lista.grade());
  });
  EXPECT_TRUE(m->dialogs.firstLines().contains(s("Venda cancelada"))) << m->dialogs.firstLines().join(u'|').toStdString();

  const auto r = linha(cod);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(s("CANCELADA")).trimmed(), s("S"));
  EXPECT_EQ(r->date(s("DT_CANCELA")), m->clock.today());
  EXPECT_EQ(r->time(s("HR_CANCELA")).toString(s("HH:mm")), m->clock.now().time().toString(s("HH:mm")));
  const QString chave = r->text(s("CHAVE_CANCEL")).trimmed();
  EXPECT_EQ(chave.size(), 44);
  EXPECT_NE(chave, r->text(s("CHAVE_DOC")).trimmed());
  const QByteArray xml = r->text(s("XML_CANCEL")).toUtf8();
  const std::optional<DocumentoCFe> doc = lerDocumentoCFe(xml);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->cancelamento);
  EXPECT_EQ(doc->chave, chave);
  EXPECT_EQ(doc->chaveCancelada, r->text(s("CHAVE_DOC")).trimmed());
  EXPECT_TRUE(QFileInfo::exists(r->text(s("XML_C_PATH")).trimmed()));
  EXPECT_GT(QFileInfo(cupom()).size(), impresso);  // the cancellation extract
  EXPECT_EQ(linha(antiga)->text(s("CANCELADA")).trimmed(), s("N"));
  EXPECT_FALSE(QFileInfo::exists(arquivoCancelamentoEmCurso(m->paths)));
}

TEST_F(CancelamentoNoEmulador, DeviceRefusalShowsItsMessageAndChangesNothing) {
  abrir();
  const QString cod = vender();
  // The unit's clock is past its 30 minutes while the terminal's is not.
  QFile ini(satHome.filePath(s("satemu.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QByteArray texto = ini.readAll();
  ini.close();
  texto.replace("AjusteRelogioSegundos=0", "AjusteRelogioSegundos=1860");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(texto);
  ini.close();
  const qint64 impresso = QFileInfo(cupom()).size();

  listaDeCancelamento([&](FrmVendasHoje& lista) {
    ASSERT_EQ(lista.vendas().size(), 1u);
    lista.botaoCancelar()->click();
    EXPECT_EQ(lista.grade()->rowCount(), 1);  // still listed
  });
  ASSERT_TRUE(m->dialogs.last());
  EXPECT_TRUE(m->dialogs.last()->linha1.startsWith(s("7007 - "))) << m->dialogs.last()->text().toStdString();
  EXPECT_FALSE(m->dialogs.firstLines().contains(s("Venda cancelada")));
  const auto r = linha(cod);
  EXPECT_EQ(r->text(s("CANCELADA")).trimmed(), s("N"));
  EXPECT_TRUE(r->isNull(s("XML_C_PATH")));
  EXPECT_EQ(QFileInfo(cupom()).size(), impresso);
  EXPECT_FALSE(QFileInfo::exists(arquivoCancelamentoEmCurso(m->paths)));
}

// ---- killed right after the device accepted ----

// Run only as a child of the test below: records a sale, then cancels it and
// dies as soon as the device's answer is saved.
TEST(CancelamentoFilho, DISABLED_Executa) {
  TerminalFilho<> t;
  ASSERT_NO_FATAL_FAILURE(t.iniciar());
  Montagem& m = *t.m;
  ASSERT_TRUE(m.terminal.entrada().entrarCodigo(s(demo::kProductNormal), Decimal::fromInt(2)));
  const QString cod = m.caixa.codVenda;
  m.terminal.fechamento().FinalizarVenda();

  DispositivoFiscal& f = m.terminal.fiscal();
  AmbienteCancelamento a(m.dados.bdGerente(), m.paths, m.clock, m.dialogs);
  a.sat = f.sat();
  a.sessao = &f.sessao();
  a.codigoAtivacao = f.configuracao().sat.CodigoAtivacao;
  a.etapa = morrerNaEtapa();
  CancelamentoVenda c(std::move(a));
  const auto lista = c.listar();
  ASSERT_EQ(lista.size(), 1u);
  ASSERT_EQ(lista[0].cod, cod);
  ASSERT_NO_FATAL_FAILURE(anotarParaOTeste(cod));
  c.cancelar(lista[0]);
}

TEST(CancelamentoInterrompido, AcceptedBeforeTheKillIsRecordedAtRestart) {
  if (!QFileInfo::exists(Casa::emuladorSat())) GTEST_SKIP() << "libsatemu.so not built";
  // The answer saved, or lost with only the device's session to tell.
  for (const bool respostaPerdida : {false, true}) {
    SCOPED_TRACE(respostaPerdida ? "answer lost" : "answer saved");
    Casa casa;
    QTemporaryDir sat;
    casa.configurarSatEmulador();
    QString cod;
    ASSERT_NO_FATAL_FAILURE(executarFilhoMorto(s("CancelamentoFilho.DISABLED_Executa"), casa.home(),
                                               s(kEtapaCancelamentoAceito), {{s("SATEMU_HOME"), sat.path()}}, cod));
    const Paths paths(casa.home());
    ASSERT_TRUE(QFileInfo::exists(arquivoCancelamentoEmCurso(paths)));
    if (respostaPerdida) {
      IniFile reg(arquivoCancelamentoEmCurso(paths));
      ASSERT_TRUE(QFile::remove(reg.readString(s("Cancelamento"), s("Arquivo"), {})));
      reg.writeString(s("Cancelamento"), s("Estado"), s("Enviado"));
      reg.writeString(s("Cancelamento"), s("Arquivo"), QString());
      ASSERT_TRUE(reg.save());
    }

    qputenv("SATEMU_HOME", sat.path().toUtf8());
    for (int inicio = 1; inicio <= 2; ++inicio) {
      SCOPED_TRACE(inicio);
      auto m = std::make_unique<Montagem>(casa);
      ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
      const auto r = consulta(casa.venda(), s("select * from TBVENDAS where COD = :V"), cod);
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0].text(s("CANCELADA")).trimmed(), s("S"));
      EXPECT_EQ(r[0].text(s("CHAVE_CANCEL")).trimmed().size(), 44);
      EXPECT_TRUE(QFileInfo::exists(r[0].text(s("XML_C_PATH")).trimmed()));
      EXPECT_TRUE(lerDocumentoCFe(r[0].text(s("XML_CANCEL")).toUtf8()));
      EXPECT_FALSE(QFileInfo::exists(arquivoCancelamentoEmCurso(paths)));
      const QString ditas = m->dialogs.firstLines().join(u'|');
      EXPECT_EQ(ditas.contains(s("O cancelamento da venda ") + cod + s(" foi gravado ao reiniciar")), inicio == 1)
          << ditas.toStdString();
    }
    qunsetenv("SATEMU_HOME");
  }
}

}  // namespace
}  // namespace ventara::test
