#pragma once
// CodigoFonetico: the phonetic code of a name (TBCLIENTES.FONEMA).
#include <QString>
#include <QStringView>

namespace ventara {

// At most 8 digits; "" for a trimmed text of 2 characters or fewer.
// ANA -> "6", ED -> "", RAMOND -> "76".
QString CodigoFonetico(QStringView texto);

}  // namespace ventara
