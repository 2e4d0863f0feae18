#pragma once
// The papers of a credit sale and of a parked sale, drawn with the band report
// engine: the installment booklet (FrmRelCarne, one coupon per installment), the
// installment voucher (FrmRelCompParcela) and the account note of a parked sale
// in page (FrmRelCompConta) or receipt format (FrmRelCompContaCupon).
//
// Each document class reads its data (readers below) and answers the report
// definition; where it goes (preview, printer without dialog, the text draft
// of dot-matrix printers) is decided by imprimirDocumentosCrediario and
// imprimirNotaConta, through SaidaDocumentos.
#include "common/Clock.h"
#include "common/Decimal.h"
#include "reports/BandReport.h"
#include "reports/EscPos.h"
#include "store/Options.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

class QWidget;

namespace ventara {

class Dialogs;

// Where the documents go.
class SaidaDocumentos {
 public:
  virtual ~SaidaDocumentos() = default;
  virtual void visualizar(const BandReport& relatorio) = 0;        // the print preview
  virtual bool imprimir(const BandReport& relatorio) = 0;          // straight to the printer, no dialog
  virtual bool imprimirTexto(const PosDocument& documento) = 0;    // the text draft (IMPGRAFICA "N")
};

// The text draft's printer: plain text, 80 columns, code page 850.
PosPrinterSettings configuracaoRascunho();

// The real outputs: preview and printing of the print system (empty printer
// name: the default printer); the text draft as plain text to the port of the
// non-fiscal printer (PrinterPort: "LPT1", "COM2", "host:9100", a file...).
class SaidaImpressora : public SaidaDocumentos {
 public:
  explicit SaidaImpressora(QWidget* parent = nullptr, QString impressora = {}, QString portaTexto = QStringLiteral("LPT1"))
      : parent_(parent), impressora_(std::move(impressora)), portaTexto_(std::move(portaTexto)) {}
  void visualizar(const BandReport& relatorio) override;
  bool imprimir(const BandReport& relatorio) override;
  bool imprimirTexto(const PosDocument& documento) override;

 private:
  QWidget* parent_;
  QString impressora_, portaTexto_;
};

// Header and page options of the terminal (TBOPCOES) and the shop (TBOPCOESGERAIS).
struct OpcoesDocumento {
  QString loja, cab1, cab2, rdp1, rdp2;
  std::optional<Decimal> folha;  // FOLHA in mm; nullopt when it cannot be read
  QString portaNaoFiscal;        // PORTANAOFISCAL, trimmed
  bool impGrafica = true;        // IMPGRAFICA other than "N"
  QString similtanea;            // SIMILTANEA
  bool flutuante = false;        // FLUTUANTE "S"
  bool parcelamento = false, parcelamentoCarne = false, visualizar = false;
  bool lidas = true;             // false: the terminal options could not be read

  static OpcoesDocumento de(const OptionsRow& terminal, const OptionsRow& gerais);
  // FOLHA as a page height: 140 when unreadable or not a positive height.
  double folhaMm() const;
  bool folha140() const { return folhaMm() == 140.0; }
};

struct ParcelaDocumento {
  QString cod, historico, documento;
  QDate data, vencimento;
  Decimal valor, juros;
};

struct DadosCrediarioVenda {
  QString codVenda;
  QString cliente, nomeCliente;
  Decimal valorBruto, desconto, entrada;
  std::vector<ParcelaDocumento> parcelas;  // COD order
  Decimal valorParcelado() const;
};

struct LinhaNota {
  QString produto, descricao, und;
  Decimal quantidade, valor, total;  // valor = total / quantity
};

struct DadosNota {
  int64_t id = 0;
  QString cod, nome;
  QDate data;
  QTime hora;  // of printing
  std::vector<LinhaNota> linhas;
  Decimal total() const;
};

// Readers (fb::Error when the database cannot be read; nullopt when the
// sale or the parked sale does not exist).
std::optional<DadosCrediarioVenda> lerCrediarioVenda(fb::Transaction& tx, const QString& codVenda);
std::optional<DadosNota> lerNota(fb::Transaction& tx, int64_t andamentoId);

// ---- the documents ----

class FrmRelCarne {
 public:
  static constexpr double kCupomMm = 63;
  static ReportDefinition definicao(const DadosCrediarioVenda& dados, const OpcoesDocumento& op, const QImage& logo);
};

class FrmRelCompParcela {
 public:
  static constexpr const char* kTitulo = "VENDA AO CLIENTE - COMPROVANTE DE PARCELAMENTO";
  // `booklet`: printed after the booklet (page rules are the same).
  static ReportDefinition definicao(const DadosCrediarioVenda& dados, const OpcoesDocumento& op,
                                    const QDateTime& impressao);
  // The same content for the text draft of dot-matrix printers.
  static PosDocument texto(const DadosCrediarioVenda& dados, const OpcoesDocumento& op, const QDateTime& impressao);
};

class FrmRelCompConta {
 public:
  static ReportDefinition definicao(const DadosNota& nota, const OpcoesDocumento& op);
};

class FrmRelCompContaCupon {
 public:
  static constexpr double kLinhaMm = 5.2;
  static constexpr int kLinhasFixas = 35;
  static double alturaMm(int linhas) { return (linhas + kLinhasFixas) * kLinhaMm; }
  static ReportDefinition definicao(const DadosNota& nota, const OpcoesDocumento& op);
};

// ---- entry points ----

struct ContextoDocumentos {
  fb::Database& banco;
  const OptionsRow& opcoesTerminal;
  const OptionsRow& opcoesGerais;
  Dialogs& dialogs;
  const Clock& clock;
  QImage logo;  // BandReport::loadLogo(paths); null: none
  SaidaDocumentos& saida;
};

// After a credit sale (formaVenda "CREDIARIO"): the booklet when `carne` (kind
// "CARNE" chosen in the installment window), the voucher by PARCELAMENTO /
// PARCELAMENTO_CARNE, VISUALIZARIMPRESAO, SIMILTANEA and IMPGRAFICA. Never
// throws: a sale that cannot be read prints nothing, says why and answers false.
bool imprimirDocumentosCrediario(ContextoDocumentos& ctx, const QString& codVenda, bool carne);

// "&Imprimir" of the parked-sales list: the note of the parked sale `andamentoId`
// (VENDASA.ID); page format in the preview, receipt format straight to the printer.
// False (after a message) when it cannot be read.
bool imprimirNotaConta(ContextoDocumentos& ctx, int64_t andamentoId, bool formatoCupom);

}  // namespace ventara
