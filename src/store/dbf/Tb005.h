#pragma once
// The cash report work table "Tb005.DBF": one row with the totals printed at
// the foot of the daily cash report. Emptied and refilled for every report.
#include <optional>

#include "common/Decimal.h"
#include "store/dbf/DbfTable.h"

namespace ventara {

struct TotaisCaixa {
  Decimal DINHEIRO;
  Decimal SALDO;
  Decimal CHEQUE;
  Decimal CARTAO;
  Decimal CREDITO;
  Decimal DEBITO;
};

class Tb005 {
 public:
  static constexpr const char* kFileName = "Tb005.DBF";
  static const DbfLayout& layout();

  explicit Tb005(const QString& dataDir);

  DbfTable& table() { return table_; }

  // Empties the table and appends the totals as its only row.
  void write(const TotaisCaixa& totais);
  // The first row, if any.
  std::optional<TotaisCaixa> read() const;
  void clear() { table_.empty(); }

 private:
  DbfTable table_;
};

}  // namespace ventara
