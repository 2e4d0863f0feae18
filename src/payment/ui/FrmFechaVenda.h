#pragma once
// The payment window (caption "Dorvali - Fechar venda"): shows the state of a
// FechaVenda and forwards keys and field exits to it. Key preview: Enter moves
// to the next control (and presses a focused button), Esc = "Cancelar", F3 the
// customer search, F5 the seller search, F10/F11 the supervisor authorisations;
// "." typed in an amount becomes ",", "-" is ignored in the discount.
#include "payment/Pagamento.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace ventara {

class FrmFechaVenda : public QDialog {
 public:
  FrmFechaVenda(ContextoPagamento& ctx, const EntradaPagamento& entrada, ValoresPagamento& valores,
                QWidget* parent = nullptr);
  ~FrmFechaVenda() override;

  FechaVenda& sessao() { return sessao_; }

  QLineEdit* editCliente() const { return editCliente_; }
  QLineEdit* editNomeCliente() const { return editNomeCliente_; }
  QLineEdit* editVendedor() const { return editVendedor_; }
  QLineEdit* editNomeVendedor() const { return editNomeVendedor_; }
  QLineEdit* ceBruto() const { return ceBruto_; }
  QLineEdit* ceDesconto() const { return ceDesconto_; }
  QLineEdit* ceLiquido() const { return ceLiquido_; }
  QComboBox* cbForma() const { return cbForma_; }
  QLineEdit* ceValor() const { return ceValor_; }
  QLineEdit* cePago() const { return cePago_; }
  QLineEdit* ceRestante() const { return ceRestante_; }
  QLabel* lbRestante() const { return lbRestante_; }
  QPushButton* btReceber() const { return btReceber_; }
  QPushButton* btDesconto() const { return btDesconto_; }
  QPushButton* btOk() const { return btOk_; }
  QPushButton* btCancelar() const { return btCancelar_; }

  void reject() override;  // Esc and "Cancelar"

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool tecla(QObject* obj, QKeyEvent* e);  // true when used
  void saiu(QObject* obj);                  // a field was left
  void receber();
  void desconto();
  void mostrar(QWidget* manter = nullptr);  // state -> controls (`manter` keeps its text)
  void focar(Campo campo);
  QWidget* controle(Campo campo) const;

  FechaVenda sessao_;
  ContextoPagamento& ctx_;
  bool ocupado_ = false;  // programmatic focus changes are not field exits
  bool saindo_ = false;
  bool formaDentro_ = false;  // the form list has the focus (its exit is pending)
  // Customer code and name, seller code and name (read-only; F3 and F5 search).
  QLineEdit *editCliente_ = nullptr, *editNomeCliente_ = nullptr;
  QLineEdit *editVendedor_ = nullptr, *editNomeVendedor_ = nullptr;
  QLineEdit *ceBruto_ = nullptr, *ceDesconto_ = nullptr, *ceLiquido_ = nullptr;
  QComboBox* cbForma_ = nullptr;
  QLineEdit *ceValor_ = nullptr, *cePago_ = nullptr, *ceRestante_ = nullptr;
  QLabel* lbRestante_ = nullptr;
  QPushButton *btReceber_ = nullptr, *btDesconto_ = nullptr, *btOk_ = nullptr, *btCancelar_ = nullptr;
  QStatusBar* barra_ = nullptr;
};

// Shows the payment window modally for the sale `entrada`; `valores` receives
// the sale values. True only when the whole net amount was received and
// recorded ("OK").
bool exibirFechaVenda(ContextoPagamento& ctx, const EntradaPagamento& entrada, ValoresPagamento& valores,
                      QWidget* parent = nullptr);

}  // namespace ventara
