#include "payment/ui/FrmPesTroca.h"

#include "common/Format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {

FrmPesTroca::FrmPesTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), pesquisa_(tx, dialogs) {
  setModal(true);
  setObjectName(QStringLiteral("frmPesTroca"));
  setWindowTitle(QStringLiteral("Dorvali - Trocas Pendentes"));

  auto* corpo = new QVBoxLayout(this);
  grade_ = new QTableWidget(0, 4, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels({QStringLiteral("VENDA"), QStringLiteral("CUPOM"), QStringLiteral("DATA"), QStringLiteral("TOTAL")});
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setAlternatingRowColors(true);
  grade_->verticalHeader()->hide();
  grade_->horizontalHeader()->setStretchLastSection(true);
  grade_->setTabKeyNavigation(false);
  corpo->addWidget(grade_, 1);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  ok_->setAutoDefault(false);
  cancelar_->setAutoDefault(false);
  botoes->addWidget(ok_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);

  connect(grade_, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) { pesquisa_.setAtual(linha); });
  connect(grade_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { confirmar(); });
  connect(ok_, &QPushButton::clicked, this, [this] { confirmar(); });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
  for (QWidget* w : {static_cast<QWidget*>(grade_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancelar_)})
    w->installEventFilter(this);

  resize(520, 360);
  pesquisa_.listar();
  const auto& linhas = pesquisa_.linhas();
  grade_->setRowCount(int(linhas.size()));
  for (int i = 0; i < int(linhas.size()); ++i) {
    const Troca& t = linhas[size_t(i)];
    grade_->setItem(i, 0, new QTableWidgetItem(t.venda));
    grade_->setItem(i, 1, new QTableWidgetItem(t.coo));
    grade_->setItem(i, 2, new QTableWidgetItem(t.data.isValid() ? t.data.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
    auto* total = new QTableWidgetItem(formatMoney(t.total));
    total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grade_->setItem(i, 3, total);
  }
  mostrar();
  grade_->setFocus();
}

void FrmPesTroca::mostrar() {
  const QSignalBlocker bloqueio(grade_);
  if (pesquisa_.atual() >= 0) {
    grade_->setCurrentCell(pesquisa_.atual(), 0);
    grade_->scrollToItem(grade_->item(pesquisa_.atual(), 0));
  }
}

void FrmPesTroca::confirmar() {
  escolhido_ = pesquisa_.selecionado();
  if (!escolhido_) return;
  accept();
}

bool FrmPesTroca::tratarTecla(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      confirmar();
      return true;
    case Qt::Key_Escape:
      reject();
      return true;
    default:
      break;
  }
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = e->text();
  if (t.size() != 1 || !t.front().isLetterOrNumber()) return false;
  pesquisa_.tecla(t.front());
  mostrar();
  return true;
}

bool FrmPesTroca::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress && tratarTecla(static_cast<QKeyEvent*>(e))) return true;
  return QDialog::eventFilter(obj, e);
}

void FrmPesTroca::keyPressEvent(QKeyEvent* e) {
  if (tratarTecla(e)) return;
  QDialog::keyPressEvent(e);
}

std::optional<Troca> escolherTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent) {
  FrmPesTroca janela(tx, dialogs, parent);
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return janela.escolhido();
}

}  // namespace ventara
