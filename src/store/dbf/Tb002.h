#pragma once
// The restore table "Tb002.dbf": the fields of the current items without CANCEL
// and DESCRAT (QUANTIDADE right after LIQUIDO), order "KCOD". Emptied at
// start-up.
#include <vector>

#include "store/dbf/DbfTable.h"
#include "store/dbf/Tb001.h"

namespace ventara {

class Tb002 {
 public:
  static constexpr const char* kFileName = "Tb002.dbf";
  static const DbfLayout& layout();

  explicit Tb002(const QString& dataDir);

  DbfTable& table() { return table_; }

  // Appends the item (CANCEL and DESCRAT are not kept); sets item.row.
  int append(ItemVenda& item);
  std::vector<ItemVenda> itemsByCod() const;  // "KCOD"
  int count() const { return table_.count(); }
  void clear() { table_.empty(); }

 private:
  DbfTable table_;
};

}  // namespace ventara
