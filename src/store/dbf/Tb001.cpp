#include "store/dbf/Tb001.h"

#include <QDir>

#include "store/dbf/ItemVendaBinding.h"

namespace ventara {
namespace {

using namespace dbffield;

const DbfBinding<ItemVenda>& binding() {
  static const DbfBinding<ItemVenda> b(Tb001::layout(), itemVendaEntries());
  return b;
}

std::vector<ItemVenda> toItems(const std::vector<DbfRecord>& records) {
  std::vector<ItemVenda> out;
  out.reserve(records.size());
  for (const DbfRecord& r : records) out.push_back(Tb001::fromRecord(r));
  return out;
}

}  // namespace

const std::vector<DbfBinding<ItemVenda>::Entry>& itemVendaEntries() {
  static const std::vector<DbfBinding<ItemVenda>::Entry> e{
      {"COD", &ItemVenda::COD},
      {"VENDA", &ItemVenda::VENDA},
      {"PRODUTO", &ItemVenda::PRODUTO},
      {"DATA", &ItemVenda::DATA},
      {"PRECO", &ItemVenda::PRECO},
      {"LIQUIDO", &ItemVenda::LIQUIDO},
      {"TOTALBRUTO", &ItemVenda::TOTALBRUTO},
      {"TOTAL", &ItemVenda::TOTAL},
      {"DESCONTO", &ItemVenda::DESCONTO},
      {"ITEN", &ItemVenda::ITEN},
      {"CANCELADO", &ItemVenda::CANCELADO},
      {"ALICOTA", &ItemVenda::ALICOTA},
      {"CANCELADA", &ItemVenda::CANCELADA},
      {"DESCRICAO", &ItemVenda::DESCRICAO},
      {"BARRAS", &ItemVenda::BARRAS},
      {"SITUACAO", &ItemVenda::SITUACAO},
      {"ALIC", &ItemVenda::ALIC},
      {"UND", &ItemVenda::UND},
      {"PROMOCAO", &ItemVenda::PROMOCAO},
      {"QUANTIDADE", &ItemVenda::QUANTIDADE},
      {"ATACADO", &ItemVenda::ATACADO},
      {"CUSTO", &ItemVenda::CUSTO},
      {"CANCEL", &ItemVenda::CANCEL},
      {"CODGRADE", &ItemVenda::CODGRADE},
      {"DESCRAT", &ItemVenda::DESCRAT},
  };
  return e;
}

bool ItemVenda::cancelado() const { return CANCEL == u"S" || CANCELADA == u"S"; }

const DbfLayout& Tb001::layout() {
  static const DbfLayout l{
      integer("COD"),    text("VENDA", 8),     text("PRODUTO", 8), date("DATA"),
      real("PRECO"),     real("LIQUIDO"),      real("TOTALBRUTO"), real("TOTAL"),
      real("DESCONTO"),  integer("ITEN"),      text("CANCELADO", 1), real("ALICOTA"),
      text("CANCELADA", 1), text("DESCRICAO", 60), text("BARRAS", 14), text("SITUACAO", 1),
      text("ALIC", 5),   text("UND", 12),      text("PROMOCAO", 1), real("QUANTIDADE"),
      text("ATACADO", 1), real("CUSTO"),       text("CANCEL", 1),  text("CODGRADE", 8),
      real("DESCRAT"),
  };
  return l;
}

Tb001::Tb001(const QString& dataDir) : table_(QDir(dataDir).filePath(QLatin1String(kFileName)), layout()) {}

ItemVenda Tb001::fromRecord(const DbfRecord& r) {
  ItemVenda item;
  binding().read(r, item);
  item.row = r.row();
  return item;
}

int Tb001::append(ItemVenda& item) {
  DbfRecord r = table_.newRecord();
  binding().write(item, r);
  item.row = table_.append(r);
  return item.row;
}

void Tb001::update(const ItemVenda& item) {
  DbfRecord r = table_.newRecord();
  binding().write(item, r);
  table_.update(item.row, r);
}

void Tb001::remove(int row) { table_.remove(row); }

void Tb001::markCancelled(int row) {
  DbfRecord r = table_.read(row);
  r.setText(u"CANCEL", QStringLiteral("S"));
  table_.update(row, r);
}

std::vector<ItemVenda> Tb001::itemsByCod() const { return toItems(table_.rowsOrderedBy(u"COD")); }

std::vector<ItemVenda> Tb001::itemsByTotal() const { return toItems(table_.rowsOrderedBy(u"TOTAL")); }

std::optional<ItemVenda> Tb001::findByCod(int64_t cod) const {
  if (auto r = table_.find(u"COD", Decimal::fromInt(cod))) return fromRecord(*r);
  return std::nullopt;
}

Decimal Tb001::activeTotal() const {
  static const int total = layout().require(u"TOTAL"), cancel = layout().require(u"CANCEL"),
                   cancelada = layout().require(u"CANCELADA");
  Decimal sum;
  table_.forEachRow([&](const DbfRecord& r) {
    if (r.text(cancel) != u"S" && r.text(cancelada) != u"S") sum += r.number(total);
  });
  return sum;
}

Decimal Tb001::productQuantity(const QString& produto) const {
  static const int cod = layout().require(u"PRODUTO"), quantidade = layout().require(u"QUANTIDADE");
  Decimal sum;
  table_.forEachRow([&](const DbfRecord& r) {
    if (r.text(cod) == produto) sum += r.number(quantidade);
  });
  return sum;
}

}  // namespace ventara
