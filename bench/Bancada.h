#pragma once
// How a benchmark program starts. Every program under bench/ shares one main()
// (BancadaMain.cpp): the Qt application, Google Benchmark's flags, the program's
// own preparation, the benchmarks, Google Benchmark's shutdown.
//
// A program that says nothing gets a widgets application on the offscreen
// platform. One that needs another start says so once, at namespace scope:
//   const bench::Inicio inicio(bench::Aplicacao::Nucleo, [] { gerarBanco(); return 0; });
#include <functional>

namespace ventara::bench {

enum class Aplicacao {
  Janelas,  // QApplication: the terminal's windows
  Grafica,  // QGuiApplication: pictures and fonts, no widgets
  Nucleo,   // QCoreApplication: no platform at all
};

enum class Plataforma {
  Offscreen,           // even when QT_QPA_PLATFORM names another: figures taken the same way everywhere
  OffscreenSeNenhuma,  // only when QT_QPA_PLATFORM names none, so a run can be watched on a screen
};

// Declares the program's start; one per program. `preparar` runs after Google
// Benchmark has read its flags and before the first benchmark; a non-zero answer
// ends the program with that status, no benchmark run.
struct Inicio {
  explicit Inicio(Aplicacao aplicacao, std::function<int()> preparar = {});
  Inicio(Aplicacao aplicacao, Plataforma plataforma, std::function<int()> preparar = {});
};

}  // namespace ventara::bench
