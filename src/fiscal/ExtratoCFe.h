#pragma once
// The extract of a CF-e (Extrato do CF-e-SAT) in the two forms the terminal prints:
//   - on the receipt printer: a PosDocument encoded to ESC/POS (or plain text);
//   - as a page report: a ReportDefinition of the band-report engine, to the print
//     preview, to a printer of the print system or to a PDF file.
// [Fortes] UsarFortes chooses between them. Three extracts exist: the sale
// extract, the summarised sale extract (no item or payment lines) and the
// cancellation extract (the cancelled CF-e and the cancellation CF-e).
//
// The CF-e is the XML returned by the device (CFe or CFeCanc), read into a
// DocumentoCFe by lerDocumentoCFe; nothing here talks to the device or the database.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/Decimal.h"
#include "fiscal/cfe/LeitorCFe.h"
#include "reports/BandReport.h"
#include "reports/EscPos.h"

class QWidget;

namespace ventara {

class Paths;
struct FiscalSettings;

// The document read back is DocumentoCFe, of the one CF-e reader (fiscal/cfe/LeitorCFe).
// The main window still names it by its former names.
using CFeExtrato = DocumentoCFe;
inline std::optional<DocumentoCFe> lerCFeExtrato(const QByteArray& xml, QString* erro = nullptr) {
  return lerDocumentoCFe(xml, erro);
}

// ---- printing choices ---------------------------------------------------------

struct ExtratoConfig {
  // [Fortes] / [Printer]: the page report.
  bool usarFortes = true;
  int largura = 302;  // report width in pixels at 96 dpi (80 mm)
  int margemTopo = 0, margemFundo = 0, margemEsquerda = 0, margemDireita = 0;  // mm
  bool preview = true;
  QString impressora;  // empty: the system's default printer
  // When set, the report is written to this PDF file instead of the preview or printer.
  QString arquivoPdf;

  // [PosPrinter] / [EscPos]: the receipt printer.
  PosPrinterSettings pos;
  QString porta;
  QString paramsString;
  int tempoLimiteMs = 10000;
  bool itemUmaLinha = false;
  bool chaveUmaLinha = false;
  bool logoLateral = false;  // the receipt printer puts the logo flush left
  bool qrLateral = false;    // the receipt printer puts the QR code flush left

  // The fixed settings of both extracts.
  int casasQuantidade = 2;     // quantities "1.234,00"
  int casasValorUnitario = 2;  // unit prices "1.234,00"
  int alturaLogo = 70;   // pixels at 96 dpi
  int espacoFinal = 50;  // pixels at 96 dpi
  QString linhaSistema = QStringLiteral("Ventara 3.0");
  QString linhaSite = QStringLiteral("Até aqui, nos ajudou o senhor");
  QString siteConsulta = QStringLiteral("www.sefaz.ce.gov.br");  // the state's CF-e consultation site
  QImage logo;  // ".\bin\logobranco.jpg" / ".bmp"; null: none

  // PrepararImpressao: the settings of the page "Impressao" and the receipt printer,
  // the logo from `paths` when given.
  static ExtratoConfig from(const FiscalSettings& s, const Paths* paths = nullptr);
};

struct ResultadoExtrato {
  bool ok = false;
  QString erro;
  explicit operator bool() const { return ok; }
};

// ---- the extracts ----------------------------------------------------------------

class ExtratoCFe {
 public:
  explicit ExtratoCFe(ExtratoConfig config, const Paths* paths = nullptr);
  const ExtratoConfig& config() const { return cfg_; }

  // The receipt-printer forms.
  PosDocument documentoVenda(const DocumentoCFe& cfe) const;
  PosDocument documentoResumido(const DocumentoCFe& cfe) const;
  // `venda` (the cancelled CF-e, optional) gives the QR code of the cancelled part.
  PosDocument documentoCancelamento(const DocumentoCFe& cancelamento, const DocumentoCFe* venda = nullptr) const;

  // The page-report forms (one page as tall as the extract).
  ReportDefinition relatorioVenda(const DocumentoCFe& cfe) const;
  ReportDefinition relatorioResumido(const DocumentoCFe& cfe) const;
  ReportDefinition relatorioCancelamento(const DocumentoCFe& cancelamento, const DocumentoCFe* venda = nullptr) const;

  // The receipt form as printer bytes, and as text lines ("Gerar Texto Extrato Venda").
  QByteArray bytes(const PosDocument& doc) const;
  QStringList texto(const DocumentoCFe& cfe) const;

  // Prints through the form [Fortes] UsarFortes chooses. The report goes to the PDF
  // file when arquivoPdf is set, else to the preview when set (modal, on `parent`),
  // else to the printer; the receipt form goes to the port.
  ResultadoExtrato ImprimirExtrato(const DocumentoCFe& cfe, QWidget* parent = nullptr) const;
  ResultadoExtrato ImprimirExtratoResumido(const DocumentoCFe& cfe, QWidget* parent = nullptr) const;
  ResultadoExtrato ImprimirExtratoCancelamento(const DocumentoCFe& cancelamento, const DocumentoCFe* venda = nullptr,
                                               QWidget* parent = nullptr) const;

  // Pieces of the layout.
  static QString chaveEmGrupos(const QString& chave);  // "3526 0111 ..."
  static QString descricaoMeioPagamento(const QString& cMP);
  static QString formatarDocumento(const QString& digitos);  // CPF/CNPJ with punctuation

 private:
  ResultadoExtrato imprimirPos(const PosDocument& doc) const;
  ResultadoExtrato imprimirRelatorio(const ReportDefinition& def, QWidget* parent) const;

  ExtratoConfig cfg_;
  const Paths* paths_;
};

}  // namespace ventara
