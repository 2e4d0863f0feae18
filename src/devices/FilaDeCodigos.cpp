#include "devices/FilaDeCodigos.h"

namespace ventara {

void FilaDeCodigos::chegou(const QString& codigo) {
  if (codigo.isEmpty()) return;
  if (int(fila_.size()) >= kMaximoPendentes) {
    ++descartados_;
    return;
  }
  fila_.push_back(codigo);
  entregarPendentes();
}

void FilaDeCodigos::fimDaPausa() {
  emPausa_ = false;
  entregarPendentes();
}

void FilaDeCodigos::soltar() {
  segurado_ = false;
  entregarPendentes();
}

void FilaDeCodigos::entregarPendentes() {
  // A pause that ends while a code is being handled (its message open) does
  // not hand the next one over inside it: the loop below does, afterwards.
  if (entregando_) return;
  entregando_ = true;
  // Whatever the handling of a code does, the reader is not left stuck.
  struct Fim {
    bool& f;
    ~Fim() { f = false; }
  } fim{entregando_};
  while (!segurado_ && !emPausa_ && !fila_.empty()) {
    if (podeEntregar_ && !podeEntregar_()) {
      emPausa_ = true;
      if (armarPausa_) armarPausa_(kEsperaOcupadoMs);
      break;
    }
    const QString codigo = fila_.front();
    fila_.pop_front();
    if (pausaMs_ > 0) {
      emPausa_ = true;
      if (armarPausa_) armarPausa_(pausaMs_);
    }
    if (entregar_) entregar_(codigo);
  }
}

}  // namespace ventara
