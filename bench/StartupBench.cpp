// The start-up of the terminal on the embedded demo database: from the data
// module's creation to the idle main window, and to the login window shown.
// The login waits a fixed 500 ms after the idle window; that wait is set to 0
// here so the figure is the work done. Goal: under 300 ms each.
#include "Bancada.h"
#include "BancadaTerminal.h"
#include "DemoData.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "payment/ui/FrmSenha.h"
#include "store/PathFiles.h"
#include "store/Schema.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "terminal/ui/FrmPrincipal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

using namespace ventara;

namespace {

// A demo home made once: both databases embedded files.
const QString& home() {
  static QTemporaryDir dir;
  static QString path = [] {
    QString h = dir.path();
    QDir(h).mkpath(QStringLiteral("dados"));
    QString venda = h + QStringLiteral("/dados/BDGERENTE.FDB");
    QString servidor = h + QStringLiteral("/dados/SERVER.FDB");
    {
      fb::Database db;
      db.create(venda);
      SchemaApplier(db).apply(SchemaApplier::builtinScripts());
      loadDemoShop(db);
    }
    QFile::copy(venda, servidor);
    bench::escreverCasa(h, venda, servidor);
    return h;
  }();
  return path;
}

struct Partida : bench::TerminalDeBancada {
  Partida() : TerminalDeBancada(home()) {}
};

// Runs the start-up; answers the seconds to the idle window (and to the login
// window shown when `login`).
double iniciar(bool login, benchmark::State& state) {
  QElapsedTimer t;
  t.start();
  Partida p;
  FrmPrincipal janela(p.terminal, p.dialogs);
  janela.setAtrasoLogin(0);
  bool ocioso = false, loginVisto = false;
  double ate = 0;
  QObject::connect(&janela, &FrmPrincipal::ocioso, [&] {
    ocioso = true;
    if (!login) ate = double(t.nsecsElapsed()) / 1e9;
  });
  QObject::connect(&janela, &FrmPrincipal::loginAberto, [&](FrmSenha* senha) {
    QTimer::singleShot(0, senha, [&, senha] {
      if (senha->isVisible() && !loginVisto) {
        loginVisto = true;
        ate = double(t.nsecsElapsed()) / 1e9;
      }
      senha->reject();
    });
  });
  if (!p.dados.Criar()) {
    state.SkipWithError("the sale database did not open");
    return 0;
  }
  janela.showMaximized();
  QElapsedTimer limite;
  limite.start();
  while (!(login ? loginVisto : ocioso) && limite.elapsed() < 10000 && !p.terminal.finalizado())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!(login ? loginVisto : ocioso)) state.SkipWithError("the start-up did not finish");
  janela.timerLogin()->stop();
  return ate;
}

void BM_InicioAteJanelaOciosa(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(iniciar(false, state));
}
BENCHMARK(BM_InicioAteJanelaOciosa)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_InicioAteLogin(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(iniciar(true, state));
}
BENCHMARK(BM_InicioAteLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

const bench::Inicio inicio(bench::Aplicacao::Janelas, bench::Plataforma::OffscreenSeNenhuma, [] {
  home();
  return 0;
});

}  // namespace
