#pragma once
// The operation log (TBLOGPDV): one committed row per business event of the
// operator, in a transaction of its own, independent of the sale it describes.
#include "common/Clock.h"
#include "common/Decimal.h"
#include "common/Dialogs.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/firebird/Firebird.h"
#include "store/firebird/Preparados.h"

#include <memory>

namespace ventara {

class OperationLog {
 public:
  OperationLog(fb::Database& db, Counters& counters, const Clock& clock, ErrorCapture& errors, Dialogs& dialogs);
  ~OperationLog();

  void setOperador(const QString& operador) { operador_ = operador; }
  const QString& operador() const { return operador_; }

  // Writes one row; a row that cannot be stored shows "ERRO N°: 0020" and is
  // lost, and the operation that logged goes on. Answers whether it was stored.
  bool addLog(const QString& descricao, Decimal ax1 = {}, Decimal ax2 = {});

  // The same row on the caller's transaction, for an event that must be stored
  // together with what it describes (committed or rolled back with it). Throws
  // fb::Error; shows nothing.
  static void addLog(fb::Transaction& tx, Counters& counters, const Clock& clock, const QString& operador,
                     const QString& descricao, Decimal ax1 = {}, Decimal ax2 = {});
  // The same with the insert from `preparar` (work done on every sale keeps it).
  static void addLog(const fb::Preparador& preparar, Counters& counters, const Clock& clock, const QString& operador,
                     const QString& descricao, Decimal ax1 = {}, Decimal ax2 = {});

  static constexpr int kUsrWidth = 8;
  static constexpr int kDescricaoWidth = 50;

 private:
  fb::Transaction tx_;
  std::unique_ptr<fb::Statement> insert_;
  Counters& counters_;
  const Clock& clock_;
  ErrorCapture& errors_;
  Dialogs& dialogs_;
  QString operador_;
};

// Shows the support message "Erro" / "Informe o código abaixo ao suporte" / "ERRO N°: " + number.
void mostrarErroSuporte(Dialogs& dialogs, const QString& numero);

}  // namespace ventara
