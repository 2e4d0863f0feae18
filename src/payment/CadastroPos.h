#pragma once
// "Cadastro de POS" without its window: the card terminals of TB_MFE_POS listed,
// created, changed and deleted with the keys of the registration windows (F2 new,
// F5 change, F6 delete, F7 abandon, F10 save, Esc close only when not editing).
// The acquirer code (IDCRED) and ADAPTADA are not edited here. The request key is a
// secret of the shop: it is edited here but never put into a message.
#include "common/Dialogs.h"
#include "payment/Cartoes.h"
#include "store/firebird/Firebird.h"

#include <vector>

namespace ventara {

class CadastroPos {
 public:
  enum class Estado { Navegando, Incluindo, Alterando };
  enum class Campo { Nenhum, Descricao, Serial, IdLoja, Chave };

  CadastroPos(fb::Database& banco, Dialogs& dialogs) : banco_(banco), dialogs_(dialogs) {}

  // The list read again ("select * from TB_MFE_POS"); the current row kept by ID.
  bool listar();
  const std::vector<PosCartao>& linhas() const { return linhas_; }
  int atual() const { return atual_; }
  void setAtual(int linha);  // only while not editing

  Estado estado() const { return estado_; }
  bool editando() const { return estado_ != Estado::Navegando; }
  // The edited values (the window shows them; the current row's while browsing).
  QString descricao, serial, idLoja, chaveRequisicao;
  // The ID shown read-only: empty for a new row.
  QString id() const;
  Campo foco() const { return foco_; }

  void novo();       // F2
  void alterar();    // F5: on the current row
  void excluir();    // F6: "Excluir registro?"
  void abandonar();  // F7: "Abandonar alterações?"
  bool gravar();     // F10: true when saved
  // Esc: false while editing (the window stays).
  bool podeFechar() const { return !editando(); }

 private:
  void carregarAtual();

  fb::Database& banco_;
  Dialogs& dialogs_;
  std::vector<PosCartao> linhas_;
  int atual_ = -1;
  Estado estado_ = Estado::Navegando;
  Campo foco_ = Campo::Nenhum;
};

}  // namespace ventara
