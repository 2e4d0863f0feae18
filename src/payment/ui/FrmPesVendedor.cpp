#include "payment/ui/FrmPesVendedor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {

FrmPesVendedor::FrmPesVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), pesquisa_(tx, dialogs) {
  setModal(true);
  setObjectName(QStringLiteral("frmPesVendedor"));
  setWindowTitle(QStringLiteral("Dorvali - Selecione o Vendedor"));

  auto* corpo = new QVBoxLayout(this);
  grade_ = new QTableWidget(0, 2, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO"), QStringLiteral("NOME")});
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

  resize(480, 360);
  pesquisa_.listar();
  const auto& linhas = pesquisa_.linhas();
  grade_->setRowCount(int(linhas.size()));
  for (int i = 0; i < int(linhas.size()); ++i) {
    grade_->setItem(i, 0, new QTableWidgetItem(linhas[size_t(i)].cod));
    grade_->setItem(i, 1, new QTableWidgetItem(linhas[size_t(i)].nome));
  }
  mostrar();
  grade_->setFocus();
}

void FrmPesVendedor::mostrar() {
  const QSignalBlocker bloqueio(grade_);
  if (pesquisa_.atual() >= 0) {
    grade_->setCurrentCell(pesquisa_.atual(), 0);
    grade_->scrollToItem(grade_->item(pesquisa_.atual(), 0));
  }
}

void FrmPesVendedor::confirmar() {
  escolhido_ = pesquisa_.selecionado();
  if (!escolhido_) return;
  accept();
}

bool FrmPesVendedor::tratarTecla(QKeyEvent* e) {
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

bool FrmPesVendedor::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress && tratarTecla(static_cast<QKeyEvent*>(e))) return true;
  return QDialog::eventFilter(obj, e);
}

void FrmPesVendedor::keyPressEvent(QKeyEvent* e) {
  if (tratarTecla(e)) return;
  QDialog::keyPressEvent(e);
}

std::optional<Vendedor> escolherVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent) {
  FrmPesVendedor janela(tx, dialogs, parent);
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return janela.escolhido();
}

}  // namespace ventara
