#pragma once
// Everything the NFC-e (model 65, layout 4.00) of a sale is built from: the issuer
// (TB_SPEDF_EMPRESA), the items with their fiscal columns, the payment rows with the
// card data, the buyer with the address found in the city table, and the settings
// (environment, series, CSC). A plain value: carregarNFCeVenda() fills it from the
// database, tests fill it by hand, and MontarNFCe reads nothing else.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "common/Decimal.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"

namespace ventara {
namespace fb {
class Transaction;
}
}  // namespace ventara

namespace ventara::nfce {

// The issuer columns of TB_SPEDF_EMPRESA, each read on its own (a column that cannot
// be read stays empty).
struct Emitente {
  QString CNPJ, xNome, xFant, IE;
  QString xLgr, nro, xCpl, xBairro, xMun, UF, CEP, fone;
  int cMun = 0;
  std::optional<int> nfe;  // the NFE column: 0 homologation, 1 production
};

struct NFCeItem {
  CFeItem item;    // the sale row with the product's fiscal columns and IBPT rates
  Decimal DESCRAT;  // the item's share of the sale discount
};

struct NFCePagamento {
  QString FORMA;
  Decimal VALOR;
  // Card payments: what the acquirer answered (TBVENDASPAG SAT_*), and the acquirer's
  // CNPJ found in TBCARTOES (empty when there is none).
  QString bandeira, autorizacao, cnpjCredenciadora;
};

struct EnderecoDestinatario {
  QString xLgr, xBairro, xMun;
  int cMun = 0;
};

struct NFCeDestinatario {
  QString documento, nome;
  std::optional<EnderecoDestinatario> endereco;
};

struct NFCeConfig {
  bool homologacao = true;     // [SAT] Ambiente "taHomologacao"
  QString idCSC;               // 6 characters (production: the ID setting padded with "0")
  QString CSC;                 // secret: never logged nor saved
  int serie = 1;
  QString verProc = QStringLiteral("Ventara");
};

struct NFCeVenda {
  QString codVenda;
  NFCeConfig config;
  Emitente emitente;
  std::vector<NFCeItem> itens;
  std::vector<NFCePagamento> pagamentos;
  std::optional<NFCeDestinatario> destinatario;
  Decimal descontoVenda;
  int cNF = 1;          // 1 ... 999999, drawn by the caller
  int nNF = 0;          // the number drawn for the series
  QDateTime dhEmi;      // with its UTC offset
};

// The acquirer's CNPJ of TBCARTOES (first row whose description contains the name);
// empty when none or on a reading failure.
QString CNPJCredenciadora(fb::Transaction& tx, const QString& adquirente);

// Reads the sale `codVenda` as the NFC-e needs it: what loadCFeSale reads, plus the
// discount shares of the items, the card columns of the payment rows, the issuer, and
// for a registered customer the IBGE code of the city in Ceará. The number, cNF and
// date are left for the caller. Throws fb::Error when the payments cannot be read.
NFCeVenda carregarNFCeVenda(fb::Transaction& tx, const QString& codVenda, const std::vector<ItemVenda>& items,
                            const FiscalSettings& settings, const CFeContexto& contexto);

// Fills the issuer from the first row of TB_SPEDF_EMPRESA.
Emitente lerEmitente(fb::Transaction& tx);

// The settings part: environment, CSC (the test CSC in homologation), series.
NFCeConfig configDe(const FiscalSettings& settings);
// The CSC of the homologation environment.
QString cscHomologacao(const FiscalSettings& settings);

}  // namespace ventara::nfce
