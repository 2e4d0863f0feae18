/*
 * Builds and drives the list frame that the cancellation and reprint windows derive from. mostrar
 * owns the list of sales and fills the grid row by row in the same order, so a grid row index is
 * also an index into vendas_; selecionada and detalhes rely on that. Subclasses add their buttons
 * to botoes() and their rows to corpo(). They call voltarAGrade after each action so keys keep
 * reaching the grid.
 */
#include "fiscal/posvenda/ui/JanelaVendas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cash/ConsultaCaixa.h"
#include "cash/ui/FrmDetVendas.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "store/firebird/Firebird.h"

namespace ventara {

JanelaVendas::JanelaVendas(fb::Database& db, Dialogs& dialogs, QWidget* parent, const QString& nome,
                           const QString& titulo)
    : QDialog(parent), db_(db), dialogs_(dialogs) {
  setModal(true);
  setObjectName(nome);
  setWindowTitle(titulo);
  corpo_ = new QVBoxLayout(this);
  grade_ = new QTableWidget(0, 6, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("HORA"), QStringLiteral("CLIENTE"),
                                     QStringLiteral("VAL. BRUTO"), QStringLiteral("DESCONTO"),
                                     QStringLiteral("TOTAL")});
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->verticalHeader()->hide();
  // Only CLIENTE (column 2) stretches; the other columns keep their width.
  grade_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  // Tab leaves the grid for the buttons instead of moving between cells.
  grade_->setTabKeyNavigation(false);
  grade_->installEventFilter(this);
  corpo_->addWidget(grade_, 1);

  botoes_ = new QHBoxLayout();
  botoes_->addStretch(1);
  detalhes_ = new QPushButton(QStringLiteral("Detalhes &Venda"), this);
  detalhes_->setObjectName(QStringLiteral("btnDetalhes"));
  // As the default button, it is pressed by Enter wherever a child does not consume the key.
  detalhes_->setDefault(true);
  fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
  fechar_->setObjectName(QStringLiteral("btnFechar"));
  fechar_->setAutoDefault(false);
  botoes_->addWidget(detalhes_);
  botoes_->addWidget(fechar_);
  corpo_->addLayout(botoes_);

  connect(detalhes_, &QPushButton::clicked, this, [this] { detalhes(); });
  connect(grade_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { detalhes(); });
  // Closing rejects the dialog, the same path QDialog takes on Esc.
  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 380);
}

QColor JanelaVendas::corPar() { return QColor(233, 231, 191); }

const VendaListada* JanelaVendas::selecionada() const {
  const int l = grade_->currentRow();
  // currentRow is -1 when no cell is current, which gives null.
  if (l < 0 || l >= int(vendas_.size())) return nullptr;
  return &vendas_[size_t(l)];
}

void JanelaVendas::mostrar(std::vector<VendaListada> vendas) {
  vendas_ = std::move(vendas);
  // The row count is set to the list size before the items are set, so rows left over from a
  // longer list are dropped.
  grade_->setRowCount(int(vendas_.size()));
  for (int l = 0; l < int(vendas_.size()); ++l) {
    const VendaListada& v = vendas_[size_t(l)];
    const QStringList textos{v.data.toString(QStringLiteral("dd/MM/yyyy")), v.hora.toString(QStringLiteral("HH:mm:ss")),
                             v.cliente, formatMoney(v.valorBruto), formatMoney(v.desconto),
                             formatMoney(v.valorLiquido)};
    for (int c = 0; c < textos.size(); ++c) {
      auto* item = new QTableWidgetItem(textos[c]);
      // Columns 3 to 5 hold the amounts and are right-aligned.
      if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Record numbers count from 1: the even ones are pale yellow.
      if ((l + 1) % 2 == 0) item->setBackground(corPar());
      grade_->setItem(l, c, item);
    }
  }
  // The newest sale (first row) becomes current, so a button works at once without a click.
  if (!vendas_.empty()) grade_->setCurrentCell(0, 0);
  voltarAGrade();
}

void JanelaVendas::voltarAGrade() { grade_->setFocus(Qt::OtherFocusReason); }

void JanelaVendas::detalhes() {
  if (const VendaListada* v = selecionada()) {
    try {
      // The detail is read and the transaction committed before its window opens, so no
      // transaction stays open while the operator reads. A code with no detail opens no window.
      fb::Transaction tx(db_);
      const std::optional<cash::DetalheVenda> d = cash::lerDetalheVenda(tx, v->cod);
      tx.commit();
      if (d) {
        cash::FrmDetVendas janela(*d, this);
        janela.exec();
      }
    } catch (const std::exception& e) {
      dialogs_.aviso(QString::fromUtf8(e.what()));
    }
  }
  voltarAGrade();
}

bool JanelaVendas::eventFilter(QObject* o, QEvent* e) {
  if (o == grade_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    // Consumed so the key does not also reach the dialog and press the default button a second
    // time.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      detalhes();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace ventara
