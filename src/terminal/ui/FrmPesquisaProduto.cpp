#include "terminal/ui/FrmPesquisaProduto.h"

#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/ui/Celula.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ventara {

namespace {
const QColor kCorAlternada(233, 231, 191);
constexpr int kColunas = 8;
constexpr int kDescricao = 2;
// Rows measured for the widths: the lots read so far, up to this many.
constexpr int kLinhasMedidas = 5000;

}  // namespace

FrmPesquisaProduto::FrmPesquisaProduto(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), tx_(tx), dialogs_(dialogs), pesquisa_(tx) {
  setModal(true);
  setObjectName(QStringLiteral("FrmPesquisaProduto"));
  setWindowTitle(QStringLiteral("Ventara - Pesquisa de Produtos"));
  resize(900, 520);

  auto* corpo = new QVBoxLayout(this);

  auto* topo = new QHBoxLayout();
  auto* modos = new QGroupBox(QStringLiteral("Pesquisa"), this);
  auto* lm = new QHBoxLayout(modos);
  const ModoPesquisa todos[3] = {ModoPesquisa::ComecaCom, ModoPesquisa::Contem, ModoPesquisa::TerminaCom};
  for (int i = 0; i < 3; ++i) {
    modos_[i] = new QRadioButton(legendaModo(todos[i]), modos);
    modos_[i]->setFocusPolicy(Qt::NoFocus);
    lm->addWidget(modos_[i]);
    connect(modos_[i], &QRadioButton::clicked, this, [this, m = todos[i]] { mudarModo(m); });
  }
  topo->addWidget(modos);

  auto* ticks = new QGroupBox(this);
  auto* lt = new QVBoxLayout(ticks);
  emFalta_ = new QCheckBox(QStringLiteral("Listar produtos em falta"), ticks);
  matPrima_ = new QCheckBox(QStringLiteral("Listar matéria prima"), ticks);
  consumo_ = new QCheckBox(QStringLiteral("Listar itens de consumo "), ticks);
  imobilizado_ = new QCheckBox(QStringLiteral("Listar itens do imobilizado"), ticks);
  for (QCheckBox* c : {emFalta_, matPrima_, consumo_, imobilizado_}) {
    c->setFocusPolicy(Qt::NoFocus);
    lt->addWidget(c);
  }
  connect(emFalta_, &QCheckBox::toggled, this, [this](bool marcado) {
    pesquisa_.alternarEmFalta(marcado);
    mostrar(0);
  });
  for (QCheckBox* c : {matPrima_, consumo_, imobilizado_})
    connect(c, &QCheckBox::toggled, this, &FrmPesquisaProduto::filtroAlterado);
  topo->addWidget(ticks);
  corpo->addLayout(topo);

  grade_ = new QTableWidget(0, 8, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels({QStringLiteral("CODIGO"), QStringLiteral("BARRAS"),
                                     QStringLiteral("DESCRIÇÃO"), QStringLiteral("LOCAL"),
                                     QStringLiteral("REF."), QStringLiteral("ESTOQUE"),
                                     QStringLiteral("UND"), QStringLiteral("PREÇO")});
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setTabKeyNavigation(false);
  grade_->verticalHeader()->hide();
  grade_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grade_->horizontalHeader()->setStretchLastSection(false);
  grade_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grade_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grade_->setAlternatingRowColors(true);
  QPalette p = grade_->palette();
  p.setColor(QPalette::AlternateBase, kCorAlternada);
  grade_->setPalette(p);
  grade_->installEventFilter(this);
  connect(grade_, &QTableWidget::currentCellChanged, this, &FrmPesquisaProduto::linhaAlterada);
  connect(grade_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (v >= grade_->verticalScrollBar()->maximum()) buscarMais();
  });
  connect(grade_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (grade_->currentRow() >= 0) accept();
  });
  corpo->addWidget(grade_, 1);

  auto* infoBox = new QGroupBox(QStringLiteral("Informações adcionais"), this);
  auto* li = new QVBoxLayout(infoBox);
  info_ = new QLabel(infoBox);
  info_->setTextFormat(Qt::PlainText);
  li->addWidget(info_);
  corpo->addWidget(infoBox);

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
    if (grade_->currentRow() >= 0) accept();
  });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);

  const ModoPesquisa inicial = PesquisaProduto::modoPadrao(tx_);
  pesquisa_.setModo(inicial);
  modos_[int(inicial) - 1]->setChecked(true);
  grade_->setFocus();
  mostrar(-1);
}

std::optional<ProdutoEscolhido> FrmPesquisaProduto::escolher(fb::Transaction& tx, Dialogs& dialogs,
                                                             QWidget* parent) {
  FrmPesquisaProduto f(tx, dialogs, parent);
  return f.executar();
}

std::optional<ProdutoEscolhido> FrmPesquisaProduto::executar() {
  QTimer::singleShot(50, this, [this] { abrirBusca(QString()); });
  if (exec() != QDialog::Accepted) return std::nullopt;
  const int i = grade_->currentRow();
  const auto& linhas = pesquisa_.linhas();
  if (i < 0 || size_t(i) >= linhas.size()) return std::nullopt;
  return ProdutoEscolhido{linhas[i].cod, linhas[i].codGrade};
}

void FrmPesquisaProduto::abrirBusca(const QString& inicial) {
  const QString texto =
      dialogs_.inputBox(QStringLiteral("Pesquisa de produtos"),
                        QStringLiteral("Entre com a descrição do produto desejado"), inicial,
                        QStringLiteral("Dorvali - Pesquisa"));
  if (texto.isEmpty()) return;
  const bool novaPesquisa = PesquisaProduto::temLetraOuDigito(texto);
  const int linha = pesquisa_.pesquisar(texto);
  if (novaPesquisa)
    mostrar(linha);
  else if (linha >= 0)
    grade_->setCurrentCell(linha, 0);
  grade_->setFocus();
}

void FrmPesquisaProduto::mostrar(int linhaAtual) {
  const auto& linhas = pesquisa_.linhas();
  {
    const QSignalBlocker bloqueio(grade_);
    grade_->clearContents();
    grade_->setRowCount(0);
  }
  acrescentar();
  if (!linhas.empty()) grade_->setCurrentCell(std::max(0, std::min(linhaAtual, int(linhas.size()) - 1)), 0);
  linhaAlterada();
}

void FrmPesquisaProduto::acrescentar() {
  const auto& linhas = pesquisa_.linhas();
  const int inicio = grade_->rowCount();
  grade_->setUpdatesEnabled(false);
  grade_->setRowCount(int(linhas.size()));
  for (int i = inicio; i < int(linhas.size()); ++i) {
    const LinhaProduto& l = linhas[i];
    grade_->setItem(i, 0, celula(l.cod));
    grade_->setItem(i, 1, celula(l.barras));
    grade_->setItem(i, 2, celula(l.descricao));
    grade_->setItem(i, 3, celula(l.local));
    grade_->setItem(i, 4, celula(l.referencia));
    grade_->setItem(i, 5, celula(formatMoney(l.estoque), true));
    grade_->setItem(i, 6, celula(l.und));
    grade_->setItem(i, 7, celula(formatMoney(l.preco), true));
  }
  medir(inicio);
  ajustarColunas(true);
  grade_->setUpdatesEnabled(true);
}

void FrmPesquisaProduto::medir(int de) {
  const QFontMetrics fm(grade_->font());
  const int margem = 2 * (grade_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade_) + 1) + 6;
  if (de == 0 || larguras_.empty()) {
    const QFontMetrics fh(grade_->horizontalHeader()->font());
    larguras_.assign(kColunas, 0);
    for (int c = 0; c < kColunas; ++c) {
      const QTableWidgetItem* titulo = grade_->horizontalHeaderItem(c);
      larguras_[size_t(c)] = fh.horizontalAdvance(titulo ? titulo->text() : QString()) + margem + 8;
    }
    // A barcode column is as wide as a 13-digit code even before one is listed.
    larguras_[1] = std::max(larguras_[1], fm.horizontalAdvance(QStringLiteral("7891234567890")) + margem);
    de = 0;
  }
  const int ate = std::min(grade_->rowCount(), kLinhasMedidas);
  for (int r = de; r < ate; ++r)
    for (int c = 0; c < kColunas; ++c)
      if (const QTableWidgetItem* it = grade_->item(r, c))
        larguras_[size_t(c)] = std::max(larguras_[size_t(c)], fm.horizontalAdvance(it->text()) + margem);
}

void FrmPesquisaProduto::ajustarColunas(bool crescer) {
  if (larguras_.empty()) medir(0);
  const std::vector<int>& l = larguras_;
  int outras = 0;
  for (int c = 0; c < kColunas; ++c)
    if (c != kDescricao) outras += l[size_t(c)];
  int livre = grade_->viewport()->width();
  if (crescer && outras + l[kDescricao] > livre) {
    const QScreen* tela = screen();
    const int limite = tela ? tela->availableGeometry().width() - 40 : width();
    const int nova = std::min(width() + outras + l[kDescricao] - livre, limite);
    if (nova > width()) resize(nova, height());  // its resizeEvent lays the columns out again
    livre = grade_->viewport()->width();
  }
  if (livre <= 0) return;
  QHeaderView* h = grade_->horizontalHeader();
  for (int c = 0; c < kColunas; ++c)
    if (c != kDescricao) h->resizeSection(c, l[size_t(c)]);
  h->resizeSection(kDescricao, std::max(livre - outras, 60));
}

void FrmPesquisaProduto::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (grade_) ajustarColunas(false);
}

void FrmPesquisaProduto::buscarMais() {
  if (!pesquisa_.temMais()) return;
  if (pesquisa_.buscarMais() > 0) acrescentar();
}

void FrmPesquisaProduto::mudarModo(ModoPesquisa m) {
  modos_[int(m) - 1]->setChecked(true);
  if (pesquisa_.modo() == m) return;
  pesquisa_.setModo(m);
  pesquisa_.refazer();
  mostrar(0);
}

void FrmPesquisaProduto::filtroAlterado() {
  FiltroPesquisa f = pesquisa_.filtro();
  f.materiaPrima = matPrima_->isChecked();
  f.consumo = consumo_->isChecked();
  f.imobilizado = imobilizado_->isChecked();
  pesquisa_.setFiltro(f);
  pesquisa_.refazer();
  mostrar(0);
}

void FrmPesquisaProduto::linhaAlterada() {
  // Near the end of what was read: read the next lines of the search.
  if (grade_->currentRow() >= grade_->rowCount() - 3) buscarMais();
  const int i = grade_->currentRow();
  const auto& linhas = pesquisa_.linhas();
  ok_->setEnabled(i >= 0 && size_t(i) < linhas.size());
  if (i < 0 || size_t(i) >= linhas.size()) {
    info_->clear();
    return;
  }
  const LinhaProduto& l = linhas[i];
  info_->setText(QStringLiteral("Marca: %1    Aplicação: %2    Estoque: %3")
                     .arg(l.marca, l.aplicacao.trimmed(), formatMoney(l.estoque)));
}

void FrmPesquisaProduto::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F5: mudarModo(ModoPesquisa::ComecaCom); return;
    case Qt::Key_F6: mudarModo(ModoPesquisa::Contem); return;
    case Qt::Key_F7: mudarModo(ModoPesquisa::TerminaCom); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (grade_->currentRow() >= 0) accept();
      return;
    default: break;
  }
  QDialog::keyPressEvent(e);  // Esc rejects
}

bool FrmPesquisaProduto::eventFilter(QObject* o, QEvent* e) {
  if (o == grade_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    if (t.size() == 1 && (t[0].isLetterOrNumber() || t[0] == u' ') &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      abrirBusca(t[0] == u' ' ? QString() : t.toUpper());
      return true;
    }
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_F5:
      case Qt::Key_F6:
      case Qt::Key_F7:
        keyPressEvent(k);
        return true;
      default: break;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace ventara
