#pragma once
// The current-items table "Tb001.DBF": one row per item of the sale on screen,
// the single source from which the sale is recorded and its fiscal document
// built. Working order "KCOD" (item code); "KTOTAL" (item total) while a sale
// discount is spread over the items.
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "common/Decimal.h"
#include "store/dbf/DbfTable.h"

namespace ventara {

// One row of Tb001.DBF (and of the restore table Tb002.dbf, which has no
// CANCEL and DESCRAT). Members carry the field names of the file.
struct ItemVenda {
  int row = -1;  // record number in the file; -1 until appended

  int64_t COD = 0;      // item code (counter "vendasdet")
  QString VENDA;        // sale code
  QString PRODUTO;      // product code
  QDate DATA;           // date of entry
  Decimal PRECO;        // unit price
  Decimal LIQUIDO;      // unit price after the item discount
  Decimal TOTALBRUTO;   // item total before the item discount
  Decimal TOTAL;        // item total
  Decimal DESCONTO;     // item discount (amount)
  int ITEN = 0;         // item number within the sale, from 1
  QString CANCELADO;    // not written by the terminal
  Decimal ALICOTA;      // tax rate
  QString CANCELADA = QStringLiteral("N");
  QString DESCRICAO;
  QString BARRAS;       // barcode, 13 digits
  QString SITUACAO;     // not written by the terminal
  QString ALIC;         // tax code: "FF", "II", "NN", a rate, a rate + "S"
  QString UND;          // unit
  QString PROMOCAO;     // the product's promotion flag
  Decimal QUANTIDADE;
  QString ATACADO = QStringLiteral("N");  // "S" when priced as wholesale
  Decimal CUSTO;        // unit cost
  QString CANCEL = QStringLiteral("N");   // "S": the item was cancelled
  QString CODGRADE;     // chosen grade item
  Decimal DESCRAT;      // share of the sale discount

  // Cancelled items count in no total (CANCEL or CANCELADA "S").
  bool cancelado() const;
};

class Tb001 {
 public:
  static constexpr const char* kFileName = "Tb001.DBF";
  static const DbfLayout& layout();

  // Opens (creating the folder and the file when missing) dataDir/Tb001.DBF.
  explicit Tb001(const QString& dataDir);

  DbfTable& table() { return table_; }

  // Appends the item; sets item.row and returns it.
  int append(ItemVenda& item);
  // Rewrites the row item.row (DESCRAT after a spread discount, ...).
  void update(const ItemVenda& item);
  void remove(int row);
  // CANCEL := "S".
  void markCancelled(int row);

  std::vector<ItemVenda> itemsByCod() const;    // "KCOD"
  std::vector<ItemVenda> itemsByTotal() const;  // "KTOTAL", smallest first
  std::optional<ItemVenda> findByCod(int64_t cod) const;
  int count() const { return table_.count(); }

  // Sum of TOTAL over the items not cancelled.
  Decimal activeTotal() const;
  // Sum of QUANTIDADE over the rows whose PRODUTO is `produto` (cancelled
  // rows included, as the stock check counts everything on the sale).
  Decimal productQuantity(const QString& produto) const;

  void clear() { table_.empty(); }

  static ItemVenda fromRecord(const DbfRecord& r);

 private:
  DbfTable table_;
};

}  // namespace ventara
