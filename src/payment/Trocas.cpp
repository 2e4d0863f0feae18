#include "payment/Trocas.h"

#include "common/Text.h"
#include "payment/EsperaConflito.h"

#include <algorithm>

namespace ventara {

PesquisaTrocas::PesquisaTrocas(fb::Transaction& tx, Dialogs& dialogs) : tx_(tx), dialogs_(dialogs) {}

bool PesquisaTrocas::listar() {
  linhas_.clear();
  atual_ = -1;
  try {
    fb::Statement st(tx_, QStringLiteral("select * from TBTROCAS where PENDENTE = 'S' order by DATA"));
    st.execute();
    while (st.fetch()) {
      const fb::Row& r = st.row();
      Troca t;
      t.id = r.integer(QStringLiteral("ID"));
      t.venda = r.text(QStringLiteral("VENDA")).trimmed();
      t.cliente = r.text(QStringLiteral("CLIENTE")).trimmed();
      t.coo = r.text(QStringLiteral("COO")).trimmed();
      t.data = r.date(QStringLiteral("DATA"));
      t.total = r.decimal(QStringLiteral("TOTAL"));
      linhas_.push_back(t);
    }
  } catch (const fb::Error&) {
    linhas_.clear();
    dialogs_.aviso(QStringLiteral("Erro ao abrir tabela de trocas"));
    return false;
  }
  if (!linhas_.empty()) atual_ = 0;
  return true;
}

void PesquisaTrocas::setAtual(int linha) {
  if (linhas_.empty()) {
    atual_ = -1;
    return;
  }
  atual_ = std::clamp(linha, 0, int(linhas_.size()) - 1);
}

std::optional<Troca> PesquisaTrocas::selecionado() const {
  if (atual_ < 0 || atual_ >= int(linhas_.size())) return std::nullopt;
  return linhas_[size_t(atual_)];
}

void PesquisaTrocas::tecla(QChar c) {
  const QString texto = dialogs_.inputBox(QStringLiteral("Busca de Troca"), QStringLiteral("Informe o Cupom / Num. venda"),
                                          QString(c), QStringLiteral("Dorvali - Pesquisa"));
  if (texto.trimmed().isEmpty()) return;
  localizar(texto);
}

bool PesquisaTrocas::localizar(const QString& texto) {
  const QString t = upperCase(texto.trimmed());
  if (t.isEmpty()) return false;
  auto procura = [&](const QString& chave, auto campo) {
    for (size_t i = 0; i < linhas_.size(); ++i)
      if (upperCase(campo(linhas_[i])).startsWith(chave)) return int(i);
    return -1;
  };
  int achou = procura(t.rightJustified(6, u'0'), [](const Troca& x) { return x.coo; });
  if (achou < 0) achou = procura(t.rightJustified(8, u'0'), [](const Troca& x) { return x.venda; });
  if (achou < 0) {
    dialogs_.aviso(QStringLiteral("Informação não foi encontrada!"));
    setAtual(0);
    return false;
  }
  atual_ = achou;
  return true;
}

bool marcarTrocaUsada(fb::Database& db, int64_t id, const QString& codVenda) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral(
      "update TBTROCAS set PENDENTE = 'N', VENDA_USO = :VENDA where ID = :ID and PENDENTE = 'S'"));
  st.set(QStringLiteral("ID"), id);
  if (codVenda.isEmpty())
    st.setNull(QStringLiteral("VENDA"));
  else
    st.set(QStringLiteral("VENDA"), codVenda.left(8));
  // Another register marking or giving back this voucher right now: wait for
  // its commit, then the row says whether the voucher is still pending.
  repetirEmConflito([&] { st.execute(); });
  const bool marcou = st.affectedRows() > 0;
  tx.commit();
  return marcou;
}

void devolverTroca(fb::Database& db, int64_t id) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("update TBTROCAS set PENDENTE = 'S', VENDA_USO = null where ID = :ID"));
  st.set(QStringLiteral("ID"), id);
  repetirEmConflito([&] { st.execute(); });
  tx.commit();
}

}  // namespace ventara
