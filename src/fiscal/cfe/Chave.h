#pragma once
// The CF-e access key as the device and the XML write it: "CFe" + 44 digits.
#include <QString>

namespace ventara {

// The 44 digits of a key, without the leading "CFe" (a key without it is kept as is).
QString chaveSemPrefixo(const QString& chave);

}  // namespace ventara
