#include "fiscal/cfe/LeitorCFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QDate>
#include <QFile>
#include <QTime>
#include <memory>

#include "fiscal/cfe/Chave.h"

namespace ventara {

namespace {

struct LiberarDoc {
  void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};
struct LiberarContexto {
  void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};
using Doc = std::unique_ptr<xmlDoc, LiberarDoc>;

// While alive, libxml2's messages of this thread (some, like the encoding ones,
// bypass the parser's own switches) go nowhere instead of stderr.
class Silencio {
 public:
  Silencio() : generica_(xmlGenericError), ctxGenerica_(xmlGenericErrorContext),
               estruturada_(xmlStructuredError), ctxEstruturada_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &Silencio::nada);
    xmlSetStructuredErrorFunc(nullptr, &Silencio::nadaEstruturado);
  }
  ~Silencio() {
    xmlSetGenericErrorFunc(ctxGenerica_, generica_);
    xmlSetStructuredErrorFunc(ctxEstruturada_, estruturada_);
  }
  Silencio(const Silencio&) = delete;
  Silencio& operator=(const Silencio&) = delete;

 private:
  static void nada(void*, const char*, ...) {}
  static void nadaEstruturado(void*, xmlErrorPtr) {}
  xmlGenericErrorFunc generica_;
  void* ctxGenerica_;
  xmlStructuredErrorFunc estruturada_;
  void* ctxEstruturada_;
};

bool mesmoNome(const xmlNode* n, const char* nome) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(nome));
}

// The first child element named `nome`.
const xmlNode* filho(const xmlNode* n, const char* nome) {
  if (!n) return nullptr;
  for (const xmlNode* f = n->children; f; f = f->next)
    if (mesmoNome(f, nome)) return f;
  return nullptr;
}

QList<const xmlNode*> todos(const xmlNode* n, const char* nome) {
  QList<const xmlNode*> out;
  if (!n) return out;
  for (const xmlNode* f = n->children; f; f = f->next)
    if (mesmoNome(f, nome)) out << f;
  return out;
}

// "a/b/c" below `n`; nullptr when any step is missing.
const xmlNode* caminho(const xmlNode* n, const char* c) {
  const char* p = c;
  while (n && *p) {
    const char* fim = p;
    while (*fim && *fim != '/') ++fim;
    const QByteArray parte(p, fim - p);
    n = filho(n, parte.constData());
    p = *fim ? fim + 1 : fim;
  }
  return n;
}

// The text directly inside an element (its text and CDATA children), trimmed.
QString texto(const xmlNode* n) {
  if (!n) return {};
  QByteArray t;
  for (const xmlNode* f = n->children; f; f = f->next)
    if ((f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE) && f->content)
      t += reinterpret_cast<const char*>(f->content);
  return QString::fromUtf8(t).trimmed();
}

QString valor(const xmlNode* n, const char* c) { return texto(caminho(n, c)); }
bool tem(const xmlNode* n, const char* c) { return caminho(n, c) != nullptr; }
Decimal decimal(const xmlNode* n, const char* c) { return Decimal::parse(valor(n, c)).value_or(Decimal()); }

QString atributo(const xmlNode* n, const char* nome) {
  if (!n) return {};
  for (const xmlAttr* a = n->properties; a; a = a->next)
    if (xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>(nome))) {
      QByteArray t;
      for (const xmlNode* f = a->children; f; f = f->next)
        if (f->type == XML_TEXT_NODE && f->content) t += reinterpret_cast<const char*>(f->content);
      return QString::fromUtf8(t);
    }
  return {};
}

QString nome(const xmlNode* n) { return QString::fromUtf8(reinterpret_cast<const char*>(n->name)); }

// Parses outside input: no network, no DTD loaded or accepted, no entity
// substituted, libxml2's own limits on depth and text size kept (no XML_PARSE_HUGE),
// nothing written to stderr.
Doc analisar(const QByteArray& xml, QString* erro) {
  auto falha = [&](const QString& m) {
    if (erro) *erro = m;
    return Doc();
  };
  if (xml.trimmed().isEmpty()) return falha(QStringLiteral("XML vazio"));
  if (xml.size() > kTamanhoMaximoCFe) return falha(QStringLiteral("XML grande demais para um CF-e"));
  const Silencio silencio;
  std::unique_ptr<xmlParserCtxt, LiberarContexto> ctx(xmlNewParserCtxt());
  if (!ctx) return falha(QStringLiteral("Sem memória para ler o XML"));
  Doc doc(xmlCtxtReadMemory(ctx.get(), xml.constData(), int(xml.size()), "cfe.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlCtxtGetLastError(ctx.get());
    QString m = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("mal formado");
    if (e && e->line > 0) m = QStringLiteral("linha %1: ").arg(e->line) + m;
    return falha(QStringLiteral("XML inválido: ") + m);
  }
  // A CF-e has no DTD; one in the text could only define entities.
  if (doc->intSubset || doc->extSubset) return falha(QStringLiteral("XML inválido: DTD não é aceita num CF-e"));
  if (!xmlDocGetRootElement(doc.get())) return falha(QStringLiteral("XML incompleto"));
  return doc;
}

QDateTime dataHora(const QString& dEmi, const QString& hEmi) {
  const QDate d = QDate::fromString(dEmi, QStringLiteral("yyyyMMdd"));
  const QTime t = QTime::fromString(hEmi, QStringLiteral("HHmmss"));
  if (!d.isValid()) return {};
  return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

bool chaveValida(const QString& c) {
  if (c.size() != 44) return false;
  for (QChar ch : c)
    if (ch < u'0' || ch > u'9') return false;
  return true;
}

}  // namespace

QByteArray DocumentoCFe::qrCode() const {
  return (chave + u'|' + emissao.toString(QStringLiteral("yyyyMMddHHmmss")) + u'|' + vCFe.toString(2) + u'|' +
          documentoConsumidor() + u'|' + assinaturaQRCODE)
      .toUtf8();
}

std::optional<DocumentoCFe> lerDocumentoCFe(const QByteArray& xml, QString* erro) {
  const Doc doc = analisar(xml, erro);
  if (!doc) return std::nullopt;
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  const bool canc = mesmoNome(raiz, "CFeCanc");
  if (!canc && !mesmoNome(raiz, "CFe")) {
    if (erro) *erro = QStringLiteral("O documento não é um CF-e: <%1>").arg(nome(raiz));
    return std::nullopt;
  }
  const xmlNode* inf = filho(raiz, "infCFe");
  if (!inf) {
    if (erro) *erro = QStringLiteral("CF-e sem infCFe");
    return std::nullopt;
  }
  DocumentoCFe c;
  c.cancelamento = canc;
  c.chave = chaveSemPrefixo(atributo(inf, "Id"));
  if (!chaveValida(c.chave)) {
    if (erro) *erro = QStringLiteral("CF-e sem chave de acesso válida");
    return std::nullopt;
  }
  c.nCFe = valor(inf, "ide/nCFe");
  c.nserieSAT = valor(inf, "ide/nserieSAT");
  c.tpAmb = valor(inf, "ide/tpAmb").toInt();
  c.emissao = dataHora(valor(inf, "ide/dEmi"), valor(inf, "ide/hEmi"));
  c.assinaturaQRCODE = valor(inf, "ide/assinaturaQRCODE");
  c.numeroCaixa = valor(inf, "ide/numeroCaixa");

  auto& e = c.emitente;
  e.CNPJ = valor(inf, "emit/CNPJ");
  e.xNome = valor(inf, "emit/xNome");
  e.xFant = valor(inf, "emit/xFant");
  e.IE = valor(inf, "emit/IE");
  e.IM = valor(inf, "emit/IM");
  e.xLgr = valor(inf, "emit/enderEmit/xLgr");
  e.nro = valor(inf, "emit/enderEmit/nro");
  e.xCpl = valor(inf, "emit/enderEmit/xCpl");
  e.xBairro = valor(inf, "emit/enderEmit/xBairro");
  e.xMun = valor(inf, "emit/enderEmit/xMun");
  e.CEP = valor(inf, "emit/enderEmit/CEP");

  c.destCNPJ = valor(inf, "dest/CNPJ");
  c.destCPF = valor(inf, "dest/CPF");
  c.destNome = valor(inf, "dest/xNome");

  if (tem(inf, "entrega")) {
    c.temEntrega = true;
    c.entregaLgr = valor(inf, "entrega/xLgr");
    c.entregaNro = valor(inf, "entrega/nro");
    c.entregaCpl = valor(inf, "entrega/xCpl");
    c.entregaBairro = valor(inf, "entrega/xBairro");
    c.entregaMun = valor(inf, "entrega/xMun");
    c.entregaUF = valor(inf, "entrega/UF");
  }

  for (const xmlNode* det : todos(inf, "det")) {
    ItemDocumentoCFe it;
    it.nItem = atributo(det, "nItem").toInt();
    it.cProd = valor(det, "prod/cProd");
    it.cEAN = valor(det, "prod/cEAN");
    it.xProd = valor(det, "prod/xProd");
    it.uCom = valor(det, "prod/uCom");
    it.qCom = decimal(det, "prod/qCom");
    it.vUnCom = decimal(det, "prod/vUnCom");
    it.vProd = decimal(det, "prod/vProd");
    it.vDesc = decimal(det, "prod/vDesc");
    it.vOutro = decimal(det, "prod/vOutro");
    it.vItem = decimal(det, "prod/vItem");
    it.vRatDesc = decimal(det, "prod/vRatDesc");
    it.vRatAcr = decimal(det, "prod/vRatAcr");
    it.infAdProd = valor(det, "infAdProd");
    if (tem(det, "imposto/vItem12741")) it.vItem12741 = decimal(det, "imposto/vItem12741");
    if (it.nItem <= 0) it.nItem = int(c.itens.size()) + 1;
    c.itens << it;
  }

  c.vProd = decimal(inf, "total/ICMSTot/vProd");
  c.vDesc = decimal(inf, "total/ICMSTot/vDesc");
  c.vOutro = decimal(inf, "total/ICMSTot/vOutro");
  c.vCFe = decimal(inf, "total/vCFe");
  c.vDescSubtot = decimal(inf, "total/DescAcrEntr/vDescSubtot");
  c.vAcresSubtot = decimal(inf, "total/DescAcrEntr/vAcresSubtot");
  c.vCFeLei12741 = decimal(inf, "total/vCFeLei12741");

  if (const xmlNode* pgto = filho(inf, "pgto")) {
    for (const xmlNode* mp : todos(pgto, "MP"))
      c.pagamentos << PagamentoDocumentoCFe{valor(mp, "cMP"), decimal(mp, "vMP"), valor(mp, "cAdmC")};
    c.vTroco = decimal(pgto, "vTroco");
  }
  c.infCpl = valor(inf, "infAdic/infCpl");
  if (const xmlNode* adic = filho(inf, "infAdic"))
    for (const xmlNode* o : todos(adic, "obsFisco")) c.obsFisco << ObsFiscoCFe{atributo(o, "xCampo"), valor(o, "xTexto")};

  if (c.cancelamento) {
    c.chaveCancelada = chaveSemPrefixo(atributo(inf, "chCanc"));
    c.emissaoCancelada = dataHora(valor(inf, "dEmi"), valor(inf, "hEmi"));
  }
  return c;
}

std::optional<DocumentoCFe> lerDocumentoCFeArquivo(const QString& arquivo, QString* erro) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    if (erro) *erro = QStringLiteral("Não foi possível abrir o arquivo %1").arg(arquivo);
    return std::nullopt;
  }
  if (f.size() > kTamanhoMaximoCFe) {
    if (erro) *erro = QStringLiteral("XML grande demais para um CF-e");
    return std::nullopt;
  }
  return lerDocumentoCFe(f.read(kTamanhoMaximoCFe + 1), erro);
}

CamposCFe lerCamposCFe(const QByteArray& xml) {
  CamposCFe c;
  const Doc doc = analisar(xml, nullptr);
  if (!doc) return c;
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  const xmlNode* inf = mesmoNome(raiz, "infCFe") ? raiz : filho(raiz, "infCFe");
  if (!inf) return c;
  const QString chave = chaveSemPrefixo(atributo(inf, "Id"));
  // The key names the stored file: nothing but its 44 digits is taken.
  if (chaveValida(chave)) c.chave = chave;
  c.nCFe = valor(inf, "ide/nCFe");
  return c;
}

}  // namespace ventara
