#pragma once
// The exchange-voucher search window: the pending vouchers of PesquisaTrocas
// (VENDA, CUPOM, DATA, TOTAL). A letter or digit opens the search box,
// Enter = "&OK", Esc = "&Cancelar".
#include "payment/Trocas.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

namespace ventara {

class FrmPesTroca : public QDialog {
 public:
  FrmPesTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

  PesquisaTrocas& pesquisa() { return pesquisa_; }
  std::optional<Troca> escolhido() const { return escolhido_; }
  QTableWidget* grade() const { return grade_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  bool tratarTecla(QKeyEvent* e);
  void mostrar();
  void confirmar();

  PesquisaTrocas pesquisa_;
  std::optional<Troca> escolhido_;
  QTableWidget* grade_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

// Shows the voucher window modally: the chosen voucher on "&OK", nothing on
// "&Cancelar" (the voucher is not marked used here).
std::optional<Troca> escolherTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

}  // namespace ventara
