#include "common/ui/FrmAguarde.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace ventara {

FrmAguarde::FrmAguarde(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmAguarde"));
  setWindowTitle(QStringLiteral("Aguarde"));
  auto* moldura = new QFrame(this);
  moldura->setFrameShape(QFrame::Panel);
  moldura->setFrameShadow(QFrame::Raised);
  moldura->setLineWidth(2);
  auto* externo = new QVBoxLayout(this);
  externo->setContentsMargins(0, 0, 0, 0);
  externo->addWidget(moldura);
  auto* corpo = new QVBoxLayout(moldura);
  label_ = new QLabel(QStringLiteral("Aguarde..."), moldura);
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  QFont f = label_->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  label_->setFont(f);
  corpo->addWidget(label_);
  setFixedSize(420, 80);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);

  timer_.setSingleShot(true);
  timer_.setInterval(kAutoCloseMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { fechar(); });
}

void FrmAguarde::setTexto(const QString& texto) { label_->setText(texto); }

QString FrmAguarde::texto() const { return label_->text(); }

void FrmAguarde::setFechamentoAutomatico(bool on) {
  autoClose_ = on;
  if (!on) timer_.stop();
}

void FrmAguarde::mostrar(const QString& texto) {
  setTexto(texto);
  if (QWidget* ativa = QApplication::activeWindow(); ativa && ativa != this) anterior_ = ativa;
  if (!isVisible()) {
    QRect area;
    if (QWidget* p = parentWidget(); p && p->window()->isVisible())
      area = p->window()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
      area = s->availableGeometry();
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    show();
  } else if (autoClose_) {
    timer_.start();  // a new text gives the full time again
  }
  raise();
  repaint();
}

void FrmAguarde::fechar() {
  timer_.stop();
  if (isVisible()) hide();
}

void FrmAguarde::keyPressEvent(QKeyEvent* e) {
  e->accept();
  fechar();
}

bool FrmAguarde::eventFilter(QObject* obj, QEvent* e) {
  // A key closes the window, unless a dialog opened over it has the keyboard.
  if (e->type() == QEvent::KeyPress && isVisible() && !QApplication::activeModalWidget()) {
    fechar();
    return true;
  }
  return QWidget::eventFilter(obj, e);
}

void FrmAguarde::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  qApp->installEventFilter(this);
  if (autoClose_) timer_.start();
}

void FrmAguarde::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  timer_.stop();
  QWidget::hideEvent(e);
  // Give the keyboard back to the window that had it.
  if (anterior_ && anterior_->isVisible()) {
    QWidget* ativa = QApplication::activeWindow();
    if (!ativa || ativa == this) anterior_->activateWindow();
  }
}

}  // namespace ventara
