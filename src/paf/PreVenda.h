#pragma once
// Capturing one pending pre-sale or DAV into the sale on screen: the document
// is marked finalised (one terminal only: a conditional update on DAV_STATUS),
// its customer identified, and each of its items entered through the ordinary
// item entry of the terminal, reached through `EntradaDeItens`. Also the
// document's side of the closing and of an abandoned sale.
#include "common/Decimal.h"
#include "paf/Dav.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ventara {

class Dialogs;
class ErrorCapture;

// An item of a captured document, as item entry receives it.
struct ItemCaptura {
  int linha = 0;           // 1-based line of the document
  QString produto;         // product code, trimmed
  QString codGrade;        // grade item named by the document; empty: none
  QString descricao;       // the product's description
  Decimal quantidade;      // the quantity field
  std::optional<Decimal> preco;  // unit price override of the item (pre-sale: LIQUIDO); none: the product's price
};

enum class ResultadoItem {
  Entrou,            // the item is on the sale
  EntrouSemEstoque,  // on the sale although it leaves the stock negative (situacaoCaptura "C")
  Recusado,          // item entry refused it and said why
};

// What the capture needs of the sale on screen. The terminal implements it
// over its item entry and main-window values.
class EntradaDeItens {
 public:
  virtual ~EntradaDeItens() = default;
  // `numeroPrevenda` / `numeroDAV` of the sale on screen ("00": none).
  virtual QString numeroDocumento(TipoDocumento tipo) const = 0;
  virtual void definirNumeroDocumento(TipoDocumento tipo, const QString& numero) = 0;
  // Enters the item as if typed: quantity field := quantidade, product field :=
  // produto, the price override when given, situacaoCaptura "S" during the entry
  // and "N" after it. Throws for a failure that must end the capture.
  virtual ResultadoItem adicionar(const ItemCaptura& item) = 0;
  // The product fiscal check of a document item (ValidarItemDocumento), which
  // shows its own message; DAV items only.
  virtual bool validarItemDocumento(const QString& produto, Decimal quantidade) = 0;
  // cancelaritemDVPV: removes the item just entered, which has no stock.
  virtual void cancelaritemDVPV(const QString& descricao) = 0;
  // AbrirCliente with the document's customer. Throws when it cannot.
  virtual void identificarCliente(const QString& cliente) = 0;
};

// Error contexts and support numbers of the finalisation.
inline constexpr const char* kJanelaCaptura = "frmAbrirPrevenda";
inline constexpr const char* kContextoFinalizarPrevenda = " - Gravar qrPadrao em FinalizarPrevenda";
inline constexpr const char* kContextoFinalizarDAV = " - Gravar qrPadrao em FinalizarDAV";

struct ItemRecusado {
  int linha = 0;
  QString produto, descricao, motivo;
};

struct ResultadoCaptura {
  bool capturado = false;   // the document was taken into the sale
  QString numero;           // its DAV_NUM
  int itensNaVenda = 0;     // items left on the sale
  std::vector<ItemRecusado> recusados;
  bool interrompida = false;  // a failure ended the walk (reported by the error handler)
};

struct ContextoCaptura {
  fb::Database& banco;
  Dialogs& dialogs;
  EntradaDeItens& entrada;
  ErrorCapture* erros = nullptr;  // the program's error handler; none: failures are only shown
};

// One per terminal: its transaction holds a pre-sale's finalisation until the
// end of the capture and is committed again at the closing.
class CapturaDocumento {
 public:
  explicit CapturaDocumento(ContextoCaptura ctx);
  ~CapturaDocumento();

  // The window chooses a pending document (its COD) or nothing.
  using Escolha = std::function<std::optional<QString>()>;

  // "Finalizar Pré-venda..." (Ctrl+P) and "Oraçamentos" (Ctrl+O).
  ResultadoCaptura AbrirPrvenda1Click(const Escolha& escolher);
  ResultadoCaptura AbrirDAV1Click(const Escolha& escolher);
  // The same once the document is chosen.
  ResultadoCaptura capturar(TipoDocumento tipo, const QString& cod);

  // Mark the document finalised, only while it is pending. A document taken
  // meanwhile by another terminal throws DocumentoIndisponivel (nothing changed);
  // any other failure is reported (P023 / D023) and answers false. A DAV is
  // committed at once; a pre-sale when the capture ends.
  bool FinalizarPrevenda(const QString& cod);
  bool FinalizarDAV(const QString& cod);

  // Closing of a sale that captured a pre-sale: commits the capture transaction
  // (ended, not retained, so that the terminal may reconnect the database
  // afterwards); errors ignored.
  void confirmarNoFechamento() noexcept;

  fb::Transaction& transacao() { return tx_; }

 private:
  bool finalizar(TipoDocumento tipo, const QString& cod);
  void percorrerItens(TipoDocumento tipo, const QString& cod, ResultadoCaptura& r);
  void relatarRecusados(const ResultadoCaptura& r);
  void falha(const std::exception& e);

  ContextoCaptura ctx_;
  fb::Transaction tx_;
};

// The abandoned sale (cancel, park): each captured document goes back to
// pending through PC_CANCELA_PV_DAV with its number, in a transaction of its
// own, with its rows' digests refreshed in the same transaction. Numbers "00"
// or empty are skipped; errors are written to the error file and ignored.
void liberarDocumentos(fb::Database& db, const QString& numeroPrevenda, const QString& numeroDAV,
                       ErrorCapture* erros = nullptr) noexcept;
// One document back to `status` (PC_CANCELA_PV_DAV), digests refreshed; throws on failure.
void devolverDocumento(fb::Database& db, const QString& numero, const QString& status, TipoDocumento tipo);

// "Capturar DAV" (Ctrl+A): not done at a point of sale.
void CapturarDAV1Click(Dialogs& dialogs);

}  // namespace ventara
