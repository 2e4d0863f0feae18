#include "fiscal/nfce/NumeracaoNFCe.h"

#include "store/firebird/Firebird.h"

namespace ventara::nfce {

namespace {

const QString kSelect = QStringLiteral("select * from TBNFCE_SERIES\nwhere serie = :s");

// The stored number of the series (locked for this transaction); nullopt when the
// series has no row.
std::optional<int> lido(fb::Transaction& tx, int serie) {
  fb::Statement st(tx, kSelect + QStringLiteral(" with lock"));
  st.set(QStringLiteral("s"), serie);
  if (auto r = st.first()) return int(r->integer(QStringLiteral("NUMERO")));
  return std::nullopt;
}

void gravar(fb::Transaction& tx, int serie, int numero) {
  fb::Statement st(tx, QStringLiteral("update TBNFCE_SERIES set NUMERO = :n where SERIE = :s"));
  st.set(QStringLiteral("n"), numero);
  st.set(QStringLiteral("s"), serie);
  st.execute();
}

}  // namespace

QString NumeracaoNFCe::ProximoNumeroNFCe() {
  if (numero_ < 0) {
    fb::Transaction tx(db_);
    const std::optional<int> atual = lido(tx, serie_);
    if (!atual) {
      fb::Statement ins(tx, QStringLiteral("insert into TBNFCE_SERIES (SERIE, NUMERO) values (:s, 0)"));
      ins.set(QStringLiteral("s"), serie_);
      ins.execute();
    }
    tx.commit();
    numero_ = atual.value_or(0) + 1;
  }
  return QString::number(numero_).rightJustified(8, u'0');
}

void NumeracaoNFCe::ConfirmarNumeroNFCe() {
  if (numero_ < 0) return;
  fb::Transaction tx(db_);
  const std::optional<int> atual = lido(tx, serie_);
  if (atual && numero_ > *atual) {
    gravar(tx, serie_, numero_);
    tx.commit();
    numero_ = -1;
  } else {
    tx.rollback();
  }
}

void NumeracaoNFCe::SaltarNumeroNFCe() {
  fb::Transaction tx(db_);
  const std::optional<int> atual = lido(tx, serie_);
  if (atual) gravar(tx, serie_, *atual + 1);
  tx.commit();
  numero_ = -1;
}

}  // namespace ventara::nfce
