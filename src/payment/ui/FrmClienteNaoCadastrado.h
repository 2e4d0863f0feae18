#pragma once
// The panel "Identificar Cliente" (the main window's Panel9) as a widget the
// main window embeds: name, address and CPF/CNPJ of a buyer without
// registration. Enter moves name -> address -> document -> `aoConcluir`;
// Esc in any field hides the panel and calls `aoSair`; the button "X" clears
// the fields, hides the panel and calls `aoSair` too. The document takes digits only and is validated when
// left. The values live in ClienteNaoCadastrado.
#include "common/Dialogs.h"
#include "payment/ClienteVenda.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace ventara {

class FrmClienteNaoCadastrado : public QWidget {
 public:
  FrmClienteNaoCadastrado(ClienteNaoCadastrado& dados, Dialogs& dialogs, QWidget* parent = nullptr);

  // F9: clears the fields, shows the panel and focuses the name.
  void abrir();
  // Called when the focus must go back to the product field: after Enter in the
  // document (`aoConcluir`, panel stays) and after Esc or "X" (`aoSair`, panel hidden).
  std::function<void()> aoConcluir;
  std::function<void()> aoSair;

  QLineEdit* edNome() const { return nome_; }
  QLineEdit* edEnd() const { return endereco_; }
  QLineEdit* edDoc() const { return documento_; }
  QToolButton* botaoFechar() const { return fechar_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  void sair();
  bool documentoAceito();

  ClienteNaoCadastrado& dados_;
  Dialogs& dialogs_;
  QLineEdit* nome_ = nullptr;
  QLineEdit* endereco_ = nullptr;
  QLineEdit* documento_ = nullptr;
  QToolButton* fechar_ = nullptr;
  bool validando_ = false;
};

}  // namespace ventara
