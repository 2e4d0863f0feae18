#pragma once
// The price consultation (F1), "Ventara - Consulta de Preços": the mode chooses
// the column (F5 code, F6 barcode, F7 reference; F3 description leaves the
// column as it was), Enter looks the text up and shows description and price.
// Codes read by a barcode reader go to `leituraDoLeitor`; the caller switches
// the main reader off before and on again after when `leitorFixo`.
#include "terminal/PesquisaProduto.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace ventara {

class FrmConsultaPreco : public QDialog {
  Q_OBJECT
 public:
  explicit FrmConsultaPreco(fb::Transaction& tx, QWidget* parent = nullptr);

  // Shows the window modally until Esc.
  static void consultar(fb::Transaction& tx, QWidget* parent = nullptr);

  ColunaConsulta coluna() const { return coluna_; }
  QLineEdit* texto() const { return texto_; }
  QLabel* descricao() const { return descricao_; }
  QLabel* preco() const { return preco_; }

 public slots:
  // A code read by the window's barcode reader: its digits are looked up as a barcode.
  void leituraDoLeitor(const QString& codigo);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void escolherModo(int modo);  // 0 code, 1 barcode, 2 reference, 3 description
  void procurar(ColunaConsulta coluna, const QString& texto);

  fb::Transaction& tx_;
  ColunaConsulta coluna_ = ColunaConsulta::Barras;
  QRadioButton* modos_[4] = {};
  QLineEdit* texto_ = nullptr;
  QLabel* descricao_ = nullptr;
  QLabel* preco_ = nullptr;
};

}  // namespace ventara
