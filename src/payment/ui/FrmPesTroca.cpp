#include "payment/ui/FrmPesTroca.h"

#include "common/Format.h"

namespace ventara {

FrmPesTroca::FrmPesTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent)
    : JanelaLista(tx, dialogs, parent, QStringLiteral("frmPesTroca"), QStringLiteral("Dorvali - Trocas Pendentes"),
                  {QStringLiteral("VENDA"), QStringLiteral("CUPOM"), QStringLiteral("DATA"), QStringLiteral("TOTAL")},
                  520, [](QTableWidget* grade, int i, const Troca& t) {
                    grade->setItem(i, 0, new QTableWidgetItem(t.venda));
                    grade->setItem(i, 1, new QTableWidgetItem(t.coo));
                    grade->setItem(i, 2, new QTableWidgetItem(
                                             t.data.isValid() ? t.data.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
                    auto* total = new QTableWidgetItem(formatMoney(t.total));
                    total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    grade->setItem(i, 3, total);
                  }) {}

std::optional<Troca> escolherTroca(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent) {
  return FrmPesTroca(tx, dialogs, parent).escolher();
}

}  // namespace ventara
