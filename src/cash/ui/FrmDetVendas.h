#pragma once
// The sale behind a cash movement (TfrmDetVendas, "Dorvali - Detalhe das
// vendas"): date, time, customer, "Total:", the items and the payments.
// Esc or Enter closes.
#include "cash/ConsultaCaixa.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace ventara::cash {

class FrmDetVendas : public QDialog {
 public:
  FrmDetVendas(const DetalheVenda& venda, QWidget* parent = nullptr);
  QTableWidget* itens() const { return itens_; }
  QTableWidget* pagamentos() const { return pagamentos_; }
  QLabel* total() const { return total_; }
  QLabel* cliente() const { return cliente_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QTableWidget* itens_ = nullptr;
  QTableWidget* pagamentos_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* cliente_ = nullptr;
};

}  // namespace ventara::cash
