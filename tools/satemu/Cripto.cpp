#include "Cripto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QMap>
#include <QMutex>

#include <libxml/c14n.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace satemu {

namespace {

const char kDsig[] = "http://www.w3.org/2000/09/xmldsig#";
const char kC14n[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

}  // namespace

QByteArray lerArquivo(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool gravarArquivo(const QString& caminho, const QByteArray& dados, bool duravel) {
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(dados) != dados.size()) {
    f.cancelWriting();
    return false;
  }
  if (!duravel) return f.commit();
  if (!f.flush() || ::fsync(f.handle()) != 0 || !f.commit()) return false;
  // The rename is durable once the folder is.
  const int pasta = ::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  if (pasta < 0) return false;
  const bool ok = ::fsync(pasta) == 0;
  ::close(pasta);
  return ok;
}

namespace {

QByteArray bioParaBytes(BIO* bio) {
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio, &p);
  return QByteArray(p, int(n));
}

QDate dataAsn1(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Creates a key pair and a self-signed certificate valid for five years.
bool criarPar(const QString& arqChave, const QString& arqCert, const QString& numeroSerie,
              QString* erro) {
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  if (!chave) {
    *erro = QStringLiteral("falha ao gerar a chave do equipamento");
    return false;
  }
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), long(numeroSerie.toLongLong() % 2000000000L) + 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 5L * 365 * 24 * 3600);
  X509_set_pubkey(cert, chave);
  X509_NAME* nome = X509_get_subject_name(cert);
  const QByteArray cn = ("SAT EMULADOR " + numeroSerie).toUtf8();
  X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("TESTE"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
  X509_set_issuer_name(cert, nome);
  bool ok = X509_sign(cert, chave, EVP_sha256()) > 0;

  BIO* bChave = BIO_new(BIO_s_mem());
  BIO* bCert = BIO_new(BIO_s_mem());
  ok = ok && PEM_write_bio_PrivateKey(bChave, chave, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
       PEM_write_bio_X509(bCert, cert) == 1;
  // The certificate goes first: a key without its certificate is recreated.
  ok = ok && gravarArquivo(arqChave, bioParaBytes(bChave)) && gravarArquivo(arqCert, bioParaBytes(bCert));
  BIO_free(bChave);
  BIO_free(bCert);
  X509_free(cert);
  EVP_PKEY_free(chave);
  if (!ok) *erro = QStringLiteral("falha ao gravar a chave do equipamento");
  return ok;
}

int escreverEmBytes(void* ctx, const char* buf, int n) {
  static_cast<QByteArray*>(ctx)->append(buf, n);
  return n;
}

int subarvore(void* raiz, xmlNodePtr no, xmlNodePtr pai) {
  xmlNodePtr n = (no && no->type == XML_NAMESPACE_DECL) ? pai : no;
  for (; n; n = n->parent)
    if (n == raiz) return 1;
  return 0;
}

xmlNodePtr filho(xmlNodePtr pai, xmlNsPtr ns, const char* nome, const QByteArray& texto = {}) {
  return xmlNewTextChild(pai, ns, BAD_CAST nome, texto.isNull() ? nullptr : BAD_CAST texto.constData());
}

}  // namespace

Chaves::~Chaves() { EVP_PKEY_free(static_cast<EVP_PKEY*>(chave_)); }

std::shared_ptr<Chaves> Chaves::daPasta(const QString& pasta, const QString& numeroSerie,
                                        QString* erro) {
  // One pair per folder for the life of the process (tests use many folders).
  static QMutex trava;
  static QMap<QString, std::shared_ptr<Chaves>> cache;
  QMutexLocker l(&trava);
  const QString arqChave = pasta + "/chave.pem", arqCert = pasta + "/certificado.pem";
  const QString idCache = QDir(pasta).absolutePath();
  if (auto it = cache.find(idCache); it != cache.end() && QFile::exists(arqChave)) return *it;
  if (!QFile::exists(arqChave) || !QFile::exists(arqCert)) {
    if (!criarPar(arqChave, arqCert, numeroSerie, erro)) return nullptr;
  }
  const QByteArray pemChave = lerArquivo(arqChave), pemCert = lerArquivo(arqCert);
  BIO* b1 = BIO_new_mem_buf(pemChave.constData(), int(pemChave.size()));
  BIO* b2 = BIO_new_mem_buf(pemCert.constData(), int(pemCert.size()));
  EVP_PKEY* chave = PEM_read_bio_PrivateKey(b1, nullptr, nullptr, nullptr);
  X509* cert = PEM_read_bio_X509(b2, nullptr, nullptr, nullptr);
  BIO_free(b1);
  BIO_free(b2);
  if (!chave || !cert) {
    EVP_PKEY_free(chave);
    X509_free(cert);
    *erro = QStringLiteral("chave ou certificado do equipamento ilegível");
    return nullptr;
  }
  std::shared_ptr<Chaves> c(new Chaves);
  c->chave_ = chave;
  unsigned char* der = nullptr;
  const int n = i2d_X509(cert, &der);
  if (n > 0) c->certificadoBase64_ = QByteArray(reinterpret_cast<char*>(der), n).toBase64();
  OPENSSL_free(der);
  c->emissao_ = dataAsn1(X509_get0_notBefore(cert));
  c->vencimento_ = dataAsn1(X509_get0_notAfter(cert));
  X509_free(cert);
  cache.insert(idCache, c);
  return c;
}

QByteArray Chaves::assinar(const QByteArray& dados) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  QByteArray assinatura;
  size_t n = 0;
  if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(chave_)) == 1 &&
      EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(dados.constData()),
                     size_t(dados.size())) == 1) {
    assinatura.resize(qsizetype(n));
    if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &n,
                       reinterpret_cast<const unsigned char*>(dados.constData()),
                       size_t(dados.size())) == 1)
      assinatura.resize(qsizetype(n));
    else
      assinatura.clear();
  }
  EVP_MD_CTX_free(ctx);
  return assinatura;
}

QByteArray Chaves::csr(const QString& cnpj, const QString& numeroSerie) const {
  X509_REQ* req = X509_REQ_new();
  QByteArray pem;
  if (req) {
    X509_NAME* nome = X509_REQ_get_subject_name(req);
    const QByteArray cn = (QStringLiteral("SAT ") + numeroSerie + QStringLiteral(":") + cnpj).toUtf8();
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()),
                               -1, -1, 0);
    EVP_PKEY* chave = static_cast<EVP_PKEY*>(chave_);
    if (X509_REQ_set_pubkey(req, chave) == 1 && X509_REQ_sign(req, chave, EVP_sha256()) > 0) {
      BIO* b = BIO_new(BIO_s_mem());
      if (PEM_write_bio_X509_REQ(b, req) == 1) pem = bioParaBytes(b);
      BIO_free(b);
    }
    X509_REQ_free(req);
  }
  return pem;
}

QByteArray canonizar(xmlDocPtr doc, xmlNodePtr no) {
  QByteArray saida;
  xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(escreverEmBytes, nullptr, &saida, nullptr);
  const int r = xmlC14NExecute(doc, subarvore, no, XML_C14N_1_0, nullptr, 0, buf);
  xmlOutputBufferClose(buf);
  return r < 0 ? QByteArray() : saida;
}

bool assinarXml(xmlDocPtr doc, xmlNodePtr alvo, const QString& id, const Chaves& chaves,
                QString* erro) {
  const QByteArray resumo =
      QCryptographicHash::hash(canonizar(doc, alvo), QCryptographicHash::Sha256).toBase64();
  xmlNodePtr raiz = xmlDocGetRootElement(doc);
  xmlNodePtr sig = xmlNewChild(raiz, nullptr, BAD_CAST "Signature", nullptr);
  xmlNsPtr ns = xmlNewNs(sig, BAD_CAST kDsig, nullptr);
  xmlSetNs(sig, ns);
  xmlNodePtr si = filho(sig, ns, "SignedInfo");
  xmlSetProp(filho(si, ns, "CanonicalizationMethod"), BAD_CAST "Algorithm", BAD_CAST kC14n);
  xmlSetProp(filho(si, ns, "SignatureMethod"), BAD_CAST "Algorithm",
             BAD_CAST "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
  xmlNodePtr ref = filho(si, ns, "Reference");
  xmlSetProp(ref, BAD_CAST "URI", BAD_CAST ("#" + id).toUtf8().constData());
  xmlNodePtr tr = filho(ref, ns, "Transforms");
  xmlSetProp(filho(tr, ns, "Transform"), BAD_CAST "Algorithm",
             BAD_CAST "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  xmlSetProp(filho(tr, ns, "Transform"), BAD_CAST "Algorithm", BAD_CAST kC14n);
  xmlSetProp(filho(ref, ns, "DigestMethod"), BAD_CAST "Algorithm",
             BAD_CAST "http://www.w3.org/2001/04/xmlenc#sha256");
  filho(ref, ns, "DigestValue", resumo);
  const QByteArray valor = chaves.assinar(canonizar(doc, si));
  if (valor.isEmpty()) {
    *erro = QStringLiteral("falha na assinatura do documento");
    return false;
  }
  filho(sig, ns, "SignatureValue", valor.toBase64());
  xmlNodePtr x509 = filho(filho(sig, ns, "KeyInfo"), ns, "X509Data");
  filho(x509, ns, "X509Certificate", chaves.certificadoBase64());
  return true;
}

}  // namespace satemu
