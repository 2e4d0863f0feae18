#pragma once
// The operator dialogs on real windows: `Mensagem` (FrmMensagem), the input box
// (FrmEntreTexto) and the wait window (FrmAguarde, one long-lived window).
#include "common/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace ventara {

class FrmAguarde;

class QtDialogs : public Dialogs {
 public:
  // `parent` (usually the main window) centres the windows; may be null (screen).
  explicit QtDialogs(QWidget* parent = nullptr);
  ~QtDialogs() override;
  QtDialogs(const QtDialogs&) = delete;
  QtDialogs& operator=(const QtDialogs&) = delete;

  void setParent(QWidget* parent) { parent_ = parent; }
  QWidget* parent() const { return parent_; }
  // The application title of the question window's heading ("Ventara" unless set).
  void setAppTitle(const QString& title) { appTitle_ = title; }
  QString appTitle() const;

  void waitShow(const QString& text) override;
  void waitClose() override;
  // The wait window itself (text reset, automatic closing on/off).
  FrmAguarde& aguarde();

 protected:
  int showMessage(const QString& linha1, const QString& linha2, const QString& linha3,
                  const QString& padrao, QChar kind) override;
  QString showInputBox(const QString& heading, const QString& prompt, const QString& initial,
                       const QString& title, int maxLength) override;

 private:
  QPointer<QWidget> parent_;
  QString appTitle_;
  QPointer<FrmAguarde> aguarde_;
};

}  // namespace ventara
