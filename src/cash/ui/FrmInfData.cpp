#include "cash/ui/FrmInfData.h"

#include "common/Dialogs.h"

#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ventara::cash {

FrmInfData::FrmInfData(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setModal(true);
  setObjectName(QStringLiteral("FrmInfData"));
  setWindowTitle(QStringLiteral("Informe a data"));
  auto* corpo = new QVBoxLayout(this);
  auto* linha = new QHBoxLayout();
  data_ = new QLineEdit(this);
  data_->setObjectName(QStringLiteral("edData"));
  data_->setInputMask(QStringLiteral("99/99/9999; "));
  auto* rotulo = new QLabel(QStringLiteral("Data:"), this);
  rotulo->setBuddy(data_);
  linha->addWidget(rotulo);
  linha->addWidget(data_, 1);
  corpo->addLayout(linha);
  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  ok->setAutoDefault(false);
  cancelar->setAutoDefault(false);
  botoes->addWidget(ok);
  botoes->addWidget(cancelar);
  corpo->addLayout(botoes);
  connect(ok, &QPushButton::clicked, this, [this] { confirmar(); });
  connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
  data_->installEventFilter(this);
  data_->setFocus();
}

bool FrmInfData::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      confirmar();
      return true;
    }
    if (k == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(obj, e);
}

void FrmInfData::confirmar() {
  const QDate d = QDate::fromString(data_->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) {
    dialogs_.aviso(QStringLiteral("Data inválida"), QStringLiteral("Informe a data como dd/mm/aaaa"));
    activateWindow();
    data_->setFocus();
    data_->selectAll();
    return;
  }
  escolhida_ = d;
  accept();
}

std::optional<QDate> FrmInfData::pedir(Dialogs& dialogs, QWidget* parent) {
  FrmInfData janela(dialogs, parent);
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return janela.data();
}

}  // namespace ventara::cash
