#pragma once
// The print system of Qt for the band reports: QPrinter and the print preview.
// Linking this library sets it as the program's ImpressaoRelatorios.
#include "reports/BandReport.h"
#include "reports/Impressao.h"

#include <memory>

class QPrinter;
class QPrintPreviewDialog;

namespace ventara {

// Prints to a printer of the print system (page size and margins set here).
bool imprimirRelatorio(const BandReport& relatorio, QPrinter& printer, QString* erro = nullptr);
// The print-preview window on the report (the caller shows and owns it; it paints
// from the report, so it must not outlive it).
std::unique_ptr<QPrintPreviewDialog> criarPreview(const BandReport& relatorio, QWidget* parent = nullptr);

class ImpressaoQt final : public ImpressaoRelatorios {
 public:
  bool imprimir(const BandReport& relatorio, const QString& impressora, QString* erro) override;
  int visualizar(const BandReport& relatorio, QWidget* parent) override;
};

}  // namespace ventara
