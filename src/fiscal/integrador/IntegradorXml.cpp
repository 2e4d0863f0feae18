/*
 * Builds and reads the Integrador's request and answer XML. Output is written with
 * QXmlStreamWriter. Input first passes through ler, which refuses input that is empty, too large,
 * malformed or carries a DOCTYPE. The small helpers eh, filho and textoDe then walk direct
 * children by case-insensitive element name, and each is null-safe so lookups can be chained.
 * parseResposta fills a Resposta from the IntegradorResposta, Erro and Resposta elements, while
 * parseRequisicao and montarResposta serve the simulator side.
 */
#include "fiscal/integrador/IntegradorXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QXmlStreamWriter>
#include <memory>

namespace ventara::integrador {
namespace {

// Answers larger than this are not read (an extracted device log is well below it).
constexpr qsizetype kTamanhoMaximo = 32 * 1024 * 1024;

// Deleter for Documento, so the libxml2 tree is freed on every early return in ler and at the end
// of each parse.
struct LiberarDoc {
  void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};
using Documento = std::unique_ptr<xmlDoc, LiberarDoc>;

// No-op handlers installed by Silencio; every message libxml2 would report is dropped.
void calar(void*, const char*, ...) {}
void calarEstruturado(void*, xmlErrorPtr) {}

// Keeps libxml2 quiet (nothing on stderr) while alive.
class Silencio {
 public:
  // These handlers are process-wide libxml2 state, set with a null context.
  Silencio() {
    xmlSetGenericErrorFunc(nullptr, calar);
    xmlSetStructuredErrorFunc(nullptr, calarEstruturado);
  }
  // Passing nullptr hands errors back to libxml2's default handlers once the parse is over.
  ~Silencio() {
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
  }
  // Copying is deleted because a copy's destructor would restore the handlers while the original
  // still expects silence.
  Silencio(const Silencio&) = delete;
  Silencio& operator=(const Silencio&) = delete;
};

// Outside input: no network, no DTD loading, no entity substitution, no error text
// on stderr; a document with a DOCTYPE is refused outright.
Documento ler(const QByteArray& xml, QString* motivo) {
  // Whitespace-only input counts as empty, so " \n" fails here before libxml2 sees it.
  if (xml.trimmed().isEmpty()) {
    *motivo = QStringLiteral("arquivo vazio");
    return {};
  }
  // The cap also keeps int(xml.size()) in range for xmlReadMemory (32 MiB is 33554432 bytes).
  if (xml.size() > kTamanhoMaximo) {
    *motivo = QStringLiteral("arquivo grande demais");
    return {};
  }
  // Lives until ler returns, so only this parse runs silenced.
  Silencio silencio;
  // Neither XML_PARSE_NOENT nor XML_PARSE_DTDLOAD is given, so entities stay unsubstituted and no
  // external DTD is read; NONET blocks network fetches.
  const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // The name is only the URL libxml2 attaches to the tree; a null encoding lets the parser take it
  // from the XML declaration.
  Documento doc(xmlReadMemory(xml.constData(), int(xml.size()), "integrador.xml", nullptr, opcoes));
  if (!doc) {
    *motivo = QStringLiteral("XML mal formado");
    return {};
  }
  // An internal subset or an external one means a DOCTYPE was present; such a document is refused
  // after parsing.
  if (doc->intSubset || doc->extSubset) {
    *motivo = QStringLiteral("DOCTYPE não aceito");
    return {};
  }
  return doc;
}

QString nomeDe(xmlNodePtr n) { return QString::fromUtf8(reinterpret_cast<const char*>(n->name)); }

// Matches <integrador> and <INTEGRADOR> alike; a null node gives false, which lets filho chains
// fail quietly.
bool eh(xmlNodePtr n, const char* nome) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

// Searches direct children only, not deeper descendants, and returns the first match.
xmlNodePtr filho(xmlNodePtr pai, const char* nome) {
  if (!pai) return nullptr;
  for (xmlNodePtr c = pai->children; c; c = c->next)
    if (eh(c, nome)) return c;
  return nullptr;
}

// The text and CDATA directly under `n` (entity references are not expanded).
QString textoDe(xmlNodePtr n) {
  // A missing element reads as "", so optional fields need no separate check.
  if (!n) return {};
  QByteArray t;
  // Text inside nested elements is skipped: <Resposta>ok<x>1</x></Resposta> gives "ok".
  for (xmlNodePtr c = n->children; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      t += reinterpret_cast<const char*>(c->content);
  return QString::fromUtf8(t);
}

bool temElementos(xmlNodePtr n) {
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return true;
  return false;
}

// Every leaf element below `n`, in document order (the answer's fields, nested or not).
void coletarCampos(xmlNodePtr n, QList<std::pair<QString, QString>>& campos, int profundidade = 0) {
  // Calls deeper than 16 return at once, so leaves nested past that depth are dropped without
  // error.
  if (profundidade > 16) return;
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    // An element with children contributes only its leaves:
    // <Resposta><a><b>1</b></a><c>2</c></Resposta> gives (b,1),(c,2). Duplicate names are all
    // kept, in order.
    if (temElementos(c))
      coletarCampos(c, campos, profundidade + 1);
    else
      campos.append({nomeDe(c), textoDe(c)});
  }
}

// Gives "" when Identificador or its Valor is missing.
QString identificadorDoc(xmlNodePtr raiz) { return textoDe(filho(filho(raiz, "Identificador"), "Valor")).trimmed(); }

// An empty list still writes an empty Parametros element.
void escreverParametros(QXmlStreamWriter& w, const QList<Parametro>& ps) {
  w.writeStartElement(QStringLiteral("Parametros"));
  for (const Parametro& p : ps) {
    w.writeStartElement(QStringLiteral("Parametro"));
    w.writeTextElement(QStringLiteral("Nome"), p.nome);
    w.writeStartElement(QStringLiteral("Valor"));
    // CDATA values keep their markup verbatim; the others are escaped (< becomes &lt;).
    if (p.cdata)
      w.writeCDATA(p.valor);
    else
      w.writeCharacters(p.valor);
    w.writeEndElement();
    w.writeEndElement();
  }
  w.writeEndElement();
}

// The reverse of escreverParametros. Children that are not Parametro are skipped, and cdata is
// true if any child of Valor is a CDATA section. segredo is always false because the file carries
// no such mark.
QList<Parametro> lerParametros(xmlNodePtr parametros) {
  QList<Parametro> ps;
  if (!parametros) return ps;
  for (xmlNodePtr c = parametros->children; c; c = c->next) {
    if (!eh(c, "Parametro")) continue;
    xmlNodePtr valor = filho(c, "Valor");
    bool cdata = false;
    if (valor)
      for (xmlNodePtr v = valor->children; v; v = v->next) cdata = cdata || v->type == XML_CDATA_SECTION_NODE;
    // The name is trimmed but the value is kept exactly, whitespace included.
    ps.append({textoDe(filho(c, "Nome")).trimmed(), textoDe(valor), cdata, false});
  }
  return ps;
}

}  // namespace

// Example: "MF-e/EnviarDadosVenda numeroSessao=5 codigoDeAtivacao=*** dadosVenda=<xml>". The
// secret test comes first, so a secret CDATA value shows "***". Constructor parameters are not
// listed.
QString Requisicao::descricao() const {
  QString s = componente + u'/' + metodo;
  QStringList partes;
  for (const Parametro& p : parametros)
    partes << p.nome + u'=' + (p.segredo ? QStringLiteral("***") : p.cdata ? QStringLiteral("<xml>") : p.valor);
  if (!partes.isEmpty()) s += u' ' + partes.join(u' ');
  return s;
}

QByteArray montarRequisicao(const QString& id, const Requisicao& r) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("Integrador"));
  w.writeStartElement(QStringLiteral("Identificador"));
  w.writeTextElement(QStringLiteral("Valor"), id);
  w.writeEndElement();
  w.writeStartElement(QStringLiteral("Componente"));
  w.writeAttribute(QStringLiteral("Nome"), r.componente);
  w.writeStartElement(QStringLiteral("Metodo"));
  w.writeAttribute(QStringLiteral("Nome"), r.metodo);
  // An empty constructor list omits the Construtor element entirely.
  if (!r.construtor.isEmpty()) {
    w.writeStartElement(QStringLiteral("Construtor"));
    escreverParametros(w, r.construtor);
    w.writeEndElement();
  }
  escreverParametros(w, r.parametros);
  // These close Metodo, Componente and Integrador, in that order.
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// Linear scan in document order, so with duplicate names the first one wins.
QString Resposta::campo(const QString& nome) const {
  for (const auto& [n, v] : campos)
    if (n.compare(nome, Qt::CaseInsensitive) == 0) return v;
  return {};
}

bool Resposta::tem(const QString& nome) const {
  for (const auto& c : campos)
    if (c.first.compare(nome, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Falls back in turn: the no-answer error, then IntegradorResposta/Valor, then the first Erro's
// Valor, then the Mensagem field. The result may still be "".
QString Resposta::mensagemOperador() const {
  if (!recebida) return erro;
  if (!mensagem.trimmed().isEmpty()) return mensagem.trimmed();
  if (!erros.isEmpty()) return erros.first().second.trimmed();
  return campo(QStringLiteral("Mensagem")).trimmed();
}

// Every failure to read gives erro = kRespostaInvalida with the first reason in detalhe;
// kSemResposta is never set here.
Resposta parseResposta(const QByteArray& xml) {
  Resposta r;
  QString motivo;
  Documento doc = ler(xml, &motivo);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (doc && !eh(raiz, "Integrador")) motivo = QStringLiteral("raiz não é Integrador");
  if (doc && eh(raiz, "Integrador")) {
    r.identificador = identificadorDoc(raiz);
    if (r.identificador.isEmpty()) motivo = QStringLiteral("sem identificador");
  }
  if (!motivo.isEmpty()) {
    r.erro = QString::fromUtf8(kRespostaInvalida);
    r.detalhe = motivo;
    return r;
  }
  // A missing IntegradorResposta leaves codigo and mensagem empty. The answer still counts as
  // received but is not aprovada.
  xmlNodePtr ir = filho(raiz, "IntegradorResposta");
  r.codigo = textoDe(filho(ir, "Codigo")).trimmed();
  r.mensagem = textoDe(filho(ir, "Valor")).trimmed();
  // Only Erro elements that are direct children of the root are collected.
  for (xmlNodePtr c = raiz->children; c; c = c->next)
    if (eh(c, "Erro")) r.erros.append({textoDe(filho(c, "Codigo")).trimmed(), textoDe(filho(c, "Valor")).trimmed()});
  if (xmlNodePtr resp = filho(raiz, "Resposta")) {
    coletarCampos(resp, r.campos);
    // Holds a bare value such as <Resposta>123|…</Resposta>, which has no element fields.
    r.texto = textoDe(resp).trimmed();
  }
  r.recebida = true;
  return r;
}

// Any failure, including an empty identifier, gives "" with no reason.
QString identificadorDe(const QByteArray& xml) {
  QString motivo;
  Documento doc = ler(xml, &motivo);
  if (!doc) return {};
  xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
  return eh(raiz, "Integrador") ? identificadorDoc(raiz) : QString();
}

// The name must match exactly, case included. Method parameters are searched before constructor
// ones.
QString RequisicaoLida::valor(const QString& nome) const {
  for (const QList<Parametro>* l : {&requisicao.parametros, &requisicao.construtor})
    for (const Parametro& p : *l)
      if (p.nome == nome) return p.valor;
  return {};
}

// ler's reason goes straight into r.erro.
RequisicaoLida parseRequisicao(const QByteArray& xml) {
  RequisicaoLida r;
  Documento doc = ler(xml, &r.erro);
  if (!doc) return r;
  xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
  if (!eh(raiz, "Integrador")) {
    r.erro = QStringLiteral("raiz não é Integrador");
    return r;
  }
  r.identificador = identificadorDoc(raiz);
  xmlNodePtr comp = filho(raiz, "Componente");
  xmlNodePtr metodo = filho(comp, "Metodo");
  // A missing Componente makes metodo null too, which reports "sem método".
  if (r.identificador.isEmpty() || !metodo) {
    r.erro = r.identificador.isEmpty() ? QStringLiteral("sem identificador") : QStringLiteral("sem método");
    return r;
  }
  auto atributo = [](xmlNodePtr n) {
    // xmlGetProp returns a copy that is released with xmlFree. A missing Nome attribute gives a
    // null QString.
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>("Nome"));
    QString s = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return s;
  };
  r.requisicao.componente = atributo(comp);
  r.requisicao.metodo = atributo(metodo);
  r.requisicao.construtor = lerParametros(filho(filho(metodo, "Construtor"), "Parametros"));
  r.requisicao.parametros = lerParametros(filho(metodo, "Parametros"));
  // Both parameter lists may be empty in a valid request.
  r.valida = true;
  return r;
}

QByteArray montarResposta(const QString& id, const QString& codigo, const QString& mensagem,
                          const QList<std::pair<QString, QString>>& campos) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("Integrador"));
  w.writeStartElement(QStringLiteral("Identificador"));
  w.writeTextElement(QStringLiteral("Valor"), id);
  w.writeEndElement();
  w.writeStartElement(QStringLiteral("IntegradorResposta"));
  w.writeTextElement(QStringLiteral("Codigo"), codigo);
  w.writeTextElement(QStringLiteral("Valor"), mensagem);
  w.writeEndElement();
  w.writeStartElement(QStringLiteral("Resposta"));
  // Each pair becomes one element, with its name used as the tag; no fields gives an empty
  // Resposta.
  for (const auto& [n, v] : campos) w.writeTextElement(n, v);
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

}  // namespace ventara::integrador
