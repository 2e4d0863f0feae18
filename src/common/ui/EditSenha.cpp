#include "common/ui/EditSenha.h"

#include <QProxyStyle>

namespace ventara {

QValidator::State MaiusculasValidator::validate(QString& input, int& pos) const {
  input = input.toUpper();
  if (pos > input.size()) pos = int(input.size());
  return Acceptable;
}

namespace {

// Shows one '#' per character of a password edit, at once (no last-character delay).
class EstiloSenha : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '#';
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

}  // namespace

EditSenha::EditSenha(QWidget* parent) : QLineEdit(parent) {
  auto* estilo = new EstiloSenha();
  estilo->setParent(this);
  setStyle(estilo);
  setEchoMode(QLineEdit::Password);  // also keeps the text out of copy and drag
  setContextMenuPolicy(Qt::NoContextMenu);
}

void EditSenha::setMaiusculas(bool on) {
  if (on) {
    if (!validator()) setValidator(new MaiusculasValidator(this));
  } else if (validator()) {
    const QValidator* v = validator();
    setValidator(nullptr);
    delete v;
  }
}

}  // namespace ventara
