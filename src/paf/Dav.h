#pragma once
// Pre-sales and DAV quotes written by the shop's issuing programs into the sale
// tables (TBVENDAS headers with DOC_TIPO "P" or "D", their TBVENDASDET items):
// reading them, their record digests, the pending-document lists of the capture
// windows and of the pending-DAV list, and the DAV maintenance (printed flag,
// item cancellation, the printed DAV).
//
// Every change to a document row refreshes that row's MD5 in the same
// transaction, so that the fiscal files can tell untouched rows from altered ones.
#include "common/Clock.h"
#include "common/Decimal.h"
#include "reports/BandReport.h"
#include "store/Options.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ventara {

class Dialogs;

enum class TipoDocumento { PreVenda, DAV };
// DOC_TIPO of the kind: "P" or "D".
QString docTipo(TipoDocumento tipo);

inline constexpr const char* kDocPendente = "P";
inline constexpr const char* kDocFinalizado = "F";
// "No identified customer".
inline constexpr const char* kSemCliente = "00000001";
// Number pattern of the lists until the operator searches.
inline constexpr const char* kPadraoInicial = "%0%";
// Text of the computed column of a cancelled item.
inline constexpr const char* kCancelado = "CANCELADO";

// ---- record digests ----

// Columns of the header digest, in order.
const QStringList& colunasDigestoCabecalho();
// Columns of the item digest, in order; the last one (DC_CANCEL) is computed.
const QStringList& colunasDigestoItem();
// The digest of a header row / an item row as read with "select *".
QString digestoCabecalho(const fb::Row& cabecalho);
QString digestoItem(const fb::Row& item);
// Re-reads the row and writes its digest, in `tx` (no commit).
void atualizarDigestoCabecalho(fb::Transaction& tx, const QString& cod);
void atualizarDigestoItem(fb::Transaction& tx, int64_t id);

// ---- rows ----

struct CabecalhoDocumento {
  QString cod, davNum, cliente, nome, status, docTipo, impresso, vendedor;
  QDate data;
  QTime hora;
  Decimal valorBruto, valorLiquido;
  // CLIENTE names an identified customer (neither empty nor "00000001").
  bool temCliente() const;
  static CabecalhoDocumento de(const fb::Row& r);
};

struct ItemDocumento {
  int64_t id = 0;
  QString produto;  // trimmed
  QString codGrade, und;
  QString descricao;  // of the product (empty when the product is gone)
  Decimal quantidade, preco, liquido, totalBruto, total;
  QString davCancelado;
  bool cancelado() const { return davCancelado == QLatin1String("S"); }
  // The computed column of the lists: "CANCELADO" or empty.
  QString dcCancel() const { return cancelado() ? QString::fromLatin1(kCancelado) : QString(); }
};

// The header with that code, when it is a pre-sale or a DAV.
std::optional<CabecalhoDocumento> lerDocumento(fb::Transaction& tx, const QString& cod);
// Its items in ID order, with the product descriptions.
std::vector<ItemDocumento> lerItens(fb::Transaction& tx, const QString& cod);

// The pending documents of a kind whose DAV_NUM is LIKE `padrao`, in number
// order; pre-sales only when dated after `desde` (a DAV whatever its date).
std::vector<CabecalhoDocumento> listarPendentes(fb::Transaction& tx, TipoDocumento tipo, const QString& padrao,
                                                const QDate& desde = {});

// The document is no longer pending (captured meanwhile by another terminal):
// nothing was changed.
struct DocumentoIndisponivel : std::runtime_error {
  explicit DocumentoIndisponivel(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// ---- maintenance of a pending DAV (each commits its own change) ----

// DAV_IMPRESSO := `valor` ("S" from the capture window, "N" from the list), header digest.
void marcarImpresso(fb::Transaction& tx, const QString& cod, const QString& valor);

// The item gets DAV_CANCELADO "S" and a new digest. With `abaterDoCabecalho`
// (the pending-DAV list) an item already cancelled is left alone (answers false)
// and the header's VALORBRUTO loses the item's TOTALBRUTO, with a new header
// digest; without it (the capture window) the item is processed again and the
// header is not touched.
bool cancelarItemDav(fb::Transaction& tx, int64_t itemId, bool abaterDoCabecalho);

// ---- the list windows' session ----

enum class JanelaDocumentos { AbrirPrevenda, AbrirDAV, ListarDAV };

// The state and rules of the three windows: the pending headers, the selected
// one and its items, the number search, the date limit of the pre-sale window,
// which buttons are enabled, printing and item cancellation. Works in its own
// transaction, rolled back when the window opens so that it shows current data.
class ListaDocumentos {
 public:
  ListaDocumentos(fb::Database& db, JanelaDocumentos janela, const Clock& clock);
  ~ListaDocumentos();

  JanelaDocumentos janela() const { return janela_; }
  TipoDocumento tipo() const;
  fb::Transaction& transacao() { return tx_; }

  // Opening: rollback, pattern "%0%", date today - 5, list, first row.
  void abrir();
  // Re-runs the list keeping the current header when it is still listed.
  void listar();
  // "O&k": pattern "%" + trimmed text, list, last row. Answers whether rows exist.
  bool procurar(const QString& texto);
  // "Mostrar apartir de" accepted.
  void definirDesde(const QDate& desde);

  const QString& padrao() const { return padrao_; }
  const QDate& desde() const { return desde_; }
  const std::vector<CabecalhoDocumento>& cabecalhos() const { return cabecalhos_; }
  const std::vector<ItemDocumento>& itens() const { return itens_; }
  int atual() const { return atual_; }
  void setAtual(int linha);
  const CabecalhoDocumento* selecionado() const;
  int itemAtual() const { return itemAtual_; }
  void setItemAtual(int linha) { itemAtual_ = linha; }

  // The open button: the selected header has items (the pre-sale window decides
  // it on opening and on a new date, the DAV window on every move).
  bool podeAbrir() const { return podeAbrir_; }
  // "&Imprimir" and "&Excluir item": always in the list; in the capture window
  // only while the selected DAV is not printed ("S").
  bool podeAlterar() const;

  // "&Imprimir": asks, prepares the report, marks the flag ("S" capture window,
  // "N" list) with a new digest, commits, re-lists, and answers the report to
  // show; nothing when the list is empty or the operator says no. A DAV no
  // longer pending throws DocumentoIndisponivel.
  std::optional<ReportDefinition> imprimir(Dialogs& dialogs, const QString& caixa);
  // "&Excluir item" on the current item. Answers whether something changed.
  bool excluirItem();

 private:
  void lerItensDoAtual();
  fb::Database& db_;
  JanelaDocumentos janela_;
  const Clock& clock_;
  fb::Transaction tx_;
  QString padrao_ = QString::fromLatin1(kPadraoInicial);
  QDate desde_;
  std::vector<CabecalhoDocumento> cabecalhos_;
  std::vector<ItemDocumento> itens_;
  int atual_ = -1, itemAtual_ = -1;
  bool podeAbrir_ = false;
};

// ---- the printed DAV ----

struct DadosImpressaoDav {
  CabecalhoDocumento cabecalho;
  QString nomeCliente, enderecoCliente, nomeVendedor;
  std::vector<ItemDocumento> itens;  // those whose DAV_CANCELADO <> 'S'
  bool opcoesLidas = false;
  QString loja, cab1, cab2, portaNaoFiscal, flutuante;
  std::optional<Decimal> folha;
};

// Reads what the printed DAV shows; nullopt when the header does not exist.
std::optional<DadosImpressaoDav> lerImpressaoDav(fb::Transaction& tx, const QString& cod, const QString& caixa);

// The page of the printed DAV (210 mm wide): page height and bottom margin by
// FOLHA and PORTANAOFISCAL, totals at the bottom of the page unless FLUTUANTE "S".
ReportDefinition relatorioDav(const DadosImpressaoDav& dados);

}  // namespace ventara
