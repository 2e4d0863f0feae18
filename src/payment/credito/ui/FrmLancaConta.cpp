#include "payment/credito/ui/FrmLancaConta.h"

#include "common/Format.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace ventara {

namespace {

QLineEdit* somenteLeitura(const QString& nome, const QString& texto, QWidget* pai) {
  auto* e = new QLineEdit(texto, pai);
  e->setObjectName(nome);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

// Leaving a field by the keyboard or the mouse (not when a message window takes the focus).
bool saida(QEvent* e) {
  if (e->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
  return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason;
}

}  // namespace

FrmLancaConta::FrmLancaConta(LancaConta& conta, QWidget* parent) : QDialog(parent), conta_(conta) {
  setModal(true);
  setObjectName(QStringLiteral("frmLancaConta"));
  setWindowTitle(QStringLiteral("Contas dos Clientes - Crediário"));
  setWindowFlag(Qt::WindowCloseButtonHint, false);

  const ContaParcelada& c = conta_.conta();
  auto* corpo = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  cliente_ = somenteLeitura(QStringLiteral("CLIENTE"), c.CLIENTE, this);
  nome_ = somenteLeitura(QStringLiteral("NOME"), c.NOME, this);
  valor_ = somenteLeitura(QStringLiteral("VALOR"), formatFloat(u"R$ 0.00", c.VALOR), this);
  historico_ = somenteLeitura(QStringLiteral("HISTORICO"), c.HISTORICO, this);
  form->addRow(QStringLiteral("Cliente"), cliente_);
  form->addRow(QStringLiteral("Nome"), nome_);
  form->addRow(QStringLiteral("Valor"), valor_);
  form->addRow(QStringLiteral("Histórico"), historico_);

  parcelas_ = new QLineEdit(this);
  parcelas_->setObjectName(QStringLiteral("PARCELAS"));
  parcelas_->setValidator(new QIntValidator(0, 999, parcelas_));
  periodo_ = new QLineEdit(QString::number(c.PERIODO), this);
  periodo_->setObjectName(QStringLiteral("PERIODO"));
  periodo_->setValidator(new QIntValidator(0, 9999, periodo_));
  tipo_ = new QComboBox(this);
  tipo_->setObjectName(QStringLiteral("TIPO"));
  tipo_->setEditable(true);
  tipo_->addItems({QString(), QStringLiteral("CARNE"), QStringLiteral("CREDIARIO"), QStringLiteral("PROMISSORIA")});
  data_ = new QLineEdit(conta_.dataConta().toString(QStringLiteral("dd/MM/yyyy")), this);
  data_->setObjectName(QStringLiteral("LANCA"));
  data_->setInputMask(QStringLiteral("99/99/9999"));
  form->addRow(QStringLiteral("N° Parcelas"), parcelas_);
  form->addRow(QStringLiteral("Período"), periodo_);
  form->addRow(QStringLiteral("Documento"), tipo_);
  form->addRow(QStringLiteral("Data da conta"), data_);
  corpo->addLayout(form);

  grade_ = new QTableWidget(0, 3, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels(
      {QStringLiteral("Num. do Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
  grade_->verticalHeader()->hide();
  // The number and the due date take what their titles and texts need; the value the rest.
  grade_->horizontalHeader()->setSectionResizeMode(kColDocumento, QHeaderView::ResizeToContents);
  grade_->horizontalHeader()->setSectionResizeMode(kColVencimento, QHeaderView::ResizeToContents);
  grade_->horizontalHeader()->setSectionResizeMode(kColValor, QHeaderView::Stretch);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
  grade_->setTabKeyNavigation(false);
  corpo->addWidget(grade_, 1);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  gravar_ = new QPushButton(QStringLiteral("&Gravar"), this);
  gravar_->setObjectName(QStringLiteral("btGravar"));
  gravar_->setEnabled(false);
  gravar_->setAutoDefault(false);
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancelar_->setObjectName(QStringLiteral("btCancelar"));
  cancelar_->setAutoDefault(false);
  botoes->addWidget(gravar_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);

  setTabOrder(parcelas_, periodo_);
  setTabOrder(periodo_, tipo_);
  setTabOrder(tipo_, data_);
  setTabOrder(data_, grade_);
  setTabOrder(grade_, gravar_);
  setTabOrder(gravar_, cancelar_);

  for (QWidget* w : {static_cast<QWidget*>(parcelas_), static_cast<QWidget*>(periodo_),
                     static_cast<QWidget*>(tipo_), static_cast<QWidget*>(data_), static_cast<QWidget*>(grade_)})
    w->installEventFilter(this);
  if (tipo_->lineEdit()) tipo_->lineEdit()->installEventFilter(this);

  connect(grade_, &QTableWidget::itemChanged, this, &FrmLancaConta::itemEditado);
  connect(gravar_, &QPushButton::clicked, this, &FrmLancaConta::clicouGravar);
  connect(cancelar_, &QPushButton::clicked, this, &FrmLancaConta::clicouCancelar);
  parcelas_->setFocus();
  resize(560, 460);
}

bool FrmLancaConta::executar(LancaConta& conta, QWidget* parent) {
  if (!conta.terminado() && !conta.aberta() && !conta.abrir()) return false;
  if (conta.terminado()) return conta.fim() == LancaConta::Fim::Sim;
  FrmLancaConta janela(conta, parent);
  janela.exec();
  return conta.fim() == LancaConta::Fim::Sim;
}

void FrmLancaConta::done(int r) {
  // Only an ended account closes the window (Esc and any other close are refused).
  if (!conta_.terminado()) return;
  fechando_ = true;
  QDialog::done(r);
}

void FrmLancaConta::closeEvent(QCloseEvent* e) {
  if (!conta_.terminado()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void FrmLancaConta::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) return;  // refused: "&Cancelar" asks first
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    QWidget* f = focusWidget();
    if (f == gravar_ || f == cancelar_) {
      static_cast<QPushButton*>(f)->click();
      return;
    }
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool FrmLancaConta::eventFilter(QObject* obj, QEvent* e) {
  if (fechando_ || conta_.terminado() || movendo_) return QDialog::eventFilter(obj, e);
  const bool tipo = obj == tipo_ || (tipo_->lineEdit() && obj == tipo_->lineEdit());
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return QDialog::eventFilter(obj, e);
    // Enter leaves the field: its check runs here, then the focus moves on
    // without running it again.
    QWidget* proximo = nullptr;
    if (obj == grade_) {
      if (gravar_->isEnabled()) proximo = gravar_;
    } else if (obj == parcelas_) {
      proximo = periodo_;
    } else if (obj == periodo_) {
      sairPeriodo();
      if (conta_.terminado() || !conta_.gerado()) return true;
      proximo = grade_;
    } else if (tipo) {
      sairTipo();
      proximo = data_;
    } else if (obj == data_) {
      if (!sairData()) return true;
      proximo = grade_->rowCount() > 0 ? static_cast<QWidget*>(grade_) : parcelas_;
    } else {
      return QDialog::eventFilter(obj, e);
    }
    if (proximo) {
      movendo_ = true;
      proximo->setFocus(Qt::OtherFocusReason);
      movendo_ = false;
      if (proximo == grade_ && grade_->rowCount() > 0 && grade_->currentRow() < 0)
        grade_->setCurrentCell(0, kColValor);
    }
    return true;
  }
  if (saida(e)) {
    // Going back to "N° Parcelas" does not judge the period: the operator is
    // about to give the number it needs.
    if (obj == periodo_ && QApplication::focusWidget() != parcelas_) sairPeriodo();
    else if (tipo) sairTipo();
    else if (obj == data_) sairData();
  }
  return QDialog::eventFilter(obj, e);
}

void FrmLancaConta::sairPeriodo() {
  if (conta_.terminado()) return;
  const LancaConta::Fim fim = conta_.sairPeriodo(parcelas_->text().toInt(), periodo_->text().toInt());
  mostrarParcelas();
  if (fim != LancaConta::Fim::Continua) {
    terminarSePreciso();
    return;
  }
  gravar_->setEnabled(conta_.gerado());
}

void FrmLancaConta::sairTipo() { conta_.setDocumento(tipo_->currentText()); }

bool FrmLancaConta::sairData() {
  if (conta_.setDataConta(data_->text())) return true;
  QTimer::singleShot(0, data_, [this] { data_->setFocus(); });
  return false;
}

void FrmLancaConta::mostrarParcelas() {
  atualizando_ = true;
  const auto& ps = conta_.parcelas();
  grade_->setRowCount(int(ps.size()));
  for (int i = 0; i < int(ps.size()); ++i) {
    const ParcelaConta& p = ps[size_t(i)];
    auto* cod = new QTableWidgetItem(p.cod);
    cod->setFlags(cod->flags() & ~Qt::ItemIsEditable);
    grade_->setItem(i, kColDocumento, cod);
    grade_->setItem(i, kColVencimento, new QTableWidgetItem(p.vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
    auto* valor = new QTableWidgetItem(formatMoney(p.valor));
    valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grade_->setItem(i, kColValor, valor);
  }
  atualizando_ = false;
}

void FrmLancaConta::itemEditado(QTableWidgetItem* item) {
  if (atualizando_ || conta_.terminado()) return;
  // Judged once the cell's editor has closed: a message shown while the grid is
  // still handing over the editor's text takes the focus from the editor, which
  // the grid then destroys under the key press still being handled.
  const int linha = item->row(), coluna = item->column();
  const QString texto = item->text();
  QTimer::singleShot(0, this, [this, linha, coluna, texto] { aplicarEdicao(linha, coluna, texto); });
}

void FrmLancaConta::aplicarEdicao(int linha, int coluna, const QString& texto) {
  if (conta_.terminado()) return;
  const int r = grade_->currentRow(), c = grade_->currentColumn();
  bool aceita = true;
  if (coluna == kColValor) {
    const auto v = parseAmount(texto);
    aceita = conta_.editarValor(linha, v ? *v : Decimal());  // a text that is no amount: refused with the reason
  } else if (coluna == kColVencimento) {
    aceita = conta_.editarVencimento(linha, QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy")));
  }
  if (conta_.terminado()) {
    terminarSePreciso();
    return;
  }
  // The grid shows what the model kept (an edit refused or discarded reverts);
  // after a refusal the operator is back on the cell he typed in.
  mostrarParcelas();
  if (aceita) {
    grade_->setCurrentCell(r, c);
    return;
  }
  grade_->setCurrentCell(linha, coluna);
  grade_->setFocus(Qt::OtherFocusReason);
}

void FrmLancaConta::clicouGravar() {
  conta_.gravar();
  terminarSePreciso();
}

void FrmLancaConta::clicouCancelar() {
  conta_.cancelar();
  terminarSePreciso();
}

void FrmLancaConta::terminarSePreciso() {
  if (!conta_.terminado()) return;
  done(conta_.fim() == LancaConta::Fim::Sim ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace ventara
