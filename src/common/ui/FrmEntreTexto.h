#pragma once
// The input box (`TFrmEntreTexto`): title, heading and prompt from the caller,
// an edit pre-filled with the initial text (caret at its end) that types capitals.
// "&Ok" (Enter) answers the text, "&Cancelar" (Esc) a null QString.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ventara {

class FrmEntreTexto : public QDialog {
 public:
  // `maxLength` 0 = unlimited.
  FrmEntreTexto(const QString& heading, const QString& prompt, const QString& initial,
                const QString& title, int maxLength, QWidget* parent = nullptr);

  // Shows the window modally: the text typed, or a null QString when cancelled.
  QString executar();

  QLineEdit* edit() const { return edit_; }
  QLabel* heading() const { return heading_; }
  QLabel* prompt() const { return prompt_; }
  QPushButton* botaoOk() const { return ok_; }
  QPushButton* botaoCancelar() const { return cancelar_; }

 private:
  QLabel* heading_ = nullptr;
  QLabel* prompt_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancelar_ = nullptr;
};

}  // namespace ventara
