#pragma once
// The customer search (FrmPesCli) without its window: the list of customers
// (all, retail or wholesale, or filtered by the phonetic code of the name), the
// typed search with its input boxes, "find next" and the mode panel text.
// The window only shows `linhas()`/`atual()` and forwards keys here.
#include "common/Dialogs.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <optional>
#include <vector>

namespace ventara {

// One row of the customer list.
struct ClienteLista {
  QString cod, nome, endereco, tipo, atacado, apelido, cpf, fonema;
};

enum class FiltroClientes { Todos, Varejo, Atacado };

// "TODOS OS CLIENTES", "CLIENTES DE VAREJO", "CLIENTES DE ATACADO".
QString textoFiltro(FiltroClientes filtro);

// The code typed by the operator as a customer code: left-padded with "0" to 8.
QString codigoClienteDigitado(const QString& texto);

class PesquisaClientes {
 public:
  // `tx`: the transaction the list is read in (the data module's default one).
  PesquisaClientes(fb::Transaction& tx, Dialogs& dialogs);

  // (Re)loads the list ordered by name; the mode panel shows the filter's text.
  // False (list empty, "Erro ao abrir tabela de clientes" shown) when the
  // database cannot be read.
  bool listar(FiltroClientes filtro = FiltroClientes::Todos);
  // Reloads with the customers whose FONEMA matches "%" + the phonetic code of `nome`.
  bool filtrarFonetico(const QString& nome);

  const std::vector<ClienteLista>& linhas() const { return linhas_; }
  // Grows each time the list is (re)loaded: a window redraws its rows when it changes.
  int geracao() const { return geracao_; }
  int atual() const { return atual_; }  // -1 when the list is empty
  void setAtual(int linha);
  std::optional<ClienteLista> selecionado() const;
  FiltroClientes filtro() const { return filtro_; }
  // The text of the window's mode panel.
  const QString& modo() const { return modo_; }
  // The remembered text of the last normal search ("" before any).
  const QString& lembrado() const { return lembrado_; }

  // "Usar Busca Fonética" and the choice between its two radio buttons.
  void setBuscaFonetica(bool usar) { buscaFonetica_ = usar; }
  bool buscaFonetica() const { return buscaFonetica_; }
  void setFiltroFonetico(bool filtro) { filtroFonetico_ = filtro; }  // false = "Pesquisar Foneticamente"
  bool filtroFonetico() const { return filtroFonetico_; }

  // A letter, digit or space typed in the window: opens the input box of the
  // current search kind pre-filled with it (a space opens it empty) and runs
  // the search with the answer. A cancelled or empty answer changes nothing.
  void tecla(QChar c);
  // Normal search: remembers the (upper-cased) text and selects the first row
  // whose name, else CPF, else nickname starts with it, else whose code equals
  // it padded to 8; none: "Cliente Não Encontrado" and the first row.
  bool localizar(const QString& texto);
  // Selects the first row whose FONEMA starts with the phonetic code of `nome`.
  bool localizarFonetico(const QString& nome);
  // F3: the next row after the current one whose name, else nickname, starts
  // with the remembered text; none: "Cliente Não Encontrado" and the first row.
  // Nothing without a remembered text.
  bool localizarProximo();

 private:
  bool carregar(const QString& sql, const QString& som);
  void naoEncontrado();

  fb::Transaction& tx_;
  Dialogs& dialogs_;
  std::vector<ClienteLista> linhas_;
  int atual_ = -1;
  int geracao_ = 0;
  FiltroClientes filtro_ = FiltroClientes::Todos;
  QString modo_;
  QString lembrado_;
  bool buscaFonetica_ = false;
  bool filtroFonetico_ = false;
};

}  // namespace ventara
