#include "common/ui/FrmEntreTexto.h"

#include "common/ui/EditSenha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ventara {

namespace {
// Gaining the focus leaves the caret at the end of the text instead of selecting it,
// so typing adds to the initial text.
class EditSemSelecao : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    deselect();
    end(false);
  }
};
}  // namespace

FrmEntreTexto::FrmEntreTexto(const QString& heading, const QString& prompt, const QString& initial,
                             const QString& title, int maxLength, QWidget* parent)
    : QDialog(parent) {
  setModal(true);
  setWindowTitle(title);
  setObjectName(QStringLiteral("FrmEntreTexto"));

  auto* corpo = new QVBoxLayout(this);
  heading_ = new QLabel(heading, this);
  heading_->setTextFormat(Qt::PlainText);
  QFont f = heading_->font();
  f.setBold(true);
  heading_->setFont(f);
  prompt_ = new QLabel(prompt, this);
  prompt_->setTextFormat(Qt::PlainText);
  prompt_->setWordWrap(true);
  edit_ = new EditSemSelecao(this);
  if (maxLength > 0) edit_->setMaxLength(maxLength);
  edit_->setValidator(new MaiusculasValidator(edit_));
  edit_->setText(initial);  // the caret stays at its end
  edit_->setMinimumWidth(320);
  prompt_->setBuddy(edit_);

  corpo->addWidget(heading_);
  corpo->addWidget(prompt_);
  corpo->addWidget(edit_);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("&Ok"), this);
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  ok_->setDefault(true);  // Enter in the edit
  botoes->addWidget(ok_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);  // also Esc

  edit_->setFocus();
  edit_->deselect();
  edit_->end(false);
}

QString FrmEntreTexto::executar() {
  if (exec() != QDialog::Accepted) return QString();
  QString t = edit_->text();
  return t.isNull() ? QStringLiteral("") : t;
}

}  // namespace ventara
