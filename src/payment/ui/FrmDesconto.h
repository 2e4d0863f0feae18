#pragma once
// The discount percentage window of the payment ("Informe o Percentual de
// desconto"): one percentage field ("-" ignored, "." typed becomes ","),
// "&Aplicar " (Enter) and Esc to leave without a percentage.
#include "common/Decimal.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace ventara {

class FrmDesconto : public QDialog {
 public:
  explicit FrmDesconto(QWidget* parent = nullptr);

  QLineEdit* edPercentual() const { return percentual_; }
  QPushButton* botaoAplicar() const { return aplicar_; }
  // The percentage applied ("&Aplicar "); nothing when left with Esc.
  std::optional<Decimal> percentual() const { return resultado_; }

  // Shows the window modally.
  static std::optional<Decimal> pedir(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  void aplicar();

  QLineEdit* percentual_ = nullptr;
  QPushButton* aplicar_ = nullptr;
  std::optional<Decimal> resultado_;
};

}  // namespace ventara
