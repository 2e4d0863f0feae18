#pragma once
// Builds the application data of a sale for the SAT/MFE (EnviarDadosVenda): the
// CF-e XML of data-entry layout 0.07/0.08 with only the groups and fields the
// application supplies; the device completes numbers, dates, totals and signature.
//
// Money is written with '.' and 2 decimals, quantities and rates with 4. Nothing is
// shown from here: a sale that cannot be built comes back with the operator's
// message lines.
#include <QString>
#include <optional>

#include "common/Decimal.h"
#include "fiscal/cfe/CFeSale.h"

namespace ventara {

// The approximate taxes (law 12.741) of one item, each rounded by ABNT NBR 5891.
struct TributosAprox {
  Decimal municipal, estadual, federal;
  Decimal total() const { return municipal + estadual + federal; }
  TributosAprox& operator+=(const TributosAprox& o) {
    municipal += o.municipal; estadual += o.estadual; federal += o.federal;
    return *this;
  }
};

// The ICMS group of an item under the Simples Nacional.
struct CsosnCFe {
  QString grupo;   // "ICMSSN102"
  QString CSOSN;   // "102", "400", "500"
};

struct CFeMontado {
  bool ok = false;
  QString xml;                  // the XML to send (mVendaEnviar)
  // When !ok: the message for the operator (up to two lines).
  QString erroLinha1, erroLinha2;
  TributosAprox tributos;       // sums over the sale
};

class CFeBuilder {
 public:
  // MontarCFe: builds the document of `sale`. Stops with "Erro ao gerar a nota" /
  // "Informe um CSOSN válido" for a product CSOSN the document cannot carry, and with
  // "Erro ao gerar a venda" for any other failure.
  static CFeMontado MontarCFe(const CFeSale& sale);

  // The pieces of the build, for the NFC-e and the tests.

  // Digits of `documento` when they form a valid CPF (11) or CNPJ (14); else nullopt.
  static std::optional<QString> documentoValido(const QString& documento);
  // The ICMS group and CSOSN of an item of a Simples Nacional issuer; nullopt when the
  // product's CSON is not accepted.
  static std::optional<CsosnCFe> csosn(const CFeItem& item, const QString& cfop);
  // vItem: qCom × vUnCom rounded to 2 places by ABNT NBR 5891.
  static Decimal valorItem(Decimal qCom, Decimal vUnCom);
  // CalcularTributosAprox for an item of value v.
  static TributosAprox CalcularTributosAprox(Decimal v, const CFeAliquotasIbpt& ibpt);
  // True for the PIS/COFINS CST texts the document takes as stored.
  static bool cstPisCofinsAceito(const QString& cst);
  // cMP of a payment form.
  static QString codigoMeioPagamento(const QString& forma);
};

}  // namespace ventara
