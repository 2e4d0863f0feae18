#pragma once
// "Cadastro de POS" ("Dorvali - Cadastro de POS"): the card terminals in a grid
// (ID, description, serial, establishment: the request key is not listed) and the
// fields "Descrição:", "Num. Série:", "Cod. Estab.:", "Chave Req.:" (masked unless
// being typed) with ID read-only. Keys F2 new, F5 change, F6 delete, F7 abandon,
// F10 save, Esc close (not while editing); Enter moves to the next field. The rules
// are CadastroPos'; the window only shows and forwards.
#include "payment/CadastroPos.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QLabel;

namespace ventara {

class FrmCadPOS : public QDialog {
 public:
  FrmCadPOS(fb::Database& banco, Dialogs& dialogs, QWidget* parent = nullptr);

  CadastroPos& cadastro() { return cad_; }
  QTableWidget* grade() const { return grade_; }
  QLineEdit* edDescricao() const { return descricao_; }
  QLineEdit* edSerial() const { return serial_; }
  QLineEdit* edIdLoja() const { return idLoja_; }
  QLineEdit* edChave() const { return chave_; }
  QLabel* lbId() const { return id_; }

  void reject() override;  // Esc / close: not while editing

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool tecla(int key);
  void mostrar();
  void lerCampos();

  CadastroPos cad_;
  QTableWidget* grade_ = nullptr;
  QLineEdit *descricao_ = nullptr, *serial_ = nullptr, *idLoja_ = nullptr, *chave_ = nullptr;
  QLabel* id_ = nullptr;
};

// The menu entry: the window over the terminal's database, modal.
void abrirCadastroPos(QWidget* parent, fb::Database& banco, Dialogs& dialogs);

}  // namespace ventara
