#pragma once
// Login window (caption "Identificação de usuário").
#include "payment/Operadores.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace ventara {

class Dialogs;
class EditSenha;

class FrmSenha : public QDialog {
 public:
  FrmSenha(Operadores& operadores, Dialogs& dialogs, QWidget* parent = nullptr);
  // Accepted after a successful login; Rejected on "&Desistir"/Esc or any other close
  // (the caller then ends the program).
  const OperadorLogado& operador() const { return operador_; }

  QLineEdit* usuario() const { return usuario_; }
  EditSenha* senha() const { return senha_; }
  QPushButton* botaoIdentificar() const { return identificar_; }
  QPushButton* botaoDesistir() const { return desistir_; }
  QStatusBar* barraStatus() const { return status_; }

  // "&Identificar-se".
  void identificar();

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  Operadores& operadores_;
  Dialogs& dialogs_;
  OperadorLogado operador_;
  QLineEdit* usuario_ = nullptr;
  EditSenha* senha_ = nullptr;
  QPushButton* identificar_ = nullptr;
  QPushButton* desistir_ = nullptr;
  QStatusBar* status_ = nullptr;
};

}  // namespace ventara
