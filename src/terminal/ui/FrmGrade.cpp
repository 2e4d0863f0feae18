#include "terminal/ui/FrmGrade.h"

#include "common/Format.h"
#include "common/ui/Celula.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {

FrmGrade::FrmGrade(fb::Transaction& tx, const QString& codProduto, const QString& descricaoProduto,
                   Decimal quantidade, QWidget* parent)
    : QDialog(parent), linhas_(itensGrade(tx, codProduto, descricaoProduto)), quantidade_(quantidade) {
  setModal(true);
  setObjectName(QStringLiteral("FrmGrade"));
  setWindowTitle(QStringLiteral("Ventara - Grade do produto"));
  resize(640, 360);

  auto* corpo = new QVBoxLayout(this);
  grade_ = new QTableWidget(int(linhas_.size()), 5, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels({QStringLiteral("GRADE"), QStringLiteral("DESCRIÇÃO"),
                                     QStringLiteral("ESTOQUE"), QStringLiteral("UND"),
                                     QStringLiteral("PREÇO")});
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setTabKeyNavigation(false);
  grade_->verticalHeader()->hide();
  grade_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grade_->setAlternatingRowColors(true);
  QPalette p = grade_->palette();
  p.setColor(QPalette::AlternateBase, QColor(233, 231, 191));
  grade_->setPalette(p);
  for (int i = 0; i < int(linhas_.size()); ++i) {
    const LinhaProduto& l = linhas_[i];
    grade_->setItem(i, 0, celula(l.codGrade));
    grade_->setItem(i, 1, celula(l.descricao));
    grade_->setItem(i, 2, celula(formatMoney(l.estoque), true));
    grade_->setItem(i, 3, celula(l.und));
    grade_->setItem(i, 4, celula(formatMoney(l.preco), true));
  }
  corpo->addWidget(grade_, 1);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  ok_->setFocusPolicy(Qt::NoFocus);
  cancelar_->setFocusPolicy(Qt::NoFocus);
  botoes->addWidget(ok_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (ok_->isEnabled()) accept();
  });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
  connect(grade_, &QTableWidget::currentCellChanged, this, &FrmGrade::atualizarOk);

  if (!linhas_.empty()) grade_->setCurrentCell(0, 0);
  grade_->setFocus();
  atualizarOk();
}

std::optional<GradeEscolhida> FrmGrade::escolher(fb::Transaction& tx, const QString& codProduto,
                                                     const QString& descricaoProduto, Decimal quantidade,
                                                     QWidget* parent) {
  FrmGrade f(tx, codProduto, descricaoProduto, quantidade, parent);
  return f.executar();
}

std::optional<GradeEscolhida> FrmGrade::executar() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const int i = grade_->currentRow();
  if (i < 0 || size_t(i) >= linhas_.size() || !gradeEscolhivel(linhas_[i], quantidade_)) return std::nullopt;
  return GradeEscolhida{linhas_[i].codGrade, linhas_[i].descricao};
}

void FrmGrade::atualizarOk() {
  const int i = grade_->currentRow();
  ok_->setEnabled(i >= 0 && size_t(i) < linhas_.size() && gradeEscolhivel(linhas_[i], quantidade_));
}

void FrmGrade::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (ok_->isEnabled()) accept();
    return;
  }
  QDialog::keyPressEvent(e);  // Esc rejects
}

}  // namespace ventara
