#pragma once
// The running processes of this machine (the fiscal Integrador must run beside
// the terminal) and the programs the terminal starts (updater, remote support,
// the XML sender).
#include <QString>
#include <QStringList>

namespace ventara {

class Processos {
 public:
  virtual ~Processos() = default;
  // Yes when a running process has an executable whose file name equals `executavel`,
  // compared without regard to case; off Windows a trailing ".exe" is ignored on
  // both sides. Each process is compared by file name and by full name.
  virtual bool ProcessoEmExecucao(const QString& executavel) = 0;
};

// The process list of the system (Linux: /proc/<pid>/comm, exe and cmdline).
class ProcessosDoSistema final : public Processos {
 public:
  bool ProcessoEmExecucao(const QString& executavel) override;
  // The rule, on the names of one process (file name or full path of its program).
  static bool mesmoExecutavel(const QString& nomeProcesso, const QString& executavel);
};

class Programas {
 public:
  virtual ~Programas() = default;
  // Starts `programa` detached, with the arguments as given (no shell); false when
  // it could not be started.
  virtual bool iniciar(const QString& programa, const QStringList& argumentos = {}) = 0;
};

class ProgramasDoSistema final : public Programas {
 public:
  bool iniciar(const QString& programa, const QStringList& argumentos = {}) override;
};

}  // namespace ventara
