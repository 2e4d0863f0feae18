#include "terminal/ui/MenuFiscalDoTerminal.h"

#include "common/Ini.h"
#include "devices/ImpressoraFiscal.h"
#include "paf/ui/FrmMenuFiscal.h"
#include "paf/ui/FrmVendasPeriodo.h"
#include "paf/ui/LeiturasEcf.h"
#include "paf/ui/OpcoesArquivosPaf.h"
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

void abrirMenuFiscal(ContextoMenuFiscal& ctx, QWidget* pai) {
  // The windows the menu opens get no F5 of their own: the menu is showing.
  const std::function<void()> semMenu;
  AcoesMenuFiscal acoes = {
      [&ctx, pai] { leituraX(ctx, pai); },
      [&ctx, pai, semMenu] { exibirRelMemoFiscal(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirRelMemoFiscalS(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirEspelhoMDF(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirRelMDF(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirPAFProdutos(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirPAFEstoques(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirMovPorECF(ctx, semMenu, pai); },
      [&ctx, pai, semMenu] { exibirMeiosPag(ctx, semMenu, pai); },
      [&ctx, pai] { relatorioIdentificacaoPaf(ctx, pai); },
      [&ctx, pai, semMenu] {
        ContextoVendasPeriodo periodo{ctx.banco(), ctx.dialogs(), ctx.clock(), ctx.configuracaoArquivos()};
        exibirVendasPeriodo(periodo, semMenu, pai);
      },
      [&ctx, pai] { relatorioIndiceTecnico(ctx, pai); },
      [&ctx, pai] { relatorioParametrosPaf(ctx, pai); },
      [&ctx, pai, semMenu] { exibirDAVEmitidos(ctx, semMenu, pai); },
  };
  exibirMenuFiscal(ctx.dialogs(), std::move(acoes), pai);
}

}  // namespace ventara
