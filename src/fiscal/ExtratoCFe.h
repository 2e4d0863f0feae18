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
// CFeExtrato by lerCFeExtrato; nothing here talks to the device or the database.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/Decimal.h"
#include "reports/BandReport.h"
#include "reports/EscPos.h"

class QWidget;

namespace ventara {

class Paths;
struct FiscalSettings;

// ---- the document read back -------------------------------------------------

struct CFeExtratoEmitente {
  QString CNPJ, xNome, xFant, IE, IM;
  QString xLgr, nro, xCpl, xBairro, xMun, CEP;
};

struct CFeExtratoItem {
  int nItem = 0;
  QString cProd, cEAN, xProd, uCom, infAdProd;
  Decimal qCom, vUnCom, vProd, vDesc, vOutro, vItem, vRatDesc, vRatAcr;
  std::optional<Decimal> vItem12741;  // absent when the item carries no approximate taxes
};

struct CFeExtratoPagamento {
  QString cMP;
  Decimal vMP;
  QString cAdmC;
};

struct CFeExtratoObs {
  QString xCampo, xTexto;
};

struct CFeExtrato {
  bool cancelamento = false;  // a CFeCanc document
  QString chave;              // 44 digits (the Id of infCFe without "CFe")
  QString nCFe;               // "000123"
  QString nserieSAT;
  int tpAmb = 1;              // 1 production, 2 tests
  QDateTime emissao;          // ide dEmi + hEmi
  QString assinaturaQRCODE;
  QString numeroCaixa;
  CFeExtratoEmitente emitente;
  QString destCNPJ, destCPF, destNome;
  // entrega
  bool temEntrega = false;
  QString entregaLgr, entregaNro, entregaCpl, entregaBairro, entregaMun, entregaUF;
  QList<CFeExtratoItem> itens;
  // total
  Decimal vProd, vDesc, vOutro, vCFe, vDescSubtot, vAcresSubtot, vCFeLei12741;
  QList<CFeExtratoPagamento> pagamentos;
  Decimal vTroco;
  QString infCpl;
  QList<CFeExtratoObs> obsFisco;
  // Only in a cancellation: the cancelled CF-e (chCanc without "CFe") and its issue.
  QString chaveCancelada;
  QDateTime emissaoCancelada;

  QString documentoConsumidor() const { return destCNPJ.isEmpty() ? destCPF : destCNPJ; }
  // The data of the QR code: key|AAAAMMDDHHMMSS|value|CPF or CNPJ|assinaturaQRCODE.
  QByteArray qrCode() const;
  bool homologacao() const { return tpAmb == 2; }
};

// Reads a CF-e or cancellation CF-e as the device returns it. nullopt (with the reason
// in *erro) for a text that is not such a document or lacks its access key.
std::optional<CFeExtrato> lerCFeExtrato(const QByteArray& xml, QString* erro = nullptr);
// The same from a stored file.
std::optional<CFeExtrato> lerCFeExtratoArquivo(const QString& arquivo, QString* erro = nullptr);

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
  PosDocument documentoVenda(const CFeExtrato& cfe) const;
  PosDocument documentoResumido(const CFeExtrato& cfe) const;
  // `venda` (the cancelled CF-e, optional) gives the QR code of the cancelled part.
  PosDocument documentoCancelamento(const CFeExtrato& cancelamento, const CFeExtrato* venda = nullptr) const;

  // The page-report forms (one page as tall as the extract).
  ReportDefinition relatorioVenda(const CFeExtrato& cfe) const;
  ReportDefinition relatorioResumido(const CFeExtrato& cfe) const;
  ReportDefinition relatorioCancelamento(const CFeExtrato& cancelamento, const CFeExtrato* venda = nullptr) const;

  // The receipt form as printer bytes, and as text lines ("Gerar Texto Extrato Venda").
  QByteArray bytes(const PosDocument& doc) const;
  QStringList texto(const CFeExtrato& cfe) const;

  // Prints through the form [Fortes] UsarFortes chooses. The report goes to the PDF
  // file when arquivoPdf is set, else to the preview when set (modal, on `parent`),
  // else to the printer; the receipt form goes to the port.
  ResultadoExtrato ImprimirExtrato(const CFeExtrato& cfe, QWidget* parent = nullptr) const;
  ResultadoExtrato ImprimirExtratoResumido(const CFeExtrato& cfe, QWidget* parent = nullptr) const;
  ResultadoExtrato ImprimirExtratoCancelamento(const CFeExtrato& cancelamento, const CFeExtrato* venda = nullptr,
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
