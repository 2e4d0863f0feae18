#include "terminal/Andamento.h"

#include "common/Text.h"
#include "store/Produtos.h"

namespace ventara {

Andamento::Andamento(fb::Database& db) : db_(db) {}

std::vector<VendaAndamento> Andamento::listar(const QDate& desde) {
  std::vector<VendaAndamento> lista;
  fb::Transaction tx(db_);
  {
    fb::Statement st(tx, QStringLiteral("select * from VENDASA where DATA >= :dt and cancelada = 'F' "
                                        "order by cod desc"));
    st.set(QStringLiteral("dt"), desde);
    st.execute();
    while (st.fetch()) {
      const fb::Row& r = st.row();
      VendaAndamento v;
      v.id = r.integer(QStringLiteral("ID"));
      v.cod = delphiTrim(r.text(QStringLiteral("COD")));
      v.data = r.date(QStringLiteral("DATA"));
      v.nome = delphiTrim(r.text(QStringLiteral("NOME")));
      v.cliente = delphiTrim(r.text(QStringLiteral("CLIENTE")));
      v.valor = r.decimal(QStringLiteral("VALOR"));
      lista.push_back(std::move(v));
    }
  }
  tx.commit();
  return lista;
}

std::vector<ItemAndamento> Andamento::itens(int64_t id) {
  std::vector<ItemAndamento> itens;
  fb::Transaction tx(db_);
  {
    fb::Statement st(tx, QStringLiteral("select * from TBVENDASADET where ID_VENDA_ABT = :id"));
    st.set(QStringLiteral("id"), id);
    st.execute();
    while (st.fetch()) {
      const fb::Row& r = st.row();
      ItemAndamento i;
      i.produto = delphiTrim(r.text(QStringLiteral("PRODUTO")));
      i.und = delphiTrim(r.text(QStringLiteral("UND")));
      i.promocao = delphiTrim(r.text(QStringLiteral("PROMOCAO")));
      i.preco = r.decimal(QStringLiteral("PRECO"));
      i.quantidade = r.decimal(QStringLiteral("QUANTIDADE"));
      i.totalBruto = r.decimal(QStringLiteral("TOTALBRUTO"));
      itens.push_back(std::move(i));
    }
    DescricaoProduto descricao(tx);
    for (ItemAndamento& i : itens) i.descricao = descricao(i.produto);
  }
  tx.commit();
  return itens;
}

std::vector<int64_t> Andamento::comItens(const QDate& desde) {
  std::vector<int64_t> ids;
  fb::Transaction tx(db_);
  {
    fb::Statement st(tx, QStringLiteral(
                             "select A.ID from VENDASA A where A.DATA >= :dt and A.cancelada = 'F' "
                             "and exists (select 1 from TBVENDASADET D where D.ID_VENDA_ABT = A.ID)"));
    st.set(QStringLiteral("dt"), desde);
    st.execute();
    while (st.fetch()) ids.push_back(st.row().integer(QStringLiteral("ID")));
  }
  tx.commit();
  return ids;
}

bool Andamento::apagar(int64_t id) {
  try {
    fb::Transaction tx(db_);
    fb::Statement(tx, QStringLiteral("update VENDASA set CANCELADA = 'S' where ID = :id"))
        .set(QStringLiteral("id"), id)
        .execute();
    tx.commit();
    return true;
  } catch (const std::exception&) {
    return false;  // the parked sale stays in the list, where the operator sees it
  }
}

}  // namespace ventara
