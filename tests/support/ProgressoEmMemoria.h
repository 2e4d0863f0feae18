#pragma once
// The progress of the fiscal closing kept in memory (tests and benchmarks).
#include "fiscal/EnvioCFe.h"

#include <QStringList>

namespace ventara {

// Keeps the lines in memory and shows nothing.
class ProgressoEmMemoria final : public ProgressoCFe {
 public:
  void mostrar() override { linhas_.clear(); visivel_ = true; ++vezesMostrado_; }
  void adicionar(const QString& linha) override { linhas_ << linha; historico_ << linha; }
  void substituirUltima(const QString& linha) override {
    if (linhas_.isEmpty()) linhas_ << linha; else linhas_.last() = linha;
    historico_ << linha;
  }
  void fechar() override { visivel_ = false; }

  const QStringList& linhas() const { return linhas_; }
  // Every line appended or written over a last line, in order.
  const QStringList& historico() const { return historico_; }
  bool visivel() const { return visivel_; }
  int vezesMostrado() const { return vezesMostrado_; }

 private:
  QStringList linhas_, historico_;
  bool visivel_ = false;
  int vezesMostrado_ = 0;
};

}  // namespace ventara
