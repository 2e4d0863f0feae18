#include "terminal/ui/FrmAndamento.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/ui/Celula.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace ventara {

namespace {
const QColor kCorAlternada(233, 231, 191);

QTableWidget* novaGrade(QWidget* pai, const QStringList& titulos) {
  auto* g = new QTableWidget(0, int(titulos.size()), pai);
  g->setHorizontalHeaderLabels(titulos);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setTabKeyNavigation(false);
  g->verticalHeader()->hide();
  // Every second row (the 2nd, 4th ...) on the shaded colour.
  g->setAlternatingRowColors(true);
  QPalette p = g->palette();
  p.setColor(QPalette::AlternateBase, kCorAlternada);
  g->setPalette(p);
  return g;
}


QString reais(Decimal v) { return formatFloat(u"R$ 0.00", v); }
}  // namespace

FrmAndamento::FrmAndamento(fb::Database& db, Dialogs& dialogs, const Clock& clock, QWidget* parent)
    : QDialog(parent), andamento_(db), dialogs_(dialogs) {
  setModal(true);
  setObjectName(QStringLiteral("FrmAndamento"));
  setWindowTitle(QStringLiteral("Ventara - Abrir vendas em andamento"));
  resize(780, 560);

  auto* corpo = new QVBoxLayout(this);

  auto* topo = new QHBoxLayout();
  auto* rotuloData = new QLabel(QStringLiteral("Data inicial"), this);
  data_ = new QDateEdit(Andamento::dataInicial(clock.today()), this);
  data_->setObjectName(QStringLiteral("dataInicial"));
  data_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  data_->setCalendarPopup(true);
  rotuloData->setBuddy(data_);
  topo->addWidget(rotuloData);
  topo->addWidget(data_);
  topo->addStretch(1);
  corpo->addLayout(topo);

  auto* caixaVendas = new QGroupBox(QStringLiteral("Seleciona a venda"), this);
  auto* lv = new QVBoxLayout(caixaVendas);
  vendas_ = novaGrade(caixaVendas, {QStringLiteral("COD"), QStringLiteral("DATA"),
                                    QStringLiteral("NOME"), QStringLiteral("VALOR")});
  vendas_->setObjectName(QStringLiteral("vendas"));
  vendas_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  lv->addWidget(vendas_);
  corpo->addWidget(caixaVendas, 1);

  auto* caixaItens = new QGroupBox(QStringLiteral("Detalhes das vendas"), this);
  auto* li = new QVBoxLayout(caixaItens);
  itens_ = novaGrade(caixaItens, {QStringLiteral("PRODUTO"), QStringLiteral("DESCRIÇÃO"),
                                  QStringLiteral("PREÇO"), QStringLiteral("QNT"), QStringLiteral("UND"),
                                  QStringLiteral("TOTAL")});
  itens_->setObjectName(QStringLiteral("itens"));
  itens_->setFocusPolicy(Qt::NoFocus);
  itens_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  li->addWidget(itens_);
  corpo->addWidget(caixaItens, 1);

  auto* botoes = new QHBoxLayout();
  imprimir_ = new QPushButton(QStringLiteral("&Imprimir"), this);
  cupom_ = new QCheckBox(QStringLiteral("Formato cupom"), this);
  // Enabled once the window is told how to print a note.
  imprimir_->setEnabled(false);
  cupom_->setEnabled(false);
  apagar_ = new QPushButton(QStringLiteral("Apaga&r"), this);
  abrir_ = new QPushButton(QStringLiteral("&Abrir "), this);
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  for (QPushButton* b : {imprimir_, apagar_, abrir_, cancelar_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  botoes->addWidget(imprimir_);
  botoes->addWidget(cupom_);
  botoes->addStretch(1);
  botoes->addWidget(apagar_);
  botoes->addWidget(abrir_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);

  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(false);
  corpo->addWidget(status_);

  connect(abrir_, &QPushButton::clicked, this, [this] {
    if (abrir_->isEnabled()) accept();
  });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
  connect(imprimir_, &QPushButton::clicked, this, [this] {
    const int i = vendas_->currentRow();
    if (imprimirNota_ && i >= 0 && size_t(i) < lista_.size()) imprimirNota_(lista_[i].id, cupom_->isChecked());
  });
  connect(apagar_, &QPushButton::clicked, this, &FrmAndamento::apagarSelecionada);
  connect(vendas_, &QTableWidget::currentCellChanged, this, &FrmAndamento::vendaSelecionada);
  connect(vendas_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (abrir_->isEnabled()) accept();
  });
  connect(data_, &QDateEdit::editingFinished, this, [this] {
    if (data_->property("lida").toDate() != data_->date()) relerComAviso();
  });
  vendas_->installEventFilter(this);
  data_->installEventFilter(this);

  reler();
  vendas_->setFocus();
}

std::optional<VendaAndamento> FrmAndamento::escolher(fb::Database& db, Dialogs& dialogs, const Clock& clock,
                                                     QWidget* parent, Impressao imprimir) {
  FrmAndamento f(db, dialogs, clock, parent);
  f.setImpressao(std::move(imprimir));
  return f.executar();
}

void FrmAndamento::setImpressao(Impressao imprimir) {
  imprimirNota_ = std::move(imprimir);
  imprimir_->setEnabled(bool(imprimirNota_));
  cupom_->setEnabled(bool(imprimirNota_));
}

std::optional<VendaAndamento> FrmAndamento::executar() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const int i = vendas_->currentRow();
  if (i < 0 || size_t(i) >= lista_.size()) return std::nullopt;
  return lista_[i];
}

void FrmAndamento::reler() {
  const QDate desde = data_->date();
  data_->setProperty("lida", desde);
  const int64_t anterior =
      vendas_->currentRow() >= 0 && size_t(vendas_->currentRow()) < lista_.size() ? lista_[vendas_->currentRow()].id : -1;
  // A failure is not an empty list: it goes to the caller (the opening of the
  // window) or to the operator (a new date).
  lista_ = andamento_.listar(desde);
  comItens_ = andamento_.comItens(desde);
  const QSignalBlocker bloqueio(vendas_);
  vendas_->clearContents();
  vendas_->setRowCount(int(lista_.size()));
  int atual = lista_.empty() ? -1 : 0;
  for (int i = 0; i < int(lista_.size()); ++i) {
    const VendaAndamento& v = lista_[i];
    vendas_->setItem(i, 0, celula(v.cod));
    vendas_->setItem(i, 1, celula(v.data.toString(QStringLiteral("dd/MM/yyyy"))));
    vendas_->setItem(i, 2, celula(v.nome));
    vendas_->setItem(i, 3, celula(reais(v.valor), true));
    if (v.id == anterior) atual = i;
  }
  if (atual >= 0) vendas_->setCurrentCell(atual, 0);
  vendaSelecionada();
}

void FrmAndamento::relerComAviso() {
  try {
    reler();
  } catch (const std::exception& e) {
    dialogs_.aviso(QStringLiteral("Erro ao ler as vendas em andamento"), QString::fromUtf8(e.what()));
  }
}

void FrmAndamento::vendaSelecionada() {
  const int i = vendas_->currentRow();
  std::vector<ItemAndamento> itens;
  if (i >= 0 && size_t(i) < lista_.size()) {
    try {
      itens = andamento_.itens(lista_[i].id);
    } catch (const std::exception& e) {
      itens.clear();
      dialogs_.aviso(QStringLiteral("Erro ao ler os itens da venda em andamento"), QString::fromUtf8(e.what()));
    }
  }
  itens_->clearContents();
  itens_->setRowCount(int(itens.size()));
  for (int r = 0; r < int(itens.size()); ++r) {
    const ItemAndamento& it = itens[r];
    itens_->setItem(r, 0, celula(it.produto));
    itens_->setItem(r, 1, celula(it.descricao));
    itens_->setItem(r, 2, celula(reais(it.preco), true));
    itens_->setItem(r, 3, celula(formatFloat(u"0.000", it.quantidade), true));
    itens_->setItem(r, 4, celula(it.und));
    itens_->setItem(r, 5, celula(reais(it.totalBruto), true));
  }
  atualizarAbrir();
}

void FrmAndamento::atualizarAbrir() {
  const int i = vendas_->currentRow();
  const bool valida = i >= 0 && size_t(i) < lista_.size();
  abrir_->setEnabled(valida && std::find(comItens_.begin(), comItens_.end(), lista_[i].id) != comItens_.end());
  apagar_->setEnabled(valida);
}

void FrmAndamento::apagarSelecionada() {
  const int i = vendas_->currentRow();
  if (i < 0 || size_t(i) >= lista_.size()) return;
  if (!dialogs_.pergunta(QStringLiteral("Apagar o Registo?"))) return;
  andamento_.apagar(lista_[i].id);
  relerComAviso();
}

bool FrmAndamento::eventFilter(QObject* o, QEvent* e) {
  if (o == vendas_) {
    if (e->type() == QEvent::FocusIn)
      status_->showMessage(QStringLiteral("Selecione o Orçamento desejado e pressione ENTER..."));
    else if (e->type() == QEvent::FocusOut)
      status_->clearMessage();
    else if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (abrir_->isEnabled()) accept();
        return true;
      }
    }
  } else if (o == data_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      relerComAviso();
      vendas_->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace ventara
