#pragma once
// The DANFE NFC-e as a page report of the band-report engine: the same receipt as
// the receipt printer's (documentoDanfeNFCe, with "Logo na Lateral", "QRCode na
// Lateral" and "Imprimir Item em 1 linha"), laid out on one page as wide as the
// report setting ([Fortes] Largura, 80 mm by default) and as tall as the receipt, in
// a fixed-width font so its columns stay aligned, the QR code drawn as an image. It
// goes to a PDF file, the print preview or a printer of the print system, as the
// report extract of the CF-e does.
#include "fiscal/ExtratoCFe.h"
#include "fiscal/nfce/DanfeNFCe.h"
#include "reports/BandReport.h"

class QWidget;

namespace ventara {
class Paths;
}

namespace ventara::nfce {

ReportDefinition relatorioDanfeNFCe(const DanfeNFCe& nota, const ExtratoConfig& config);

// To config.arquivoPdf when set, else to the preview (modal, on `parent`) when
// config.preview, else to config.impressora.
ResultadoExtrato imprimirDanfeNFCePagina(const DanfeNFCe& nota, const ExtratoConfig& config,
                                         QWidget* parent = nullptr);

// The DANFE of the authorised note in `xml` where this terminal prints it: on the
// receipt printer (ESC/POS) when one is configured, else as the page report above.
// False with the operator's reason in *erro.
bool imprimirDanfe(const QByteArray& xml, const ExtratoConfig& config, const Paths& paths, QWidget* parent,
                   QString* erro);

}  // namespace ventara::nfce
