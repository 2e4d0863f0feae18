#pragma once
// The installment work table "Tb003.dbf": the one account being split into
// installments, order on CLIENTE. Emptied before and after use.
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "common/Decimal.h"
#include "store/dbf/DbfTable.h"

namespace ventara {

struct ContaParcelada {
  int row = -1;  // record number in the file; -1 until appended

  QString CLIENTE;    // customer code
  QString NOME;       // customer name
  Decimal VALOR;      // amount to split
  QString HISTORICO;  // "COMPRA PARCELADA "
  int PARCELAS = 0;   // number of installments
  QString TIPO;       // document kind
  int PERIODO = 0;    // days between installments
  QDate LANCA;        // account date
};

class Tb003 {
 public:
  static constexpr const char* kFileName = "Tb003.dbf";
  static const DbfLayout& layout();

  explicit Tb003(const QString& dataDir);

  DbfTable& table() { return table_; }

  // Empties the table and appends `conta` as its only row; sets conta.row.
  void start(ContaParcelada& conta);
  int append(ContaParcelada& conta);
  void update(const ContaParcelada& conta);
  // The row being split (the first in CLIENTE order), if any.
  std::optional<ContaParcelada> current() const;
  std::vector<ContaParcelada> rows() const;  // CLIENTE order
  int count() const { return table_.count(); }
  void clear() { table_.empty(); }

 private:
  DbfTable table_;
};

}  // namespace ventara
