#include "payment/ui/FrmDesconto.h"

#include "common/Format.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ventara {

FrmDesconto::FrmDesconto(QWidget* parent) : QDialog(parent) {
  setModal(true);
  setObjectName(QStringLiteral("frmDesconto"));
  setWindowTitle(QStringLiteral("Desconto"));
  auto* corpo = new QVBoxLayout(this);
  corpo->addWidget(new QLabel(QStringLiteral("Informe o Percentual de desconto"), this));
  auto* linha = new QHBoxLayout();
  percentual_ = new QLineEdit(QStringLiteral("0,00"), this);
  percentual_->setObjectName(QStringLiteral("edPercentual"));
  percentual_->setAlignment(Qt::AlignRight);
  percentual_->installEventFilter(this);
  linha->addWidget(percentual_, 1);
  linha->addWidget(new QLabel(QStringLiteral("%"), this));
  corpo->addLayout(linha);
  aplicar_ = new QPushButton(QStringLiteral("&Aplicar "), this);
  aplicar_->setObjectName(QStringLiteral("btAplicar"));
  aplicar_->setAutoDefault(false);
  corpo->addWidget(aplicar_);
  connect(aplicar_, &QPushButton::clicked, this, [this] { aplicar(); });
  percentual_->selectAll();
  percentual_->setFocus();
}

void FrmDesconto::aplicar() {
  const auto p = parseAmount(percentual_->text());
  if (!p || p->isNegative()) {
    percentual_->selectAll();
    percentual_->setFocus();
    return;
  }
  resultado_ = *p;
  accept();
}

bool FrmDesconto::eventFilter(QObject* obj, QEvent* e) {
  if (obj == percentual_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      aplicar();
      return true;
    }
    if (k->text() == QLatin1String("-")) return true;
    if (k->text() == QLatin1String(".")) {
      percentual_->insert(QStringLiteral(","));
      return true;
    }
  }
  return QDialog::eventFilter(obj, e);
}

std::optional<Decimal> FrmDesconto::pedir(QWidget* parent) {
  FrmDesconto janela(parent);
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return janela.percentual();
}

}  // namespace ventara
