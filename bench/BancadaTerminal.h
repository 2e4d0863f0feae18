#pragma once
// What the terminal benchmarks share: a home folder pointing at a sale
// database, and the terminal's parts wired as the program wires them.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "store/PathFiles.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ventara::bench {

// Path files of terminal "01" and the benchmark itself standing in for the Integrador.
inline void escreverCasa(const QString& home, const QString& venda, const QString& servidor) {
  writePathFile(home + QStringLiteral("/Config.dat"), {venda, QStringLiteral("01"), {}});
  writePathFile(home + QStringLiteral("/server.dat"), {servidor, QStringLiteral("01"), {}});
  IniFile ini(Paths(home).fiscalIni());
  ini.writeString(QStringLiteral("Integrador"), QStringLiteral("Processo"),
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  ini.save();
}

struct TerminalDeBancada {
  explicit TerminalDeBancada(const QString& home) : paths(home) { terminal.setEncerrar([](int) {}); }
  Paths paths;
  ScriptedDialogs dialogs;
  ProcessosDoSistema processos;
  ProgramasDoSistema programas;
  BalancaAusente balanca;
  LeitorAusente leitor;
  DataModule dados{paths, dialogs, systemClock()};
  Caixa caixa;
  Terminal terminal{{dados, caixa, dialogs, processos, programas, balanca, leitor, systemClock()}};
};

}  // namespace ventara::bench
