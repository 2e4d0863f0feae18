#pragma once
// The Sintegra file of the sales of a period (types 10, 11, 50, 54, 60M, 60A,
// 60D and the totals type 90), read in one consistent view and streamed.
#include "paf/SpedFiscal.h"

#include <optional>

namespace ventara {

// A 60A or 60D record whose printer and date have no 60M record: the validator
// refuses such a file.
struct Falta60M {
  QString registro;  // "60A" or "60D"
  QString serie;     // printer serial number
  QDate data;
};

// Checks, without writing anything, that every 60A and 60D record of the period
// will have its 60M record.
std::optional<Falta60M> conferir60M(fb::Transaction& tx, const QDate& di, const QDate& df);

// The message lines for a missing 60M.
ErroArquivoPaf erroFalta60M(const Falta60M& f);

// Writes every record of the period to `saida` (not concluded). Checks the 60M
// rule before the first record and throws erroFalta60M when it fails.
void gerarSintegra(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDate& di, const QDate& df,
                   const ProgressoArquivoPaf& progresso = {});

}  // namespace ventara
