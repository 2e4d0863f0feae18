#pragma once
// The option rows of the sale database: the terminal's TBOPCOES row (selected
// by its identifier) and the shop's single TBOPCOESGERAIS row.
#include "store/firebird/Firebird.h"

#include <optional>

namespace ventara {

class OptionsRow {
 public:
  OptionsRow() = default;
  explicit OptionsRow(std::optional<fb::Row> row) : row_(std::move(row)) {}

  bool exists() const { return row_.has_value(); }
  // A flag is on only when it equals "S" (after upper-casing).
  bool on(const QString& column) const;
  QString text(const QString& column, const QString& def = {}) const;
  // `def` when the column is null, absent or does not read as a number.
  int64_t integer(const QString& column, int64_t def) const;
  Decimal decimal(const QString& column, Decimal def = {}) const;
  const std::optional<fb::Row>& row() const { return row_; }

 private:
  std::optional<fb::Row> row_;
};

// "select * from TBOPCOES where CAIXA = :caixa"
OptionsRow loadTerminalOptions(fb::Transaction& tx, const QString& caixa);
// "select * from TBOPCOESGERAIS"
OptionsRow loadGeneralOptions(fb::Transaction& tx);

}  // namespace ventara
