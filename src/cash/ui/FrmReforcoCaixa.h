#pragma once
// The supply and withdrawal window (TfrmReforcoCaixa): caption and panel title
// by kind, "Histórico:" and "Valor:" (display "0,00"; a typed "." is the
// decimal comma), "&Gravar" and "&Cancelar". Enter moves to the next field and
// presses the focused button; Esc = "&Cancelar" (nothing is checked).
#include "cash/ReforcoCaixa.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ventara::cash {

class FrmReforcoCaixa : public QDialog {
 public:
  FrmReforcoCaixa(Contexto& ctx, TipoMovimento tipo, QWidget* parent = nullptr);

  ReforcoCaixa& sessao() { return sessao_; }
  QLabel* painel() const { return painel_; }
  QLineEdit* historico() const { return historico_; }
  QLineEdit* valor() const { return valor_; }
  QPushButton* gravar() const { return gravar_; }
  QPushButton* cancelar() const { return cancelar_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void aoGravar();
  void focar(QLineEdit* campo);

  ReforcoCaixa sessao_;
  QLabel* painel_ = nullptr;
  QLineEdit* historico_ = nullptr;
  QLineEdit* valor_ = nullptr;
  QPushButton* gravar_ = nullptr;
  QPushButton* cancelar_ = nullptr;
  bool gravando_ = false;
};

}  // namespace ventara::cash
