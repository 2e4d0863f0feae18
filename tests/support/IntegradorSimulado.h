#pragma once
// The Integrador simulator (build/bin/integrador-sim) running for one test in a
// temporary folder: input, output and state folders of its own, the POS scripted
// and faults thrown through its command line.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

namespace ventara::test {

class IntegradorSimulado {
 public:
  IntegradorSimulado() {
    QDir(pasta_.path()).mkpath(QStringLiteral("Input"));
    QDir(pasta_.path()).mkpath(QStringLiteral("Output"));
    proc_.setProgram(programa());
    proc_.setArguments({QStringLiteral("--estado"), estado(), QStringLiteral("--entrada"), entrada(),
                        QStringLiteral("--saida"), saida()});
    proc_.setProcessChannelMode(QProcess::ForwardedChannels);
    proc_.start();
    if (!proc_.waitForStarted(5000)) throw std::runtime_error("integrador-sim did not start");
  }
  ~IntegradorSimulado() {
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) proc_.kill();
    proc_.waitForFinished(2000);
  }
  IntegradorSimulado(const IntegradorSimulado&) = delete;
  IntegradorSimulado& operator=(const IntegradorSimulado&) = delete;

  static QString programa() { return QCoreApplication::applicationDirPath() + QStringLiteral("/integrador-sim"); }
  QString entrada() const { return pasta_.filePath(QStringLiteral("Input")); }
  QString saida() const { return pasta_.filePath(QStringLiteral("Output")); }
  QString estado() const { return pasta_.filePath(QStringLiteral("estado")); }
  // The fiscal core's state (the SAT emulator's folder).
  QString estadoMfe() const { return estado() + QStringLiteral("/mfe"); }

  // `integrador-sim pos KEY=VALUE ...`.
  bool pos(const QStringList& pares) const { return executar(QStringList{QStringLiteral("pos")} + pares); }
  // `integrador-sim falha "LINE"`.
  bool falha(const QString& linha) const { return executar({QStringLiteral("falha"), linha}); }
  bool rodando() const { return proc_.state() == QProcess::Running; }

 private:
  bool executar(QStringList args) const {
    args.insert(1, QStringLiteral("--estado"));
    args.insert(2, estado());
    return QProcess::execute(programa(), args) == 0;
  }

  QTemporaryDir pasta_;
  QProcess proc_;
};

}  // namespace ventara::test
