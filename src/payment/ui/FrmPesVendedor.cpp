#include "payment/ui/FrmPesVendedor.h"

namespace ventara {

FrmPesVendedor::FrmPesVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent)
    : JanelaLista(tx, dialogs, parent, QStringLiteral("frmPesVendedor"), QStringLiteral("Dorvali - Selecione o Vendedor"),
                  {QStringLiteral("CÓDIGO"), QStringLiteral("NOME")}, 480,
                  [](QTableWidget* grade, int i, const Vendedor& v) {
                    grade->setItem(i, 0, new QTableWidgetItem(v.cod));
                    grade->setItem(i, 1, new QTableWidgetItem(v.nome));
                  }) {}

std::optional<Vendedor> escolherVendedor(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent) {
  return FrmPesVendedor(tx, dialogs, parent).escolher();
}

}  // namespace ventara
