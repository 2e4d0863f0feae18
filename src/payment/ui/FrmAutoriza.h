#pragma once
// Supervisor authorisation window (caption "Ventara - Autenticação").
#include "payment/Operadores.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace ventara {

class Dialogs;
class EditSenha;

class FrmAutoriza : public QDialog {
 public:
  FrmAutoriza(Operadores& operadores, Dialogs& dialogs, QWidget* parent = nullptr);
  void setTitulo(const QString& titulo);  // default "Autorizar venda sem limite"
  QString titulo() const { return titulo_; }
  const ResultadoAutorizacao& resultado() const { return resultado_; }  // Accepted = granted

  EditSenha* senha() const { return senha_; }
  QLabel* labelTitulo() const { return tituloLabel_; }
  QPushButton* botaoAutorizar() const { return autorizar_; }
  QPushButton* botaoCancelar() const { return cancelar_; }

  // "&Autorizar": checks the password; closes with Accepted when granted, else shows
  // the refusal and stays open.
  void autorizar();

 private:
  Operadores& operadores_;
  Dialogs& dialogs_;
  QString titulo_;
  ResultadoAutorizacao resultado_;
  QLabel* tituloLabel_ = nullptr;
  EditSenha* senha_ = nullptr;
  QPushButton* autorizar_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
