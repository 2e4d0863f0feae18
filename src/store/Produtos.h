#pragma once
// Reads of the product table (TBPRODUTOS) shared by the terminal and the payment side.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <optional>

namespace ventara {

// The DESCRICAO of products by code, one prepared statement for many reads.
class DescricaoProduto {
 public:
  explicit DescricaoProduto(fb::Transaction& tx);
  // As stored (not trimmed); empty when the code is empty, longer than 8 or gone.
  QString operator()(const QString& cod);

 private:
  fb::Statement st_;
};

// The fiscal columns of a product, trimmed, as item entry checks them and the
// CF-e states them.
struct FiscalProduto {
  QString NCM, CFOP, CSON, SIT_TRIBUTARIA, CSTPIS, CSTCOFINS, BARRAS;
  Decimal PIS, CONFINS;  // percentages (0.65 is 0.65 %)
};

// The one read of a product's fiscal columns, one prepared statement for many reads.
class FiscalDoProduto {
 public:
  explicit FiscalDoProduto(fb::Transaction& tx);
  // nullopt when the code is empty, longer than 8 or gone. Throws fb::Error when
  // the row cannot be read.
  std::optional<FiscalProduto> operator()(const QString& cod);

 private:
  fb::Statement st_;
};

}  // namespace ventara
