#pragma once
// The serial-device simulator (tools/serialsim) run for a test: its pseudo-
// terminal is reached through a link in a temporary folder, so that a device
// unplugged and plugged again keeps its port name.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace ventara::test {

inline bool esperarAte(const std::function<bool()>& cond, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void processarPor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Simulador {
 public:
  explicit Simulador(const QStringList& argumentos) {
    porta_ = dir_.filePath(QStringLiteral("dispositivo"));
    processo_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/serialsim"));
    processo_.setArguments(argumentos + QStringList{QStringLiteral("--link"), porta_});
    processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo_.start();
    pronto_ = processo_.waitForStarted(5000) && esperarLinha();
  }
  ~Simulador() {
    if (processo_.state() != QProcess::NotRunning) {
      comando("sair");
      if (!processo_.waitForFinished(2000)) processo_.kill();
      processo_.waitForFinished(1000);
    }
  }
  bool pronto() const { return pronto_; }
  // The port name the device is plugged on (a link to its pseudo-terminal).
  const QString& porta() const { return porta_; }
  void comando(const char* linha) {
    processo_.write(QByteArray(linha) + '\n');
    processo_.waitForBytesWritten(1000);
  }
  // Cable pulled: the pseudo-terminal is closed.
  void desligar() { comando("fechar"); }
  // Plugged again: a new pseudo-terminal behind the same port name.
  bool religar() {
    comando("abrir");
    return esperarLinha();
  }

 private:
  bool esperarLinha() {
    QDeadlineTimer prazo(5000);
    while (!processo_.canReadLine()) {
      if (prazo.hasExpired() || !processo_.waitForReadyRead(int(prazo.remainingTime()))) return false;
    }
    processo_.readLine();
    return QFileInfo(porta_).exists();
  }

  QTemporaryDir dir_;
  QString porta_;
  QProcess processo_;
  bool pronto_ = false;
};

}  // namespace ventara::test
