#pragma once
// The grand-total control file: the fiscal printer's grand total, digits only,
// scrambled and kept in [ECF] GT of "C:\ECF.INI" (Paths::ecfIni), rewritten each
// time a sale is cancelled from the payment window.
#include "common/Decimal.h"

#include <QString>
#include <functional>

namespace ventara {

class Dialogs;
class ImpressoraFiscal;

// The scrambler: each character XOR the key character at its position (key
// repeated), left unchanged where it equals that key character. Applied twice
// with the same key it gives the text back.
QString Criptografia(const QString& texto, const QString& chave);

// The key's setting: [ECF] ChaveGT of the settings INI.
inline constexpr const char* kChaveGTPadrao = "GTEC";

// The grand total as the printer gives it, reduced to its digits ("1234,5" -> "12345").
QString digitosGrandeTotal(Decimal grandeTotal);

// AtualizaGT: writes the scrambled digits of `grandeTotal()` to [ECF] GT of
// `arquivo`. Any failure shows "Erro ao Atualizar o GT!" and changes nothing.
// Answers whether the file was written.
bool AtualizaGT(const QString& arquivo, const QString& chave, const std::function<Decimal()>& grandeTotal,
                Dialogs& dialogs);
// The same with the grand total read from the fiscal printer (a printer that
// cannot answer gives "Erro ao Atualizar o GT!").
bool AtualizaGT(const QString& arquivo, const QString& chave, ImpressoraFiscal& ecf, Dialogs& dialogs);

}  // namespace ventara
