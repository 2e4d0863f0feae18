/*
 * A modal window over a ConsultaCaixa session. Each user action is forwarded to sessao_, and
 * mostrar then repaints the status, the date button, both checkboxes, six figures and the grid
 * from the session's state. Grid rows map one-to-one to sessao_.linhas(), so the grid's current
 * row is what detalhes passes to the session. An event filter on the grid and the buttons makes
 * Enter click the focused button and sends F5 and Esc from the grid to keyPressEvent. After each
 * action, voltarAoFoco gives the focus back to the grid.
 */
#include "cash/ui/FrmCaixa.h"

#include "cash/ui/FrmDetVendas.h"
#include "cash/ui/FrmInfData.h"
#include "common/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara::cash {

namespace {

// Background of the odd rows of the grid.
const QColor kSombra(0xE6, 0xE6, 0xE6);

}  // namespace

// The session shares ctx with the window; it is read by abrir at the end of the constructor, after
// every widget mostrar touches exists.
FrmCaixa::FrmCaixa(Contexto& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), sessao_(ctx) {
  setModal(true);
  setObjectName(QStringLiteral("frmCaixa"));
  setWindowTitle(QStringLiteral("Dorvali - Controle de Caixas"));

  auto* corpo = new QVBoxLayout(this);
  situacao_ = new QLabel(this);
  situacao_->setObjectName(QStringLiteral("lbSituacao"));
  QFont fs = situacao_->font();
  fs.setBold(true);
  fs.setPointSizeF(fs.pointSizeF() * 1.3);
  situacao_->setFont(fs);
  corpo->addWidget(situacao_);

  // The grid puts CONTA before TIPO, the reverse of the page report.
  grade_ = new QTableWidget(0, 6, this);
  grade_->setObjectName(QStringLiteral("grade"));
  grade_->setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("HORA"), QStringLiteral("DESCRICAO"),
                                     QStringLiteral("CONTA"), QStringLiteral("TIPO"), QStringLiteral("VALOR")});
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->verticalHeader()->hide();
  grade_->setTabKeyNavigation(false);
  grade_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  corpo->addWidget(grade_, 1);

  auto* opcoes = new QHBoxLayout();
  ocultar_ = new QCheckBox(QStringLiteral("Ocultar Trocos"), this);
  ocultar_->setObjectName(QStringLiteral("cbOcultarTrocos"));
  todos_ = new QCheckBox(QStringLiteral("Todos os caixas"), this);
  todos_->setObjectName(QStringLiteral("cbTodosCaixas"));
  // Only operators of level 1 see the all-terminals option, matching the check inside
  // setTodosOsCaixas.
  todos_->setVisible(sessao_.podeVerTodos());
  opcoes->addWidget(ocultar_);
  opcoes->addWidget(todos_);
  opcoes->addStretch(1);
  corpo->addLayout(opcoes);

  auto* figs = new QGridLayout();
  const QStringList rotulos = {QStringLiteral("Créditos:"), QStringLiteral("Débitos:"), QStringLiteral("Cheques:"),
                               QStringLiteral("Dinheiro:"), QStringLiteral("Cartão:"), QStringLiteral("Saldo total:")};
  // Six label and value pairs on two rows of three: i = 4 goes to row 1, label column 2, value
  // column 3. mostrar fills the values by position, so this order must match its valores array.
  for (int i = 0; i < rotulos.size(); ++i) {
    auto* valor = new QLabel(this);
    valor->setObjectName(QStringLiteral("lbFigura%1").arg(i));
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valor->setMinimumWidth(90);
    figs->addWidget(new QLabel(rotulos[i], this), i / 3, (i % 3) * 2);
    figs->addWidget(valor, i / 3, (i % 3) * 2 + 1);
    figuras_.emplace_back(rotulos[i], valor);
  }
  corpo->addLayout(figs);

  auto* botoes = new QHBoxLayout();
  btData_ = new QPushButton(this);
  btData_->setObjectName(QStringLiteral("btData"));
  btDetalhes_ = new QPushButton(QStringLiteral("&Detalhes da venda"), this);
  btDetalhes_->setObjectName(QStringLiteral("btDetalhes"));
  btImprimir_ = new QPushButton(QStringLiteral("&Imprimir"), this);
  btImprimir_->setObjectName(QStringLiteral("btImprimir"));
  btCupom_ = new QPushButton(QStringLiteral("Imprimir no c&upom"), this);
  btCupom_->setObjectName(QStringLiteral("btCupom"));
  for (QPushButton* b : {btData_, btDetalhes_, btImprimir_, btCupom_}) {
    // Buttons are not auto-default, so Enter is not taken by a default button; the event filter
    // clicks the focused one instead.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    botoes->addWidget(b);
  }
  botoes->addStretch(1);
  auto* dica = new QLabel(QStringLiteral("F5 - Menu fiscal    Esc - Fechar"), this);
  botoes->addWidget(dica);
  corpo->addLayout(botoes);

  connect(btData_, &QPushButton::clicked, this, [this] { verOutraData(); });
  connect(btDetalhes_, &QPushButton::clicked, this, [this] { detalhes(); });
  connect(btImprimir_, &QPushButton::clicked, this, [this] { imprimir(); });
  connect(btCupom_, &QPushButton::clicked, this, [this] { imprimirCupom(); });
  // clicked fires only on user clicks, not on setChecked, so mostrar can set the boxes without
  // calling back into the session.
  connect(ocultar_, &QCheckBox::clicked, this, [this](bool on) {
    sessao_.setOcultarTrocos(on);
    mostrar();
  });
  connect(todos_, &QCheckBox::clicked, this, [this](bool on) {
    sessao_.setTodosOsCaixas(on);
    mostrar();
  });
  // Only the row index matters here: the new current row is bolded and the previous one unbolded.
  connect(grade_, &QTableWidget::currentCellChanged, this,
          [this](int l, int, int anterior, int) { marcarAtual(l, anterior); });
  grade_->installEventFilter(this);
  for (QPushButton* b : {btData_, btDetalhes_, btImprimir_, btCupom_}) b->installEventFilter(this);

  // The result is ignored: on failure the session has already shown its message and holds an empty
  // list.
  sessao_.abrir();
  mostrar();
  resize(760, 520);
  grade_->setFocus();
}

// Finds a value label by its caption text; nullptr when no figure has that caption.
QLabel* FrmCaixa::figura(const QString& rotulo) const {
  for (const auto& [r, l] : figuras_)
    if (r == rotulo) return l;
  return nullptr;
}

void FrmCaixa::mostrar() {
  situacao_->setText(sessao_.situacao());
  btData_->setText(sessao_.rotuloData());
  {
    // Signals are blocked while the boxes are set from the session; the blockers end with this
    // scope.
    const QSignalBlocker a(ocultar_), b(todos_);
    ocultar_->setChecked(sessao_.ocultarTrocos());
    todos_->setChecked(sessao_.todosOsCaixas());
  }
  const Totais& t = sessao_.totais();
  const Decimal valores[] = {t.creditos, t.debitos, t.cheques, t.dinheiro, t.cartao, t.saldo()};
  for (size_t i = 0; i < figuras_.size(); ++i) figuras_[i].second->setText(valorTexto(valores[i]));

  // Grid signals stay blocked for the rest of mostrar, so the rebuild does not call marcarAtual on
  // half-filled rows; the first row is bolded explicitly below.
  const QSignalBlocker bloqueio(grade_);
  const auto& linhas = sessao_.linhas();
  grade_->clearContents();
  grade_->setRowCount(int(linhas.size()));
  for (int i = 0; i < int(linhas.size()); ++i) {
    const Movimento& m = *linhas[size_t(i)];
    const QString textos[] = {m.data.toString(QStringLiteral("dd/MM/yyyy")), m.hora.toString(QStringLiteral("hh:mm:ss")),
                              m.descricao.trimmed(), m.conta, m.tipo, valorTexto(m.valor)};
    QString dica;
    // Only cancelled sales and change already taken off a payment get an explanatory tooltip.
    if (m.motivo == Movimento::Motivo::VendaCancelada) dica = QStringLiteral("Venda cancelada: fora dos totais");
    else if (m.motivo == Movimento::Motivo::TrocoJaDescontado)
      dica = QStringLiteral("Troco já descontado do recebimento da venda");
    for (int c = 0; c < 6; ++c) {
      auto* it = new QTableWidgetItem(textos[c]);
      if (c == 5) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Cancelled sales are grey and italic even when they are debits; other debits are red.
      if (m.motivo == Movimento::Motivo::VendaCancelada) {
        it->setForeground(Qt::gray);
        QFont f = grade_->font();
        f.setItalic(true);
        it->setFont(f);
      } else if (m.debito()) {
        it->setForeground(Qt::red);
      }
      if (i % 2 == 1) it->setBackground(kSombra);
      if (!dica.isEmpty()) it->setToolTip(dica);
      grade_->setItem(i, c, it);
    }
  }
  grade_->resizeColumnToContents(0);
  grade_->resizeColumnToContents(1);
  // The first row becomes current, and -1 tells marcarAtual there is no previous row to unbold.
  if (!linhas.empty()) {
    grade_->setCurrentCell(0, 0);
    marcarAtual(0, -1);
  }
  // With no rows there is nothing to detail, so the button is disabled.
  btDetalhes_->setEnabled(!linhas.empty());
}

// A negative index skips that side, and null items are skipped, so -1 or an empty grid is
// harmless.
void FrmCaixa::marcarAtual(int linha, int anterior) {
  for (int c = 0; c < grade_->columnCount(); ++c) {
    if (auto* it = anterior >= 0 ? grade_->item(anterior, c) : nullptr) {
      QFont f = it->font();
      f.setBold(false);
      it->setFont(f);
    }
    if (auto* it = linha >= 0 ? grade_->item(linha, c) : nullptr) {
      QFont f = it->font();
      f.setBold(true);
      it->setFont(f);
    }
  }
}

void FrmCaixa::voltarAoFoco() {
  activateWindow();
  grade_->setFocus();
}

void FrmCaixa::verOutraData() {
  // One button toggles: with another date shown, it goes back to today; otherwise it asks for a
  // date. A cancelled dialog changes nothing, but the window is still repainted.
  if (sessao_.outraData()) {
    sessao_.voltar();
  } else if (const auto d = FrmInfData::pedir(ctx_.dialogs(), this)) {
    sessao_.verData(*d);
  }
  mostrar();
  voltarAoFoco();
}

void FrmCaixa::detalhes() {
  // currentRow() is -1 with no selection, which the session turns into nullopt without a message.
  const auto d = sessao_.detalhes(grade_->currentRow());
  if (d) {
    FrmDetVendas janela(*d, this);
    janela.exec();
  }
  voltarAoFoco();
}

void FrmCaixa::imprimir() {
  // The totals are written before the preview, and a failure there does not stop the preview.
  sessao_.gravarTotaisRelatorio();
  BandReport(sessao_.relatorio()).preview(this);
  voltarAoFoco();
}

void FrmCaixa::imprimirCupom() {
  ImpressoraRecibo* impressora = ctx_.impressoraRecibo();
  QString erro;
  // A missing printer and a failed print get different messages; the second shows the printer's
  // own error text.
  if (!impressora) {
    ctx_.dialogs().aviso(QStringLiteral("Nenhuma impressora de cupom configurada neste terminal"));
  } else if (!impressora->imprimir(sessao_.recibo(), &erro)) {
    ctx_.dialogs().aviso(QStringLiteral("Não foi possível imprimir o caixa diário"), erro);
  }
  voltarAoFoco();
}

bool FrmCaixa::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter presses the button that has the focus.
    if (auto* b = qobject_cast<QPushButton*>(obj); b && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      b->click();
      return true;
    }
    // F5 and Esc on the grid are taken before the table handles them and go to keyPressEvent, as
    // if pressed on the window.
    if (obj == grade_ && (k->key() == Qt::Key_F5 || k->key() == Qt::Key_Escape)) {
      keyPressEvent(k);
      return true;
    }
  }
  return QDialog::eventFilter(obj, e);
}

void FrmCaixa::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F5:
      // The context's default answer is false, so terminals without a fiscal menu get the message.
      if (!ctx_.abrirMenuFiscal(this)) ctx_.dialogs().aviso(QString::fromUtf8(kMenuFiscalIndisponivel));
      voltarAoFoco();
      return;
    case Qt::Key_Escape:
      // Esc closes the window through reject, ending the exec in abrirCaixa.
      reject();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

}  // namespace ventara::cash
