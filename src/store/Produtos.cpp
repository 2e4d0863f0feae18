#include "store/Produtos.h"

namespace ventara {

DescricaoProduto::DescricaoProduto(fb::Transaction& tx)
    : st_(tx, QStringLiteral("select DESCRICAO from TBPRODUTOS where COD = :COD")) {}

QString DescricaoProduto::operator()(const QString& cod) {
  if (cod.isEmpty() || cod.size() > 8) return {};
  st_.set(QStringLiteral("COD"), cod);
  if (auto r = st_.first()) return r->text(QStringLiteral("DESCRICAO"));
  return {};
}

}  // namespace ventara
