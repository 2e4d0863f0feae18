#pragma once
// The frame both after-sale lists share: the grid "DATA", "HORA", "CLIENTE",
// "VAL. BRUTO", "DESCONTO", "TOTAL" (even record numbers painted pale yellow when
// not selected), "Detalhes &Venda" (default button, also a double click or Enter
// on the grid) opening the sale detail window, and "&Fechar" (Esc). The focus
// stays on the grid, where the operator moves.
#include <QDialog>
#include <vector>

#include "fiscal/posvenda/CancelamentoVenda.h"

class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace ventara {

class Dialogs;

class JanelaVendas : public QDialog {
 public:
  QTableWidget* grade() const { return grade_; }
  QPushButton* botaoDetalhes() const { return detalhes_; }
  QPushButton* botaoFechar() const { return fechar_; }
  const std::vector<VendaListada>& vendas() const { return vendas_; }
  // The selected sale, or null when the list is empty.
  const VendaListada* selecionada() const;
  // "Detalhes &Venda".
  void detalhes();

  static QColor corPar();  // pale yellow (233, 231, 191)

 protected:
  JanelaVendas(fb::Database& db, Dialogs& dialogs, QWidget* parent, const QString& nome, const QString& titulo);
  void mostrar(std::vector<VendaListada> vendas);
  void voltarAGrade();
  // Where the window's own buttons go (before "Detalhes &Venda").
  QHBoxLayout* botoes() const { return botoes_; }
  QVBoxLayout* corpo() const { return corpo_; }
  bool eventFilter(QObject* o, QEvent* e) override;

  fb::Database& db_;
  Dialogs& dialogs_;

 private:
  QVBoxLayout* corpo_ = nullptr;
  QHBoxLayout* botoes_ = nullptr;
  QTableWidget* grade_ = nullptr;
  QPushButton* detalhes_ = nullptr;
  QPushButton* fechar_ = nullptr;
  std::vector<VendaListada> vendas_;
};

}  // namespace ventara
