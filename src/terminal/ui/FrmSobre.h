#pragma once
// The about window: the program's name and version.
#include <QDialog>

namespace ventara {

class FrmSobre : public QDialog {
 public:
  explicit FrmSobre(const QString& versao, QWidget* parent = nullptr);
};

}  // namespace ventara
