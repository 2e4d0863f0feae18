#include "store/Produtos.h"

#include <exception>

namespace ventara {

DescricaoProduto::DescricaoProduto(fb::Transaction& tx)
    : st_(tx, QStringLiteral("select DESCRICAO from TBPRODUTOS where COD = :COD")) {}

QString DescricaoProduto::operator()(const QString& cod) {
  if (cod.isEmpty() || cod.size() > 8) return {};
  st_.set(QStringLiteral("COD"), cod);
  if (auto r = st_.first()) return r->text(QStringLiteral("DESCRICAO"));
  return {};
}

QString FiscalDoProduto::sql() {
  return QStringLiteral("select NCM, CFOP, CSON, SIT_TRIBUTARIA, PIS, CONFINS, CSTPIS, CSTCOFINS, BARRAS "
                        "from TBPRODUTOS where COD = :COD");
}

FiscalDoProduto::FiscalDoProduto(fb::Transaction& tx)
    : proprio_(std::make_unique<fb::Statement>(tx, sql())), st_(proprio_.get()) {}

FiscalDoProduto::FiscalDoProduto(const fb::Preparador& preparar) : st_(&preparar(sql())) {}

std::optional<FiscalProduto> FiscalDoProduto::operator()(const QString& cod) {
  if (cod.isEmpty() || cod.size() > 8) return std::nullopt;
  st_->set(QStringLiteral("COD"), cod);
  std::optional<fb::Row> r = st_->first();
  st_->close();
  if (!r) return std::nullopt;
  auto texto = [&](const char* coluna) { return r->text(QLatin1String(coluna)).trimmed(); };
  FiscalProduto f;
  f.NCM = texto("NCM");
  f.CFOP = texto("CFOP");
  f.CSON = texto("CSON");
  f.SIT_TRIBUTARIA = texto("SIT_TRIBUTARIA");
  f.CSTPIS = texto("CSTPIS");
  f.CSTCOFINS = texto("CSTCOFINS");
  f.BARRAS = texto("BARRAS");
  f.PIS = r->decimal(QStringLiteral("PIS"));
  f.CONFINS = r->decimal(QStringLiteral("CONFINS"));
  return f;
}

int64_t limparMudancasProdutos(fb::Database& db, int64_t antesDe, int64_t limite) noexcept {
  try {
    fb::Transaction tx(db);
    fb::Statement conta(tx, QStringLiteral("select count(*) N from (select first (:L) 1 X from TBPRODMUDANCAS "
                                           "where TX < :A)"));
    conta.set(QStringLiteral("L"), limite + 1).set(QStringLiteral("A"), antesDe);
    const auto r = conta.first();
    if (!r || r->integer(QStringLiteral("N")) <= limite) return 0;
    fb::Statement apaga(tx, QStringLiteral("delete from TBPRODMUDANCAS where TX < :A"));
    apaga.set(QStringLiteral("A"), antesDe).execute();
    const int64_t n = apaga.affectedRows();
    tx.commit();
    return n;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace ventara
