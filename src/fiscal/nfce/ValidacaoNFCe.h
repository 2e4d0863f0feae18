#pragma once
// Validation of the NFC-e against the published NF-e 4.00 schemas (libxml2, offline).
// The schema is compiled once per run; a note that is not valid is not signed nor
// sent, and the message names the field that failed.
#include <QByteArray>
#include <QString>

namespace ventara::nfce {

struct ResultadoValidacao {
  bool ok = false;
  QString campo;  // path of the failing element ("det/prod/NCM"); empty when not known
  QString erro;   // the operator's message: "Campo det/prod/NCM: ..." or why nothing was validated
  explicit operator bool() const { return ok; }
};

// The folder of the schemas: $VENTARA_NFCE_SCHEMAS, else data/schemas/nfe-4.00 beside
// the program, else the source tree's copy.
QString pastaSchemas();

// Validates an NFe document (signed or not) against nfe_v4.00.xsd of `pasta` (default
// pastaSchemas()). Another root schema of the folder may be named (enviNFe_v4.00.xsd ...).
ResultadoValidacao validarNFCe(const QByteArray& xml, const QString& schema = QStringLiteral("nfe_v4.00.xsd"),
                               const QString& pasta = {});

}  // namespace ventara::nfce
