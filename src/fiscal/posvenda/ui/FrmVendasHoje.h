#pragma once
// The cancellation list ("MFE" -> "Cancelamento de Vendas", Ctrl+C): "Dorvali -
// Lista de Vendas em prazo de cancelamento", the sales of the last 30 minutes,
// newest first, and "&Cancelar a venda" on the selected one. An NFC-e asks the
// operator for the justification first. Accepted: "Venda cancelada" and the sale
// leaves the list; refused: the device's or the state's message, nothing changed.
#include "fiscal/posvenda/ui/JanelaVendas.h"

namespace ventara {

class FrmVendasHoje : public JanelaVendas {
 public:
  FrmVendasHoje(CancelamentoVenda& cancelamento, fb::Database& db, Dialogs& dialogs, QWidget* parent = nullptr);

  QPushButton* botaoCancelar() const { return cancelar_; }
  // Lists again.
  void listar();
  // "&Cancelar a venda" on the selected row.
  void cancelarVenda();

 private:
  CancelamentoVenda& cancelamento_;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
