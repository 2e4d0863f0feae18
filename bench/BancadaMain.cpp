// The main() of every benchmark program; Bancada.h says how a program asks for
// another start than the default one.
#include "Bancada.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <utility>

namespace ventara::bench {

namespace {
struct Programa {
  Aplicacao aplicacao = Aplicacao::Janelas;
  Plataforma plataforma = Plataforma::Offscreen;
  std::function<int()> preparar;
};

// Filled by the program's Inicio, if any, while static objects are made (before main).
Programa& programa() {
  static Programa p;
  return p;
}
}  // namespace

Inicio::Inicio(Aplicacao aplicacao, std::function<int()> preparar)
    : Inicio(aplicacao, Plataforma::Offscreen, std::move(preparar)) {}

Inicio::Inicio(Aplicacao aplicacao, Plataforma plataforma, std::function<int()> preparar) {
  programa() = {aplicacao, plataforma, std::move(preparar)};
}

}  // namespace ventara::bench

int main(int argc, char** argv) {
  using namespace ventara::bench;
  const Programa& p = programa();
  if (p.aplicacao != Aplicacao::Nucleo &&
      (p.plataforma == Plataforma::Offscreen || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app;
  switch (p.aplicacao) {
    case Aplicacao::Janelas: app = std::make_unique<QApplication>(argc, argv); break;
    case Aplicacao::Grafica: app = std::make_unique<QGuiApplication>(argc, argv); break;
    case Aplicacao::Nucleo: app = std::make_unique<QCoreApplication>(argc, argv); break;
  }
  benchmark::Initialize(&argc, argv);
  if (p.preparar)
    if (const int status = p.preparar()) return status;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
