// The terminal program: one copy per machine, the data module, the main window
// and the message loop.
//   ventara                 the terminal
//   ventara --demo FILE.png a short scripted run (meant for the offscreen platform):
//                           logs in with the demo operator, saves a picture of the
//                           main window to FILE.png and ends (exit code 0 when saved)
#include "DemoShop.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "common/ui/EditSenha.h"
#include "common/ui/QtDialogs.h"
#include "payment/ui/FrmSenha.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/FimPorSinal.h"
#include "devices/BalancaSerial.h"
#include "devices/LeitorSerial.h"
#include "devices/PortaSerial.h"
#include "terminal/Dispositivos.h"
#include "terminal/InstanciaUnica.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "terminal/Venda.h"
#include "terminal/ui/AplicacaoVentara.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace ventara;

namespace {

// The messages of an unattended run go to the standard error; each is answered
// as Enter would (OK; the focused button of a question), and an input box keeps
// its pre-filled text.
class DialogosDeConsole : public Dialogs {
 public:
  void waitShow(const QString&) override {}
  void waitClose() override {}

 protected:
  int showMessage(const QString& l1, const QString& l2, const QString& l3, const QString& padrao,
                  QChar kind) override {
    QString texto = l1;
    for (const QString& l : {l2, l3})
      if (!l.isEmpty()) texto += QStringLiteral(" / ") + l;
    std::fprintf(stderr, "[%s] %s\n", qPrintable(QString(kind)), qPrintable(texto));
    if (kind == u'?') return mensagemFocusYes(padrao) ? kMrYes : kMrNo;
    return kMrOk;
  }
  QString showInputBox(const QString&, const QString&, const QString& initial, const QString&, int) override {
    return initial.isNull() ? QStringLiteral("") : initial;
  }
};

int uso() {
  std::fprintf(stderr, "uso: ventara [--demo ARQUIVO.png]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  AplicacaoVentara app(argc, argv);

  QString demo;
  const QStringList args = app.arguments().mid(1);
  if (!args.isEmpty()) {
    if (args.size() != 2 || args[0] != QLatin1String("--demo")) return uso();
    demo = args[1];
  }

  // A second copy brings the first to the front and ends, touching no file.
  InstanciaUnica instancia;
  if (instancia.outraEmExecucao()) return 0;

  // The settings INI may move the fixed places ([Paths]).
  const Paths paths = [] {
    IniFile base(Paths::fromEnvironment().fiscalIni());
    return Paths::fromEnvironment(&base);
  }();
  IniFile settings(paths.fiscalIni());

  std::unique_ptr<Dialogs> dialogos;
  QtDialogs* qtDialogos = nullptr;
  if (demo.isEmpty()) {
    auto d = std::make_unique<QtDialogs>();
    qtDialogos = d.get();
    dialogos = std::move(d);
  } else {
    dialogos = std::make_unique<DialogosDeConsole>();
  }

  const Clock& clock = systemClock();
  DataModule dados(paths, *dialogos, clock, parametrosConexao(settings));
  dados.erros().setUserName(QStringLiteral("Ventara"));
  app.setErrorCapture(&dados.erros());

  Caixa caixa;
  ProcessosDoSistema processos;
  ProgramasDoSistema programas;
  // The scale and the fixed reader on the serial ports of the options; "COMn"
  // maps to this machine's device through [Portas] of the settings.
  const MapaDePortas portas = lerMapaDePortas(settings);
  BalancaSerial balanca;
  balanca.setPortas(portas);
  LeitorSerial leitor;
  leitor.setPortas(portas);
  Terminal terminal({dados, caixa, *dialogos, processos, programas, balanca, leitor, clock});
  terminal.passosFinalizacao().soltarCaptura = [&app] { app.setErrorCapture(nullptr); };
  // The pauses of the sale (esperaMs) are real waits in the program.
  SystemWaiter espera(clock);
  terminal.venda().setEspera(&espera);

  FrmPrincipal janela(terminal, *dialogos);
  if (qtDialogos) qtDialogos->setParent(&janela);
  QObject::connect(&instancia, &InstanciaUnica::ativar, &janela, &FrmPrincipal::trazerParaFrente);

  if (!dados.Criar()) return 0;

  // SIGTERM (shutdown, a service manager): the open sale parked, the databases
  // closed, exit code 0. Installed after the databases opened, whose library
  // installs handlers of its own.
  FimPorSinal fimPorSinal(terminal);
  fimPorSinal.ocupado = [] {
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           QThread::currentThread()->loopLevel() > 1;
  };
  QList<QPointer<QWidget>> pedidas;
  fimPorSinal.fecharJanelas = [&pedidas] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* janela = qobject_cast<QDialog*>(w);
      if (!janela || !janela->isVisible() || !janela->isModal() || pedidas.contains(QPointer<QWidget>(janela))) continue;
      pedidas << QPointer<QWidget>(janela);
      janela->reject();
    }
  };

  bool salvo = false;
  if (!demo.isEmpty()) {
    QObject::connect(&janela, &FrmPrincipal::loginAberto, &janela, [](FrmSenha* senha) {
      QTimer::singleShot(200, senha, [senha] {
        senha->usuario()->setText(QString::fromLatin1(demo::kOperatorLogin));
        senha->senha()->setText(QString::fromLatin1(demo::kOperatorPassword));
        senha->identificar();
      });
    });
    QObject::connect(&janela, &FrmPrincipal::loginConcluido, &janela, [&] {
      QTimer::singleShot(300, &janela, [&] {
        salvo = janela.grab().save(demo);
        std::fprintf(stderr, salvo ? "Tela salva em %s\n" : "Não foi possível salvar %s\n", qPrintable(demo));
        terminal.FinalizarOSistema();
      });
    });
    // An unattended run never hangs.
    QTimer::singleShot(60000, &app, [] {
      std::fprintf(stderr, "A demonstração não terminou a tempo\n");
      QCoreApplication::exit(1);
    });
  }

  janela.showMaximized();
  const int codigo = app.exec();
  if (!demo.isEmpty() && !salvo) return codigo == 0 ? 1 : codigo;
  return codigo;
}
