#pragma once
// A read-only cell of the list grids (search, lots, sales in progress).
#include <QString>

class QTableWidgetItem;

namespace ventara {

// Selectable, not editable; `direita` aligns figures to the right.
QTableWidgetItem* celula(const QString& texto, bool direita = false);

}  // namespace ventara
