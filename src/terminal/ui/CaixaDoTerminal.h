#pragma once
// The terminal as the cash operations see it (supply, withdrawal, the day's
// cash): the sale database, the terminal, the operator and the receipt printer.
#include "cash/Contexto.h"
#include "cash/ImpressoraPorta.h"

#include <memory>

namespace ventara {

class Terminal;

class CaixaDoTerminal : public cash::Contexto {
 public:
  explicit CaixaDoTerminal(Terminal& t) : t_(t) {}
  ~CaixaDoTerminal() override;

  fb::Database& banco() override;
  Counters& counters() override;
  const Clock& clock() override;
  Dialogs& dialogs() override;
  ErrorCapture& erros() override;
  QString caixa() override;
  QString operador() override;
  int nivelOperador() override;
  bool vendendo() override;
  QString vendaAtual() override;
  // The main window's operator comes back after the supervisor's authorisation.
  ResultadoAutorizacao autorizar(const QString& titulo) override;
  OptionsRow opcoesTerminal() override;
  QImage logo() override;
  QString pastaDados() override;
  // The receipt printer of the fiscal settings; null when no port is set.
  cash::ImpressoraRecibo* impressoraRecibo() override;
  // F5: the fiscal menu.
  bool abrirMenuFiscal(QWidget* pai) override;

 private:
  Terminal& t_;
  std::unique_ptr<cash::ImpressoraPorta> impressora_;
};

}  // namespace ventara
