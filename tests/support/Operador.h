#pragma once
// An operator at the keyboard. Each key goes to the window that has the
// keyboard (QGuiApplication::focusWindow), through the platform's key path, as
// a person's key does; not to a widget the test picks. The steps go on inside
// the modal windows the keys open, and a step that cannot be done in time
// (no window has the keyboard, a window never shows) ends the run with the
// reason instead of hanging it.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>
#include <memory>

namespace ventara::test {

class Operador {
 public:
  explicit Operador(int esperaMaximaMs = 4000) : limite_(esperaMaximaMs) {}
  ~Operador() { *ativo_ = nullptr; }
  Operador(const Operador&) = delete;
  Operador& operator=(const Operador&) = delete;

  // The text typed key by key (letters, digits, space, apostrophe, punctuation).
  Operador& digitar(const QString& texto) {
    for (QChar c : texto) {
      const char ascii = c.toLatin1();
      chave(QStringLiteral("'%1'").arg(c), [ascii](QWindow* w) { QTest::keyClick(w, ascii); });
    }
    return *this;
  }
  Operador& tecla(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    chave(QKeySequence(int(k) | int(mods)).toString(), [k, mods](QWindow* w) { QTest::keyClick(w, k, mods); });
    return *this;
  }
  // Alt pressed and released alone.
  Operador& alt() {
    chave(QStringLiteral("Alt"), [](QWindow* w) {
      QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
      QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
    });
    return *this;
  }
  // Waits, as a person looks at the screen, until `cond` holds.
  Operador& esperar(std::function<bool()> cond, const QString& oque) {
    passos_.push_back({std::move(cond), [] {}, QStringLiteral("esperando ") + oque});
    return *this;
  }
  // Waits until a modal window (with this object name, when given) has the keyboard.
  Operador& esperarJanela(const QString& nome = {}) {
    return esperar(
        [nome] {
          if (!QGuiApplication::focusWindow()) devolverAoModal();
          QWidget* m = QApplication::activeModalWidget();
          return m && (nome.isEmpty() || m->objectName() == nome) && m->windowHandle() &&
                 QGuiApplication::focusWindow() == m->windowHandle();
        },
        nome.isEmpty() ? QStringLiteral("uma janela modal com o teclado") : QStringLiteral("a janela ") + nome);
  }
  // Waits until no modal window is open.
  Operador& esperarFechar() {
    return esperar([] { return QApplication::activeModalWidget() == nullptr; }, QStringLiteral("as janelas fecharem"));
  }
  // A person's pause between seeing the screen and typing.
  Operador& pausa(int ms) {
    auto fim = std::make_shared<QElapsedTimer>();
    passos_.push_back({[] { return true; }, [fim] { fim->start(); }, QString()});
    passos_.push_back({[fim, ms] { return fim->elapsed() >= ms; }, [] {}, QString()});
    return *this;
  }
  Operador& fazer(std::function<void()> f) {
    passos_.push_back({[] { return true; }, std::move(f), QString()});
    return *this;
  }

  // Runs the steps; false when one could not be done (see falha()).
  bool executar() {
    falha_.clear();
    terminou_ = false;
    relogio_.start();
    agendar();
    while (!terminou_) QTest::qWait(5);
    return falha_.isEmpty();
  }
  const QString& falha() const { return falha_; }
  // Where the keys went: "<key> -> <window>/<widget>" for each key typed.
  const QStringList& destinos() const { return destinos_; }

  static QString foco() {
    QWindow* w = QGuiApplication::focusWindow();
    QWidget* f = QApplication::focusWidget();
    return (w ? (w->objectName().isEmpty() ? w->title() : w->objectName()) : QStringLiteral("<nenhuma janela>")) +
           u'/' + (f ? f->objectName() : QStringLiteral("<nenhum campo>"));
  }

 private:
  struct Passo {
    std::function<bool()> pronto;
    std::function<void()> fazer;
    QString descricao;
  };

  void chave(const QString& nome, std::function<void(QWindow*)> enviar) {
    passos_.push_back({[] { return QGuiApplication::focusWindow() != nullptr || devolverAoModal(); },
                       [this, nome, enviar = std::move(enviar)] {
                         destinos_ << nome + QStringLiteral(" -> ") + foco();
                         enviar(QGuiApplication::focusWindow());
                       },
                       QStringLiteral("uma janela com o teclado para a tecla ") + nome});
  }

  void agendar() {
    std::weak_ptr<Operador*> vivo = ativo_;
    QTimer::singleShot(2, [vivo] {
      if (auto p = vivo.lock(); p && *p) (*p)->proximo();
    });
  }

  void proximo() {
    if (terminou_) return;
    if (passos_.empty()) {
      terminou_ = true;
      return;
    }
    Passo& p = passos_.front();
    if (!p.pronto()) {
      if (relogio_.elapsed() > limite_) {
        falha_ = p.descricao + QStringLiteral(" (foco: ") + foco() + u')';
        passos_.clear();
        terminou_ = true;
        fecharModais();
        return;
      }
      agendar();
      return;
    }
    Passo atual = std::move(p);
    passos_.pop_front();
    relogio_.start();
    // Scheduled first: the next step runs inside a modal window this one opens.
    agendar();
    atual.fazer();
  }

  // The offscreen platform has no window manager: when a dialog over a dialog
  // closes, nothing gives the keyboard back to the one below, as a window
  // manager does for the window a dialog belongs to. Only that part is played
  // here; the main window gets no help.
  static bool devolverAoModal() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return false;
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) m->activateWindow();
    return false;
  }

  static void fecharModais() {
    for (int i = 0; i < 10; ++i) {
      QPointer<QWidget> m = QApplication::activeModalWidget();
      if (!m) return;
      if (auto* d = qobject_cast<QDialog*>(m.data()))
        d->reject();
      else
        m->close();
    }
  }

  int limite_;
  std::deque<Passo> passos_;
  QElapsedTimer relogio_;
  bool terminou_ = true;
  QString falha_;
  QStringList destinos_;
  std::shared_ptr<Operador*> ativo_ = std::make_shared<Operador*>(this);
};

}  // namespace ventara::test
