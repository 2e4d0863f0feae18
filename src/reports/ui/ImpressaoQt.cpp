#include "reports/ui/ImpressaoQt.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace ventara {

namespace {

void ajustar(const BandReport& relatorio, QPrinter& printer) {
  printer.setFullPage(true);
  printer.setPageLayout(relatorio.pageLayout());
  if (!relatorio.definition().name.isEmpty()) printer.setDocName(relatorio.definition().name);
}

ImpressaoQt impressaoQt;
// Set while the program is loaded: any program that links the windows prints.
const bool registrada = (definirImpressaoRelatorios(&impressaoQt), true);

}  // namespace

bool imprimirRelatorio(const BandReport& relatorio, QPrinter& printer, QString* erro) {
  ajustar(relatorio, printer);
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (erro) *erro = QString::fromUtf8("Não foi possível iniciar a impressão em ") + printer.printerName();
    return false;
  }
  for (int i = 0; i < relatorio.pageCount(); ++i) {
    if (i > 0 && !printer.newPage()) {
      if (erro) *erro = QString::fromUtf8("Falha ao imprimir a página ") + QString::number(i + 1);
      painter.end();
      return false;
    }
    relatorio.paintPage(painter, i);
  }
  painter.end();
  return true;
}

std::unique_ptr<QPrintPreviewDialog> criarPreview(const BandReport& relatorio, QWidget* parent) {
  auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
  ajustar(relatorio, *dialog->printer());
  if (!relatorio.definition().name.isEmpty()) dialog->setWindowTitle(relatorio.definition().name);
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                   [&relatorio](QPrinter* printer) { imprimirRelatorio(relatorio, *printer); });
  return dialog;
}

bool ImpressaoQt::imprimir(const BandReport& relatorio, const QString& impressora, QString* erro) {
  (void)registrada;
  QPrinter printer(QPrinter::HighResolution);
  if (!impressora.isEmpty()) printer.setPrinterName(impressora);
  if (!printer.isValid()) {
    if (erro)
      *erro = impressora.isEmpty() ? QString::fromUtf8("Nenhuma impressora padrão definida")
                                   : QString::fromUtf8("Impressora não encontrada: ") + impressora;
    return false;
  }
  return imprimirRelatorio(relatorio, printer, erro);
}

int ImpressaoQt::visualizar(const BandReport& relatorio, QWidget* parent) {
  return criarPreview(relatorio, parent)->exec();
}

}  // namespace ventara
