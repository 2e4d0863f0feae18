#include "paf/DavTestSupport.h"
#include "paf/ui/FrmDocumentos.h"
#include "reports/Impressao.h"
#include "support/Modal.h"
#include "support/TestClock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gmock/gmock.h>

using namespace ventara;
using namespace ventara::test;

namespace {

// The print preview, recorded instead of shown.
class PreviewGravado : public ImpressaoRelatorios {
 public:
  PreviewGravado() { anterior_ = definirImpressaoRelatorios(this); }
  ~PreviewGravado() override { definirImpressaoRelatorios(anterior_); }
  bool imprimir(const BandReport&, const QString&, QString*) override { return false; }
  int visualizar(const BandReport& r, QWidget*) override {
    paginas << r.layout().pages.front().texts().join(u'|');
    return 0;
  }
  QStringList paginas;

 private:
  ImpressaoRelatorios* anterior_ = nullptr;
};

class Janelas : public ::testing::Test {
 protected:
  std::unique_ptr<fb::Database> db = freshDatabase(demoTemplate());
  TestClock clock{QDateTime(QDate::currentDate(), QTime(10, 0))};
  ScriptedDialogs dialogs;
  EntradaGravada entrada;
  CapturaDocumento captura{ContextoCaptura{*db, dialogs, entrada}};
  int menuFiscal = 0;
  ContextoJanelasDocumentos ctx{*db, dialogs, clock, QString::fromLatin1(demo::kTerminal), nullptr,
                                [this] { ++menuFiscal; }};
};

TEST_F(Janelas, DavIsCapturedByTypingTheEndOfItsNumber) {
  quandoModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ventara - Abrir DAV"));
    auto* janela = dynamic_cast<FrmDocumentos*>(w);
    ASSERT_NE(janela, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(QApplication::focusWidget(), janela->numero());
    tecla(w, Qt::Key_F5);
    digitar(w, QStringLiteral("2"));
    tecla(w, Qt::Key_Return);
    EXPECT_EQ(janela->cabecalhos()->rowCount(), 1);
    EXPECT_EQ(janela->cabecalhos()->item(0, 0)->text(), QStringLiteral("2002"));
    EXPECT_EQ(QApplication::focusWidget(), janela->botaoAbrir());
    tecla(w, Qt::Key_Return);
  });
  const ResultadoCaptura r = abrirDAV(nullptr, captura, ctx);
  EXPECT_TRUE(r.capturado);
  EXPECT_EQ(entrada.dav, QStringLiteral("2002"));
  EXPECT_EQ(menuFiscal, 1);
}

TEST_F(Janelas, PreSaleWindowFromTheHeaderGridOrClosedWithEscape) {
  quandoModal([](QWidget* w) {
    auto* janela = dynamic_cast<FrmDocumentos*>(w);
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(w->windowTitle(), u8("Ventara - Abrir Pré-venda"));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(janela->cabecalhos()->rowCount(), 2);
    // Down in the number field moves the selection; Enter there with no text goes to the button.
    tecla(w, Qt::Key_Down);
    EXPECT_EQ(janela->lista().selecionado()->davNum, QStringLiteral("1002"));
    janela->cabecalhos()->setFocus();
    EXPECT_EQ(janela->status()->text(), u8("Selecione o Orçamento desejado e pressione ENTER..."));
    tecla(w, Qt::Key_Return);
  });
  EXPECT_TRUE(abrirPrevenda(nullptr, captura, ctx).capturado);
  EXPECT_EQ(entrada.prevenda, QStringLiteral("1002"));

  entrada.prevenda = QStringLiteral("00");
  quandoModal([](QWidget* w) { tecla(w, Qt::Key_Escape); });
  EXPECT_FALSE(abrirPrevenda(nullptr, captura, ctx).capturado);
  EXPECT_EQ(entrada.prevenda, QStringLiteral("00"));
}

TEST_F(Janelas, CaptureWindowPrintsOnceAndTheListKeepsPrintingAndCancelling) {
  PreviewGravado preview;
  quandoModal([&](QWidget* w) {
    auto* janela = dynamic_cast<FrmDocumentos*>(w);
    ASSERT_NE(janela, nullptr);
    ASSERT_EQ(janela->lista().selecionado()->davNum, QStringLiteral("2001"));
    EXPECT_TRUE(janela->botaoImprimir()->isEnabled());
    janela->botaoImprimir()->click();
    ASSERT_EQ(preview.paginas.size(), 1);
    EXPECT_TRUE(preview.paginas[0].contains(QStringLiteral("Num. Doc: 2001")));
    janela->cabecalhos()->setCurrentCell(0, 0);
    EXPECT_FALSE(janela->botaoImprimir()->isEnabled());
    EXPECT_FALSE(janela->botaoExcluir()->isEnabled());
    tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(abrirDAV(nullptr, captura, ctx).capturado);
  EXPECT_EQ(entrada.dav, QStringLiteral("00"));

  FrmDocumentos lista(JanelaDocumentos::ListarDAV, ctx);
  EXPECT_EQ(lista.windowTitle(), QStringLiteral("Ventara - Listar DAV"));
  EXPECT_EQ(lista.botaoAbrir(), nullptr);
  EXPECT_EQ(lista.findChild<QLabel*>(QStringLiteral("menuFiscal")), nullptr);
  ASSERT_EQ(lista.lista().selecionado()->davNum, QStringLiteral("2001"));
  EXPECT_TRUE(lista.botaoImprimir()->isEnabled());
  EXPECT_TRUE(lista.botaoExcluir()->isEnabled());
  lista.itens()->setCurrentCell(2, 0);
  lista.botaoExcluir()->click();
  EXPECT_EQ(lista.itens()->item(2, 5)->text(), QStringLiteral("CANCELADO"));
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
}

}  // namespace
