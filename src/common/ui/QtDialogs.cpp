#include "common/ui/QtDialogs.h"

#include "common/ui/FrmAguarde.h"
#include "common/ui/FrmEntreTexto.h"
#include "common/ui/FrmMensagem.h"

namespace ventara {

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

QtDialogs::~QtDialogs() { delete aguarde_.data(); }

QString QtDialogs::appTitle() const {
  return appTitle_.isEmpty() ? QStringLiteral("Ventara") : appTitle_;
}

FrmAguarde& QtDialogs::aguarde() {
  if (!aguarde_) aguarde_ = new FrmAguarde(parent_);
  return *aguarde_;
}

void QtDialogs::waitShow(const QString& text) { aguarde().mostrar(text); }

void QtDialogs::waitClose() {
  if (aguarde_) aguarde_->fechar();
}

int QtDialogs::showMessage(const QString& linha1, const QString& linha2, const QString& linha3,
                           const QString& padrao, QChar kind) {
  FrmMensagem janela(linha1, linha2, linha3, padrao, kind, appTitle(), parent_);
  return janela.executar();
}

QString QtDialogs::showInputBox(const QString& heading, const QString& prompt,
                                const QString& initial, const QString& title, int maxLength) {
  FrmEntreTexto janela(heading, prompt, initial, title, maxLength, parent_);
  return janela.executar();
}

}  // namespace ventara
