#pragma once
// The seller search window (caption "Dorvali - Selecione o Vendedor"): the list
// of PesquisaVendedores. A letter or digit opens the search box, Enter = "OK",
// Esc = "Cancelar".
#include "payment/Vendedores.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

namespace ventara {

class FrmPesVendedor : public QDialog {
 public:
  FrmPesVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

  PesquisaVendedores& pesquisa() { return pesquisa_; }
  std::optional<Vendedor> escolhido() const { return escolhido_; }
  QTableWidget* grade() const { return grade_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  bool tratarTecla(QKeyEvent* e);
  void mostrar();
  void confirmar();

  PesquisaVendedores pesquisa_;
  std::optional<Vendedor> escolhido_;
  QTableWidget* grade_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

// Shows the seller window modally: the chosen seller on "OK", nothing on
// "Cancelar". The closing's `pesquisarvendedor` and the payment window's F5.
std::optional<Vendedor> escolherVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

}  // namespace ventara
