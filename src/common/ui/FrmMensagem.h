#pragma once
// The two windows of `Mensagem`: kind '!' (information, "&OK") and kind '?'
// (question, "&Sim"/"&Não"). Borderless, centred on the parent (or the screen),
// dragged by any point while the left button is held.
#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QToolButton;

namespace ventara {

class FrmMensagem : public QDialog {
 public:
  // `kind` '!' or '?'; `padrao` "1" puts the focus on "&Sim" (kind '?').
  // `appTitle` goes into the heading of the question window.
  FrmMensagem(const QString& linha1, const QString& linha2, const QString& linha3,
              const QString& padrao, QChar kind, const QString& appTitle,
              QWidget* parent = nullptr);

  // Shows the window modally and answers its result (1/2 for '!', 6/7 for '?').
  int executar();

  QChar kind() const { return kind_; }
  QLabel* titulo() const { return heading_; }
  QLabel* label(int i) const;  // 1..3
  QPushButton* botaoOk() const { return ok_; }    // '!'
  QPushButton* botaoSim() const { return sim_; }  // '?'
  QPushButton* botaoNao() const { return nao_; }  // '?'
  QToolButton* botaoFechar() const { return fechar_; }  // '!'

 protected:
  void reject() override;  // Esc: "&OK" on '!', "&Não" on '?'
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void centrar();

  QChar kind_;
  bool focoSim_ = true;
  QLabel* heading_ = nullptr;
  QLabel* linhas_[3] = {};
  QPushButton* ok_ = nullptr;
  QPushButton* sim_ = nullptr;
  QPushButton* nao_ = nullptr;
  QToolButton* fechar_ = nullptr;
  bool arrastando_ = false;
  QPoint origemArraste_;
};

}  // namespace ventara
