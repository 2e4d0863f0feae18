#pragma once
// What the sale parts (Venda, EntradaItem, FechamentoVenda) are built with.
// Each gets the pieces it uses through its constructor: the data module, the
// values of the window, the dialogs and the clock, and the few services of the
// terminal they run in (PostoVenda). Terminal implements PostoVenda; a test
// gives its own and builds the parts without a terminal.
#include "common/Clock.h"
#include "common/Decimal.h"
#include "common/Dialogs.h"
#include "payment/Autorizacao.h"
#include "store/Options.h"
#include "store/dbf/Tb001.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"

#include <QString>

namespace ventara {

class ImpressoraFiscal;

class PostoVenda {
 public:
  virtual ~PostoVenda() = default;
  // The terminal's and the shop's option rows in force.
  virtual const OptionsRow& opcoes() const = 0;
  virtual const OptionsRow& opcoesGerais() const = 0;
  virtual void relerOpcoes() = 0;
  // The current-items table "Tb001.DBF".
  virtual Tb001& tabelaItens() = 0;
  // A supervisor's authorisation (the supervisor stands in until
  // restaurarOperador) and an operation-log row under the current operator.
  virtual ResultadoAutorizacao Autorizar(const QString& titulo) = 0;
  virtual void restaurarOperador() = 0;
  virtual bool addLog(const QString& descricao, Decimal ax1 = {}, Decimal ax2 = {}) = 0;
  // Connects the databases again (the parts' statements are dropped first).
  virtual void Reconectar() = 0;
  // After a closing: the sale database made ready for the next sale and the
  // option rows in force as the back office left them.
  virtual void renovarConexao() {
    Reconectar();
    relerOpcoes();
  }
  // The fixed barcode reader is off while a window takes codes itself.
  virtual void pausarLeitor() = 0;
  virtual void retomarLeitor() = 0;
  // Key Q: "Finalizar o sistema?".
  virtual void teclaQ() = 0;
  // The fiscal printer (ECF) of the settings; none by default.
  virtual ImpressoraFiscal* impressoraFiscal() { return nullptr; }
};

struct PecasVenda {
  DataModule& dados;
  Caixa& caixa;
  Dialogs& dialogs;
  const Clock& clock;
  PostoVenda& posto;
};

// What key F starts: the closing of the sale on screen.
class Finalizacao {
 public:
  virtual ~Finalizacao() = default;
  virtual void FinalizarVenda() = 0;
};

}  // namespace ventara
