#pragma once
// The fiscal menu (caption "Ventara 1.01 - Menu Fiscal"): a two-digit option
// field and the option's caption. Enter runs the option typed through the action
// its caller gave; an option without action says it is not available here. Esc or
// F5 closes the window. The keyboard always comes back to the option field.
//
// F5 in a window opened from the menu: the menu is a single window and is already
// showing, so exibirMenuFiscal does nothing while it is open (the caller may give
// those windows exibirMenuFiscal itself as their F5 and nothing happens there);
// Esc on that window brings the operator back to the menu.
#include "paf/MenuFiscal.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace ventara {

class Dialogs;

class FrmMenuFiscal : public QDialog {
 public:
  FrmMenuFiscal(Dialogs& dialogs, AcoesMenuFiscal acoes, QWidget* parent = nullptr);

  QLineEdit* campoOpcao() const { return opcao_; }
  QLabel* legenda() const { return legenda_; }
  // The caption is shown in red ("OPÇÃO INCORRETA").
  bool legendaEmErro() const { return erro_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void mostrar(const LegendaMenuFiscal& l);
  void executar();

  Dialogs& dialogs_;
  AcoesMenuFiscal acoes_;
  QLineEdit* opcao_ = nullptr;
  QLabel* legenda_ = nullptr;
  bool erro_ = false;
};

// Shows the fiscal menu modally; does nothing while it is already showing.
void exibirMenuFiscal(Dialogs& dialogs, AcoesMenuFiscal acoes, QWidget* parent = nullptr);
bool menuFiscalAberto();

}  // namespace ventara
