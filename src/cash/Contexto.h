#pragma once
// What the cash windows ask of the main window: the sale database and its
// services, the terminal and the operator, the supervisor authorisation, the
// terminal options of the printed report, the receipt printer and the fiscal
// menu. The terminal implements it; tests give a fake.
#include "payment/Operadores.h"
#include "store/Options.h"

#include <QImage>
#include <QString>

class QWidget;

namespace ventara {

class Clock;
class Counters;
class Dialogs;
class ErrorCapture;
class PosDocument;
namespace fb {
class Database;
}

namespace cash {

// The receipt printer as the cash report reaches it.
class ImpressoraRecibo {
 public:
  virtual ~ImpressoraRecibo() = default;
  // False with the operator's text in *erro.
  virtual bool imprimir(const PosDocument& documento, QString* erro) = 0;
};

class Contexto {
 public:
  virtual ~Contexto() = default;

  virtual fb::Database& banco() = 0;
  virtual Counters& counters() = 0;
  virtual const Clock& clock() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual ErrorCapture& erros() = 0;

  // The terminal's identifier (Config.dat CAIXA, caixaAtual).
  virtual QString caixa() = 0;
  // The operator logged in (operadorAtual) and his level (nivelOperador; 1 is the highest).
  virtual QString operador() = 0;
  virtual int nivelOperador() = 0;
  // A sale is open (estadoCaixa "VENDENDO", any case).
  virtual bool vendendo() = 0;
  // The sale code a manual movement refers to (the current sale row of the main
  // window); empty when none.
  virtual QString vendaAtual() = 0;

  // A supervisor authorisation under `titulo`; the main window saves and puts
  // back its operator.
  virtual ResultadoAutorizacao autorizar(const QString& titulo) = 0;

  // The terminal's options (TBOPCOES: LOJA, CAB1, CAB2, CAB3, ZEBRADO) and the
  // shop logo (null: none).
  virtual OptionsRow opcoesTerminal() = 0;
  virtual QImage logo() = 0;
  // The folder of the local work tables ("data"; the report totals Tb005.DBF).
  virtual QString pastaDados() = 0;
  // The receipt printer; null when the terminal has none set up.
  virtual ImpressoraRecibo* impressoraRecibo() = 0;
  // F5 of the cash window: the fiscal menu over `pai`. False when this
  // terminal has no fiscal menu yet (the window says so).
  virtual bool abrirMenuFiscal(QWidget* pai) { return false; }
};

}  // namespace cash
}  // namespace ventara
