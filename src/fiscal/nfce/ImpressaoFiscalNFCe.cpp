/*
 * Parses the XML as a DANFE NFC-e and returns nullopt when that fails; otherwise it encodes the
 * receipt document with config.pos and joins the lines with newlines.
 */
#include "fiscal/nfce/ImpressaoFiscalNFCe.h"

#include "fiscal/nfce/DanfeNFCe.h"
#include "reports/EscPos.h"

namespace ventara::nfce {

std::optional<QString> impressaoFiscalNFCe(const QByteArray& xml, const ExtratoConfig& config) {
  const std::optional<DanfeNFCe> nota = lerDanfeNFCe(xml);
  if (!nota) return std::nullopt;
  return EscPosEncoder(config.pos).textLines(documentoDanfeNFCe(*nota, config)).join(QLatin1Char('\n'));
}

}  // namespace ventara::nfce
