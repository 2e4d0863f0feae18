#include "store/dbf/Tb003.h"

#include <QDir>

#include "store/dbf/DbfBinding.h"

namespace ventara {
namespace {

const DbfBinding<ContaParcelada>& binding() {
  static const DbfBinding<ContaParcelada> b(Tb003::layout(), {
                                                                 {"CLIENTE", &ContaParcelada::CLIENTE},
                                                                 {"NOME", &ContaParcelada::NOME},
                                                                 {"VALOR", &ContaParcelada::VALOR},
                                                                 {"HISTORICO", &ContaParcelada::HISTORICO},
                                                                 {"PARCELAS", &ContaParcelada::PARCELAS},
                                                                 {"TIPO", &ContaParcelada::TIPO},
                                                                 {"PERIODO", &ContaParcelada::PERIODO},
                                                                 {"LANCA", &ContaParcelada::LANCA},
                                                             });
  return b;
}

}  // namespace

const DbfLayout& Tb003::layout() {
  using namespace dbffield;
  static const DbfLayout l{
      text("CLIENTE", 8),      text("NOME", 50),  real("VALOR"),          text("HISTORICO", 40),
      smallInteger("PARCELAS"), text("TIPO", 15), smallInteger("PERIODO"), date("LANCA"),
  };
  return l;
}

Tb003::Tb003(const QString& dataDir) : table_(QDir(dataDir).filePath(QLatin1String(kFileName)), layout()) {}

void Tb003::start(ContaParcelada& conta) {
  DbfRecord r = table_.newRecord();
  binding().write(conta, r);
  table_.replaceAll({r});
  conta.row = 0;
}

int Tb003::append(ContaParcelada& conta) {
  DbfRecord r = table_.newRecord();
  binding().write(conta, r);
  conta.row = table_.append(r);
  return conta.row;
}

void Tb003::update(const ContaParcelada& conta) {
  DbfRecord r = table_.newRecord();
  binding().write(conta, r);
  table_.update(conta.row, r);
}

std::vector<ContaParcelada> Tb003::rows() const {
  std::vector<ContaParcelada> out;
  for (const DbfRecord& r : table_.rowsOrderedBy(u"CLIENTE")) {
    ContaParcelada c;
    binding().read(r, c);
    c.row = r.row();
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<ContaParcelada> Tb003::current() const {
  std::vector<ContaParcelada> all = rows();
  if (all.empty()) return std::nullopt;
  return all.front();
}

}  // namespace ventara
