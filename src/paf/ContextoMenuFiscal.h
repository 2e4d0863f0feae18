#pragma once
// What the fiscal menu and the windows it opens ask of the terminal. The
// terminal implements it; tests give a fake. Each option's window is opened by a
// function `exibir...(ContextoMenuFiscal&, std::function<void()> menuFiscal,
// QWidget* pai)`; `menuFiscal` is what F5 does inside that window (empty: F5
// does nothing, as when the menu itself opened it).
#include "paf/SpedSintegraPeriodo.h"

#include <QString>
#include <optional>

class QWidget;

namespace ventara {

class Clock;
class Dialogs;
class ErrorCapture;
class ImpressoraFiscal;
namespace fb {
class Database;
}

class ContextoMenuFiscal {
 public:
  virtual ~ContextoMenuFiscal() = default;

  virtual fb::Database& banco() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual const Clock& clock() = 0;
  virtual ErrorCapture& erros() = 0;

  // The fiscal printer (ImpressoraFiscalAusente when none is configured).
  virtual ImpressoraFiscal& impressora() = 0;
  // A sale is being entered (terminal status "VENDENDO").
  virtual bool vendendo() = 0;
  // Applies the printer-state caption to the main window's item caption.
  virtual void aplicarEstadoImpressora() = 0;

  // Where the files are written and how they are named and signed: the
  // program's folder, the certification report number and the signing key.
  virtual ConfiguracaoVendasPeriodo configuracaoArquivos() = 0;

  // The product search of item entry over `pai`; the chosen product code, or
  // nothing when the operator gave up.
  virtual std::optional<QString> pesquisarProduto(QWidget* pai) = 0;

  // The back-office server database for option 9, connected; null when the
  // server cannot be reached.
  virtual fb::Database* servidor() = 0;
};

}  // namespace ventara
