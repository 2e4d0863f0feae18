#pragma once
// The seller search window (caption "Dorvali - Selecione o Vendedor"): the list
// of PesquisaVendedores. A letter or digit opens the search box, Enter = "OK",
// Esc = "Cancelar".
#include "payment/Vendedores.h"
#include "payment/ui/JanelaLista.h"

namespace ventara {

class FrmPesVendedor : public JanelaLista<PesquisaVendedores, Vendedor> {
 public:
  FrmPesVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);
};

// Shows the seller window modally: the chosen seller on "OK", nothing on
// "Cancelar". The closing's `pesquisarvendedor` and the payment window's F5.
std::optional<Vendedor> escolherVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

}  // namespace ventara
