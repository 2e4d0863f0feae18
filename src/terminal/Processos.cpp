#include "terminal/Processos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace ventara {
namespace {

QString semExe(QString nome) {
#ifndef Q_OS_WIN
  if (nome.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) nome.chop(4);
#endif
  return nome;
}

QByteArray lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(64 * 1024);
}

}  // namespace

bool ProcessosDoSistema::mesmoExecutavel(const QString& nomeProcesso, const QString& executavel) {
  QString alvo = semExe(executavel.trimmed());
  QString nome = nomeProcesso.trimmed();
  if (alvo.isEmpty() || nome.isEmpty()) return false;
  // The full name, then the file name.
  if (semExe(nome).compare(alvo, Qt::CaseInsensitive) == 0) return true;
  QString arquivo = QFileInfo(nome).fileName();
  return semExe(arquivo).compare(alvo, Qt::CaseInsensitive) == 0;
}

bool ProcessosDoSistema::ProcessoEmExecucao(const QString& executavel) {
  if (executavel.trimmed().isEmpty()) return false;
#ifdef Q_OS_LINUX
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numero = false;
    pid.toLongLong(&numero);
    if (!numero) continue;
    const QString base = QStringLiteral("/proc/") + pid;
    // A process that has ended and waits to be reaped is not running.
    QByteArray stat = lerArquivo(base + QStringLiteral("/stat"));
    qsizetype fim = stat.lastIndexOf(')');
    if (fim < 0 || (fim + 2 < stat.size() && stat[fim + 2] == 'Z')) continue;
    QStringList nomes;
    // comm holds at most 15 characters of the program's file name.
    nomes << QString::fromLocal8Bit(lerArquivo(base + QStringLiteral("/comm"))).trimmed();
    nomes << QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
    QByteArray cmd = lerArquivo(base + QStringLiteral("/cmdline"));
    nomes << QString::fromLocal8Bit(cmd.left(cmd.indexOf('\0') < 0 ? cmd.size() : cmd.indexOf('\0')));
    for (const QString& n : nomes)
      if (mesmoExecutavel(n, executavel)) return true;
  }
  return false;
#else
  return false;
#endif
}

bool ProgramasDoSistema::iniciar(const QString& programa, const QStringList& argumentos) {
  return QProcess::startDetached(programa, argumentos);
}

}  // namespace ventara
