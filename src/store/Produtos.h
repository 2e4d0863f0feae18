#pragma once
// Reads of the product table (TBPRODUTOS) shared by the terminal and the payment side.
#include "store/firebird/Firebird.h"

#include <QString>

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

}  // namespace ventara
