#include "terminal/ui/MenuFiscalDoTerminal.h"

#include "common/Ini.h"
#include "devices/ImpressoraFiscal.h"
#include "terminal/Terminal.h"
#include "terminal/ui/FrmPesquisaProduto.h"

namespace ventara {

fb::Database& MenuFiscalDoTerminal::banco() { return t_.dados().bdGerente(); }
Dialogs& MenuFiscalDoTerminal::dialogs() { return t_.dialogs(); }
const Clock& MenuFiscalDoTerminal::clock() { return t_.clock(); }
ErrorCapture& MenuFiscalDoTerminal::erros() { return t_.dados().erros(); }
ImpressoraFiscal& MenuFiscalDoTerminal::impressora() { return *t_.impressoraFiscal(); }
bool MenuFiscalDoTerminal::vendendo() { return t_.caixa().vendendo(); }

void MenuFiscalDoTerminal::aplicarEstadoImpressora() {
  t_.caixa().setDescricao(legendaEstadoEcf(impressora().Estado()));
}

ConfiguracaoVendasPeriodo MenuFiscalDoTerminal::configuracaoArquivos() {
  const Paths& paths = t_.dados().paths();
  return ConfiguracaoVendasPeriodo::deConfiguracao(paths, IniFile(paths.fiscalIni()));
}

std::optional<QString> MenuFiscalDoTerminal::pesquisarProduto(QWidget* pai) {
  try {
    if (auto p = FrmPesquisaProduto::escolher(t_.dados().transacao(), t_.dialogs(), pai)) return p->cod;
  } catch (const std::exception& e) {
    t_.dados().erros().handle(e);
  }
  return std::nullopt;
}

fb::Database* MenuFiscalDoTerminal::servidor() {
  DataModule& d = t_.dados();
  if (d.bdServer().isAttached() || d.ConectarServidor()) return &d.bdServer();
  return nullptr;
}

}  // namespace ventara
