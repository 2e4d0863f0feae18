#pragma once
// The serial-device simulator (tools/serialsim) run for a test: its pseudo-
// terminal is reached through a link in a temporary folder, so that a device
// unplugged and plugged again keeps its port name.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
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

// tools/ecfsim, the simulated fiscal printer, on a pseudo-terminal reached through a link in a
// temporary folder, its state (printed text, fiscal memory) in the same folder.
class EcfSim {
 public:
  EcfSim() {
    porta_ = dir_.filePath(QStringLiteral("ecf"));
    p_.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/ecfsim"));
    p_.setArguments({QStringLiteral("--pasta"), dir_.filePath(QStringLiteral("estado")), QStringLiteral("--link"), porta_});
    p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p_.start();
    QDeadlineTimer prazo(5000);
    while (p_.waitForStarted(5000) && !p_.canReadLine() && !prazo.hasExpired()) p_.waitForReadyRead(100);
    pronto_ = p_.canReadLine() && QFileInfo::exists(porta_);
  }
  ~EcfSim() {
    comando("sair");
    if (!p_.waitForFinished(2000)) p_.kill();
  }
  void comando(const char* linha) {
    p_.write(QByteArray(linha) + '\n');
    p_.waitForBytesWritten(1000);
    processarPor(150);  // the simulator takes its commands every 50 ms
  }
  bool pronto() const { return pronto_; }
  const QString& porta() const { return porta_; }
  QString impresso() const {
    QFile f(dir_.filePath(QStringLiteral("estado/impresso.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  QTemporaryDir dir_;
  QString porta_;
  QProcess p_;
  bool pronto_ = false;
};

}  // namespace ventara::test
