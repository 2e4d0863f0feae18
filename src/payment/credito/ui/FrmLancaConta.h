#pragma once
// The installment window "Contas dos Clientes - Crediário": the operator gives
// the number of installments, the period, the document kind and the account
// date; leaving "Período" generates the installments, which can be edited in
// the grid ("Vencimento", "Valor") before "&Gravar". The rules live in
// LancaConta; the window only shows them. It closes only through "&Gravar",
// "&Cancelar" (confirmed) or a failure that ends the account.
#include "payment/credito/Crediario.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace ventara {

class FrmLancaConta : public QDialog {
 public:
  static constexpr int kColDocumento = 0, kColVencimento = 1, kColValor = 2;

  FrmLancaConta(LancaConta& conta, QWidget* parent = nullptr);

  // Opens the model, shows the window modally; true = installments saved ("Yes").
  static bool executar(LancaConta& conta, QWidget* parent = nullptr);

  LancaConta& conta() { return conta_; }
  QLineEdit* parcelas() const { return parcelas_; }
  QLineEdit* periodo() const { return periodo_; }
  QComboBox* tipo() const { return tipo_; }
  QLineEdit* dataConta() const { return data_; }
  QTableWidget* grade() const { return grade_; }
  QPushButton* gravar() const { return gravar_; }
  QPushButton* cancelar() const { return cancelar_; }

  void done(int r) override;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void sairPeriodo();
  void sairTipo();
  bool sairData();
  void mostrarParcelas();
  void itemEditado(QTableWidgetItem* item);
  void aplicarEdicao(int linha, int coluna, const QString& texto);
  void clicouGravar();
  void clicouCancelar();
  void terminarSePreciso();

  LancaConta& conta_;
  bool fechando_ = false;
  bool atualizando_ = false;
  bool movendo_ = false;
  QLineEdit* cliente_ = nullptr;
  QLineEdit* nome_ = nullptr;
  QLineEdit* valor_ = nullptr;
  QLineEdit* historico_ = nullptr;
  QLineEdit* parcelas_ = nullptr;
  QLineEdit* periodo_ = nullptr;
  QComboBox* tipo_ = nullptr;
  QLineEdit* data_ = nullptr;
  QTableWidget* grade_ = nullptr;
  QPushButton* gravar_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
