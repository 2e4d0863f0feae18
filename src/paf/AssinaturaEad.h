#pragma once
// The program's signature of its fiscal files (the PAF-ECF "EAD" record): an RSA
// signature (PKCS #1 v1.5, MD5 digest) of every byte of the file before the
// signature line, written as "EAD" followed by the signature in upper-case
// hexadecimal (256 characters for the 1024-bit key) and CR LF, as the file's last
// line.
//
// The key pair lives in two PEM files named in the settings ([PAF] ChavePrivada,
// [PAF] ChavePublica of the settings INI); it is never built into the program and
// no message or log carries key text.
#include <QByteArray>
#include <QString>
#include <memory>

namespace ventara {

class IniFile;
class Paths;

inline constexpr const char* kSecaoPaf = "PAF";
inline constexpr const char* kChavePrivadaPadrao = "paf-ead-privada.pem";
inline constexpr const char* kChavePublicaPadrao = "paf-ead-publica.pem";

// The key files of the settings, mapped to this machine (relative names are
// relative to the home folder).
struct ArquivosChaveEad {
  QString privada, publica;
  static ArquivosChaveEad deConfiguracao(const Paths& paths, const IniFile& ini);
};

class AssinaturaEad {
 public:
  ~AssinaturaEad();
  AssinaturaEad(AssinaturaEad&&) noexcept;
  AssinaturaEad& operator=(AssinaturaEad&&) noexcept;

  // The signer of the private key in `arquivoPrivada`. When the file is missing
  // or holds no RSA private key: nothing, with the reason in `erro`.
  static std::unique_ptr<AssinaturaEad> carregar(const QString& arquivoPrivada, QString* erro);

  // Signing a stream of bytes: iniciar, atualizar..., linhaEad.
  void iniciar();
  void atualizar(const QByteArray& bytes);
  // The signature line ("EAD" + hex + CR LF) of the bytes given since iniciar.
  QByteArray linhaEad();

  // Signs a whole file: a signature line already at its end is removed first,
  // then the new one is appended; the file is replaced atomically. False with the
  // reason in `erro` when it cannot be read or written (the file is unchanged).
  bool assinarArquivo(const QString& caminho, QString* erro);

 private:
  struct Impl;
  explicit AssinaturaEad(std::unique_ptr<Impl> d);
  std::unique_ptr<Impl> d;
};

// The content of a signed file without its signature line, and that line's
// signature in bytes; false when the file does not end with a signature line.
bool separarEad(const QByteArray& arquivo, QByteArray* conteudo, QByteArray* assinatura);

// Checks the signature line of `arquivo` with the public key in `arquivoPublica`.
bool verificarEad(const QString& arquivo, const QString& arquivoPublica, QString* erro);

// Makes a new RSA key pair of `bits` (1024 for the PAF-ECF key) and writes the
// private key (PEM, readable by its owner only) and the public key (PEM). Refuses
// to replace an existing file.
bool gerarParDeChavesEad(const QString& arquivoPrivada, const QString& arquivoPublica, int bits,
                         QString* erro);

}  // namespace ventara
