#pragma once
// The terminal as the fiscal menu and its windows see it: the sale database, the
// fiscal printer of the settings, the sale in progress, the main window's item
// caption, the files' folder and key, the product search and the back office.
#include "paf/ContextoMenuFiscal.h"

class QWidget;

namespace ventara {

class Terminal;

class MenuFiscalDoTerminal : public ContextoMenuFiscal {
 public:
  explicit MenuFiscalDoTerminal(Terminal& t) : t_(t) {}

  fb::Database& banco() override;
  Dialogs& dialogs() override;
  const Clock& clock() override;
  ErrorCapture& erros() override;
  ImpressoraFiscal& impressora() override;
  bool vendendo() override;
  // The item caption from the printer state.
  void aplicarEstadoImpressora() override;
  ConfiguracaoVendasPeriodo configuracaoArquivos() override;
  std::optional<QString> pesquisarProduto(QWidget* pai) override;
  // The back office of server.dat, connected now when it is not yet.
  fb::Database* servidor() override;

 private:
  Terminal& t_;
};

// The fiscal menu over `pai`, its fourteen options opening their windows with the
// terminal's context. Nothing while the menu is already showing (F5 inside a
// window the menu opened).
void abrirMenuFiscal(ContextoMenuFiscal& ctx, QWidget* pai);

}  // namespace ventara
