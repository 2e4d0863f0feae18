#pragma once
// ValidarCSOSNCFOP: the tax-regime check of a product's CSOSN and CFOP.
#include <QString>

namespace ventara {

class Dialogs;

// crt: the shop's tax-regime text; only "crtSimplesNacional" is checked. On a
// refusal the message is shown (kind "!") and the answer is false.
bool ValidarCSOSNCFOP(const QString& cfop, const QString& csosn, const QString& crt,
                      Dialogs& dialogs);

}  // namespace ventara
