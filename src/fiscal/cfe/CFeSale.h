#pragma once
// Everything the CF-e of a sale is built from, gathered once: the items of the
// current-items table with the fiscal columns of their products and the
// approximate-tax rates of their NCM, the payment rows, the buyer, the values of
// the main window (discount, change, operator line, acquirer) and the issuer
// settings. A plain value: the closing fills it with loadCFeSale(), tests fill it
// by hand, and CFeBuilder reads nothing else.
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "common/Decimal.h"
#include "fiscal/FiscalSettings.h"
#include "store/dbf/Tb001.h"
#include "store/firebird/Preparados.h"

namespace ventara {

struct FiscalSettings;

// The issuer and software-house settings the document carries.
struct CFeConfig {
  Decimal versaoDadosEnt = kVersaoDadosEntPadrao;
  QString cnpjSwH;            // [SwH] CNPJ
  QString signAC;             // [SwH] Assinatura
  QString CNPJ, IE, IM;       // [Emit]
  int RegTributario = 0;      // 0 Simples Nacional, 1 normal regime
  int RegTribISSQN = 0;       // list position (6 = none)
  int IndRatISSQN = 0;        // list position: 0 yes, 1 no
  bool formatarXML = true;    // indented by 3
  bool removerAcentos = true;

  static CFeConfig from(const FiscalSettings& s);
  bool simplesNacional() const { return RegTributario != 1; }
};

// The rates of table ncm for the item's NCM (law 12.741 approximate taxes).
struct CFeAliquotasIbpt {
  enum class Origem {
    Tabela,        // the row was read: the three percentages below
    SemLinha,      // no row for the NCM: no approximate taxes for the item
    FalhaLeitura,  // reading failed: the fixed 0 / 18 / 4.2 percentages
  };
  Origem origem = Origem::SemLinha;
  Decimal MUNICIPA, ESTADUAL, FEDERAL;
};

struct CFeItem {
  // From the current-items row.
  QString PRODUTO, DESCRICAO, BARRAS, UND;
  Decimal QUANTIDADE, PRECO;
  // The row's TOTAL (after the item discount, a desired price ...); zero when not known.
  // The document's item value is brought to it with vDesc (or vOutro).
  Decimal TOTAL;

  // The product's fiscal columns (TBPRODUTOS), as stored; null columns and a missing
  // product read as empty texts and zero rates.
  bool produtoLido = true;    // false: reading the product failed (the fall-backs apply)
  QString NCM, CFOP, CSON, CSTPIS, CSTCOFINS;
  Decimal PIS, CONFINS;  // percentages (0.65 is 0.65 %), as TBPRODUTOS keeps them

  CFeAliquotasIbpt ibpt;

  static CFeItem fromItemVenda(const ItemVenda& item);
};

struct CFePagamento {
  QString FORMA;  // "DINHEIRO", "CHEQUE", "CARTAO CREDITO", ... (compared in upper case)
  Decimal VALOR;
  int codigoCredenciadora = 0;  // a card's own acquirer (cAdmC); 0: the sale's
};

// The buyer offered by the main window: the document as typed (or the registered
// customer's cpf column) and the name. The builder keeps it only when the document
// passes the CPF/CNPJ check.
struct CFeDestinatario {
  QString documento;
  QString nome;
};

// The registered customer's address columns; nullopt when a column could not be read
// (or is empty).
struct CFeEntrega {
  std::optional<QString> endereco, bairro, cidade;
};

struct CFeSale {
  QString codVenda;
  CFeConfig config;
  std::vector<CFeItem> itens;
  std::vector<CFePagamento> pagamentos;
  std::optional<CFeDestinatario> destinatario;
  std::optional<CFeEntrega> entrega;   // set only for a registered customer

  Decimal descontoVenda;              // the sale discount, on the subtotal
  Decimal trocoVenda;                 // the change, added to the last cash row
  QString linhaOperador;              // "OPERADOR: " + name (first panel of the status bar)
  int codigoCredenciadora = 999;      // acquirer of the card payments
};

// What the main window knows of the sale besides its rows.
struct CFeContexto {
  Decimal descontoVenda;
  Decimal trocoVenda;
  QString linhaOperador;
  int codigoCredenciadora = 999;
  QHash<QString, int> credenciadoras;  // each card's acquirer by its payment id (SAT_IDPAG)
  // The panel of a customer who is not registered (typed document and name).
  bool avulsoVisivel = false;
  QString documentoDigitado, nomeDigitado;
  // The panel of a registered customer (code of the customer chosen).
  bool cadastradoVisivel = false;
  QString clienteCadastrado;
};

// Reads what the CF-e needs for the sale `codVenda`: per item (cancelled rows left
// out) the product's fiscal columns from TBPRODUTOS and the rates of table NCM, the
// payment rows of TBVENDASPAG in their order, and, for a registered customer, its
// cpf, name and address through PCSALDOS. A failing product or NCM read is recorded
// on the item (the builder's fall-backs); a failing customer read clears the buyer
// and leaves the address unread. Throws fb::Error when the payments cannot be read.
CFeSale loadCFeSale(fb::Transaction& tx, const QString& codVenda, const std::vector<ItemVenda>& items,
                    const FiscalSettings& settings, const CFeContexto& contexto = {});
// The same with the statements from `preparar` (a closing keeps them from sale to sale).
CFeSale loadCFeSale(const fb::Preparador& preparar, const QString& codVenda, const std::vector<ItemVenda>& items,
                    const FiscalSettings& settings, const CFeContexto& contexto = {});

}  // namespace ventara
