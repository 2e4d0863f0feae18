#pragma once
// The DANFE NFC-e (consumer receipt of an authorised note) on the receipt printer:
// read from the note's XML (nfeProc, or the signed NFe), laid out as a PosDocument and
// encoded by the ESC/POS encoder; the QR code goes by the printer's own command when
// the model has one, as an image otherwise (PosPrinterSettings::nativeQrCode). The
// options "Logo na Lateral", "QRCode na Lateral" and "Imprimir Item em 1 linha" are
// those of ExtratoConfig.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "common/Decimal.h"
#include "fiscal/ExtratoCFe.h"

namespace ventara::nfce {

struct DanfeItem {
  QString cProd, xProd, uCom;
  Decimal qCom, vUnCom, vProd, vDesc;
};

struct DanfePagamento {
  QString tPag;
  Decimal vPag;
};

struct DanfeNFCe {
  QString xNome, CNPJ, IE, xLgr, nro, xBairro, xMun, UF;
  QString tpAmb, serie, nNF, dhEmi, chave, qrCode, urlChave, infCpl;
  QString destDocumento, destNome;
  QString nProt, dhRecbto;  // empty when the note has no protocol
  std::vector<DanfeItem> itens;
  std::vector<DanfePagamento> pagamentos;
  Decimal vProd, vDesc, vNF, vTroco, vTotTrib;
};

// Reads the note; nullopt with `erro` when it is not an NFC-e.
std::optional<DanfeNFCe> lerDanfeNFCe(const QByteArray& xml, QString* erro = nullptr);

// The receipt-printer form.
PosDocument documentoDanfeNFCe(const DanfeNFCe& nota, const ExtratoConfig& config);

}  // namespace ventara::nfce
