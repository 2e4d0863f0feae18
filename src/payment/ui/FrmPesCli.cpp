#include "payment/ui/FrmPesCli.h"

#include "common/Documents.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ventara {

namespace {

// The CPF column shows eleven digits as 999.999.999-00; anything else as stored.
QString cpfDaLista(const QString& cpf) {
  const QString t = cpf.trimmed();
  return t.size() == 11 ? formatarCPFCNPJ(t) : t;
}

constexpr int kNome = 0, kEndereco = 1, kCpf = 2, kApelido = 3;
// Rows measured for the widths: enough for a shop's list, cheap for a long one.
constexpr int kLinhasMedidas = 5000;

}  // namespace

FrmPesCli::FrmPesCli(fb::Transaction& tx, Dialogs& dialogs, bool atacado, QWidget* parent)
    : QDialog(parent), pesquisa_(tx, dialogs), atacado_(atacado) {
  setModal(true);
  setObjectName(QStringLiteral("frmPesCli"));
  setWindowTitle(QStringLiteral("Dorvali - Pesquisa de Clientes"));

  auto* corpo = new QVBoxLayout(this);
  auto* opcoes = new QHBoxLayout();
  fonetica_ = new QCheckBox(QStringLiteral("Usar Busca Fonética"), this);
  pesquisarFonetico_ = new QRadioButton(QStringLiteral("Pesquisar Foneticamente"), this);
  filtroFonetico_ = new QRadioButton(QStringLiteral("Filtro fonétco"), this);
  pesquisarFonetico_->setChecked(true);
  pesquisarFonetico_->setEnabled(false);
  filtroFonetico_->setEnabled(false);
  opcoes->addWidget(fonetica_);
  opcoes->addWidget(pesquisarFonetico_);
  opcoes->addWidget(filtroFonetico_);
  opcoes->addStretch(1);
  corpo->addLayout(opcoes);

  grade_ = new QTableWidget(0, 4, this);
  grade_->setHorizontalHeaderLabels(
      {QStringLiteral("NOME"), QStringLiteral("ENDEREÇO"), QStringLiteral("CPF"), QStringLiteral("APELIDO")});
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setAlternatingRowColors(true);
  grade_->verticalHeader()->hide();
  grade_->horizontalHeader()->setStretchLastSection(false);
  grade_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grade_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grade_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grade_->setTabKeyNavigation(false);
  corpo->addWidget(grade_, 1);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
  ok_->setAutoDefault(false);
  cancelar_->setAutoDefault(false);
  botoes->addWidget(ok_);
  botoes->addWidget(cancelar_);
  corpo->addLayout(botoes);

  auto* barra = new QStatusBar(this);
  barra->setSizeGripEnabled(false);
  barra->addWidget(new QLabel(QStringLiteral("Digite a informação desejada para pesquisar"), barra), 2);
  barra->addWidget(new QLabel(QStringLiteral("ENTER - CONFIRMAR"), barra), 1);
  barra->addWidget(new QLabel(QStringLiteral("ESC - CANCELAR"), barra), 1);
  modo_ = new QLabel(barra);
  barra->addWidget(modo_, 1);
  corpo->addWidget(barra);

  connect(fonetica_, &QCheckBox::toggled, this, [this](bool ligado) {
    pesquisarFonetico_->setEnabled(ligado);
    filtroFonetico_->setEnabled(ligado);
    pesquisa_.setBuscaFonetica(ligado);
    grade_->setFocus();
  });
  connect(filtroFonetico_, &QRadioButton::toggled, this, [this](bool ligado) {
    pesquisa_.setFiltroFonetico(ligado);
    grade_->setFocus();
  });
  connect(grade_, &QTableWidget::currentCellChanged, this,
          [this](int linha, int, int, int) { pesquisa_.setAtual(linha); });
  connect(grade_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { confirmar(); });
  connect(ok_, &QPushButton::clicked, this, [this] { confirmar(); });
  connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);

  for (QWidget* w : {static_cast<QWidget*>(grade_), static_cast<QWidget*>(fonetica_),
                     static_cast<QWidget*>(pesquisarFonetico_), static_cast<QWidget*>(filtroFonetico_),
                     static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancelar_)})
    w->installEventFilter(this);

  pesquisa_.listar(FiltroClientes::Todos);
  mostrar();
  // Wide enough for the list's texts (within the screen), never below 760.
  const auto l = larguras();
  const int extra = corpo->contentsMargins().left() + corpo->contentsMargins().right() + 2 * grade_->frameWidth() +
                    grade_->verticalScrollBar()->sizeHint().width() + 4;
  int desejada = std::max(760, l[0] + l[1] + l[2] + l[3] + extra);
  if (const QScreen* tela = screen()) desejada = std::min(desejada, tela->availableGeometry().width() - 40);
  resize(std::max(desejada, 760), 460);
  grade_->setFocus();
}

std::optional<ClienteLista> FrmPesCli::procurar(fb::Transaction& tx, Dialogs& dialogs, bool atacado, QWidget* parent) {
  FrmPesCli janela(tx, dialogs, atacado, parent);
  if (janela.exec() != QDialog::Accepted) return std::nullopt;
  return janela.escolhido();
}

void FrmPesCli::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ajustarColunas();
  if (aberta_) return;
  aberta_ = true;
  // The search box opens at once, empty, as if the space bar had been pressed.
  QTimer::singleShot(50, this, [this] {
    if (!isVisible()) return;
    pesquisa_.tecla(u' ');
    mostrar();
  });
}

std::array<int, 4> FrmPesCli::larguras() const {
  const QFontMetrics fm(grade_->font());
  const int margem = 2 * (grade_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade_) + 1) + 6;
  const QHeaderView* h = grade_->horizontalHeader();
  const QFontMetrics fh(h->font());
  std::array<int, 4> l{};
  for (int c = 0; c < 4; ++c) {
    const QTableWidgetItem* titulo = grade_->horizontalHeaderItem(c);
    l[size_t(c)] = fh.horizontalAdvance(titulo ? titulo->text() : QString()) + margem + 8;
  }
  const int linhas = std::min(grade_->rowCount(), kLinhasMedidas);
  for (int r = 0; r < linhas; ++r)
    for (int c = 0; c < 4; ++c)
      if (const QTableWidgetItem* it = grade_->item(r, c))
        l[size_t(c)] = std::max(l[size_t(c)], fm.horizontalAdvance(it->text()) + margem);
  return l;
}

void FrmPesCli::ajustarColunas() {
  const auto l = larguras();
  const int livre = grade_->viewport()->width();
  if (livre <= 0) return;
  // CPF shows whole; APELIDO what it needs, up to a fifth of the grid.
  const int cpf = l[kCpf];
  const int apelido = std::min(l[kApelido], std::max(livre / 5, 60));
  const int resto = std::max(livre - cpf - apelido, 120);
  const int precisa = l[kNome] + l[kEndereco];
  int nome, endereco;
  if (precisa <= resto) {
    // Room to spare: each gets what it needs and half of what is left.
    nome = l[kNome] + (resto - precisa) / 2;
    endereco = resto - nome;
  } else {
    nome = int(qint64(resto) * l[kNome] / precisa);
    endereco = resto - nome;
  }
  QHeaderView* h = grade_->horizontalHeader();
  h->resizeSection(kNome, nome);
  h->resizeSection(kEndereco, endereco);
  h->resizeSection(kCpf, cpf);
  h->resizeSection(kApelido, std::max(livre - nome - endereco - cpf, 0));
}

void FrmPesCli::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (grade_) ajustarColunas();
}

void FrmPesCli::mostrar() {
  const auto& linhas = pesquisa_.linhas();
  const QSignalBlocker bloqueio(grade_);
  if (geracao_ != pesquisa_.geracao()) {
    geracao_ = pesquisa_.geracao();
    grade_->clearContents();
    grade_->setRowCount(int(linhas.size()));
    for (int i = 0; i < int(linhas.size()); ++i) {
      const ClienteLista& c = linhas[size_t(i)];
      const QString valores[4] = {c.nome, c.endereco, cpfDaLista(c.cpf), c.apelido};
      for (int col = 0; col < 4; ++col) grade_->setItem(i, col, new QTableWidgetItem(valores[col]));
    }
    ajustarColunas();
  }
  if (pesquisa_.atual() >= 0) {
    grade_->setCurrentCell(pesquisa_.atual(), 0);
    grade_->scrollToItem(grade_->item(pesquisa_.atual(), 0));
  } else {
    grade_->setCurrentCell(-1, -1);
  }
  modo_->setText(pesquisa_.modo());
}

void FrmPesCli::confirmar() {
  escolhido_ = pesquisa_.selecionado();
  if (!escolhido_) return;  // an empty list has nothing to choose
  accept();
}

bool FrmPesCli::tratarTecla(QKeyEvent* e) {
  const int k = e->key();
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      confirmar();
      return true;
    case Qt::Key_Escape:
      reject();
      return true;
    case Qt::Key_F3:
      pesquisa_.localizarProximo();
      mostrar();
      return true;
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
      if (!atacado_) return true;
      pesquisa_.listar(k == Qt::Key_F5   ? FiltroClientes::Todos
                       : k == Qt::Key_F6 ? FiltroClientes::Varejo
                                         : FiltroClientes::Atacado);
      mostrar();
      return true;
    default:
      break;
  }
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = e->text();
  if (t.size() != 1) return false;
  const QChar c = t.front();
  if (!c.isLetterOrNumber() && c != u' ') return false;
  pesquisa_.tecla(c);
  mostrar();
  return true;
}

bool FrmPesCli::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    // Space keeps its own meaning on the check box and the radio buttons.
    const bool espacoDeBotao = ke->key() == Qt::Key_Space && obj != grade_;
    if (!espacoDeBotao && tratarTecla(ke)) return true;
  }
  return QDialog::eventFilter(obj, e);
}

void FrmPesCli::keyPressEvent(QKeyEvent* e) {
  if (tratarTecla(e)) return;
  QDialog::keyPressEvent(e);
}

}  // namespace ventara
