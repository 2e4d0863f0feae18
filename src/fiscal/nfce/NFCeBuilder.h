#pragma once
// Builds the NFC-e of a sale: the XML of NFe/infNFe (layout 4.00, model 65) with
// infNFeSupl (QR code version 2 and the consultation URL), unsigned. The GTIN,
// approximate-tax, CSOSN, PIS/COFINS-code and buyer-document rules are those of the
// CF-e (CFeBuilder), called from here.
#include <QByteArray>
#include <QString>

#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/nfce/NFCeVenda.h"

namespace ventara::nfce {

struct NFCeMontada {
  bool ok = false;
  QByteArray xml;             // <NFe xmlns=...><infNFe Id="NFe...">...</infNFe><infNFeSupl>...</infNFeSupl></NFe>
  QString chave;              // the 44 digits
  QString qrCode;             // the QR code text (carries the hash, never the CSC)
  Decimal vNF;
  TributosAprox tributos;
  QString erroLinha1, erroLinha2;  // when !ok: the operator's message
};

// MontarNFCe: the note of `venda`. Fails with "Erro ao gerar a nota" / "Informe um
// CSOSN válido" for a product CSOSN the note cannot carry, "Falta informar o ambiente
// da NFE" when the issuer's NFE column is neither 0 nor 1.
NFCeMontada MontarNFCe(const NFCeVenda& venda);

// The IBGE code of a state ("CE" → 23); 0 when unknown.
int codigoUF(const QString& uf);

// The check digit of the first 43 digits of an access key (modulus 11, weights 2 … 9
// from the right; remainders 0 and 1 give 0).
int digitoChave(const QString& digitos43);

// The 44-digit access key.
QString chaveAcesso(int cUF, const QDate& emissao, const QString& cnpj, int modelo, int serie, int nNF,
                    int tpEmis, int cNF);

// The QR code text of version 2 (online emission): url?p=key|2|tpAmb|idCSC|hash, the
// hash being SHA-1 (hex, capitals) of "key|2|tpAmb|idCSC" followed by the CSC;
// idCSC without its leading zeros.
QString qrCodeV2(const QString& urlQr, const QString& chave, int tpAmb, const QString& idCSC, const QString& csc);

// The consultation addresses of the environment: the QR code base and urlChave.
struct UrlsConsulta {
  QString qrCode, urlChave;
};
UrlsConsulta urlsConsulta(bool homologacao);

// CodigoBandeira: the card brand code ("VISA" → "01" … "OUTROS" → "99"; unknown "01").
QString CodigoBandeira(const QString& bandeira);

// The payment code of a form (the CF-e list).
QString codigoPagamento(const QString& forma);

// The CSOSN and the ICMS group of an item of the note ("ICMSSN102"/"102" ...); nullopt
// when the product's CSON is not accepted.
std::optional<CsosnCFe> csosnNFCe(const CFeItem& item, const QString& cfop);

}  // namespace ventara::nfce
