#pragma once
// The list of parked sales ("vendas em andamento"), without widgets: parked
// headers of VENDASA from a date on, the items of one of them, and deleting one
// from the list (CANCELADA := "S", committed at once in its own transaction).
// Parking and reopening themselves belong to the sale logic.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace ventara {

struct VendaAndamento {
  int64_t id = 0;  // VENDASA.ID (TBVENDASADET.ID_VENDA_ABT of its items)
  QString cod;     // the sale code it was parked under
  QDate data;
  QString nome, cliente;
  Decimal valor;
};

struct ItemAndamento {
  QString produto;    // trimmed
  QString descricao;  // the product's DESCRICAO (empty when the product is gone)
  QString und;
  QString promocao;   // "S": the item was priced as wholesale
  Decimal preco, quantidade, totalBruto;
};

class Andamento {
 public:
  // Reads and writes the sale database through short transactions of its own.
  explicit Andamento(fb::Database& db);

  // The date field's starting value: today - 180 days.
  static QDate dataInicial(const QDate& hoje) { return hoje.addDays(-180); }

  // Parked sales with DATA >= desde and CANCELADA "F", newest code first.
  // Throws fb::Error when the database cannot be read.
  std::vector<VendaAndamento> listar(const QDate& desde);
  // The items of a parked sale, in the order the database returns them.
  std::vector<ItemAndamento> itens(int64_t id);
  // IDs of the parked sales listed from `desde` that have items.
  std::vector<int64_t> comItens(const QDate& desde);
  // Takes the parked sale off the list; false when it could not be written.
  bool apagar(int64_t id);

 private:
  fb::Database& db_;
};

}  // namespace ventara
