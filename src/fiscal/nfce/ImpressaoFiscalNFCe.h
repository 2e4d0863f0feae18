#pragma once
// The receipt text that goes with the fiscal response of a card paid in an NFC-e
// sale (ImpressaoFiscal of the Integrador's RespostaFiscal): the DANFE NFC-e as the
// receipt printer prints it, in plain lines.
#include <QByteArray>
#include <QString>
#include <optional>

namespace ventara {
struct ExtratoConfig;
}

namespace ventara::nfce {

// nullopt when `xml` is not an NFC-e.
std::optional<QString> impressaoFiscalNFCe(const QByteArray& xml, const ExtratoConfig& config);

}  // namespace ventara::nfce
