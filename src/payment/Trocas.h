#pragma once
// Exchange vouchers (TBTROCAS): the search of the pending vouchers without its
// window (FrmPesTroca), and marking a voucher used or giving it back.
#include "common/Decimal.h"
#include "common/Dialogs.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace ventara {

struct Troca {
  int64_t id = 0;
  QString venda, cliente, coo;
  QDate data;
  Decimal total;
};

class PesquisaTrocas {
 public:
  // `tx`: the transaction the list is read in.
  PesquisaTrocas(fb::Transaction& tx, Dialogs& dialogs);

  // (Re)loads the pending vouchers (PENDENTE = 'S') ordered by date. False
  // (list empty, "Erro ao abrir tabela de trocas" shown) when the database
  // cannot be read.
  bool listar();

  const std::vector<Troca>& linhas() const { return linhas_; }
  int atual() const { return atual_; }  // -1 when the list is empty
  void setAtual(int linha);
  std::optional<Troca> selecionado() const;

  // A letter or digit typed in the list: the box "Busca de Troca" pre-filled
  // with it, then localizar() with the answer (cancelled or empty: nothing).
  void tecla(QChar c);
  // The answer left-padded with "0" to 6 is looked for at the start of the
  // coupon number (COO), else left-padded to 8 at the start of the sale code;
  // none: "Informação não foi encontrada!" and the first row.
  bool localizar(const QString& texto);

 private:
  fb::Transaction& tx_;
  Dialogs& dialogs_;
  std::vector<Troca> linhas_;
  int atual_ = -1;
};

// Marks voucher `id` used (PENDENTE = 'N') by the sale `codVenda` (VENDA_USO)
// in a transaction of its own, committed at once. False when the voucher is no
// longer pending (another terminal took it first). Deleting what was recorded
// for that sale (PC_EXCLUIR_DADOS_VENDA) gives the voucher back. Throws fb::Error.
bool marcarTrocaUsada(fb::Database& db, int64_t id, const QString& codVenda = {});
// Puts a voucher marked by this window back to pending (PENDENTE = 'S').
// Throws fb::Error.
void devolverTroca(fb::Database& db, int64_t id);

}  // namespace ventara
