#pragma once
// Supervisor authorisation answered from a queue (refused when empty); records the titles.
#include "payment/Autorizacao.h"

#include <QStringList>
#include <deque>

namespace ventara {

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

}  // namespace ventara
