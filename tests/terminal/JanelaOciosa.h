#pragma once
// The real main window on the terminal's objects, idle after its start-up.
#include "Casa.h"
#include "terminal/ui/FrmPrincipal.h"

#include <QTimer>
#include <memory>

namespace ventara::test {

// Shows the main window on `m` and waits until its start-up ends idle, with
// CAIXA at the register and the login timer stopped; empty when it never does.
inline std::unique_ptr<FrmPrincipal> abrirJanelaOciosa(Montagem& m) {
  auto w = std::make_unique<FrmPrincipal>(m.terminal, m.dialogs);
  w->setAtrasoLogin(600000);
  bool ocioso = false;
  QObject::connect(w.get(), &FrmPrincipal::ocioso, [&ocioso] { ocioso = true; });
  if (!m.dados.Criar()) return nullptr;
  w->show();
  if (!esperar([&] { return ocioso; })) return nullptr;
  w->timerLogin()->stop();
  m.caixa.operadorAtual = QStringLiteral("CAIXA");
  return w;
}

}  // namespace ventara::test
