#pragma once
// The print system as the logic reaches it: a printer by name and the print
// preview. The program's windows library provides the real one (reports/ui,
// registered when that library is linked); a program without windows gets one
// that refuses and says why, so nothing here ever opens a window by itself.
#include <QString>

class QWidget;

namespace ventara {

class BandReport;

class ImpressaoRelatorios {
 public:
  virtual ~ImpressaoRelatorios() = default;
  // Prints every page on the printer of that name (empty: the system's default);
  // false with the reason in *erro.
  virtual bool imprimir(const BandReport& relatorio, const QString& impressora, QString* erro) = 0;
  // Shows the print preview modally over `parent`; the dialog's result.
  virtual int visualizar(const BandReport& relatorio, QWidget* parent) = 0;
};

// The one in use (never null).
ImpressaoRelatorios& impressaoRelatorios();
// Sets the one in use; nullptr puts back the refusing one. Returns the previous.
ImpressaoRelatorios* definirImpressaoRelatorios(ImpressaoRelatorios* impressao);

}  // namespace ventara
