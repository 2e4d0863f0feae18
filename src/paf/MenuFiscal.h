#pragma once
// The fiscal menu's option entry as a rule: which keys the two-digit option field
// takes, what its caption says after each key, and what Enter does. The window
// (ui/FrmMenuFiscal) only shows and forwards.
//
// The options are numbered 1 to 14; the window runs the action its caller gives
// for each one (AcoesMenuFiscal, index 0 = option 1).
#include <QString>
#include <QStringView>
#include <array>
#include <functional>

namespace ventara {

inline constexpr int kOpcoesMenuFiscal = 14;
using AcoesMenuFiscal = std::array<std::function<void()>, kOpcoesMenuFiscal>;

inline constexpr const char* kTituloMenuFiscal = "Ventara 1.01 - Menu Fiscal";
inline constexpr const char* kOpcaoIncorreta = "OPÇÃO INCORRETA";

// "01 - LX" ... "14 - DAV EMITIDOS"; "" outside 1..14.
QString rotuloOpcaoMenuFiscal(int opcao);

// The option field takes digits, Backspace, Enter and Esc; every other key is dropped.
bool teclaAceitaMenuFiscal(int tecla, QStringView texto);

// The caption under the field: the label in black, "OPÇÃO INCORRETA" in red, or nothing.
struct LegendaMenuFiscal {
  QString texto;
  bool erro = false;
  bool operator==(const LegendaMenuFiscal&) const = default;
};
// After every key: the caption for the text of the field.
LegendaMenuFiscal legendaMenuFiscal(QStringView campo);

// Enter on the field.
struct EnterMenuFiscal {
  int opcao = 0;              // 1..14: run it; 0: nothing to run
  LegendaMenuFiscal legenda;  // the caption afterwards
  bool limparCampo = false;   // the field is emptied (a wrong number)
  QString aviso;              // a message to show ("" none): the empty field
};
EnterMenuFiscal enterMenuFiscal(QStringView campo);

// Said when an option has no action on this terminal.
QString opcaoIndisponivel(int opcao);

}  // namespace ventara
