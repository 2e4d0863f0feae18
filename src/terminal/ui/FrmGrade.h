#pragma once
// The grade-item chooser of a grade product: its grade items with stock; OK
// (Enter) is enabled only on a line whose stock is above 0 and covers the
// quantity; Esc cancels.
#include "terminal/JanelasVenda.h"
#include "terminal/PesquisaProduto.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

namespace ventara {

class FrmGrade : public QDialog {
  Q_OBJECT
 public:
  FrmGrade(fb::Transaction& tx, const QString& codProduto, const QString& descricaoProduto,
           Decimal quantidade, QWidget* parent = nullptr);

  // Shows the chooser modally; the chosen grade item, or nothing (Esc, no line).
  static std::optional<GradeEscolhida> escolher(fb::Transaction& tx, const QString& codProduto,
                                                    const QString& descricaoProduto,
                                                    Decimal quantidade, QWidget* parent = nullptr);

  std::optional<GradeEscolhida> executar();

  QTableWidget* grade() const { return grade_; }
  QPushButton* botaoOk() const { return ok_; }
  const std::vector<LinhaProduto>& linhas() const { return linhas_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void atualizarOk();

  std::vector<LinhaProduto> linhas_;
  Decimal quantidade_;
  QTableWidget* grade_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
