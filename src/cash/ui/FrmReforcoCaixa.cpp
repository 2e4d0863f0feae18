#include "cash/ui/FrmReforcoCaixa.h"

#include "common/Format.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ventara::cash {

FrmReforcoCaixa::FrmReforcoCaixa(Contexto& ctx, TipoMovimento tipo, QWidget* parent)
    : QDialog(parent), sessao_(ctx, tipo) {
  setModal(true);
  setObjectName(QStringLiteral("frmReforcoCaixa"));
  setWindowTitle(sessao_.legenda());

  auto* corpo = new QVBoxLayout(this);
  painel_ = new QLabel(sessao_.titulo(), this);
  painel_->setObjectName(QStringLiteral("Panel1"));
  painel_->setAlignment(Qt::AlignCenter);
  QFont f = painel_->font();
  f.setPointSizeF(f.pointSizeF() * 1.4);
  f.setBold(true);
  painel_->setFont(f);
  corpo->addWidget(painel_);

  auto* grade = new QGridLayout();
  historico_ = new QLineEdit(this);
  historico_->setObjectName(QStringLiteral("edHistorico"));
  historico_->setMaxLength(40);
  valor_ = new QLineEdit(formatFloat(u"0.00", Decimal()), this);
  valor_->setObjectName(QStringLiteral("ceValor"));
  valor_->setAlignment(Qt::AlignRight);
  valor_->setMaxLength(15);
  auto* lh = new QLabel(QStringLiteral("Histórico:"), this);
  auto* lv = new QLabel(QStringLiteral("Valor:"), this);
  lh->setBuddy(historico_);
  lv->setBuddy(valor_);
  grade->addWidget(lh, 0, 0);
  grade->addWidget(historico_, 0, 1);
  grade->addWidget(lv, 1, 0);
  grade->addWidget(valor_, 1, 1);
  corpo->addLayout(grade);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  gravar_ = new QPushButton(QStringLiteral("&Gravar"), this);
  gravar_->setObjectName(QStringLiteral("btGravar"));
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancelar_->setObjectName(QStringLiteral("btCancelar"));
  for (QPushButton* b : {gravar_, cancelar_}) {
    b->setAutoDefault(false);
    botoes->addWidget(b);
  }
  corpo->addLayout(botoes);

  setTabOrder(historico_, valor_);
  setTabOrder(valor_, gravar_);
  setTabOrder(gravar_, cancelar_);
  connect(gravar_, &QPushButton::clicked, this, [this] { aoGravar(); });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
  for (QWidget* w : {static_cast<QWidget*>(historico_), static_cast<QWidget*>(valor_),
                     static_cast<QWidget*>(gravar_), static_cast<QWidget*>(cancelar_)})
    w->installEventFilter(this);
  resize(420, sizeHint().height());
}

void FrmReforcoCaixa::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  focar(historico_);
}

void FrmReforcoCaixa::focar(QLineEdit* campo) {
  campo->setFocus(Qt::OtherFocusReason);
  campo->selectAll();
}

bool FrmReforcoCaixa::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(obj, e);
  auto* k = static_cast<QKeyEvent*>(e);
  if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return QDialog::eventFilter(obj, e);
  switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* b = qobject_cast<QPushButton*>(obj)) {
        b->click();
        return true;
      }
      focusNextChild();
      return true;
    case Qt::Key_Escape:
      reject();
      return true;
    default:
      break;
  }
  if (obj == valor_ && k->text() == QLatin1String(".")) {
    valor_->insert(QStringLiteral(","));
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

void FrmReforcoCaixa::aoGravar() {
  if (gravando_) return;
  gravando_ = true;
  const auto r = sessao_.gravar(historico_->text(), valor_->text());
  gravando_ = false;
  if (r == ReforcoCaixa::Resultado::Gravado) {
    accept();
    return;
  }
  // A message window or the authorisation took the keyboard: back to this one.
  activateWindow();
  focar(sessao_.foco() == ReforcoCaixa::Campo::Historico ? historico_ : valor_);
}

}  // namespace ventara::cash
