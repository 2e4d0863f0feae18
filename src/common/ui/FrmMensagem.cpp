#include "common/ui/FrmMensagem.h"

#include "common/Dialogs.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ventara {

namespace {
constexpr int kLarguraInformacao = 460;
constexpr int kLarguraPergunta = 430;

int alturaTela(QWidget* parent) {
  QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

// The text as the label wraps it: at word boundaries, and a word wider than the
// line (a long path, a bare error code) gets break opportunities (zero-width
// spaces) so that it wraps too instead of being cut at both ends.
QString quebravel(const QString& texto, const QFontMetrics& fm, int largura) {
  if (texto.isEmpty() || fm.horizontalAdvance(texto) <= largura) return texto;
  QString saida;
  QString palavra;
  auto fechar = [&] {
    if (fm.horizontalAdvance(palavra) > largura) {
      QString parte;
      for (const QChar ch : palavra) {
        if (!parte.isEmpty() && fm.horizontalAdvance(parte + ch) > largura) {
          saida += parte;
          saida += QChar(0x200B);
          parte.clear();
        }
        parte += ch;
      }
      saida += parte;
    } else {
      saida += palavra;
    }
    palavra.clear();
  };
  for (const QChar ch : texto) {
    if (ch.isSpace()) {
      fechar();
      saida += ch;
    } else {
      palavra += ch;
    }
  }
  fechar();
  return saida;
}
}  // namespace

FrmMensagem::FrmMensagem(const QString& linha1, const QString& linha2, const QString& linha3,
                         const QString& padrao, QChar kind, const QString& appTitle,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), kind_(kind) {
  const QString tipo(kind);
  const bool informacao = kind == u'!';
  focoSim_ = mensagemFocusYes(padrao);
  setModal(true);
  setWindowTitle(mensagemHeading(tipo, appTitle));
  setObjectName(informacao ? QStringLiteral("FrmMensagemInformacao")
                           : QStringLiteral("FrmMensagemPergunta"));

  auto* moldura = new QFrame(this);
  moldura->setFrameShape(QFrame::Box);
  moldura->setLineWidth(1);
  auto* externo = new QVBoxLayout(this);
  externo->setContentsMargins(0, 0, 0, 0);
  externo->addWidget(moldura);

  auto* corpo = new QVBoxLayout(moldura);
  corpo->setContentsMargins(0, 0, 0, 8);
  corpo->setSpacing(6);

  // Heading bar (with the close button of the information window).
  auto* barra = new QFrame(moldura);
  barra->setAutoFillBackground(true);
  QPalette pb = barra->palette();
  pb.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x68));
  pb.setColor(QPalette::WindowText, Qt::white);
  barra->setPalette(pb);
  auto* linhaBarra = new QHBoxLayout(barra);
  linhaBarra->setContentsMargins(8, 4, 4, 4);
  heading_ = new QLabel(windowTitle(), barra);
  QFont fh = heading_->font();
  fh.setBold(true);
  heading_->setFont(fh);
  linhaBarra->addWidget(heading_, 1);
  if (informacao) {
    fechar_ = new QToolButton(barra);
    fechar_->setText(QStringLiteral("X"));
    fechar_->setAutoRaise(true);
    fechar_->setFocusPolicy(Qt::NoFocus);
    fechar_->setToolTip(QStringLiteral("Fechar"));
    connect(fechar_, &QToolButton::clicked, this, [this] { done(kMrCancel); });
    linhaBarra->addWidget(fechar_);
  }
  corpo->addWidget(barra);

  const int largura = informacao ? kLarguraInformacao : kLarguraPergunta;
  constexpr int kMargemTexto = 14;
  // The room a line has: the window less the frame and the text margins.
  const int larguraTexto = largura - 2 * (kMargemTexto + moldura->frameWidth()) - 2;
  auto* textos = new QVBoxLayout();
  textos->setContentsMargins(kMargemTexto, 4, kMargemTexto, 4);
  const QString linhas[3] = {linha1, linha2, linha3};
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(moldura);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (i == 0) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    // Every line wraps: a long error text is read whole, never cut at both ends.
    l->setWordWrap(true);
    l->setText(quebravel(linhas[i], QFontMetrics(l->font()), larguraTexto));
    linhas_[i] = l;
    textos->addWidget(l, i == 2 ? 1 : 0);
  }
  corpo->addLayout(textos, 1);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  auto novoBotao = [&](const QString& texto, int resultado) {
    auto* b = new QPushButton(texto, moldura);
    b->setAutoDefault(true);
    b->setMinimumWidth(90);
    connect(b, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
    botoes->addWidget(b);
    return b;
  };
  if (informacao) {
    ok_ = novoBotao(QStringLiteral("&OK"), kMrOk);
  } else {
    sim_ = novoBotao(QStringLiteral("&Sim"), kMrYes);
    nao_ = novoBotao(QStringLiteral("&Não"), kMrNo);
  }
  botoes->addStretch(1);
  corpo->addLayout(botoes);

  // The usual height, or more when the wrapped lines need it (up to the screen).
  const int telaAltura = alturaTela(parent);
  int altura = mensagemHeight(tipo, linha3, telaAltura);
  const int necessaria = externo->totalHeightForWidth(largura);
  if (necessaria > altura) altura = std::min(necessaria, std::max(altura, telaAltura - 50));
  setFixedSize(largura, altura);

  QPushButton* foco = informacao ? ok_ : (focoSim_ ? sim_ : nao_);
  foco->setDefault(true);
  foco->setFocus();
}

QLabel* FrmMensagem::label(int i) const { return i >= 1 && i <= 3 ? linhas_[i - 1] : nullptr; }

int FrmMensagem::executar() { return exec(); }

void FrmMensagem::reject() { done(kind_ == u'!' ? kMrOk : kMrNo); }

void FrmMensagem::keyPressEvent(QKeyEvent* e) {
  const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (mods == Qt::NoModifier) {
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter answers the button that has the focus.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
          b->click();
          return;
        }
        break;
      case Qt::Key_Left:
      case Qt::Key_Right:
        if (sim_ && nao_) {
          (sim_->hasFocus() ? nao_ : sim_)->setFocus(Qt::TabFocusReason);
          return;
        }
        break;
      // The button letters answer without Alt, as buttons do in dialogs without an edit.
      case Qt::Key_O:
        if (ok_) return ok_->click();
        break;
      case Qt::Key_S:
        if (sim_) return sim_->click();
        break;
      case Qt::Key_N:
        if (nao_) return nao_->click();
        break;
      default:
        break;
    }
  }
  QDialog::keyPressEvent(e);
}

void FrmMensagem::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  centrar();
}

void FrmMensagem::centrar() {
  QRect area;
  if (QWidget* p = parentWidget(); p && p->window()->isVisible()) {
    area = p->window()->frameGeometry();
  } else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void FrmMensagem::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    arrastando_ = true;
    origemArraste_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    e->accept();
    return;
  }
  QDialog::mousePressEvent(e);
}

void FrmMensagem::mouseMoveEvent(QMouseEvent* e) {
  if (arrastando_ && (e->buttons() & Qt::LeftButton)) {
    move(e->globalPosition().toPoint() - origemArraste_);
    e->accept();
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void FrmMensagem::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) arrastando_ = false;
  QDialog::mouseReleaseEvent(e);
}

}  // namespace ventara
