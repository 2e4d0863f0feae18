#include "cash/ui/FrmDetVendas.h"

#include "common/Format.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara::cash {

namespace {

QTableWidget* grade(QWidget* pai, const char* nome, const QStringList& colunas) {
  auto* g = new QTableWidget(0, int(colunas.size()), pai);
  g->setObjectName(QString::fromLatin1(nome));
  g->setHorizontalHeaderLabels(colunas);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setAlternatingRowColors(true);
  g->verticalHeader()->hide();
  g->setTabKeyNavigation(false);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

void celula(QTableWidget* g, int l, int c, const QString& t, bool direita = false) {
  auto* it = new QTableWidgetItem(t);
  if (direita) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  g->setItem(l, c, it);
}

}  // namespace

FrmDetVendas::FrmDetVendas(const DetalheVenda& v, QWidget* parent) : QDialog(parent) {
  setModal(true);
  setObjectName(QStringLiteral("frmDetVendas"));
  setWindowTitle(QStringLiteral("Dorvali - Detalhe das vendas"));
  auto* corpo = new QVBoxLayout(this);
  auto* cab = new QLabel(QStringLiteral("Venda: %1    Data: %2    Hora: %3%4")
                             .arg(v.cod, v.data.toString(QStringLiteral("dd/MM/yyyy")),
                                  v.hora.toString(QStringLiteral("hh:mm:ss")),
                                  v.cancelada ? QStringLiteral("    VENDA CANCELADA") : QString()),
                         this);
  cab->setObjectName(QStringLiteral("lbVenda"));
  corpo->addWidget(cab);
  cliente_ = new QLabel(QStringLiteral("Cliente: %1 - %2").arg(v.cliente, v.nomeCliente), this);
  cliente_->setObjectName(QStringLiteral("lbCliente"));
  corpo->addWidget(cliente_);

  itens_ = grade(this, "gradeItens",
                 {QStringLiteral("PRODUTO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("PREÇO"), QStringLiteral("QNT"),
                  QStringLiteral("TOTAL")});
  itens_->setRowCount(int(v.itens.size()));
  for (int i = 0; i < int(v.itens.size()); ++i) {
    const auto& it = v.itens[size_t(i)];
    celula(itens_, i, 0, it.produto);
    celula(itens_, i, 1, it.descricao);
    celula(itens_, i, 2, formatMoney(it.preco), true);
    celula(itens_, i, 3, formatQty(it.quantidade), true);
    celula(itens_, i, 4, formatMoney(it.total), true);
  }
  itens_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  corpo->addWidget(itens_, 3);

  pagamentos_ = grade(this, "gradePagamentos", {QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR")});
  pagamentos_->setRowCount(int(v.pagamentos.size()));
  for (int i = 0; i < int(v.pagamentos.size()); ++i) {
    celula(pagamentos_, i, 0, v.pagamentos[size_t(i)].forma);
    celula(pagamentos_, i, 1, formatMoney(v.pagamentos[size_t(i)].valor), true);
  }
  pagamentos_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  corpo->addWidget(pagamentos_, 1);

  total_ = new QLabel(QStringLiteral("Total: ") + formatMoney(v.total), this);
  total_->setObjectName(QStringLiteral("lbTotal"));
  total_->setAlignment(Qt::AlignRight);
  QFont f = total_->font();
  f.setBold(true);
  total_->setFont(f);
  corpo->addWidget(total_);
  resize(640, 440);
  itens_->setFocus();
}

void FrmDetVendas::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace ventara::cash
