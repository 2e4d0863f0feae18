#include "store/dbf/Tb005.h"

#include <QDir>

#include "store/dbf/DbfBinding.h"

namespace ventara {
namespace {

const DbfBinding<TotaisCaixa>& binding() {
  static const DbfBinding<TotaisCaixa> b(Tb005::layout(), {
                                                              {"DINHEIRO", &TotaisCaixa::DINHEIRO},
                                                              {"SALDO", &TotaisCaixa::SALDO},
                                                              {"CHEQUE", &TotaisCaixa::CHEQUE},
                                                              {"CARTAO", &TotaisCaixa::CARTAO},
                                                              {"CREDITO", &TotaisCaixa::CREDITO},
                                                              {"DEBITO", &TotaisCaixa::DEBITO},
                                                          });
  return b;
}

}  // namespace

const DbfLayout& Tb005::layout() {
  using namespace dbffield;
  static const DbfLayout l{real("DINHEIRO"), real("SALDO"),   real("CHEQUE"),
                           real("CARTAO"),   real("CREDITO"), real("DEBITO")};
  return l;
}

Tb005::Tb005(const QString& dataDir) : table_(QDir(dataDir).filePath(QLatin1String(kFileName)), layout()) {}

void Tb005::write(const TotaisCaixa& totais) {
  DbfRecord r = table_.newRecord();
  binding().write(totais, r);
  table_.replaceAll({r});
}

std::optional<TotaisCaixa> Tb005::read() const {
  std::vector<DbfRecord> all = table_.rows();
  if (all.empty()) return std::nullopt;
  TotaisCaixa t;
  binding().read(all.front(), t);
  return t;
}

}  // namespace ventara
