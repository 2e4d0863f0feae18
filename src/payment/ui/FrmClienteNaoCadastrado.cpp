#include "payment/ui/FrmClienteNaoCadastrado.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace ventara {

FrmClienteNaoCadastrado::FrmClienteNaoCadastrado(ClienteNaoCadastrado& dados, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dados_(dados), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Panel9"));
  auto* grade = new QGridLayout(this);
  auto* titulo = new QLabel(QStringLiteral("Identificar Cliente"), this);
  QFont f = titulo->font();
  f.setBold(true);
  titulo->setFont(f);
  fechar_ = new QToolButton(this);
  fechar_->setText(QStringLiteral("X"));
  fechar_->setFocusPolicy(Qt::NoFocus);
  grade->addWidget(titulo, 0, 0, 1, 2);
  grade->addWidget(fechar_, 0, 2, Qt::AlignRight);

  nome_ = new QLineEdit(this);
  nome_->setObjectName(QStringLiteral("edNome"));
  nome_->setMaxLength(ClienteNaoCadastrado::kNomeMax);
  endereco_ = new QLineEdit(this);
  endereco_->setObjectName(QStringLiteral("edEnd"));
  endereco_->setMaxLength(ClienteNaoCadastrado::kEnderecoMax);
  documento_ = new QLineEdit(this);
  documento_->setObjectName(QStringLiteral("edDoc"));
  documento_->setMaxLength(ClienteNaoCadastrado::kDocumentoMax);
  documento_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), documento_));

  grade->addWidget(new QLabel(QStringLiteral("Nome / Razao Social"), this), 1, 0);
  grade->addWidget(nome_, 1, 1, 1, 2);
  grade->addWidget(new QLabel(QStringLiteral("Endereço"), this), 2, 0);
  grade->addWidget(endereco_, 2, 1, 1, 2);
  grade->addWidget(new QLabel(QStringLiteral("CPF / CNPJ:"), this), 3, 0);
  grade->addWidget(documento_, 3, 1, 1, 2);

  connect(nome_, &QLineEdit::textChanged, this, [this](const QString& t) { dados_.setNome(t); });
  connect(endereco_, &QLineEdit::textChanged, this, [this](const QString& t) { dados_.setEndereco(t); });
  connect(documento_, &QLineEdit::textChanged, this, [this](const QString& t) { dados_.setDocumento(t); });
  connect(fechar_, &QToolButton::clicked, this, [this] {
    nome_->clear();
    endereco_->clear();
    documento_->clear();
    dados_.limpar();
    sair();
  });
  for (QLineEdit* e : {nome_, endereco_, documento_}) e->installEventFilter(this);
  hide();
}

void FrmClienteNaoCadastrado::abrir() {
  nome_->clear();
  endereco_->clear();
  documento_->clear();
  dados_.limpar();
  show();
  nome_->setFocus(Qt::OtherFocusReason);
}

void FrmClienteNaoCadastrado::sair() {
  hide();
  if (aoSair) aoSair();
}

bool FrmClienteNaoCadastrado::documentoAceito() {
  if (validando_) return true;
  validando_ = true;
  const bool ok = dados_.validarDocumento(dialogs_);
  validando_ = false;
  if (!ok) documento_->setFocus(Qt::OtherFocusReason);
  return ok;
}

bool FrmClienteNaoCadastrado::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    const int k = ke->key();
    if (k == Qt::Key_Escape) {
      sair();
      return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      if (obj == nome_) endereco_->setFocus(Qt::TabFocusReason);
      else if (obj == endereco_) documento_->setFocus(Qt::TabFocusReason);
      else if (obj == documento_ && documentoAceito() && aoConcluir) aoConcluir();
      return true;
    }
  } else if (e->type() == QEvent::FocusOut && obj == documento_ && isVisible() && !validando_) {
    // Leaving a filled document field validates it; the focus comes back on failure.
    if (!dados_.documento().isEmpty() && !ClienteNaoCadastrado::documentoValido(dados_.documento())) {
      const auto* fe = static_cast<QFocusEvent*>(e);
      if (fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason) documentoAceito();
    }
  }
  return QWidget::eventFilter(obj, e);
}

}  // namespace ventara
