#pragma once
// The about window: the program's name and version.
#include <QDialog>

namespace ventara {

class FrmSobre : public QDialog {
 public:
  explicit FrmSobre(const QString& versao, QWidget* parent = nullptr);

  // Room a title bar takes besides its title (icon, minimise, maximise, close).
  static constexpr int kBotoesDaBarra = 180;
  // The least width that shows `titulo` whole in a title bar.
  static int larguraMinima(const QString& titulo, const QFont& fonte);
};

}  // namespace ventara
