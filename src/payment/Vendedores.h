#pragma once
// The seller search (FrmPesVendedor) without its window: the active sellers
// ordered by name and the typed search with its input box. The window only
// shows `linhas()`/`atual()` and forwards keys here.
#include "common/Dialogs.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <optional>
#include <vector>

namespace ventara {

struct Vendedor {
  QString cod, nome;
};

class PesquisaVendedores {
 public:
  // `tx`: the transaction the list is read in.
  PesquisaVendedores(fb::Transaction& tx, Dialogs& dialogs);

  // (Re)loads the active sellers ordered by name. False (list empty,
  // "Erro ao abrir tabela de vendedores" shown) when the database cannot be read.
  bool listar();

  const std::vector<Vendedor>& linhas() const { return linhas_; }
  int atual() const { return atual_; }  // -1 when the list is empty
  void setAtual(int linha);
  std::optional<Vendedor> selecionado() const;

  // A letter or digit typed in the list: the box "Busca de Vendedor" pre-filled
  // with it, then localizar() with the answer. A cancelled or empty answer
  // changes nothing.
  void tecla(QChar c);
  // Selects the first seller whose name starts with `texto` (case-insensitive),
  // else whose code equals it left-padded with "0" to 8; none: "Vendedor Não
  // Encontrado" and the selection stays.
  bool localizar(const QString& texto);

 private:
  fb::Transaction& tx_;
  Dialogs& dialogs_;
  std::vector<Vendedor> linhas_;
  int atual_ = -1;
};

}  // namespace ventara
