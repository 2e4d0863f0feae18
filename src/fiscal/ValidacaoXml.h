#pragma once
// Validation of an XML document against an XSD schema file, with libxml2 (the
// "Validar XML ..." commands of the settings window). Headless; any input gives a
// result, never an exception.
#include <QByteArray>
#include <QString>

namespace ventara {

struct ResultadoValidacaoXml {
  bool ok = false;
  QString erro;  // when !ok: the first error found (line and message), or why nothing was validated
  explicit operator bool() const { return ok; }
};

// Validates `xml` against the schema file `schema` (an absolute path; a schema's
// own imports are resolved beside it). Nothing is fetched from the network and no
// external entity is loaded. An empty document, a missing or unreadable schema and a
// document that is not well formed are errors.
ResultadoValidacaoXml validarXml(const QByteArray& xml, const QString& schema);

}  // namespace ventara
