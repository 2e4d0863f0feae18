#pragma once
// FrmMFEstatus, the progress window of issuing a fiscal document (CF-e or NFC-e):
// borderless, caption "Status", a read-only memo emptied each time the window is
// shown, and a one-second counter of the elapsed seconds on the first line. Not to be
// confused with FrmStatusMFE (JanelaStatusDispositivo.h), the device's status answer.
#include <QDialog>
#include <QStringList>

#include "fiscal/EnvioCFe.h"

class QPlainTextEdit;
class QTimer;

namespace ventara {

class FrmMFEstatus : public QDialog, public ProgressoCFe {
 public:
  explicit FrmMFEstatus(QWidget* parent = nullptr);

  // The counter rule of one tick: a first line containing "Aguarde" moves to second
  // place under "0s"; then the number of the first line goes up by one, followed by "s".
  static QStringList passarSegundo(QStringList linhas);

  // ProgressoCFe. Each call repaints at once: the sale path blocks the main thread.
  void mostrar() override;
  void adicionar(const QString& linha) override;
  void substituirUltima(const QString& linha) override;
  void fechar() override;

  QStringList linhas() const;
  QPlainTextEdit* mmo1() const { return mmo1_; }
  QTimer* timer() const { return timer_; }
  // One tick of the timer (what the timer runs each second).
  void tick();

 private:
  void definir(const QStringList& linhas);

  QPlainTextEdit* mmo1_;
  QTimer* timer_;
};

}  // namespace ventara
