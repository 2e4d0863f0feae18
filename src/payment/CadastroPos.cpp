#include "payment/CadastroPos.h"

#include <algorithm>

namespace ventara {

bool CadastroPos::listar() {
  const int64_t antes = atual_ >= 0 && atual_ < int(linhas_.size()) ? linhas_[size_t(atual_)].id : 0;
  std::vector<PosCartao> lidas;
  try {
    fb::Transaction tx(banco_);
    fb::Statement st(tx, QStringLiteral("select * from TB_MFE_POS order by ID"));
    st.execute();
    while (st.fetch()) lidas.push_back(PosCartao::de(st.row()));
    tx.commit();
  } catch (const fb::Error& e) {
    dialogs_.aviso(QStringLiteral("Erro ao abrir tabela de POS"), QString::fromUtf8(e.what()));
    return false;
  }
  linhas_ = std::move(lidas);
  atual_ = linhas_.empty() ? -1 : 0;
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].id == antes) atual_ = int(i);
  carregarAtual();
  return true;
}

void CadastroPos::setAtual(int linha) {
  if (editando() || linhas_.empty()) return;
  atual_ = std::clamp(linha, 0, int(linhas_.size()) - 1);
  carregarAtual();
}

QString CadastroPos::id() const {
  if (estado_ == Estado::Incluindo || atual_ < 0) return {};
  return QString::number(linhas_[size_t(atual_)].id);
}

void CadastroPos::carregarAtual() {
  if (atual_ < 0) {
    descricao = serial = idLoja = chaveRequisicao = QString();
    return;
  }
  const PosCartao& p = linhas_[size_t(atual_)];
  descricao = p.descricao;
  serial = p.serial;
  idLoja = p.idLoja;
  chaveRequisicao = p.chaveRequisicao;
}

void CadastroPos::novo() {
  if (editando()) return;
  estado_ = Estado::Incluindo;
  descricao = serial = idLoja = chaveRequisicao = QString();
  foco_ = Campo::Descricao;
}

void CadastroPos::alterar() {
  if (editando() || atual_ < 0) return;
  estado_ = Estado::Alterando;
  foco_ = Campo::Descricao;
}

void CadastroPos::excluir() {
  if (editando() || atual_ < 0) return;
  if (!dialogs_.pergunta(QStringLiteral("Excluir registro?"), {}, {}, false)) return;
  try {
    fb::Transaction tx(banco_);
    fb::Statement st(tx, QStringLiteral("delete from TB_MFE_POS where ID = :ID"));
    st.set(QStringLiteral("ID"), linhas_[size_t(atual_)].id).execute();
    tx.commit();
  } catch (const fb::Error& e) {
    dialogs_.aviso(QStringLiteral("Erro ao excluir POS"), QString::fromUtf8(e.what()));
    return;
  }
  listar();
}

void CadastroPos::abandonar() {
  if (!editando()) return;
  if (!dialogs_.pergunta(QStringLiteral("Abandonar alterações?"))) return;
  estado_ = Estado::Navegando;
  foco_ = Campo::Nenhum;
  carregarAtual();
}

bool CadastroPos::gravar() {
  if (!editando()) return false;
  if (descricao.trimmed().isEmpty()) {
    dialogs_.aviso(QStringLiteral("Informe a descrição do PSO"));
    foco_ = Campo::Descricao;
    return false;
  }
  if (serial.trimmed().isEmpty()) {
    dialogs_.aviso(QStringLiteral("Informe o Serial do POS"));
    foco_ = Campo::Serial;
    return false;
  }
  if (!dialogs_.pergunta(QStringLiteral("Confirma as informações?"))) {
    foco_ = Campo::Descricao;
    return false;
  }
  int64_t id = 0;
  try {
    fb::Transaction tx(banco_);
    const bool novo = estado_ == Estado::Incluindo;
    fb::Statement st(tx, novo ? QStringLiteral("insert into TB_MFE_POS (DESCRICAO, SERIAL, IDLOJA, CHAVEREQUISICAO) "
                                               "values (:DESCRICAO, :SERIAL, :IDLOJA, :CHAVE) returning ID")
                              : QStringLiteral("update TB_MFE_POS set DESCRICAO = :DESCRICAO, SERIAL = :SERIAL, "
                                               "IDLOJA = :IDLOJA, CHAVEREQUISICAO = :CHAVE where ID = :ID"));
    st.set(QStringLiteral("DESCRICAO"), descricao.trimmed().left(50))
        .set(QStringLiteral("SERIAL"), serial.trimmed().left(30))
        .set(QStringLiteral("IDLOJA"), idLoja.trimmed().left(10))
        .set(QStringLiteral("CHAVE"), chaveRequisicao.trimmed().left(40));
    if (!novo) {
      id = linhas_[size_t(atual_)].id;
      st.set(QStringLiteral("ID"), id);
    }
    st.execute();
    if (novo) id = st.row().integer(QStringLiteral("ID"));
    tx.commit();
  } catch (const fb::Error& e) {
    // Nothing saved: the operator keeps editing. The message never carries the key.
    dialogs_.aviso(QStringLiteral("Erro ao gravar POS"), QString::fromUtf8(e.what()));
    return false;
  }
  estado_ = Estado::Navegando;
  foco_ = Campo::Nenhum;
  listar();
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].id == id) atual_ = int(i);
  carregarAtual();
  return true;
}

}  // namespace ventara
