#pragma once
// The sale in progress: the header appended at the opening (kept here until the
// closing stores it), the current-items table "Tb001.DBF" and the item list of
// the window kept in step; removing an item, cancelling, discarding, parking,
// reopening and rebuilding. Works on its own transaction `tsVendas` of the sale
// database.
#include "common/Clock.h"
#include "common/Decimal.h"
#include "store/dbf/Tb001.h"
#include "store/firebird/Firebird.h"
#include "store/firebird/Preparados.h"
#include "terminal/PostoVenda.h"
#include "terminal/Precos.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ventara {

class ContagemCarga;
class EntradaItem;

// The TBVENDAS row of the sale on screen, appended by AbrirVenda and stored
// only by the closing.
struct CabecalhoVenda {
  QString COD, CAIXA;
  QDate DATA;
  QTime HORA;
  QString VENDEDOR = QStringLiteral("000000");
  QString TIPO = QStringLiteral("VENDA");
  Decimal VALORBRUTO, DESCONTO, COMISSAO, ENTRADA, VALORLIQUIDO;
  QString CANCELADA = QStringLiteral("N");
  QString COMISSAOPAGA = QStringLiteral("N");
  QString CONTACORRENTE = QStringLiteral("S");
  QString VENCIDA = QStringLiteral("N");
};

// Context text of the error capture for the parking.
inline constexpr const char* kErroGravarItemAndamento = "frmPrincipal - Gravar qrAndaDet em GravarEmAndamento()";
inline constexpr const char* kErroGravarAndamento = "frmPrincipal - Gravar qrAndamento em GravarEmAndamento()";

// How many codes a sale opening draws before it gives up when every one
// belongs to a recorded or parked sale.
inline constexpr int kTentativasCodigoVenda = 100;

// No sale code is free (the operator was told).
struct CodigosVendaEsgotados : std::runtime_error {
  CodigosVendaEsgotados() : std::runtime_error("sale codes exhausted") {}
};

class Venda {
 public:
  // `entrada` re-enters the items of a rebuilt or reopened sale.
  Venda(PecasVenda pecas, EntradaItem& entrada);
  ~Venda();

  // The sale transaction (read committed, record versions, no wait).
  fb::Transaction& tsVendas();
  // The busy wait of the pauses (esperaMs, 40 ms); none when not set.
  void setEspera(Waiter* espera) { espera_ = espera; }
  Waiter* espera() const { return espera_; }

  // Drops the prepared statements and the transaction (before a reconnection).
  void fecharComandos() noexcept;

  // A sale is open while its header is appended.
  bool aberta() const { return cabecalho_.has_value(); }
  const std::optional<CabecalhoVenda>& cabecalho() const { return cabecalho_; }
  int contadorItens() const { return contador_; }

  // Opens a sale: new sale code, header, "VENDENDO", log "VENDA INICIADA ".
  // Throws fb::Error when the counter cannot be drawn, CodigosVendaEsgotados
  // when every code drawn belongs to a recorded or parked sale.
  void AbrirVenda();

  // Records the priced item (product `p`, quantity, price) in the current-items
  // table and the list. False after "ERRO N°: 0004" (nothing recorded).
  bool AdcionarItem(const ProdutoVenda& p, Decimal quantidade, const PrecoItem& preco);

  // Spreads a sale discount over the items (DESCRAT). False after "Erro no rateio do desconto".
  bool RatearDesconto(Decimal desconto, Decimal totalBruto);

  // The current row (0-based position in the "KCOD" order), -1 without items.
  int itemAtual() const { return atual_; }
  void moverItem(int delta);
  void selecionarItem(int posicao);

  // Key I / "Cancelar Item...".
  void CancelarItem();
  // Key C / "Cancelar venda atual".
  void CancelarVendaAtual();
  // Abandons the sale without asking.
  void DescartarVenda(bool rollbackContas = true);
  // The sale on screen cancelled from the payment window: the grand-total file
  // is rewritten, the sale rolled back and the screen emptied.
  void CancelaCupom();
  // After the sale was recorded: the header is forgotten and the item list and
  // the current-items table are emptied.
  void encerrarVenda();
  // Parks a copy of the sale; false when nothing was stored. With `confirmar`
  // false the copy is written in the sale's transaction and committed with it
  // (the closing keeps it in its record until then).
  bool GravarEmAndamento(bool confirmar = true);
  // A statement on the sale's transaction, prepared once per connection (it goes
  // with the sale's other statements when the database is connected again).
  fb::Statement& preparado(const QString& sql);
  // The same, for work that takes its statements from a preparer.
  fb::Preparador preparador();
  // Writes the parked copy of sale `cod` with these items, and commits it when
  // `confirmar`. False when the database refused (captured, the copy undone).
  bool gravarCopia(const QString& cod, const std::vector<ItemVenda>& itens, Decimal valor, const QDateTime& quando,
                   bool confirmar);
  // Key G: park, then discard (the discard does not run after a failure).
  void Guardar();
  // Key A: the list of parked sales, then the reopening of the chosen one.
  void AbrirEmAndamento();
  // Re-enters the items of the parked sale with this VENDASA ID. Rows parked
  // whole come back as they were; older copies (product and quantity only) go
  // through item entry again. The entry then carries the new sale's code.
  bool reabrirAndamento(int id);
  // Attaches a registered customer to the sale (F3's choice, a reopened parked
  // sale's): the checks and the customer panel; a database failure goes to the
  // error capture under "Cliente da Venda".
  void anexarCliente(const QString& codigo);
  // Appends a parked item row to the sale as it was (new item code and number).
  bool restaurarItem(ItemVenda item);
  // The current-items row of a TBVENDASADET row.
  static ItemVenda itemDaCopia(const fb::Row& r);
  // Key F11 and after a removal: re-enters every item from the table.
  // False (items kept, nothing changed) when the database cannot be reached.
  bool restauraritens2();

  // Load counting of an added item (inside tsVendas).
  void contarCarga(const ProdutoVenda& p, bool atacado, Decimal quantidade);

  // Quantity of the product already in the current-items table.
  Decimal pegaritensnavenda(const QString& produto);

  // Rebuilds the item list lines and the magnifier from the table.
  void atualizarLista();

 private:
  void limparItens();
  struct Comandos;
  Comandos& comandos();
  Tb001& itens();
  bool juntarItem(ItemVenda& item);
  void acrescentarLinha(const ItemVenda& item);
  void mostrarLupa(const ItemVenda& item);

  DataModule& dados_;
  Caixa& caixa_;
  Dialogs& dialogs_;
  const Clock& clock_;
  PostoVenda& posto_;
  EntradaItem& entrada_;
  std::unique_ptr<fb::Transaction> tx_;
  std::unique_ptr<Comandos> cmd_;
  std::unique_ptr<ContagemCarga> carga_;
  std::optional<CabecalhoVenda> cabecalho_;
  Waiter* espera_ = nullptr;
  bool falhaAndamento_ = false;
  int contador_ = 0;
  int atual_ = -1;
};

}  // namespace ventara
