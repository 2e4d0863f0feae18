#pragma once
// The exchange-voucher search window: the pending vouchers of PesquisaTrocas
// (VENDA, CUPOM, DATA, TOTAL). A letter or digit opens the search box,
// Enter = "&OK", Esc = "&Cancelar".
#include "payment/Trocas.h"
#include "payment/ui/JanelaLista.h"

namespace ventara {

class FrmPesTroca : public JanelaLista<PesquisaTrocas, Troca> {
 public:
  FrmPesTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);
};

// Shows the voucher window modally: the chosen voucher on "&OK", nothing on
// "&Cancelar" (the voucher is not marked used here).
std::optional<Troca> escolherTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

}  // namespace ventara
