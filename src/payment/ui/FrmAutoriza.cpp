#include "payment/ui/FrmAutoriza.h"

#include "common/Dialogs.h"
#include "common/ui/EditSenha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace ventara {

FrmAutoriza::FrmAutoriza(Operadores& operadores, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      operadores_(operadores),
      dialogs_(dialogs),
      titulo_(QStringLiteral("Autorizar venda sem limite")) {
  setModal(true);
  setObjectName(QStringLiteral("frmAutoriza"));
  setWindowTitle(QStringLiteral("Ventara - Autenticação"));

  auto* corpo = new QVBoxLayout(this);
  tituloLabel_ = new QLabel(titulo_, this);
  tituloLabel_->setTextFormat(Qt::PlainText);
  tituloLabel_->setAlignment(Qt::AlignCenter);
  QFont f = tituloLabel_->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  tituloLabel_->setFont(f);
  corpo->addWidget(tituloLabel_);

  auto* rotulo = new QLabel(QStringLiteral("Informe a senha"), this);
  senha_ = new EditSenha(this);
  rotulo->setBuddy(senha_);
  corpo->addWidget(rotulo);
  corpo->addWidget(senha_);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  autorizar_ = new QPushButton(QStringLiteral("&Autorizar"), this);
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  autorizar_->setDefault(true);  // Enter
  botoes->addWidget(autorizar_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);

  connect(autorizar_, &QPushButton::clicked, this, [this] { autorizar(); });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);  // also Esc
  setMinimumWidth(340);
  senha_->setFocus();
}

void FrmAutoriza::setTitulo(const QString& titulo) {
  titulo_ = titulo;
  tituloLabel_->setText(titulo);
}

void FrmAutoriza::autorizar() {
  ResultadoAutorizacao r;
  try {
    r = operadores_.autorizar(titulo_, senha_->senha());
  } catch (const std::exception& e) {
    dialogs_.aviso(QStringLiteral("Não foi possível verificar a senha"),
                   QString::fromUtf8(e.what()));
    senha_->setFocus();
    return;
  }
  if (r.autorizado) {
    resultado_ = r;
    accept();
    return;
  }
  dialogs_.aviso(r.linha1, r.linha2);
  senha_->setFocus(Qt::OtherFocusReason);
  senha_->selectAll();
}

}  // namespace ventara
