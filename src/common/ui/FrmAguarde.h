#pragma once
// The wait window `frmAguarde`: a borderless, always-on-top panel with one text
// line ("Aguarde..." by default). It closes at any key and, while its automatic
// closing is on, 2 500 ms after being shown. It never takes the keyboard from
// the window below: shown and hidden at once, a window manager would activate
// it after it was gone and the keys would go nowhere; the key that closes it is
// seen by the application while it shows.
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace ventara {

class FrmAguarde : public QWidget {
 public:
  static constexpr int kAutoCloseMs = 2500;

  explicit FrmAguarde(QWidget* parent = nullptr);

  void setTexto(const QString& texto);
  QString texto() const;
  // The automatic closing (on by default). Switching it off stops a running timer.
  void setFechamentoAutomatico(bool on);
  bool fechamentoAutomatico() const { return autoClose_; }

  // Shows the window with `texto`, centred on the parent (or the screen), and
  // paints it at once (long steps run without processing window messages).
  void mostrar(const QString& texto);
  void fechar();
  bool timerArmado() const { return timer_.isActive(); }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  QLabel* label_ = nullptr;
  QTimer timer_;
  bool autoClose_ = true;
  QPointer<QWidget> anterior_;  // the window active before, given back the focus on closing
};

}  // namespace ventara
