#include "store/dbf/Tb002.h"

#include <QDir>

#include "store/dbf/ItemVendaBinding.h"

namespace ventara {
namespace {

const DbfBinding<ItemVenda>& binding() {
  static const DbfBinding<ItemVenda> b(Tb002::layout(), itemVendaEntries());
  return b;
}

}  // namespace

const DbfLayout& Tb002::layout() {
  using namespace dbffield;
  static const DbfLayout l{
      integer("COD"),       text("VENDA", 8),     text("PRODUTO", 8),  date("DATA"),
      real("PRECO"),        real("LIQUIDO"),      real("QUANTIDADE"),  real("TOTALBRUTO"),
      real("TOTAL"),        real("DESCONTO"),     integer("ITEN"),     text("CANCELADO", 1),
      real("ALICOTA"),      text("CANCELADA", 1), text("DESCRICAO", 60), text("BARRAS", 14),
      text("SITUACAO", 1),  text("ALIC", 5),      text("UND", 12),     text("PROMOCAO", 1),
      text("ATACADO", 1),   real("CUSTO"),        text("CODGRADE", 8),
  };
  return l;
}

Tb002::Tb002(const QString& dataDir) : table_(QDir(dataDir).filePath(QLatin1String(kFileName)), layout()) {}

int Tb002::append(ItemVenda& item) {
  DbfRecord r = table_.newRecord();
  binding().write(item, r);
  item.row = table_.append(r);
  return item.row;
}

std::vector<ItemVenda> Tb002::itemsByCod() const {
  std::vector<ItemVenda> out;
  for (const DbfRecord& r : table_.rowsOrderedBy(u"COD")) {
    ItemVenda item;
    binding().read(r, item);
    item.row = r.row();
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace ventara
