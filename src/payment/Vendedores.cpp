#include "payment/Vendedores.h"

#include "common/Text.h"

#include <algorithm>

namespace ventara {

PesquisaVendedores::PesquisaVendedores(fb::Transaction& tx, Dialogs& dialogs) : tx_(tx), dialogs_(dialogs) {}

bool PesquisaVendedores::listar() {
  linhas_.clear();
  atual_ = -1;
  try {
    fb::Statement st(tx_, QStringLiteral("select * from TBVENDEDORES where ATIVO = 'S' order by NOME"));
    st.execute();
    while (st.fetch()) {
      const fb::Row& r = st.row();
      linhas_.push_back(Vendedor{r.text(QStringLiteral("COD")).trimmed(), r.text(QStringLiteral("NOME")).trimmed()});
    }
  } catch (const fb::Error&) {
    linhas_.clear();
    dialogs_.aviso(QStringLiteral("Erro ao abrir tabela de vendedores"));
    return false;
  }
  if (!linhas_.empty()) atual_ = 0;
  return true;
}

void PesquisaVendedores::setAtual(int linha) {
  if (linhas_.empty()) {
    atual_ = -1;
    return;
  }
  atual_ = std::clamp(linha, 0, int(linhas_.size()) - 1);
}

std::optional<Vendedor> PesquisaVendedores::selecionado() const {
  if (atual_ < 0 || atual_ >= int(linhas_.size())) return std::nullopt;
  return linhas_[size_t(atual_)];
}

void PesquisaVendedores::tecla(QChar c) {
  const QString texto = dialogs_.inputBox(QStringLiteral("Busca de Vendedor"), QStringLiteral("Informe o Nome / Codigo"),
                                          QString(c), QStringLiteral("Dorvali - Pesquisa"));
  if (texto.trimmed().isEmpty()) return;
  localizar(texto);
}

bool PesquisaVendedores::localizar(const QString& texto) {
  const QString t = upperCase(texto.trimmed());
  if (t.isEmpty()) return false;
  for (size_t i = 0; i < linhas_.size(); ++i) {
    if (upperCase(linhas_[i].nome).startsWith(t)) {
      atual_ = int(i);
      return true;
    }
  }
  const QString cod = t.rightJustified(8, u'0');
  for (size_t i = 0; i < linhas_.size(); ++i) {
    if (linhas_[i].cod == cod) {
      atual_ = int(i);
      return true;
    }
  }
  dialogs_.aviso(QStringLiteral("Vendedor Não Encontrado"));
  return false;
}

}  // namespace ventara
