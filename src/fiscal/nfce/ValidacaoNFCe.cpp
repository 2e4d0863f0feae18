/*
 * Checks an NF-e 4.00 document against an XSD from a schema folder with libxml2 and turns the
 * first libxml2 error into an operator message that names the failing field. pastaSchemas picks
 * the folder and compilado compiles each schema file once and keeps it in a process-wide cache.
 * validarNFCe parses the input and validates it against the cached schema. coletar is installed as
 * the structured error handler for both steps, filling an Erro that keeps only the first report.
 */
#include "fiscal/nfce/ValidacaoNFCe.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "fiscal/nfce/AssinaturaNFCe.h"
#include <memory>

#ifndef VENTARA_NFCE_SCHEMAS
#define VENTARA_NFCE_SCHEMAS ""
#endif

namespace ventara::nfce {

namespace {

// Filled by coletar; `tem` turns true on the first report so that later ones are ignored.
struct Erro {
  QString campo, mensagem;
  bool tem = false;
};

// The path of an element below the root's first child ("det/prod/NCM").
QString caminho(xmlNodePtr n) {
  // Walks up the parents until it reaches the document node, which is not an element. For NCM
  // under NFe/infNFe/det/prod the parts are NFe, infNFe, det, prod and NCM, which become
  // "det/prod/NCM"; at least one part is always kept.
  QStringList partes;
  for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) partes.prepend(QString::fromUtf8(reinterpret_cast<const char*>(n->name)));
  // Drop NFe/infNFe: the operator reads the group and field.
  while (partes.size() > 1 && (partes.first() == u"NFe" || partes.first() == u"infNFe")) partes.removeFirst();
  return partes.join(u'/');
}

void coletar(void* dados, xmlErrorPtr e) {
  auto* erro = static_cast<Erro*>(dados);
  if (!e || erro->tem) return;  // the first error is the one that tells
  erro->tem = true;
  QString m = e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("erro de validação");
  // libxml2 writes elements as '{namespace}name': the name is enough.
  m.replace(QStringLiteral("{http://www.portalfiscal.inf.br/nfe}"), QString());
  m.replace(QStringLiteral("{http://www.w3.org/2000/09/xmldsig#}"), QString());
  erro->mensagem = m;
  // The field is only named when libxml2 reports an element node; attribute and document-level
  // errors leave `campo` empty.
  if (e->node && static_cast<xmlNodePtr>(e->node)->type == XML_ELEMENT_NODE)
    erro->campo = caminho(static_cast<xmlNodePtr>(e->node));
}

struct Schema {
  xmlSchemaPtr schema = nullptr;
  QString erro;
};

// Compiled schemas of the run, by path (the emission runs on the main thread).
Schema& compilado(const QString& arquivo) {
  // A failed compile is cached too, with its message, so the same file keeps failing with the same
  // error until the process restarts.
  static std::map<QString, Schema> cache;
  auto it = cache.find(arquivo);
  if (it != cache.end()) return it->second;
  Schema s;
  Erro erro;
  // The global handler also catches errors that the parser context reports outside its own
  // callback, such as a file that cannot be opened. It is reset right after so that later libxml2
  // work does not write into this stack object.
  xmlSetStructuredErrorFunc(&erro, coletar);
  const QByteArray p = arquivo.toUtf8();
  if (xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(p.constData())) {
    xmlSchemaSetParserStructuredErrors(ctx, coletar, &erro);
    s.schema = xmlSchemaParse(ctx);
    xmlSchemaFreeParserCtxt(ctx);
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!s.schema) s.erro = QStringLiteral("Schema inválido: ") + arquivo + (erro.tem ? QStringLiteral(" (") + erro.mensagem + u')' : QString());
  return cache.emplace(arquivo, s).first->second;
}

// Builds {ok = false, campo, erro}; note that the message comes first in the arguments but last in
// the struct.
ResultadoValidacao falha(const QString& e, const QString& campo = {}) { return {false, campo, e}; }

}  // namespace

QString pastaSchemas() {
  const QByteArray env = qgetenv("VENTARA_NFCE_SCHEMAS");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  // applicationDirPath needs a QCoreApplication; without one, only the environment variable or the
  // build-time folder can apply.
  if (QCoreApplication::instance()) {
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/data/schemas/nfe-4.00");
    // The folder beside the program only counts when it really holds the root schema.
    if (QFileInfo(local + QStringLiteral("/nfe_v4.00.xsd")).isFile()) return local;
  }
  return QStringLiteral(VENTARA_NFCE_SCHEMAS);
}

ResultadoValidacao validarNFCe(const QByteArray& xmlDado, const QString& schema, const QString& pasta) {
  if (xmlDado.trimmed().isEmpty()) return falha(QStringLiteral("XML vazio"));
  // A note not yet signed is validated with the empty signature it will carry.
  const QByteArray xml = schema == u"nfe_v4.00.xsd" ? comModeloDeAssinatura(xmlDado) : xmlDado;
  const QString arquivo = QDir(pasta.isEmpty() ? pastaSchemas() : pasta).absoluteFilePath(schema);
  if (!QFileInfo(arquivo).isFile()) return falha(QStringLiteral("Schema não encontrado: ") + arquivo);
  Schema& s = compilado(arquivo);
  if (!s.schema) return falha(s.erro);

  Erro erro;
  // Installed before parsing, so that a malformed document's message reaches `erro` as well as any
  // schema errors.
  xmlSetStructuredErrorFunc(&erro, coletar);
  // Outside input: no network, no DTD, no entity substitution.
  xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "nfce.xml", nullptr, XML_PARSE_NONET);
  ResultadoValidacao r;
  if (!doc) {
    r = falha(QStringLiteral("XML mal formado: ") + erro.mensagem);
  } else {
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s.schema);
    xmlSchemaSetValidStructuredErrors(v, coletar, &erro);
    const int rc = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(doc);
    // A negative rc, meaning an internal validator failure, falls through to the error branches
    // below, just like an invalid document.
    if (rc == 0) r.ok = true;
    else if (!erro.campo.isEmpty()) r = falha(QStringLiteral("Campo ") + erro.campo + QStringLiteral(": ") + erro.mensagem, erro.campo);
    else r = falha(erro.tem ? erro.mensagem : QStringLiteral("XML não confere com o schema"));
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return r;
}

}  // namespace ventara::nfce
