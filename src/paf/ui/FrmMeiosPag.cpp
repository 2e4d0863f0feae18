#include "paf/ui/FrmMeiosPag.h"

#include "common/Clock.h"
#include "paf/ContextoMenuFiscal.h"
#include "paf/LeiturasEcf.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ventara {

FrmMeiosPag::FrmMeiosPag(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* parent)
    : QDialog(parent), ctx_(ctx), menuFiscal_(std::move(menuFiscal)) {
  setWindowTitle(QStringLiteral("Ventara - Meios de Pagamentos"));
  const QDate hoje = ctx.clock().today();
  di_ = new QDateEdit(QDate(hoje.year(), hoje.month(), 1), this);
  df_ = new QDateEdit(hoje, this);
  for (QDateEdit* d : {di_, df_}) {
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
  }
  relatorio_ = new QPushButton(QStringLiteral("&Relatório Meios de Pagamento"), this);
  fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
  for (QPushButton* b : {relatorio_, fechar_}) b->setAutoDefault(false);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Data Inicial"), di_);
  form->addRow(QStringLiteral("Data Final"), df_);
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(new QLabel(QStringLiteral("F5 - MENU FISCAL"), this));
  rodape->addStretch();
  rodape->addWidget(fechar_);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(relatorio_);
  v->addLayout(rodape);
  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
  connect(relatorio_, &QPushButton::clicked, this, [this] {
    setEnabled(false);
    relatorioMeiosPagamento(ctx_, di_->date(), df_->date());
    setEnabled(true);
    activateWindow();
    relatorio_->setFocus();
  });
  di_->setFocus();
}

void FrmMeiosPag::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
    if (menuFiscal_) menuFiscal_();
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace ventara
