#include "payment/ui/FrmSenha.h"

#include "common/Dialogs.h"
#include "common/ui/EditSenha.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace ventara {

namespace {
constexpr int kTamanhoNome = 15;   // TBUSER.NOME
constexpr int kTamanhoSenha = 10;  // TBUSER.SENHA
}  // namespace

FrmSenha::FrmSenha(Operadores& operadores, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), operadores_(operadores), dialogs_(dialogs) {
  setModal(true);
  setObjectName(QStringLiteral("frmSenha"));
  setWindowTitle(QStringLiteral("Identificação de usuário"));

  auto* corpo = new QVBoxLayout(this);
  corpo->setContentsMargins(0, 12, 0, 0);

  auto* campos = new QFormLayout();
  campos->setContentsMargins(16, 0, 16, 0);
  usuario_ = new QLineEdit(this);
  usuario_->setMaxLength(kTamanhoNome);
  usuario_->setValidator(new MaiusculasValidator(usuario_));
  senha_ = new EditSenha(this);
  senha_->setMaxLength(kTamanhoSenha);
  senha_->setMaiusculas(true);
  auto* lu = new QLabel(QStringLiteral("&Usuário:"), this);
  lu->setBuddy(usuario_);
  auto* ls = new QLabel(QStringLiteral("S&enha:"), this);
  ls->setBuddy(senha_);
  campos->addRow(lu, usuario_);
  campos->addRow(ls, senha_);
  corpo->addLayout(campos);

  auto* botoes = new QHBoxLayout();
  botoes->setContentsMargins(16, 0, 16, 0);
  botoes->addStretch(1);
  identificar_ = new QPushButton(QStringLiteral("&Identificar-se"), this);
  desistir_ = new QPushButton(QStringLiteral("&Desistir"), this);
  botoes->addWidget(identificar_);
  botoes->addWidget(desistir_);
  corpo->addLayout(botoes);

  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(false);
  status_->showMessage(QStringLiteral("Verifique a data do sistema!!!"));
  corpo->addWidget(status_);

  connect(identificar_, &QPushButton::clicked, this, [this] { identificar(); });
  connect(desistir_, &QPushButton::clicked, this, &QDialog::reject);  // also Esc

  // Enter moves from the name to the password, and from the password identifies.
  usuario_->installEventFilter(this);
  senha_->installEventFilter(this);
  setMinimumWidth(360);
  usuario_->setFocus();
}

bool FrmSenha::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (obj == usuario_) {
        senha_->setFocus(Qt::TabFocusReason);
        senha_->selectAll();
        return true;
      }
      if (obj == senha_) {
        identificar();
        return true;
      }
    }
  }
  return QDialog::eventFilter(obj, e);
}

void FrmSenha::identificar() {
  ResultadoLogin r;
  try {
    r = operadores_.login(usuario_->text(), senha_->senha());
  } catch (const std::exception& e) {
    dialogs_.aviso(QStringLiteral("Não foi possível identificar o usuário"),
                   QString::fromUtf8(e.what()));
    senha_->setFocus();
    return;
  }
  switch (r.status) {
    case ResultadoLogin::Status::Ok:
      operador_ = r.operador;
      accept();
      return;
    case ResultadoLogin::Status::UsuarioNaoCadastrado:
      dialogs_.aviso(QStringLiteral("Usuário nao cadastrado"));
      break;
    case ResultadoLogin::Status::SenhaIncorreta:
      dialogs_.aviso(QStringLiteral("Senha Incorreta"));
      break;
  }
  senha_->setFocus(Qt::OtherFocusReason);
  senha_->selectAll();
}

}  // namespace ventara
