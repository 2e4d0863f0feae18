#include "fiscal/nfce/AssinaturaNFCe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <QFile>
#include <QLocale>
#include <cmath>
#include <stdexcept>

#include "fiscal/FiscalSettings.h"

namespace ventara::nfce {

namespace {

const char kModelo[] =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"#%1\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue></Reference>"
    "</SignedInfo><SignatureValue></SignatureValue>%2</Signature>";

QString idDoInfNFe(const QByteArray& xml) {
  const qsizetype i = xml.indexOf("Id=\"NFe");
  if (i < 0) return {};
  const qsizetype fim = xml.indexOf('"', i + 4);
  return QString::fromLatin1(xml.mid(i + 4, fim - i - 4));
}

QByteArray assinaturaVazia(const QString& id, const QByteArray& keyInfo) {
  return QString::fromLatin1(kModelo).arg(id, QString::fromLatin1(keyInfo)).toLatin1();
}

// xmlsec and OpenSSL started once for the run.
void iniciar() {
  static const bool pronto = [] {
    // Certificates exported by older tools are protected by algorithms of the legacy provider.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    xmlInitParser();
    if (xmlSecInit() < 0) throw std::runtime_error("Falha ao iniciar a biblioteca de assinatura (xmlsec)");
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
      throw std::runtime_error("Falha ao iniciar a biblioteca de assinatura (OpenSSL)");
    // Values in one line: the layout's base64 fields take no line breaks.
    xmlSecBase64SetDefaultLineSize(0);
    return true;
  }();
  (void)pronto;
}

QDateTime dataAsn1(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                   Qt::UTC);
}

const char kNsNFe[] = "http://www.portalfiscal.inf.br/nfe";

// Registers the Id attribute of the first element `nome` below `raiz` as an XML ID;
// its node, or null when there is none.
xmlNodePtr registrarId(xmlDocPtr doc, xmlNodePtr raiz, const char* nome, const char* pai, xmlNodePtr* paiAchado) {
  xmlNodePtr p = xmlStrEqual(raiz->name, BAD_CAST pai) ? raiz : xmlSecFindNode(raiz, BAD_CAST pai, BAD_CAST kNsNFe);
  xmlNodePtr el = p ? xmlSecFindChild(p, BAD_CAST nome, BAD_CAST kNsNFe) : nullptr;
  xmlAttrPtr attr = el ? xmlHasProp(el, BAD_CAST "Id") : nullptr;
  if (!attr) return nullptr;
  xmlChar* id = xmlNodeListGetString(doc, attr->children, 1);
  if (id && !xmlGetID(doc, id)) xmlAddID(nullptr, doc, id, attr);
  if (id) xmlFree(id);
  *paiAchado = p;
  return el;
}

struct DocLibxml {
  xmlDocPtr p = nullptr;
  ~DocLibxml() { if (p) xmlFreeDoc(p); }
};

}  // namespace

struct CertificadoA1::Dados {
  QByteArray pfx;
  QByteArray senha;  // only while the certificate is read
  X509* cert = nullptr;
  xmlSecKeyPtr chave = nullptr;  // read from the PFX once; each signature takes a copy
  ~Dados() {
    senha.fill('\0');
    if (cert) X509_free(cert);
    if (chave) xmlSecKeyDestroy(chave);
  }
};

std::optional<AvisoCertificado> avisoVencimento(const QString& vencimentoDigitado, const QDate& hoje) {
  const std::optional<QDate> venc = FiscalSettings::dataVencimento(vencimentoDigitado.trimmed());
  if (vencimentoDigitado.trimmed().isEmpty() || !venc)
    return AvisoCertificado{QStringLiteral("Configure o vencimento do certificado digital"), {}};
  const qint64 dias = hoje.daysTo(*venc);
  if (dias <= 0)
    return AvisoCertificado{QStringLiteral("O certificado digital está vencido"),
                            QStringLiteral("Renove o certificado para realizar vendas")};
  if (dias < 10)
    return AvisoCertificado{QStringLiteral("O vencimento do certificado digital está próximo"),
                            QStringLiteral("Faltam %1 dias").arg(dias)};
  return std::nullopt;
}

QByteArray comModeloDeAssinatura(const QByteArray& xml) {
  if (xml.contains("<Signature")) return xml;
  const qsizetype fim = xml.lastIndexOf("</NFe>");
  if (fim < 0) return xml;
  QByteArray r = xml;
  r.insert(fim, assinaturaVazia(idDoInfNFe(xml), "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"));
  return r;
}

CertificadoA1::CertificadoA1(std::unique_ptr<Dados> d) : d_(std::move(d)) {}
CertificadoA1::~CertificadoA1() = default;
CertificadoA1::CertificadoA1(CertificadoA1&&) noexcept = default;
CertificadoA1& CertificadoA1::operator=(CertificadoA1&&) noexcept = default;

CertificadoA1 CertificadoA1::carregar(const QString& arquivoPfx, const QString& senha) {
  iniciar();
  QFile f(arquivoPfx);
  if (arquivoPfx.trimmed().isEmpty() || !f.open(QIODevice::ReadOnly))
    throw std::runtime_error(("Certificado digital não encontrado: " + arquivoPfx).toStdString());
  auto d = std::make_unique<Dados>();
  d->pfx = f.readAll();
  d->senha = senha.toUtf8();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(d->pfx.constData());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(d->pfx.size()));
  if (!p12) throw std::runtime_error("O arquivo do certificado digital não é um PFX válido");
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  const int ok = PKCS12_parse(p12, d->senha.constData(), &chave, &cert, &cadeia);
  PKCS12_free(p12);
  ERR_clear_error();
  if (cadeia) sk_X509_pop_free(cadeia, X509_free);
  if (chave) EVP_PKEY_free(chave);
  if (!ok) {
    if (cert) X509_free(cert);
    throw std::runtime_error("Senha do certificado digital incorreta ou certificado ilegível");
  }
  if (!cert || !chave) {
    if (cert) X509_free(cert);
    throw std::runtime_error("O certificado digital não traz a chave privada");
  }
  d->cert = cert;
  d->chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(d->pfx.constData()),
                                          static_cast<xmlSecSize>(d->pfx.size()), xmlSecKeyDataFormatPkcs12,
                                          d->senha.constData(), nullptr, nullptr);
  d->senha.fill('\0');
  d->senha.clear();
  if (!d->chave) throw std::runtime_error("Falha ao ler a chave do certificado digital");
  return CertificadoA1(std::move(d));
}

QDateTime CertificadoA1::validoAte() const { return dataAsn1(X509_get0_notAfter(d_->cert)); }
QDateTime CertificadoA1::validoDesde() const { return dataAsn1(X509_get0_notBefore(d_->cert)); }

QString CertificadoA1::titular() const {
  char buf[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(d_->cert), NID_commonName, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

QByteArray CertificadoA1::certificadoDer() const {
  const int n = i2d_X509(d_->cert, nullptr);
  QByteArray der(n, Qt::Uninitialized);
  unsigned char* p = reinterpret_cast<unsigned char*>(der.data());
  i2d_X509(d_->cert, &p);
  return der;
}

QByteArray CertificadoA1::assinar(const QByteArray& xml, const QDateTime& agora) const {
  conferirValidade(agora);
  if (idDoInfNFe(xml).isEmpty()) throw std::runtime_error("Nota sem o Id de infNFe");
  if (xml.lastIndexOf("</NFe>") < 0 || xml.contains("<Signature")) throw std::runtime_error("Nota sem NFe ou já assinada");
  return assinarNo(xml, "infNFe", "NFe",
                   {"nfce.xml", "XML da nota mal formado", "Nota sem infNFe", "Falha ao assinar a nota"});
}

}  // namespace ventara::nfce

namespace ventara::nfce {

QByteArray certificadoDaNota(const QByteArray& xml) {
  const qsizetype i = xml.indexOf("<X509Certificate>");
  const qsizetype f = xml.indexOf("</X509Certificate>");
  if (i < 0 || f < i) return {};
  return QByteArray::fromBase64(xml.mid(i + 17, f - i - 17).trimmed());
}

QString verificarAssinaturaNFCe(const QByteArray& xml) {
  iniciar();
  const QByteArray der = certificadoDaNota(xml);
  if (der.isEmpty()) return QStringLiteral("Certificado ausente na assinatura");
  DocLibxml doc;
  doc.p = xmlReadMemory(xml.constData(), int(xml.size()), "nfce.xml", nullptr, XML_PARSE_NONET);
  if (!doc.p) return QStringLiteral("XML mal formado");
  xmlNodePtr raiz = xmlDocGetRootElement(doc.p);
  // The note alone or inside enviNFe / nfeProc.
  xmlNodePtr nfe = xmlStrEqual(raiz->name, BAD_CAST "NFe") ? raiz : xmlSecFindNode(raiz, BAD_CAST "NFe", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
  xmlNodePtr inf = nfe ? xmlSecFindChild(nfe, BAD_CAST "infNFe", BAD_CAST "http://www.portalfiscal.inf.br/nfe") : nullptr;
  xmlAttrPtr attr = inf ? xmlHasProp(inf, BAD_CAST "Id") : nullptr;
  if (!attr) return QStringLiteral("Nota sem infNFe");
  xmlChar* id = xmlNodeListGetString(doc.p, attr->children, 1);
  if (id && !xmlGetID(doc.p, id)) xmlAddID(nullptr, doc.p, id, attr);
  if (id) xmlFree(id);
  xmlNodePtr sig = xmlSecFindChild(nfe, xmlSecNodeSignature, xmlSecDSigNs);
  if (!sig) return QStringLiteral("Assinatura ausente");
  xmlSecKeyPtr chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                     static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer,
                                                     nullptr, nullptr, nullptr);
  if (!chave) return QStringLiteral("Certificado da assinatura ilegível");
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  ctx->signKey = chave;
  // Only what the layout prescribes: RSA-SHA1 over SHA-1 digests, C14N, enveloped.
  const int rc = xmlSecDSigCtxVerify(ctx, sig);
  const bool ok = rc >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
  xmlSecDSigCtxDestroy(ctx);
  return ok ? QString() : QStringLiteral("Assinatura difere do calculado");
}

}  // namespace ventara::nfce

namespace ventara::nfce {


QByteArray CertificadoA1::assinarElemento(const QByteArray& xml, const char* assinado, const char* pai,
                                          const QDateTime& agora) const {
  conferirValidade(agora);
  if (xml.contains("<Signature")) throw std::runtime_error("Documento já assinado");
  const std::string semElemento = std::string("Documento sem ") + assinado;
  return assinarNo(xml, assinado, pai,
                   {"evento.xml", "XML mal formado", semElemento.c_str(), "Falha ao assinar o documento"});
}

void CertificadoA1::conferirValidade(const QDateTime& agora) const {
  iniciar();
  if (agora > validoAte())
    throw std::runtime_error(("O certificado digital venceu em " +
                              validoAte().toLocalTime().toString(QStringLiteral("dd/MM/yyyy")))
                                 .toStdString());
  if (agora < validoDesde()) throw std::runtime_error("O certificado digital ainda não é válido");
}

QByteArray CertificadoA1::assinarNo(const QByteArray& xml, const char* assinado, const char* pai,
                                    const TextosAssinatura& textos) const {
  DocLibxml doc;
  doc.p = xmlReadMemory(xml.constData(), int(xml.size()), textos.documento, nullptr, XML_PARSE_NONET);
  if (!doc.p) throw std::runtime_error(textos.malFormado);
  xmlNodePtr p = nullptr;
  xmlNodePtr el = registrarId(doc.p, xmlDocGetRootElement(doc.p), assinado, pai, &p);
  if (!el) throw std::runtime_error(textos.semElemento);
  xmlChar* id = xmlGetProp(el, BAD_CAST "Id");
  const QString idTexto = QString::fromUtf8(reinterpret_cast<const char*>(id));
  xmlFree(id);
  // The empty template, parsed and placed as the last child of the parent.
  const QByteArray modelo = assinaturaVazia(idTexto, {});
  xmlNodePtr sig = nullptr;
  {
    DocLibxml m;
    m.p = xmlReadMemory(modelo.constData(), int(modelo.size()), "sig.xml", nullptr, XML_PARSE_NONET);
    if (!m.p) throw std::runtime_error("Modelo de assinatura não encontrado");
    sig = xmlDocCopyNode(xmlDocGetRootElement(m.p), doc.p, 1);
  }
  if (!sig) throw std::runtime_error("Modelo de assinatura não encontrado");
  xmlAddChild(p, sig);

  xmlSecKeyPtr chave = xmlSecKeyDuplicate(d_->chave);
  if (!chave) throw std::runtime_error("Falha ao ler a chave do certificado digital");
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  if (!ctx) {
    xmlSecKeyDestroy(chave);
    throw std::runtime_error("Falha ao preparar a assinatura");
  }
  ctx->signKey = chave;  // owned by the context from here
  const int rc = xmlSecDSigCtxSign(ctx, sig);
  xmlSecDSigCtxDestroy(ctx);
  if (rc < 0) throw std::runtime_error(textos.falha);

  // The signer's certificate alone in KeyInfo (outside what the signature covers).
  const QByteArray b64 = certificadoDer().toBase64();
  xmlNodePtr ki = xmlNewChild(sig, nullptr, BAD_CAST "KeyInfo", nullptr);
  xmlNodePtr xd = xmlNewChild(ki, nullptr, BAD_CAST "X509Data", nullptr);
  xmlNewTextChild(xd, nullptr, BAD_CAST "X509Certificate", BAD_CAST b64.constData());

  xmlChar* saida = nullptr;
  int tam = 0;
  xmlDocDumpMemoryEnc(doc.p, &saida, &tam, "UTF-8");
  QByteArray r(reinterpret_cast<const char*>(saida), tam);
  xmlFree(saida);
  return r.trimmed();
}

QString verificarAssinaturaElemento(const QByteArray& xml, const char* assinado, const char* pai) {
  iniciar();
  const QByteArray der = certificadoDaNota(xml);
  if (der.isEmpty()) return QStringLiteral("Certificado ausente na assinatura");
  DocLibxml doc;
  doc.p = xmlReadMemory(xml.constData(), int(xml.size()), "evento.xml", nullptr, XML_PARSE_NONET);
  if (!doc.p) return QStringLiteral("XML mal formado");
  xmlNodePtr p = nullptr;
  if (!registrarId(doc.p, xmlDocGetRootElement(doc.p), assinado, pai, &p))
    return QStringLiteral("Documento sem ") + QLatin1String(assinado);
  xmlNodePtr sig = xmlSecFindChild(p, xmlSecNodeSignature, xmlSecDSigNs);
  if (!sig) return QStringLiteral("Assinatura ausente");
  xmlSecKeyPtr chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                     static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer,
                                                     nullptr, nullptr, nullptr);
  if (!chave) return QStringLiteral("Certificado da assinatura ilegível");
  xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
  ctx->signKey = chave;
  const int rc = xmlSecDSigCtxVerify(ctx, sig);
  const bool ok = rc >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
  xmlSecDSigCtxDestroy(ctx);
  return ok ? QString() : QStringLiteral("Assinatura difere do calculado");
}

}  // namespace ventara::nfce
