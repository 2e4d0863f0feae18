#pragma once
// Edits shared by the operator windows: an upper-case validator, and a password
// edit that keeps the real text and shows one '#' per character.
#include <QLineEdit>
#include <QValidator>

namespace ventara {

// Turns whatever is typed or pasted into capitals.
class MaiusculasValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override { input = input.toUpper(); }
};

class EditSenha : public QLineEdit {
 public:
  explicit EditSenha(QWidget* parent = nullptr);
  // Typed letters become capitals (off by default).
  void setMaiusculas(bool on);
  QString senha() const { return text(); }
};

}  // namespace ventara
