// The fiscal menu typed through the real main window: Ctrl+X opens the cash
// consult, F5 the fiscal menu; "1" + Enter reads X on the simulated fiscal
// printer (tools/ecfsim on a pseudo-terminal), "2" + Enter opens the
// fiscal-memory window whose file comes out signed; Esc closes each window and
// the next barcode rings up. Also run on an X server with a window manager by
// the ctest entry test_terminal_menufiscal_xvfb.
#include "../devices/Simulador.h"
#include "Casa.h"
#include "common/ui/FrmAguarde.h"
#include "common/ui/QtDialogs.h"
#include "paf/AssinaturaEad.h"
#include "support/Operador.h"
#include "support/Valores.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <algorithm>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <type_traits>

using namespace ventara;
using namespace ventara::test;

namespace {

// The terminal on a home with the dialogs `D`: scripted (answers recorded) or
// the real message and wait windows.
template <class D>
struct MontagemCom {
  explicit MontagemCom(const Casa& casa)
      : paths(casa.home()),
        dados(paths, dialogs, clock),
        terminal({dados, caixa, dialogs, processos, programas, balanca, leitor, clock}) {
    terminal.setEncerrar([](int) {});
  }
  Paths paths;
  D dialogs;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0))};
  ProcessosFalsos processos;
  ProgramasGravados programas;
  BalancaFalsa balanca;
  LeitorFalso leitor;
  DataModule dados;
  Caixa caixa;
  Terminal terminal;
};

template <class D>
class MenuFiscalCom : public ::testing::Test {
 protected:
  Casa casa;
  EcfSim ecf;
  std::unique_ptr<MontagemCom<D>> m;
  std::unique_ptr<FrmPrincipal> w;

  void TearDown() override {
    w.reset();
    m.reset();
  }
  int itens() { return m->terminal.tabelaItens().count(); }
  void abrir(bool comImpressora = true) {
    ASSERT_TRUE(ecf.pronto());
    const QString secao = s("ECF");
    if (comImpressora) {
      casa.ajuste(secao, s("Modelo"), s("SIMULADOR"));
      casa.ajuste(secao, s("Porta"), ecf.porta());
      casa.ajuste(secao, s("TimeOut"), s("2"));
      casa.ajuste(secao, s("TempoInicioMsg"), s("1"));
    }
    const QString privada = casa.home() + s("/chave-privada.pem"), publica = casa.home() + s("/chave-publica.pem");
    QString erro;
    ASSERT_TRUE(gerarParDeChavesEad(privada, publica, 1024, &erro)) << erro.toStdString();
    casa.ajuste(s("PAF"), s("ChavePrivada"), privada);
    casa.ajuste(s("PAF"), s("ChavePublica"), publica);

    m = std::make_unique<MontagemCom<D>>(casa);
    w = std::make_unique<FrmPrincipal>(m->terminal, m->dialogs);
    if constexpr (std::is_same_v<D, QtDialogs>) m->dialogs.setParent(w.get());
    w->setAtrasoLogin(600000);
    bool ocioso = false;
    QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
    ASSERT_TRUE(m->dados.Criar());
    w->showMaximized();
    ASSERT_TRUE(esperar([&] { return ocioso; }));
    w->timerLogin()->stop();
    m->caixa.operadorAtual = s("CAIXA");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get())) << "the main window never got the keyboard";
  }
  // Cash consult (Ctrl+X), then F5: the fiscal menu with the keyboard.
  static void aoMenu(Operador& op) {
    op.tecla(Qt::Key_X, Qt::ControlModifier).esperarJanela(s("frmCaixa")).pausa(100).tecla(Qt::Key_F5);
    op.esperarJanela(s("frmMenuFiscal")).pausa(100);
  }
  // Esc out of the menu and the cash consult; then a barcode rings up.
  void sairERegistrar(Operador& op) {
    op.tecla(Qt::Key_Escape).esperarJanela(s("frmCaixa")).pausa(100).tecla(Qt::Key_Escape).esperarFechar().pausa(150);
    auto antes = std::make_shared<int>(0);
    op.fazer([this, antes] { *antes = itens(); })
        .digitar(s(demo::kBarcodeNormal))
        .tecla(Qt::Key_Return)
        .esperar([this, antes] { return itens() == *antes + 1; }, s("o código de barras registrar o item"));
  }
  static QString diagnostico(const Operador& op) {
    return op.falha() + s("\nteclas: ") + op.destinos().mid(qMax(0, int(op.destinos().size()) - 20)).join(s("; "));
  }
};

using MenuFiscalTerminal = MenuFiscalCom<ScriptedDialogs>;
using MenuFiscalTerminalJanelas = MenuFiscalCom<QtDialogs>;

TEST_F(MenuFiscalTerminal, LeituraXEArquivoLmfcAssinadoPeloTeclado) {
  abrir();
  m->caixa.setDescricao(s("ECF BLOQUEADA - REQUER Z"));
  Operador op(8000);
  aoMenu(op);
  op.digitar(s("1")).tecla(Qt::Key_Return);
  // Printed, and the printer's state ("Livre") back on the item caption.
  op.esperar([this] { return m->caixa.descricao() == s("C A I X A   L I V R E"); }, s("a legenda do estado do ECF"));
  // The menu keeps the keyboard: the next option is typed at once.
  op.esperarJanela(s("frmMenuFiscal")).pausa(100);
  op.digitar(s("2")).tecla(Qt::Key_Return).esperarJanela(s("frmRelMemoFiscal")).pausa(100);
  op.tecla(Qt::Key_G, Qt::AltModifier);  // "&Gerar Arquivo LMFC" of the date tab
  op.esperar([this] { return !m->dialogs.messages().empty(); }, s("a mensagem do arquivo"));
  op.esperarJanela(s("frmRelMemoFiscal")).pausa(100).tecla(Qt::Key_Escape);
  op.esperarJanela(s("frmMenuFiscal")).pausa(100);
  sairERegistrar(op);
  ASSERT_TRUE(op.executar()) << diagnostico(op).toStdString();

  EXPECT_EQ(ecf.impresso().count(s("LEITURA X")), 1);
  const QString nome = s("PAF_LMFC_20240305091500.txt");
  ASSERT_EQ(m->dialogs.messages().size(), 1u);
  EXPECT_EQ(m->dialogs.messages()[0].text(), s("Arquivo gerado com sucesso!|") + nome + s("|Gerado e Assinado"));
  QFile f(QDir(casa.home()).filePath(nome));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray conteudo = f.readAll();
  EXPECT_TRUE(conteudo.contains("LEITURA DA MEM")) << conteudo.toStdString();
  const QList<QByteArray> linhas = conteudo.trimmed().split('\n');
  EXPECT_TRUE(linhas.last().startsWith("EAD")) << linhas.last().toStdString();
  EXPECT_EQ(itens(), 1);
}

// With no fiscal printer configured, every option typed in the menu either
// says why in a message or opens its window, which Esc closes; the menu always
// gets the keyboard back for the next option.
TEST_F(MenuFiscalTerminal, CadaOpcaoSemImpressoraVoltaAoMenu) {
  abrir(false);
  m->dialogs.clear();
  const int comJanela[] = {2, 3, 4, 5, 6, 7, 8, 9, 11, 14};
  QStringList janelas;
  Operador op(8000);
  aoMenu(op);
  for (int opcao = 1; opcao <= 14; ++opcao) {
    op.digitar(QString::number(opcao)).tecla(Qt::Key_Return);
    if (std::find(std::begin(comJanela), std::end(comJanela), opcao) != std::end(comJanela)) {
      op.esperar(
            [] {
              QWidget* j = QApplication::activeModalWidget();
              return j && j->objectName() != s("frmMenuFiscal") && j->windowHandle() &&
                     QGuiApplication::focusWindow() == j->windowHandle();
            },
            s("a janela da opção %1").arg(opcao))
          .fazer([&janelas] { janelas << QApplication::activeModalWidget()->windowTitle(); })
          .pausa(100)
          .tecla(Qt::Key_Escape);
    }
    op.esperarJanela(s("frmMenuFiscal")).pausa(50);
  }
  sairERegistrar(op);
  ASSERT_TRUE(op.executar()) << diagnostico(op).toStdString();

  EXPECT_EQ(janelas, (QStringList{s("Relatório de Memória Fiscal"), s("Relatório de Memória Fiscal Simplificada"),
                                  s("Espelho de MFD"), s("Arquivo de MFD"), s("PAF- Tabela de Produtos"),
                                  s("PAF- Arquivo do Estoque"), s("PAF - Movimento pot ECF"),
                                  s("Ventara - Meios de Pagamentos"), s("PAF- Vendas do período"),
                                  s("Relatório de DAV emitidos")}));
  QStringList vistas;
  for (const auto& msg : m->dialogs.messages()) vistas << msg.linha1 + u'|' + msg.linha2;
  ASSERT_GE(vistas.size(), 5) << vistas.join(u'\n').toStdString();
  EXPECT_EQ(vistas[0], s("Atenção|ECF estáNão Inicializada"));
  EXPECT_EQ(vistas[1], s("Atenção|Não pode emitir LX, ECF Ocupado"));
  EXPECT_TRUE(vistas.contains(s("Erro na impressora fiscal|Impressora fiscal não configurada")))
      << vistas.join(u'\n').toStdString();
  EXPECT_TRUE(vistas.last().startsWith(s("Erro na impressora fiscal|"))) << "option 13";
  EXPECT_EQ(itens(), 1);
}

// A printer that stopped answering, on the real windows: option 1 waits for
// the time-out with the wait window saying so, then the two messages are
// answered with Enter, and the menu and the sale window go on from the keyboard.
TEST_F(MenuFiscalTerminalJanelas, ImpressoraMudaAvisaEDevolveOTeclado) {
  abrir();
  ecf.comando("falha mudo");
  QStringList vistas;
  auto lerMensagem = [&vistas] {
    QStringList textos;
    for (QLabel* l : QApplication::activeModalWidget()->findChildren<QLabel*>())
      if (!l->text().isEmpty()) textos << l->text();
    vistas << textos.join(u'|');
  };
  Operador op(8000);
  aoMenu(op);
  op.digitar(s("1")).tecla(Qt::Key_Return);
  op.esperar(
      [this] {
        FrmAguarde& a = m->dialogs.aguarde();
        return a.isVisible() && a.texto() == s("Aguardando a resposta da Impressora: 1 segundos");
      },
      s("a janela de espera"));
  for (int i = 0; i < 2; ++i)
    op.esperarJanela(s("FrmMensagemInformacao")).fazer(lerMensagem).pausa(100).tecla(Qt::Key_Return);
  op.esperarJanela(s("frmMenuFiscal")).pausa(100);
  sairERegistrar(op);
  ASSERT_TRUE(op.executar()) << diagnostico(op).toStdString();

  ASSERT_EQ(vistas.size(), 2);
  EXPECT_TRUE(vistas[0].contains(s("ECF estáDesconhecido"))) << vistas[0].toStdString();
  EXPECT_TRUE(vistas[1].contains(s("Não pode emitir LX, ECF Ocupado"))) << vistas[1].toStdString();
  EXPECT_FALSE(m->dialogs.aguarde().isVisible());
  EXPECT_EQ(itens(), 1);
}

}  // namespace
