#pragma once
// The card terminal choice (TB_MFE_POS by name): DESCRIÇÃO and SERIAL. A letter
// or digit opens the search box, Enter = "&OK", Esc = "&Cancelar".
#include "payment/Cartoes.h"
#include "payment/ui/JanelaLista.h"

namespace ventara {

class FrmPesCartao : public JanelaLista<PesquisaPos, PosCartao> {
 public:
  FrmPesCartao(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);
};

// Shows the choice modally: the chosen terminal's values on "&OK" (confirmarPos),
// nothing on "&Cancelar".
std::optional<EscolhaPos> escolherPos(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent = nullptr);

}  // namespace ventara
