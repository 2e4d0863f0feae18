#include "fiscal/ValidacaoXml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <QFileInfo>
#include <QStringList>
#include <memory>

namespace ventara {

namespace {

// Collects the errors libxml2 reports while one validation runs.
struct Erros {
  QStringList linhas;
  static void coletar(void* dados, xmlErrorPtr e) {
    auto* self = static_cast<Erros*>(dados);
    if (!e || !e->message) return;
    QString m = QString::fromUtf8(e->message).trimmed();
    if (e->line > 0) m = QStringLiteral("Linha %1: ").arg(e->line) + m;
    self->linhas << m;
  }
  QString primeiro(const QString& padrao) const { return linhas.isEmpty() ? padrao : linhas.first(); }
};

// Routes libxml2's errors to `erros` while alive (nothing goes to stderr).
class Captura {
 public:
  explicit Captura(Erros& erros) { xmlSetStructuredErrorFunc(&erros, &Erros::coletar); }
  ~Captura() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
  Captura(const Captura&) = delete;
  Captura& operator=(const Captura&) = delete;
};

struct LiberarSchema {
  void operator()(xmlSchemaPtr p) const { xmlSchemaFree(p); }
};
struct LiberarParser {
  void operator()(xmlSchemaParserCtxtPtr p) const { xmlSchemaFreeParserCtxt(p); }
};
struct LiberarValidacao {
  void operator()(xmlSchemaValidCtxtPtr p) const { xmlSchemaFreeValidCtxt(p); }
};
struct LiberarDoc {
  void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};

ResultadoValidacaoXml falha(const QString& erro) { return {false, erro}; }

}  // namespace

ResultadoValidacaoXml validarXml(const QByteArray& xml, const QString& schema) {
  if (xml.trimmed().isEmpty()) return falha(QStringLiteral("XML vazio"));
  if (schema.trimmed().isEmpty() || !QFileInfo(schema).isFile())
    return falha(QStringLiteral("Schema não encontrado: ") + schema);

  Erros erros;
  Captura captura(erros);

  const QByteArray caminho = QFileInfo(schema).absoluteFilePath().toUtf8();
  std::unique_ptr<xmlSchemaParserCtxt, LiberarParser> pctx(xmlSchemaNewParserCtxt(caminho.constData()));
  if (!pctx) return falha(QStringLiteral("Schema inválido: ") + schema);
  xmlSchemaSetParserStructuredErrors(pctx.get(), &Erros::coletar, &erros);
  std::unique_ptr<xmlSchema, LiberarSchema> sch(xmlSchemaParse(pctx.get()));
  if (!sch) return falha(erros.primeiro(QStringLiteral("Schema inválido: ") + schema));

  // The document is outside input: no network, no DTD loading, no entity substitution.
  std::unique_ptr<xmlDoc, LiberarDoc> doc(
      xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr, XML_PARSE_NONET));
  if (!doc) return falha(erros.primeiro(QStringLiteral("XML mal formado")));

  std::unique_ptr<xmlSchemaValidCtxt, LiberarValidacao> vctx(xmlSchemaNewValidCtxt(sch.get()));
  if (!vctx) return falha(QStringLiteral("Schema inválido: ") + schema);
  xmlSchemaSetValidStructuredErrors(vctx.get(), &Erros::coletar, &erros);
  if (xmlSchemaValidateDoc(vctx.get(), doc.get()) != 0)
    return falha(erros.primeiro(QStringLiteral("XML não confere com o schema")));
  return {true, {}};
}

}  // namespace ventara
