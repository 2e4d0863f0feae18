#include "terminal/Caixa.h"

namespace ventara {

Caixa::Caixa(QObject* parent) : QObject(parent) {
  status1[kPainelOperador] = QStringLiteral("OPERADOR: ");
  status1[kPainelData] = QStringLiteral("DATA: ");
  status1[kPainelEstado] = estadoCaixa;
  status2[0] = QStringLiteral("F3 - LOC. CLIENTE");
  status2[1] = QStringLiteral("F5 - Menu Fiscal");
  status2[2] = QStringLiteral("F10 - Autorizar Limite");
}

bool Caixa::vendendo() const {
  return estadoCaixa.compare(QLatin1String(kVendendo), Qt::CaseInsensitive) == 0;
}

QColor corWindows(int64_t numero) {
  if (numero < 0 || numero > 0xFFFFFF) return {};
  return QColor(int(numero & 0xFF), int((numero >> 8) & 0xFF), int((numero >> 16) & 0xFF));
}

}  // namespace ventara
