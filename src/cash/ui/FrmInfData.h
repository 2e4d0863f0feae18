#pragma once
// The date asked by "&Ver outra data" (TFrmInfData, caption "Informe a data",
// field "Data:" with the mask "  /  /    "). Enter = OK, Esc = cancel; a date
// that does not exist is named and the window stays.
#include <QDate>
#include <QDialog>
#include <optional>

class QLineEdit;

namespace ventara {
class Dialogs;
}

namespace ventara::cash {

class FrmInfData : public QDialog {
 public:
  FrmInfData(Dialogs& dialogs, QWidget* parent = nullptr);
  QLineEdit* campo() const { return data_; }
  std::optional<QDate> data() const { return escolhida_; }

  // Shows the window modally: the date typed, nothing when cancelled.
  static std::optional<QDate> pedir(Dialogs& dialogs, QWidget* parent);

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  void confirmar();

  Dialogs& dialogs_;
  QLineEdit* data_ = nullptr;
  std::optional<QDate> escolhida_;
};

}  // namespace ventara::cash
