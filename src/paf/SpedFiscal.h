#pragma once
// The SPED fiscal file of the sales of a period (blocks 0, C and H, and the
// totals of block 9), read from the sale database in one consistent view and
// streamed record by record.
#include "paf/SpedSintegraComum.h"

#include <QDate>
#include <functional>

namespace ventara {

namespace fb {
class Transaction;
}

// Progress in percent (0..100), called now and then while a file is written.
using ProgressoArquivoPaf = std::function<void(int)>;

// Writes every record of the period `di`..`df` to `saida` (not concluded).
// Throws ErroArquivoPaf (missing shop data) or fb::Error.
void gerarSped(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDate& di, const QDate& df,
               const ProgressoArquivoPaf& progresso = {});

}  // namespace ventara
