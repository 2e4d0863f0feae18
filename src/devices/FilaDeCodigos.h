#pragma once
// The codes of the fixed barcode reader on their way to the sale. After each
// code handed over, the reader rests for a pause (750 ms) before the next one;
// a code scanned during the pause is kept and handed over when the pause ends,
// in the order scanned: a scan is never lost (a lost scan is an item not charged).
// A code is handed over only when the previous one has been handled (a message
// it opened has closed), and nothing is handed over while the reader is held
// (switched off around a window that reads codes itself).
//
// No timer here: the owner starts a one-shot timer when asked (armarPausa) and
// calls fimDaPausa when it fires, so the rule runs headless in tests.
#include <QString>

#include <deque>
#include <functional>

namespace ventara {

class FilaDeCodigos {
 public:
  static constexpr int kPausaPadraoMs = 750;
  // Codes kept at most; a reader that floods its port beyond this is broken.
  static constexpr int kMaximoPendentes = 50;

  explicit FilaDeCodigos(int pausaMs = kPausaPadraoMs) : pausaMs_(pausaMs) {}

  void setEntregar(std::function<void(const QString&)> f) { entregar_ = std::move(f); }
  void setArmarPausa(std::function<void(int ms)> f) { armarPausa_ = std::move(f); }
  // Asked before each code is handed over; while it answers false (another
  // window is open over the sale) the code waits, asked again every
  // kEsperaOcupadoMs.
  void setPodeEntregar(std::function<bool()> f) { podeEntregar_ = std::move(f); }
  static constexpr int kEsperaOcupadoMs = 200;
  int pausaMs() const { return pausaMs_; }

  // A code read (already without prefix and terminator).
  void chegou(const QString& codigo);
  // The pause after the last code handed over has ended.
  void fimDaPausa();
  // Held: codes are kept, none handed over, until soltar.
  void segurar() { segurado_ = true; }
  void soltar();

  int pendentes() const { return int(fila_.size()); }
  bool emPausa() const { return emPausa_; }
  bool segurado() const { return segurado_; }
  // Codes dropped because too many were pending.
  int descartados() const { return descartados_; }

 private:
  void entregarPendentes();

  int pausaMs_;
  std::deque<QString> fila_;
  std::function<void(const QString&)> entregar_;
  std::function<void(int)> armarPausa_;
  std::function<bool()> podeEntregar_;
  bool emPausa_ = false, segurado_ = false, entregando_ = false;
  int descartados_ = 0;
};

}  // namespace ventara
