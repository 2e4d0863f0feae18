#pragma once
// The one reader of a CF-e as the device returns it (CFe, or CFeCanc for a
// cancellation): the document read into DocumentoCFe for the extract, and the
// two fields the closing writes on the sale row (access key and number).
//
// The XML comes from outside (the device, a stored file): it is read with
// libxml2 without network access, without loading or accepting a DTD (so no
// entity of the text is ever defined or expanded) and up to a size no CF-e
// reaches.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "common/Decimal.h"

namespace ventara {

struct EmitenteCFe {
  QString CNPJ, xNome, xFant, IE, IM;
  QString xLgr, nro, xCpl, xBairro, xMun, CEP;
};

struct ItemDocumentoCFe {
  int nItem = 0;
  QString cProd, cEAN, xProd, uCom, infAdProd;
  Decimal qCom, vUnCom, vProd, vDesc, vOutro, vItem, vRatDesc, vRatAcr;
  std::optional<Decimal> vItem12741;  // absent when the item carries no approximate taxes
};

struct PagamentoDocumentoCFe {
  QString cMP;
  Decimal vMP;
  QString cAdmC;
};

struct ObsFiscoCFe {
  QString xCampo, xTexto;
};

// The data of a CF-e or cancellation CF-e, read back from its XML.
struct DocumentoCFe {
  bool cancelamento = false;  // a CFeCanc document
  QString chave;              // 44 digits (the Id of infCFe without "CFe")
  QString nCFe;               // "000123"
  QString nserieSAT;
  int tpAmb = 1;              // 1 production, 2 tests
  QDateTime emissao;          // ide dEmi + hEmi
  QString assinaturaQRCODE;
  QString numeroCaixa;
  EmitenteCFe emitente;
  QString destCNPJ, destCPF, destNome;
  // entrega
  bool temEntrega = false;
  QString entregaLgr, entregaNro, entregaCpl, entregaBairro, entregaMun, entregaUF;
  QList<ItemDocumentoCFe> itens;
  // total
  Decimal vProd, vDesc, vOutro, vCFe, vDescSubtot, vAcresSubtot, vCFeLei12741;
  QList<PagamentoDocumentoCFe> pagamentos;
  Decimal vTroco;
  QString infCpl;
  QList<ObsFiscoCFe> obsFisco;
  // Only in a cancellation: the cancelled CF-e (chCanc without "CFe") and its issue.
  QString chaveCancelada;
  QDateTime emissaoCancelada;

  QString documentoConsumidor() const { return destCNPJ.isEmpty() ? destCPF : destCNPJ; }
  // The data of the QR code: key|AAAAMMDDHHMMSS|value|CPF or CNPJ|assinaturaQRCODE.
  QByteArray qrCode() const;
  bool homologacao() const { return tpAmb == 2; }
};

// No CF-e comes near this size (the device refuses far smaller ones); a longer
// text is refused unread.
constexpr qsizetype kTamanhoMaximoCFe = 4 * 1024 * 1024;

// Reads a CF-e or cancellation CF-e. nullopt (with the reason in *erro) for a text
// that is not such a document, is not well formed, carries a DTD, is too long or
// lacks a valid access key.
std::optional<DocumentoCFe> lerDocumentoCFe(const QByteArray& xml, QString* erro = nullptr);
// The same from a stored file.
std::optional<DocumentoCFe> lerDocumentoCFeArquivo(const QString& arquivo, QString* erro = nullptr);

// The access key (Id of infCFe without "CFe") and ide/nCFe of a returned CF-e, as
// written on the sale row; each empty when the text does not carry it (or is not
// a document the reader accepts).
struct CamposCFe {
  QString chave, nCFe;
};
CamposCFe lerCamposCFe(const QByteArray& xml);

}  // namespace ventara
