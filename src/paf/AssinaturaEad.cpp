#include "paf/AssinaturaEad.h"

#include "common/Ini.h"
#include "common/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

namespace ventara {

namespace {

struct BioDel {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyDel {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxDel {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bio = std::unique_ptr<BIO, BioDel>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDel>;
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxDel>;

QByteArray lerArquivo(const QString& caminho, bool* ok) {
  QFile f(caminho);
  *ok = f.open(QIODevice::ReadOnly);
  return *ok ? f.readAll() : QByteArray();
}

Pkey lerChave(const QString& caminho, bool privada, QString* erro) {
  bool ok = false;
  const QByteArray pem = lerArquivo(caminho, &ok);
  if (!ok) {
    if (erro) *erro = QStringLiteral("Arquivo de chave não encontrado: %1").arg(caminho);
    return nullptr;
  }
  Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  Pkey k(privada ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(""))
                 : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!k || EVP_PKEY_get_base_id(k.get()) != EVP_PKEY_RSA) {
    if (erro)
      *erro = privada ? QStringLiteral("O arquivo %1 não contém uma chave privada RSA").arg(caminho)
                      : QStringLiteral("O arquivo %1 não contém uma chave pública RSA").arg(caminho);
    return nullptr;
  }
  return k;
}

const QByteArray kPrefixo = QByteArrayLiteral("EAD");

}  // namespace

ArquivosChaveEad ArquivosChaveEad::deConfiguracao(const Paths& paths, const IniFile& ini) {
  const QString secao = QString::fromLatin1(kSecaoPaf);
  ArquivosChaveEad a;
  a.privada = paths.mapWindowsPath(
      ini.readString(secao, QStringLiteral("ChavePrivada"), QString::fromLatin1(kChavePrivadaPadrao)));
  a.publica = paths.mapWindowsPath(
      ini.readString(secao, QStringLiteral("ChavePublica"), QString::fromLatin1(kChavePublicaPadrao)));
  return a;
}

struct AssinaturaEad::Impl {
  Pkey chave;
  Ctx ctx;
};

AssinaturaEad::AssinaturaEad(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
AssinaturaEad::~AssinaturaEad() = default;
AssinaturaEad::AssinaturaEad(AssinaturaEad&&) noexcept = default;
AssinaturaEad& AssinaturaEad::operator=(AssinaturaEad&&) noexcept = default;

std::unique_ptr<AssinaturaEad> AssinaturaEad::carregar(const QString& arquivoPrivada, QString* erro) {
  Pkey k = lerChave(arquivoPrivada, true, erro);
  if (!k) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->chave = std::move(k);
  return std::unique_ptr<AssinaturaEad>(new AssinaturaEad(std::move(impl)));
}

void AssinaturaEad::iniciar() {
  d->ctx.reset(EVP_MD_CTX_new());
  if (!d->ctx || EVP_DigestSignInit(d->ctx.get(), nullptr, EVP_md5(), nullptr, d->chave.get()) != 1)
    throw std::runtime_error("não foi possível iniciar a assinatura do arquivo");
}

void AssinaturaEad::atualizar(const QByteArray& bytes) {
  if (!d->ctx) iniciar();
  if (EVP_DigestSignUpdate(d->ctx.get(), bytes.constData(), size_t(bytes.size())) != 1)
    throw std::runtime_error("falha ao assinar o arquivo");
}

QByteArray AssinaturaEad::linhaEad() {
  if (!d->ctx) iniciar();
  size_t n = 0;
  if (EVP_DigestSignFinal(d->ctx.get(), nullptr, &n) != 1) throw std::runtime_error("falha ao assinar o arquivo");
  QByteArray sig(qsizetype(n), '\0');
  if (EVP_DigestSignFinal(d->ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n) != 1)
    throw std::runtime_error("falha ao assinar o arquivo");
  sig.resize(qsizetype(n));
  d->ctx.reset();
  return kPrefixo + sig.toHex().toUpper() + QByteArrayLiteral("\r\n");
}

bool separarEad(const QByteArray& arquivo, QByteArray* conteudo, QByteArray* assinatura) {
  QByteArray t = arquivo;
  while (t.endsWith('\n') || t.endsWith('\r')) t.chop(1);
  const qsizetype inicio = t.lastIndexOf('\n') + 1;
  const QByteArray ultima = t.mid(inicio);
  if (!ultima.startsWith(kPrefixo)) return false;
  const QByteArray hex = ultima.mid(kPrefixo.size());
  if (hex.isEmpty() || hex.size() % 2 != 0) return false;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  if (conteudo) *conteudo = arquivo.left(inicio);
  if (assinatura) *assinatura = QByteArray::fromHex(hex);
  return true;
}

bool AssinaturaEad::assinarArquivo(const QString& caminho, QString* erro) {
  bool ok = false;
  QByteArray conteudo = lerArquivo(caminho, &ok);
  if (!ok) {
    if (erro) *erro = QStringLiteral("Não foi possível ler o arquivo %1").arg(caminho);
    return false;
  }
  QByteArray semEad;
  if (separarEad(conteudo, &semEad, nullptr)) conteudo = semEad;
  if (!conteudo.isEmpty() && !conteudo.endsWith('\n')) conteudo += QByteArrayLiteral("\r\n");
  try {
    iniciar();
    atualizar(conteudo);
    conteudo += linhaEad();
  } catch (const std::exception& e) {
    if (erro) *erro = QString::fromUtf8(e.what());
    return false;
  }
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit()) {
    if (erro) *erro = QStringLiteral("Não foi possível gravar o arquivo %1").arg(caminho);
    return false;
  }
  return true;
}

bool verificarEad(const QString& arquivo, const QString& arquivoPublica, QString* erro) {
  bool ok = false;
  const QByteArray dados = lerArquivo(arquivo, &ok);
  if (!ok) {
    if (erro) *erro = QStringLiteral("Não foi possível ler o arquivo %1").arg(arquivo);
    return false;
  }
  QByteArray conteudo, assinatura;
  if (!separarEad(dados, &conteudo, &assinatura)) {
    if (erro) *erro = QStringLiteral("O arquivo não termina com o registro EAD");
    return false;
  }
  Pkey k = lerChave(arquivoPublica, false, erro);
  if (!k) return false;
  Ctx ctx(EVP_MD_CTX_new());
  const bool certo =
      ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_md5(), nullptr, k.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                       size_t(assinatura.size()), reinterpret_cast<const unsigned char*>(conteudo.constData()),
                       size_t(conteudo.size())) == 1;
  if (!certo && erro) *erro = QStringLiteral("A assinatura do arquivo não confere");
  return certo;
}

bool gerarParDeChavesEad(const QString& arquivoPrivada, const QString& arquivoPublica, int bits, QString* erro) {
  for (const QString& f : {arquivoPrivada, arquivoPublica}) {
    if (QFileInfo::exists(f)) {
      if (erro) *erro = QStringLiteral("O arquivo %1 já existe; nada foi gravado").arg(f);
      return false;
    }
  }
  Pkey k(EVP_RSA_gen(unsigned(bits)));
  if (!k) {
    if (erro) *erro = QStringLiteral("Não foi possível gerar o par de chaves");
    return false;
  }
  Bio priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_PrivateKey_traditional(priv.get(), k.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), k.get()) != 1) {
    if (erro) *erro = QStringLiteral("Não foi possível gerar o par de chaves");
    return false;
  }
  auto texto = [](BIO* b) {
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return QByteArray(p, qsizetype(n));
  };
  // The private key is created readable by its owner only, before any byte is written.
  const QByteArray nome = QFile::encodeName(arquivoPrivada);
  const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    if (erro) *erro = QStringLiteral("Não foi possível criar o arquivo %1").arg(arquivoPrivada);
    return false;
  }
  const QByteArray privPem = texto(priv.get());
  const bool gravou = ::write(fd, privPem.constData(), size_t(privPem.size())) == privPem.size();
  ::close(fd);
  QFile pubFile(arquivoPublica);
  if (!gravou || !pubFile.open(QIODevice::NewOnly | QIODevice::WriteOnly) || pubFile.write(texto(pub.get())) < 0) {
    QFile::remove(arquivoPrivada);
    if (pubFile.isOpen()) {
      pubFile.close();
      pubFile.remove();
    }
    if (erro) *erro = QStringLiteral("Não foi possível gravar o par de chaves");
    return false;
  }
  return true;
}

}  // namespace ventara
