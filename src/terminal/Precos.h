#pragma once
// Pricing of one item: the product columns that price and record it, the unit
// price with its discount (wholesale, promotion, desired price, normal price),
// the item total, the tax code and the other values of a current-items row.
// Pure functions: no database, no window.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace ventara {

// The columns of a TBPRODUTOS row that item entry reads.
struct ProdutoVenda {
  QString COD, DESCRICAO, DESCABREV, BARRAS, REFERENCIA, UND, UNDC;
  QString SIT_TRIBUTARIA, SERVICO, PROMOCAO, COMPOSTO, PESAVEL, GRADE, NCM, CFOP, CSON, CODBALANCA;
  Decimal PRECO, PRECO_C, PRECOPOM, CUSTO, CUSTO_C, ICMS, ISSQN;
  QDate VALIPROM;
  bool icmsVazio = true;       // ICMS null
  bool barrasLegivel = true;   // BARRAS could be read
  bool promocaoLegivel = true; // PROMOCAO/VALIPROM/PRECOPOM could be read

  // From a "select * from TBProdutos" row; a column that is missing or
  // unreadable counts as empty.
  static ProdutoVenda deLinha(const fb::Row& linha);
};

// The result of pricing one item.
struct PrecoItem {
  Decimal valor;          // unit price (already through truncar)
  Decimal desconto;       // item discount amount (descontoItem)
  Decimal precoDesejado;  // what precoDesejado becomes after this item
  Decimal total;          // item total
  bool atacado = false;
  // Set when the desired price is above the product price: the item is refused.
  bool precoDesejadoAcima = false;
};

// Unit price and discount of an item entered by typing (rules 1-5) or by the
// barcode reader (`leitor`: no wholesale rule).
PrecoItem calcularPreco(const ProdutoVenda& p, Decimal quantidade, Decimal precoDesejado, bool modoAtacado,
                        const QDate& hoje, QStringView trucar, bool leitor = false);

// ABNT rounding to 2 places of quantidade × truncar(valor) − desconto, computed exactly.
Decimal totalItem(Decimal quantidade, Decimal valor, Decimal desconto, QStringView trucar);

// Quantity of a scale label that prints an amount (price layouts): the exact
// weight amount ÷ unit price, kept to the four places of the fiscal document's
// quantity. Of the two quantities next to the exact weight, the nearer one whose
// item total (totalItem, the device's rounding of quantity × unit price) is the
// label's amount; when neither gives it (a unit price above 100,00 leaves gaps
// between totals), the one whose total is nearer to the amount, the lower one on
// a tie, so the customer is never charged more than needed. 0 when the amount or
// the price is not positive.
Decimal quantidadeEtiqueta(Decimal valorEtiqueta, Decimal precoUnitario, QStringView trucar);

// Tax code ALIC of the item: "<ISSQN>S" for a service, else by SIT_TRIBUTARIA
// "060" FF, "040" II, "041" NN, else the ICMS rate ("FF" when it is 0).
QString codigoAliquota(const ProdutoVenda& p);

// BARRAS of the item: letters A-Z become spaces, left-padded with "0" to 13;
// the product code padded to 13 when the barcode cannot be read.
QString barrasItem(const ProdutoVenda& p);

// A number in its shortest form with a decimal comma: 2 -> "2", 1.5 -> "1,5".
QString textoCurto(Decimal v);

// The quantity typed before *, X or x: hyphens become spaces and points commas;
// nullopt when it is not a number.
std::optional<Decimal> lerQuantidade(QStringView texto);

// Largest quantity an item may have (the item total must still fit the
// current-items table).
inline constexpr Decimal kQuantidadeMaxima = Decimal::fromInt(99999);

}  // namespace ventara
