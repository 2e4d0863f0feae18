#pragma once
// Supervisor authorisation: the one entry point callers use, the window-backed
// implementation, a scripted one for tests, and the operator stand-in while an
// authorised action runs.
#include "payment/Operadores.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>

class QWidget;

namespace ventara {

class Dialogs;

class Autorizador {
 public:
  virtual ~Autorizador() = default;
  // Asks for a supervisor's password under `titulo`; granted when `autorizado`.
  virtual ResultadoAutorizacao Autorizar(const QString& titulo) = 0;
};

// Shows FrmAutoriza modally.
class JanelaAutorizador : public Autorizador {
 public:
  JanelaAutorizador(Operadores& operadores, Dialogs& dialogs, QWidget* parent);
  ResultadoAutorizacao Autorizar(const QString& titulo) override;

 private:
  Operadores& operadores_;
  Dialogs& dialogs_;
  QPointer<QWidget> parent_;
};

// Test double: answers from a queue (refused when empty) and records the titles.
class ScriptedAutorizador : public Autorizador {
 public:
  void conceder(const QString& supervisor = QStringLiteral("SUPERVISOR")) {
    ResultadoAutorizacao r;
    r.autorizado = true;
    r.supervisor = supervisor;
    respostas_.push_back(r);
  }
  void recusar() { respostas_.push_back(ResultadoAutorizacao{}); }
  ResultadoAutorizacao Autorizar(const QString& titulo) override {
    titulos_ << titulo;
    if (respostas_.empty()) return {};
    ResultadoAutorizacao r = respostas_.front();
    respostas_.pop_front();
    return r;
  }
  const QStringList& titulos() const { return titulos_; }
  size_t pendentes() const { return respostas_.size(); }

 private:
  std::deque<ResultadoAutorizacao> respostas_;
  QStringList titulos_;
};

// While alive, the current operator name is the authorising supervisor's (left as
// it is when the grant came from the daily code, which names no user); the saved
// name is put back on destruction.
class OperadorTemporario {
 public:
  OperadorTemporario(QString& operadorAtual, const QString& supervisor);
  ~OperadorTemporario();
  OperadorTemporario(const OperadorTemporario&) = delete;
  OperadorTemporario& operator=(const OperadorTemporario&) = delete;

 private:
  QString& operadorAtual_;
  QString salvo_;
};

}  // namespace ventara
