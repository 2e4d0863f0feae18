#pragma once
// Reads of the product table (TBPRODUTOS) shared by the terminal and the payment side.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"
#include "store/firebird/Preparados.h"

#include <QString>
#include <memory>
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
  // Prepares its own statement.
  explicit FiscalDoProduto(fb::Transaction& tx);
  // Takes the statement from the caller's cache.
  explicit FiscalDoProduto(const fb::Preparador& preparar);
  // nullopt when the code is empty, longer than 8 or gone. Throws fb::Error when
  // the row cannot be read.
  std::optional<FiscalProduto> operator()(const QString& cod);

 private:
  static QString sql();
  std::unique_ptr<fb::Statement> proprio_;
  fb::Statement* st_;
};

// The changes of the product catalogue (TBPRODMUDANCAS) older than `antesDe`
// (the oldest transaction active when a terminal read its catalogue) are of no
// use once every terminal read again: when more than `limite` of them piled up
// they are deleted. Answers how many; a failure (another terminal deleting at
// the same time, a lost connection) deletes nothing and is not an error.
int64_t limparMudancasProdutos(fb::Database& db, int64_t antesDe, int64_t limite = 1000) noexcept;

}  // namespace ventara
