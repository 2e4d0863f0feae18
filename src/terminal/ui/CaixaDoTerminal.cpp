#include "terminal/ui/CaixaDoTerminal.h"

#include "terminal/ui/MenuFiscalDoTerminal.h"

#include "fiscal/ExtratoCFe.h"
#include "reports/BandReport.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/Terminal.h"

namespace ventara {

CaixaDoTerminal::~CaixaDoTerminal() = default;

fb::Database& CaixaDoTerminal::banco() { return t_.dados().bdGerente(); }
Counters& CaixaDoTerminal::counters() { return t_.dados().counters(); }
const Clock& CaixaDoTerminal::clock() { return t_.clock(); }
Dialogs& CaixaDoTerminal::dialogs() { return t_.dialogs(); }
ErrorCapture& CaixaDoTerminal::erros() { return t_.dados().erros(); }
QString CaixaDoTerminal::caixa() { return t_.caixa().caixaAtual; }
QString CaixaDoTerminal::operador() { return t_.caixa().operadorAtual; }
int CaixaDoTerminal::nivelOperador() { return t_.caixa().nivelOperador; }
bool CaixaDoTerminal::vendendo() { return t_.caixa().vendendo(); }
QString CaixaDoTerminal::vendaAtual() { return t_.caixa().codVenda; }

ResultadoAutorizacao CaixaDoTerminal::autorizar(const QString& titulo) {
  const ResultadoAutorizacao r = t_.Autorizar(titulo);
  t_.restaurarOperador();
  return r;
}

OptionsRow CaixaDoTerminal::opcoesTerminal() { return t_.opcoes(); }
QImage CaixaDoTerminal::logo() { return BandReport::loadLogo(t_.dados().paths()); }
QString CaixaDoTerminal::pastaDados() { return t_.dados().paths().dataDir(); }

cash::ImpressoraRecibo* CaixaDoTerminal::impressoraRecibo() {
  const ExtratoConfig c = ExtratoConfig::from(t_.fiscal().configuracao(), &t_.dados().paths());
  if (c.porta.trimmed().isEmpty()) return nullptr;
  impressora_ = std::make_unique<cash::ImpressoraPorta>(c.pos, c.porta, c.paramsString, c.tempoLimiteMs,
                                                        &t_.dados().paths());
  return impressora_.get();
}

bool CaixaDoTerminal::abrirMenuFiscal(QWidget* pai) {
  MenuFiscalDoTerminal menu(t_);
  ventara::abrirMenuFiscal(menu, pai);
  return true;
}

}  // namespace ventara
