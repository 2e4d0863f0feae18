#include "paf/ui/FrmVendasPeriodo.h"

#include "common/Clock.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QFormLayout>

namespace ventara {

namespace {

QDateEdit* novaData(const QDate& d, QWidget* parent) {
  auto* e = new QDateEdit(d, parent);
  e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  e->setCalendarPopup(true);
  return e;
}

QWidget* aba(const QString& rotuloIni, QDateEdit* ini, const QString& rotuloFim, QDateEdit* fim, QPushButton* bt,
             const QString& pasta, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* form = new QFormLayout;
  form->addRow(rotuloIni, ini);
  form->addRow(rotuloFim, fim);
  auto* v = new QVBoxLayout(w);
  v->addLayout(form);
  v->addWidget(bt);
  auto* onde = new QLabel(QStringLiteral("O Arquivo será gerado em: ") + QDir::toNativeSeparators(pasta), w);
  onde->setWordWrap(true);
  v->addWidget(onde);
  v->addStretch();
  return w;
}

}  // namespace

FrmVendasPeriodo::FrmVendasPeriodo(ContextoVendasPeriodo& ctx, std::function<void()> menuFiscal, QWidget* parent)
    : QDialog(parent), ctx_(ctx), menuFiscal_(std::move(menuFiscal)) {
  setWindowTitle(QStringLiteral("PAF- Vendas do período"));
  const QDate hoje = ctx.clock.today();
  di_ = novaData(inicioPadraoPeriodo(hoje), this);
  df_ = novaData(fimPadraoPeriodo(hoje), this);
  di2_ = novaData(inicioPadraoPeriodo(hoje), this);
  df2_ = novaData(fimPadraoPeriodo(hoje), this);
  btSintegra_ = new QPushButton(QStringLiteral("&Gerar Arquivo convênio 57/95"), this);
  btSped_ = new QPushButton(QStringLiteral("&Gerar Arquivo Ato COTEPE 09/08"), this);
  for (QPushButton* b : {btSintegra_, btSped_}) b->setAutoDefault(false);

  abas_ = new QTabWidget(this);
  abas_->addTab(aba(QStringLiteral("Data inicial:"), di_, QStringLiteral("Data Final:"), df_, btSintegra_,
                    ctx.config.pasta, abas_),
                QStringLiteral("Convênio 57/95"));
  abas_->addTab(aba(QStringLiteral("Data inicial:"), di2_, QStringLiteral("Data Final:"), df2_, btSped_,
                    ctx.config.pasta, abas_),
                QStringLiteral("COTEPE 09/08"));
  auto* menu = new QLabel(QStringLiteral("F5 - MENU FISCAL"), this);
  auto* v = new QVBoxLayout(this);
  v->addWidget(abas_);
  v->addWidget(menu);

  connect(btSintegra_, &QPushButton::clicked, this, [this] { gerar(LeiautePeriodo::Sintegra); });
  connect(btSped_, &QPushButton::clicked, this, [this] { gerar(LeiautePeriodo::Sped); });
  connect(abas_, &QTabWidget::currentChanged, this, [this](int i) { (i == 0 ? di_ : di2_)->setFocus(); });
  di_->setFocus();
}

void FrmVendasPeriodo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
    if (menuFiscal_) menuFiscal_();
    return;
  }
  // Enter moves on (a focused button is pressed by its own key handling).
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

void FrmVendasPeriodo::gerar(LeiautePeriodo leiaute) {
  const bool sped = leiaute == LeiautePeriodo::Sped;
  QDateEdit* ini = sped ? di2_ : di_;
  QDateEdit* fim = sped ? df2_ : df_;
  QPushButton* bt = sped ? btSped_ : btSintegra_;
  abas_->setEnabled(false);
  // The bar shows itself when the file takes more than a second.
  QProgressDialog barra(QStringLiteral("Gerando o arquivo, aguarde..."), QString(), 0, 100, this);
  barra.setWindowTitle(windowTitle());
  barra.setWindowModality(Qt::WindowModal);
  barra.setMinimumDuration(1000);
  barra.setAutoClose(false);
  barra.setAutoReset(false);
  barra.setValue(0);
  ultimo_ = gerarArquivoPeriodo(ctx_, leiaute, ini->date(), fim->date(), [&barra](int p) {
    if (p != barra.value()) barra.setValue(p);
  });
  barra.close();
  abas_->setEnabled(true);
  // Back to the window and its button, also after the bar had shown.
  activateWindow();
  bt->setFocus();
}

void exibirVendasPeriodo(ContextoVendasPeriodo& ctx, std::function<void()> menuFiscal, QWidget* parent) {
  FrmVendasPeriodo w(ctx, std::move(menuFiscal), parent);
  w.exec();
}

}  // namespace ventara
