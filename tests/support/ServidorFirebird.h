#pragma once
// A private Firebird server for tests and load runs: its own folder (settings,
// security database, lock and temporary files), its own port on 127.0.0.1,
// run as the current user and stopped with the object. It never uses nor
// touches a system service. The SYSDBA password is drawn at random per
// instance; clients get it through ISC_USER / ISC_PASSWORD (exportar()).
//
// Faults: parar() kills the server process (a machine or service that dies),
// iniciar() brings it back on the same port and folder; suspender()/retomar()
// freeze it with SIGSTOP/SIGCONT (a network cut: connections hang, nothing
// answers).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <signal.h>

namespace ventara::test {

class ServidorFirebird {
 public:
  // The server binary and the engine's own files (Debian: firebird3.0-server).
  static QString binario() {
    const QByteArray env = qgetenv("VENTARA_FIREBIRD_SERVER");
    return env.isEmpty() ? QStringLiteral("/usr/sbin/firebird") : QString::fromLocal8Bit(env);
  }
  static QString raizMotor() { return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"); }

  // `pasta`: where the instance lives; empty = a temporary folder removed at the end.
  explicit ServidorFirebird(const QString& pasta = {}) {
    if (pasta.isEmpty()) {
      temp_ = std::make_unique<QTemporaryDir>();
      pasta_ = temp_->path();
    } else {
      pasta_ = pasta;
    }
    senha_ = senhaAleatoria();
  }
  ~ServidorFirebird() { parar(); }
  ServidorFirebird(const ServidorFirebird&) = delete;
  ServidorFirebird& operator=(const ServidorFirebird&) = delete;

  // Starts the server (the first time: prepares the folder and its security
  // database). False with the reason in erro() when it cannot.
  bool iniciar() {
    erro_.clear();
    if (rodando()) return true;
    if (!QFile::exists(binario())) return falha(QStringLiteral("no Firebird server binary at %1 (package firebird3.0-server)").arg(binario()));
    if (!preparado_ && !preparar()) return false;
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
      if (porta_ == 0 || tentativa > 0) {
        if (iniciado_) break;  // a restart keeps its port: clients have it in their paths
        porta_ = portaLivre();
        escreverConf();
      }
      proc_ = std::make_unique<QProcess>();
      proc_->setProcessEnvironment(ambiente());
      proc_->setProcessChannelMode(QProcess::MergedChannels);
      proc_->setStandardOutputFile(pasta_ + QStringLiteral("/servidor.out"), QIODevice::Append);
      proc_->start(binario(), {});
      if (!proc_->waitForStarted(5000)) {
        proc_.reset();
        return falha(QStringLiteral("the Firebird server did not start"));
      }
      if (esperarPorta(10000)) {
        iniciado_ = true;
        return true;
      }
      pararProcesso();
    }
    QFile out(pasta_ + QStringLiteral("/servidor.out"));
    out.open(QIODevice::ReadOnly);
    return falha(QStringLiteral("the Firebird server did not listen on 127.0.0.1:%1: %2")
                     .arg(porta_)
                     .arg(QString::fromLocal8Bit(out.readAll().right(400))));
  }

  // Kills the server process (SIGCONT first, in case it is suspended).
  void parar() { pararProcesso(); }
  void suspender() {
    if (rodando()) ::kill(pid_t(proc_->processId()), SIGSTOP);
  }
  void retomar() {
    if (rodando()) ::kill(pid_t(proc_->processId()), SIGCONT);
  }
  bool rodando() const { return proc_ && proc_->state() == QProcess::Running; }

  // A connection string for a database file under the server.
  QString conexao(const QString& arquivo) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(porta_).arg(arquivo);
  }
  // This process (and the processes it starts) log in with the server's user.
  void exportar() const {
    qputenv("ISC_USER", usuario().toUtf8());
    qputenv("ISC_PASSWORD", senha_.toUtf8());
  }
  QString usuario() const { return QStringLiteral("SYSDBA"); }
  const QString& senha() const { return senha_; }
  const QString& pasta() const { return pasta_; }
  int porta() const { return porta_; }
  const QString& erro() const { return erro_; }

 private:
  static QString senhaAleatoria() {
    static const char abc[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < 8; ++i) s += QLatin1Char(abc[QRandomGenerator::system()->bounded(int(sizeof abc - 1))]);
    return s;
  }
  static int portaLivre() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 30500 + QRandomGenerator::system()->bounded(2000);
    return s.serverPort();
  }

  bool falha(const QString& e) {
    erro_ = e;
    return false;
  }

  QProcessEnvironment ambiente() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), pasta_);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), pasta_ + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), pasta_ + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
  }

  void escreverConf() const {
    QFile conf(pasta_ + QStringLiteral("/firebird.conf"));
    conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
    conf.write(QStringLiteral("RemoteServicePort = %1\n"
                              "RemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2/security3.fdb\n"
                              "ServerMode = Super\n"
                              "UdfAccess = None\n"
                              "IpcName = ventara_%1\n"
                              "DefaultDbCachePages = 8192\n")
                   .arg(porta_)
                   .arg(pasta_)
                   .toUtf8());
  }

  // The folder: the engine's files linked from the installation, our own
  // settings and an empty databases.conf, and a security database with SYSDBA
  // under this instance's password (written by the embedded engine of isql).
  bool preparar() {
    QDir d(pasta_);
    d.mkpath(QStringLiteral("lock"));
    d.mkpath(QStringLiteral("tmp"));
    for (const char* f : {"plugins", "firebird.msg", "plugins.conf", "UDF", "lib"}) {
      const QString nome = QString::fromLatin1(f);
      QFile::remove(d.filePath(nome));
      if (QFile::exists(raizMotor() + u'/' + nome)) QFile::link(raizMotor() + u'/' + nome, d.filePath(nome));
    }
    // The character sets: the engine does not find them through a linked folder.
    d.mkpath(QStringLiteral("intl"));
    for (const char* f : {"libfbintl.so", "fbintl.conf"}) {
      const QString nome = QStringLiteral("intl/") + QString::fromLatin1(f);
      QFile::remove(d.filePath(nome));
      if (!QFile::copy(QFileInfo(raizMotor() + u'/' + nome).canonicalFilePath(), d.filePath(nome)))
        return falha(QStringLiteral("cannot copy %1/%2").arg(raizMotor(), nome));
    }
    QFile(d.filePath(QStringLiteral("databases.conf"))).open(QIODevice::WriteOnly | QIODevice::Truncate);
    porta_ = portaLivre();
    escreverConf();
    QFile::remove(d.filePath(QStringLiteral("security3.fdb")));
    QProcess isql;
    isql.setProcessEnvironment(ambiente());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), usuario()});
    if (!isql.waitForStarted(5000)) return falha(QStringLiteral("isql-fb did not start (package firebird3.0-utils)"));
    isql.write(QStringLiteral("create database '%1';\ncreate user %2 password '%3' using plugin Srp;\ncommit;\nexit;\n")
                   .arg(d.filePath(QStringLiteral("security3.fdb")), usuario(), senha_)
                   .toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(30000) || isql.exitCode() != 0 ||
        !QFile::exists(d.filePath(QStringLiteral("security3.fdb"))))
      return falha(QStringLiteral("the security database was not created: ") +
                   QString::fromLocal8Bit(isql.readAll()));
    const QByteArray saida = isql.readAll();
    if (saida.contains("Statement failed") || saida.contains("error"))
      return falha(QStringLiteral("the server's user was not created: ") + QString::fromLocal8Bit(saida));
    preparado_ = true;
    return true;
  }

  bool esperarPorta(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (!rodando()) return false;
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, quint16(porta_));
      if (s.waitForConnected(200)) return true;
      QThread::msleep(50);
    }
    return false;
  }

  void pararProcesso() {
    if (!proc_) return;
    if (proc_->state() != QProcess::NotRunning) {
      ::kill(pid_t(proc_->processId()), SIGCONT);
      proc_->kill();
      proc_->waitForFinished(10000);
    }
    proc_.reset();
  }

  std::unique_ptr<QTemporaryDir> temp_;
  QString pasta_, senha_, erro_;
  int porta_ = 0;
  bool preparado_ = false, iniciado_ = false;
  std::unique_ptr<QProcess> proc_;
};

}  // namespace ventara::test
