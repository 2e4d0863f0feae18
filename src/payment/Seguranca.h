#pragma once
// The authorisation settings of the terminal's settings INI, section [Seguranca]:
//   SenhaServico=pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>   (the MFE service password)
//   SegredoCodigoDiario=<shop secret of the daily supervisor code>
// Both empty by default: no service password (configuration refused) and no daily code.
#include "common/Ini.h"
#include "payment/Operadores.h"

namespace ventara {

inline constexpr const char* kSecaoSeguranca = "Seguranca";

SegurancaConfig lerSeguranca(const IniFile& ini);

}  // namespace ventara
