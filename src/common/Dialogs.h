#pragma once
// The operator dialogs as an interface (common/ui/QtDialogs on the real
// windows) and the pure rules those windows follow.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ventara {

// Modal results of Mensagem (Delphi mrXxx).
inline constexpr int kMrNone = 0;    // invalid kind: nothing shown
inline constexpr int kMrOk = 1;      // "!" answered with "&OK"
inline constexpr int kMrCancel = 2;  // "!" closed (corner button)
inline constexpr int kMrYes = 6;     // "?" "&Sim"
inline constexpr int kMrNo = 7;      // "?" "&Não" or Esc

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // kind "!" (information, returns 1 or 2) or "?" (question, returns 6 or
  // 7, focus on "&Sim" when `padrao` is "1"). Any other kind returns 0 and shows
  // nothing. Non-virtual: the kind rule holds for every implementation.
  int Mensagem(const QString& linha1, const QString& linha2, const QString& linha3,
               const QString& padrao, const QString& tipo);
  // Shorthand for the common information message.
  int aviso(const QString& linha1, const QString& linha2 = {}, const QString& linha3 = {}) {
    return Mensagem(linha1, linha2, linha3, QStringLiteral("1"), QStringLiteral("!"));
  }
  // Shorthand for a question; true when answered "&Sim".
  bool pergunta(const QString& linha1, const QString& linha2 = {}, const QString& linha3 = {},
                bool padraoSim = true) {
    return Mensagem(linha1, linha2, linha3, padraoSim ? QStringLiteral("1") : QStringLiteral("2"),
                    QStringLiteral("?")) == kMrYes;
  }

  // Input box (TFrmEntreTexto): the text typed in upper case (at most 13 characters
  // when the heading contains "BARRAS"), or "" when cancelled. Non-virtual: the
  // upper-casing and the length limit apply to whatever the implementation returns.
  QString inputBox(const QString& heading, const QString& prompt, const QString& initial,
                   const QString& title);

  // Wait window frmAguarde ("Aguarde...").
  virtual void waitShow(const QString& text) = 0;
  virtual void waitClose() = 0;

 protected:
  // Shows a message of a valid kind and returns the modal result.
  // `padrao` as given (mensagemFocusYes tells the starting button); kind '!' or '?'.
  virtual int showMessage(const QString& linha1, const QString& linha2, const QString& linha3,
                          const QString& padrao, QChar kind) = 0;
  // Shows the input box; `maxLength` 0 = unlimited. Returns the text, or a null/empty
  // QString when cancelled.
  virtual QString showInputBox(const QString& heading, const QString& prompt,
                               const QString& initial, const QString& title, int maxLength) = 0;
};

// ---- pure rules of the windows ----

// True for the kinds Mensagem shows ("!" and "?").
bool mensagemKindValid(QStringView kind);
// The focus starts on "&Sim" when the default answer is "1".
inline bool mensagemFocusYes(QStringView padrao) { return padrao == u"1"; }
// Window height: "!" 183 when line 3 has <= 180 characters, else len/60*14+155;
// "?" 173 when <= 120, else len/80*14+159; the computed heights at most
// screenHeight - 50 (never below the fixed one). 0 for another kind.
int mensagemHeight(QStringView kind, QStringView linha3, int screenHeight);
// Headings of the two windows ("!" fixed; "?" the application title + " - Atenção").
QString mensagemHeading(QStringView kind, const QString& appTitle);
// 13 when upper(heading) contains "BARRAS", else 0 (unlimited).
int inputMaxLength(QStringView heading);
// What the input box gives back for a typed text: upper case, cut to maxLength (>0).
QString inputBoxResult(const QString& typed, int maxLength);

}  // namespace ventara
