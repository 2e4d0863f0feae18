#include "fiscal/ui/JanelaProgressoEmissao.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ventara {

FrmMFEstatus::FrmMFEstatus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      mmo1_(new QPlainTextEdit(this)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("frmMFEstatus"));
  setWindowTitle(QStringLiteral("Status"));
  setModal(true);
  resize(420, 220);
  mmo1_->setObjectName(QStringLiteral("mmo1"));
  mmo1_->setReadOnly(true);
  mmo1_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(mmo1_);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

QStringList FrmMFEstatus::passarSegundo(QStringList linhas) {
  if (linhas.isEmpty()) linhas << QString();
  if (linhas.first().contains(QStringLiteral("Aguarde"))) linhas.prepend(QStringLiteral("0s"));
  QString primeira = linhas.first();
  if (primeira.endsWith(u's')) primeira.chop(1);
  bool ok = false;
  const int n = primeira.trimmed().toInt(&ok);
  linhas.first() = QString::number((ok ? n : 0) + 1) + QStringLiteral("s");
  return linhas;
}

QStringList FrmMFEstatus::linhas() const {
  const QString t = mmo1_->toPlainText();
  return t.isEmpty() ? QStringList() : t.split(u'\n');
}

void FrmMFEstatus::definir(const QStringList& linhas) {
  mmo1_->setPlainText(linhas.join(u'\n'));
  if (isVisible()) {
    repaint();
  }
}

void FrmMFEstatus::tick() { definir(passarSegundo(linhas())); }

void FrmMFEstatus::mostrar() {
  mmo1_->clear();
  show();
  raise();
  timer_->start();
  definir({});
}

void FrmMFEstatus::adicionar(const QString& linha) {
  QStringList l = linhas();
  l << linha;
  definir(l);
}

void FrmMFEstatus::substituirUltima(const QString& linha) {
  QStringList l = linhas();
  if (l.isEmpty()) l << linha;
  else l.last() = linha;
  definir(l);
}

void FrmMFEstatus::fechar() {
  timer_->stop();
  hide();
}

}  // namespace ventara
