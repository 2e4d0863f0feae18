#include "common/ui/Celula.h"

#include <QTableWidgetItem>

namespace ventara {

QTableWidgetItem* celula(const QString& texto, bool direita) {
  auto* c = new QTableWidgetItem(texto);
  c->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (direita) c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return c;
}

}  // namespace ventara
