#include "reports/Impressao.h"

namespace ventara {

namespace {

class SemImpressao final : public ImpressaoRelatorios {
 public:
  bool imprimir(const BandReport&, const QString&, QString* erro) override {
    if (erro) *erro = QString::fromUtf8("Impressão indisponível: este programa não tem acesso às impressoras do sistema");
    return false;
  }
  int visualizar(const BandReport&, QWidget*) override { return 0; }
};

SemImpressao semImpressao;
constinit ImpressaoRelatorios* atual = nullptr;

}  // namespace

ImpressaoRelatorios& impressaoRelatorios() { return atual ? *atual : semImpressao; }

ImpressaoRelatorios* definirImpressaoRelatorios(ImpressaoRelatorios* impressao) {
  ImpressaoRelatorios* anterior = atual;
  atual = impressao;
  return anterior;
}

}  // namespace ventara
