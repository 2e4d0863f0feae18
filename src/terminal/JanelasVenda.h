#pragma once
// What the sale logic asks of the windows around it: the searches and choosers
// it opens. It only opens windows; what follows a choice is the sale's. FrmPrincipal implements it with
// the real windows; tests give their own answers. Each call is modal: it
// returns when the window has closed.
#include "common/Decimal.h"

#include <QString>
#include <optional>

namespace ventara {

// A line chosen in the product search.
struct ProdutoEscolhido {
  QString cod;
  QString codGrade;  // CODGRADE of the line (may be empty)
};

// A grade item chosen for a product.
struct GradeEscolhida {
  QString codGrade;
  QString descricao;
};

class JanelasVenda {
 public:
  virtual ~JanelasVenda() = default;
  // The product search window ("0" + Enter, or a product not found).
  virtual std::optional<ProdutoEscolhido> pesquisarProduto() { return std::nullopt; }
  // The grade chooser of a product with GRADE "S" (OK only for a line with
  // stock >= quantidade). nullopt = nothing chosen.
  virtual std::optional<GradeEscolhida> escolherGrade(const QString& /*produto*/, const QString& /*descricao*/,
                                                      Decimal /*quantidade*/) {
    return std::nullopt;
  }
  // F1: the price consultation.
  virtual void consultarPreco() {}
  // A: the list of parked sales; the ID of the parked sale to reopen.
  virtual std::optional<int> escolherAndamento() { return std::nullopt; }
  // F3: the customer search; F9: the unregistered-buyer panel.
  virtual void procurarCliente() {}
  virtual void clienteNaoCadastrado() {}
  // Holds a notice on screen (the scale's status in the wait window) for at
  // most `ms`, or until the operator presses a key.
  virtual void esperarTecla(int /*ms*/) {}
};

}  // namespace ventara
