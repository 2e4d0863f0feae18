#include "payment/ui/FrmFechaVenda.h"

#include "payment/ui/FrmAguardapag.h"

#include "common/Format.h"
#include "common/ui/EditSenha.h"
#include "payment/ui/FrmDesconto.h"
#include "payment/ui/FrmPesTroca.h"
#include "payment/ui/FrmPesVendedor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QValidator>
#include <QVBoxLayout>

namespace ventara {

namespace {

// The form list is upper case whatever is typed.
QLineEdit* campo(const char* nome, QWidget* pai, bool somenteLeitura) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->setReadOnly(somenteLeitura);
  if (somenteLeitura) e->setFocusPolicy(Qt::NoFocus);
  return e;
}

QLineEdit* valor(const char* nome, QWidget* pai, bool somenteLeitura) {
  QLineEdit* e = campo(nome, pai, somenteLeitura);
  e->setAlignment(Qt::AlignRight);
  return e;
}

Decimal lido(const QLineEdit* e) { return parseAmount(e->text()).value_or(Decimal()); }

}  // namespace

FrmFechaVenda::FrmFechaVenda(ContextoPagamento& ctx, const EntradaPagamento& entrada, ValoresPagamento& valores,
                             QWidget* parent)
    : QDialog(parent), sessao_(ctx, entrada, valores), ctx_(ctx) {
  setModal(true);
  setObjectName(QStringLiteral("frmFechaVenda"));
  setWindowTitle(QStringLiteral("Dorvali - Fechar venda"));

  auto* corpo = new QVBoxLayout(this);

  auto* pessoas = new QGroupBox(QStringLiteral("Cliente e Vendedor"), this);
  auto* gp = new QGridLayout(pessoas);
  editCliente_ = campo("Edit1", pessoas, true);
  editNomeCliente_ = campo("Edit2", pessoas, true);
  editVendedor_ = campo("Edit4", pessoas, true);
  editNomeVendedor_ = campo("Edit3", pessoas, true);
  editCliente_->setMaxLength(8);
  gp->addWidget(new QLabel(QStringLiteral("Cliente (F3)"), pessoas), 0, 0);
  gp->addWidget(editCliente_, 0, 1);
  gp->addWidget(editNomeCliente_, 0, 2);
  gp->addWidget(new QLabel(QStringLiteral("Vendedor (F5)"), pessoas), 1, 0);
  gp->addWidget(editVendedor_, 1, 1);
  gp->addWidget(editNomeVendedor_, 1, 2);
  gp->setColumnStretch(2, 1);
  corpo->addWidget(pessoas);

  auto* valoresVenda = new QGroupBox(QStringLiteral("Valores da Venda"), this);
  auto* gv = new QGridLayout(valoresVenda);
  ceBruto_ = valor("ceBruto", valoresVenda, true);
  ceDesconto_ = valor("ceDesconto", valoresVenda, false);
  ceLiquido_ = valor("ceLiquido", valoresVenda, false);
  btDesconto_ = new QPushButton(QStringLiteral("&Desconto"), valoresVenda);
  btDesconto_->setObjectName(QStringLiteral("btDesconto"));
  btDesconto_->setFocusPolicy(Qt::NoFocus);
  gv->addWidget(new QLabel(QStringLiteral("Valor bruto"), valoresVenda), 0, 0);
  gv->addWidget(ceBruto_, 0, 1);
  gv->addWidget(new QLabel(QStringLiteral("Desconto"), valoresVenda), 1, 0);
  gv->addWidget(ceDesconto_, 1, 1);
  gv->addWidget(btDesconto_, 1, 2);
  gv->addWidget(new QLabel(QStringLiteral("Valor líquido"), valoresVenda), 2, 0);
  gv->addWidget(ceLiquido_, 2, 1);
  corpo->addWidget(valoresVenda);

  auto* pagamento = new QGroupBox(QStringLiteral("Pagamento"), this);
  auto* gpag = new QGridLayout(pagamento);
  cbForma_ = new QComboBox(pagamento);
  cbForma_->setObjectName(QStringLiteral("cbForma"));
  cbForma_->setEditable(true);
  cbForma_->setInsertPolicy(QComboBox::NoInsert);
  cbForma_->addItems(formasPagamento());
  cbForma_->setCurrentIndex(-1);
  cbForma_->setEditText(QString());
  cbForma_->lineEdit()->setValidator(new MaiusculasValidator(cbForma_));
  cbForma_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  cbForma_->completer()->setCompletionMode(QCompleter::InlineCompletion);
  ceValor_ = valor("ceValor", pagamento, false);
  cePago_ = valor("cePago", pagamento, true);
  ceRestante_ = valor("ceRestante", pagamento, true);
  lbRestante_ = new QLabel(QStringLiteral("Restante"), pagamento);
  lbRestante_->setObjectName(QStringLiteral("lbRestante"));
  btReceber_ = new QPushButton(QStringLiteral("Receber"), pagamento);
  btReceber_->setObjectName(QStringLiteral("btReceber"));
  btReceber_->setAutoDefault(false);
  gpag->addWidget(new QLabel(QStringLiteral("Forma de pagamento"), pagamento), 0, 0);
  gpag->addWidget(cbForma_, 0, 1);
  gpag->addWidget(new QLabel(QStringLiteral("Valor recebido"), pagamento), 1, 0);
  gpag->addWidget(ceValor_, 1, 1);
  gpag->addWidget(btReceber_, 1, 2);
  gpag->addWidget(new QLabel(QStringLiteral("Total Pago"), pagamento), 2, 0);
  gpag->addWidget(cePago_, 2, 1);
  gpag->addWidget(lbRestante_, 3, 0);
  gpag->addWidget(ceRestante_, 3, 1);
  corpo->addWidget(pagamento);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  btOk_ = new QPushButton(QStringLiteral("OK"), this);
  btOk_->setObjectName(QStringLiteral("btOk"));
  btOk_->setEnabled(false);
  btOk_->hide();
  btCancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar_->setObjectName(QStringLiteral("btCancelar"));
  btCancelar_->setFocusPolicy(Qt::NoFocus);
  for (QPushButton* b : {btOk_, btCancelar_, btDesconto_}) b->setAutoDefault(false);
  botoes->addWidget(btOk_);
  botoes->addWidget(btCancelar_);
  corpo->addLayout(botoes);

  barra_ = new QStatusBar(this);
  barra_->setSizeGripEnabled(false);
  barra_->addWidget(new QLabel(QStringLiteral("F10 - Autorizar limite"), barra_), 1);
  barra_->addWidget(new QLabel(QStringLiteral("F11 - Autorizar desconto"), barra_), 1);
  corpo->addWidget(barra_);

  setTabOrder(ceDesconto_, ceLiquido_);
  setTabOrder(ceLiquido_, cbForma_);
  setTabOrder(cbForma_, ceValor_);
  setTabOrder(ceValor_, btReceber_);

  connect(btReceber_, &QPushButton::clicked, this, [this] { receber(); });
  connect(btDesconto_, &QPushButton::clicked, this, [this] { desconto(); });
  connect(btCancelar_, &QPushButton::clicked, this, [this] { reject(); });
  connect(btOk_, &QPushButton::clicked, this, [this] {
    saindo_ = true;
    QDialog::accept();
  });
  connect(ceValor_, &QLineEdit::textEdited, this, [this](const QString&) {
    if (sessao_.valorEditavel()) sessao_.setValor(lido(ceValor_));
  });

  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  sessao_.pesquisarTroca = [this](fb::Transaction& tx) {
    auto troca = escolherTroca(tx, ctx_.dialogs(), this);
    activateWindow();
    return troca;
  };
  sessao_.abrir();
  mostrar();
  resize(560, 480);
}

FrmFechaVenda::~FrmFechaVenda() = default;

void FrmFechaVenda::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  focar(Campo::Forma);
}

QWidget* FrmFechaVenda::controle(Campo c) const {
  switch (c) {
    case Campo::Desconto:
      return ceDesconto_;
    case Campo::Liquido:
      return ceLiquido_;
    case Campo::Forma:
      return cbForma_;
    case Campo::Valor:
      return ceValor_;
    case Campo::Receber:
      return btReceber_;
    case Campo::Nenhum:
      break;
  }
  return nullptr;
}

void FrmFechaVenda::focar(Campo c) {
  QWidget* w = controle(c);
  if (!w || !w->isEnabled()) return;
  const bool antes = ocupado_;
  ocupado_ = true;
  w->setFocus(Qt::OtherFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  if (w == cbForma_) cbForma_->lineEdit()->selectAll();
  ocupado_ = antes;
}

void FrmFechaVenda::mostrar(QWidget* manter) {
  const auto& venda = sessao_.venda();
  editCliente_->setText(venda.cliente);
  editNomeCliente_->setText(venda.nomeCliente);
  editVendedor_->setText(venda.vendedor);
  editNomeVendedor_->setText(venda.nomeVendedor);
  ceBruto_->setText(formatMoney(sessao_.bruto()));
  if (manter != ceDesconto_) ceDesconto_->setText(formatMoney(sessao_.desconto()));
  if (manter != ceLiquido_) ceLiquido_->setText(formatMoney(sessao_.liquido()));
  if (manter != ceValor_) ceValor_->setText(formatMoney(sessao_.valor()));
  cePago_->setText(formatMoney(sessao_.pago()));
  ceRestante_->setText(formatMoney(sessao_.restante()));
  lbRestante_->setText(sessao_.rotuloRestante());

  ceDesconto_->setReadOnly(!sessao_.descontoEditavel());
  ceDesconto_->setFocusPolicy(sessao_.descontoEditavel() ? Qt::StrongFocus : Qt::NoFocus);
  btDesconto_->setEnabled(sessao_.descontoEditavel());
  const bool liquido = sessao_.liquidoEditavel() && sessao_.descontoEditavel();
  ceLiquido_->setReadOnly(!liquido);
  ceLiquido_->setFocusPolicy(liquido ? Qt::StrongFocus : Qt::NoFocus);
  ceValor_->setReadOnly(!sessao_.valorEditavel());
  btReceber_->setEnabled(sessao_.receberHabilitado());
  btOk_->setEnabled(sessao_.okHabilitado());
}

// ---- keys ----

bool FrmFechaVenda::tecla(QObject* obj, QKeyEvent* e) {
  const int k = e->key();
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  QWidget* atual = focusWidget();
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* b = qobject_cast<QPushButton*>(atual)) {
        if (b->isEnabled()) b->click();
        return true;
      }
      focusNextChild();
      return true;
    case Qt::Key_Escape:
      reject();
      return true;
    case Qt::Key_F3:
      sessao_.pesquisarCliente();
      mostrar(atual);
      return true;
    case Qt::Key_F5:
      if (auto v = escolherVendedor(sessao_.consulta(), ctx_.dialogs(), this)) sessao_.setVendedor(*v);
      activateWindow();
      mostrar(atual);
      return true;
    case Qt::Key_F10:
      sessao_.autorizarLimite();
      mostrar(atual);
      return true;
    case Qt::Key_F11:
      sessao_.autorizarDesconto();
      mostrar(atual);
      return true;
    default:
      break;
  }
  const bool valor = obj == ceValor_ || obj == ceDesconto_ || obj == ceLiquido_;
  if (!valor) return false;
  auto* campo = static_cast<QLineEdit*>(obj);
  if (campo->isReadOnly()) return false;
  if (e->text() == QLatin1String("-") && obj == ceDesconto_) return true;
  if (e->text() == QLatin1String(".")) {
    campo->insert(QStringLiteral(","));
    if (obj == ceValor_ && sessao_.valorEditavel()) sessao_.setValor(lido(ceValor_));
    return true;
  }
  return false;
}

bool FrmFechaVenda::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    if (tecla(obj, static_cast<QKeyEvent*>(e))) return true;
  } else if (e->type() == QEvent::FocusIn) {
    if (obj == cbForma_ || obj == cbForma_->lineEdit()) formaDentro_ = true;
  } else if (e->type() == QEvent::FocusOut) {
    const auto razao = static_cast<QFocusEvent*>(e)->reason();
    if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
      if (obj == cbForma_ || obj == cbForma_->lineEdit()) {
        // The combo box and its line edit may both see the exit: one exit.
        if (!formaDentro_) return QDialog::eventFilter(obj, e);
        formaDentro_ = false;
        obj = cbForma_;
      }
      if (!ocupado_ && !saindo_) saiu(obj);
    }
  }
  return QDialog::eventFilter(obj, e);
}

void FrmFechaVenda::saiu(QObject* obj) {
  const bool antes = ocupado_;
  ocupado_ = true;
  bool ok = true;
  QWidget* manter = nullptr;
  if (obj == ceDesconto_ && !ceDesconto_->isReadOnly()) {
    const auto v = sessao_.lerDigitado(Campo::Desconto, ceDesconto_->text());
    ok = v && sessao_.sairDesconto(*v);
    if (!ok) manter = ceDesconto_;
  } else if (obj == ceLiquido_ && !ceLiquido_->isReadOnly()) {
    const auto v = sessao_.lerDigitado(Campo::Liquido, ceLiquido_->text());
    ok = v && sessao_.sairLiquido(*v);
    if (!v) manter = ceLiquido_;
  } else if (obj == cbForma_) {
    ok = sessao_.sairForma(cbForma_->currentText());
  } else if (obj == ceValor_) {
    // An unreadable amount is named and stays for correction, never read as 0,00.
    const auto v = sessao_.valorEditavel() ? sessao_.lerDigitado(Campo::Valor, ceValor_->text())
                                           : std::optional<Decimal>(lido(ceValor_));
    if (v) sessao_.sairValor(*v);
    ok = v.has_value();
    if (!ok) manter = ceValor_;
  } else {
    ocupado_ = antes;
    return;
  }
  mostrar(manter);
  ocupado_ = antes;
  if (!ok) focar(sessao_.foco());
}

// ---- buttons ----

void FrmFechaVenda::receber() {
  if (!btReceber_->isEnabled()) return;
  if (sessao_.valorEditavel() && !sessao_.lerDigitado(Campo::Valor, ceValor_->text())) {
    mostrar(ceValor_);
    focar(Campo::Valor);
    return;
  }
  const bool antes = ocupado_;
  ocupado_ = true;
  const Recebimento r = sessao_.receber();
  ocupado_ = antes;
  switch (r) {
    case Recebimento::Parado:
      mostrar();
      focar(sessao_.foco());
      return;
    case Recebimento::Parcial:
      mostrar();
      {
        const QSignalBlocker b(cbForma_);
        ocupado_ = true;
        cbForma_->setCurrentIndex(-1);
        cbForma_->setEditText(QString());
        ocupado_ = antes;
      }
      focar(Campo::Forma);
      return;
    case Recebimento::Concluido:
      mostrar();
      btOk_->click();
      return;
    case Recebimento::Falhou:
      mostrar();
      reject();
      return;
  }
}

void FrmFechaVenda::desconto() {
  if (!sessao_.descontoEditavel()) return;
  if (const auto p = FrmDesconto::pedir(this))
    ceDesconto_->setText(formatMoney(sessao_.descontoDoPercentual(*p)));
  activateWindow();
  focar(Campo::Desconto);
}

// ---- closing ----

void FrmFechaVenda::reject() {
  if (saindo_) {
    QDialog::reject();
    return;
  }
  if (sessao_.cancelar()) {
    saindo_ = true;
    QDialog::reject();
    return;
  }
  mostrar();
  focar(sessao_.foco());
}

void FrmFechaVenda::closeEvent(QCloseEvent* e) {
  if (saindo_) {
    e->accept();
    return;
  }
  if (!sessao_.podeFecharJanela()) {
    e->ignore();
    mostrar();
    return;
  }
  saindo_ = true;
  QDialog::reject();
  e->accept();
}

bool exibirFechaVenda(ContextoPagamento& ctx, const EntradaPagamento& entrada, ValoresPagamento& valores,
                      QWidget* parent) {
  FrmFechaVenda janela(ctx, entrada, valores, parent);
  // The card windows open over this one, for as long as it is open.
  struct JanelaCartaoAberta {
    ContextoPagamento& ctx;
    ~JanelaCartaoAberta() { ctx.setJanelaCartao({}); }
  } aberta{ctx};
  ctx.setJanelaCartao([&janela](fb::Database& banco, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                                const QString& forma, Decimal bruto, Decimal liquido, Decimal restante) {
    return pagarComCartaoIntegrador(&janela, banco, dialogs, pagamentos, forma, bruto, liquido, restante);
  });
  return janela.exec() == QDialog::Accepted && janela.sessao().concluida();
}

}  // namespace ventara
