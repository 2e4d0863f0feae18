#pragma once
// The emulated device's own key pair and certificate (generated once into the
// state folder), and the signatures it puts on the documents it issues.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>

#include <libxml/tree.h>

namespace satemu {

class Chaves {
 public:
  ~Chaves();
  // The pair kept in `pasta` ("chave.pem", "certificado.pem"), created with a
  // self-signed test certificate for `numeroSerie` when missing. Null on failure.
  static std::shared_ptr<Chaves> daPasta(const QString& pasta, const QString& numeroSerie,
                                         QString* erro);

  // RSA with SHA-256 over `dados` (raw signature bytes); empty on failure.
  QByteArray assinar(const QByteArray& dados) const;
  QByteArray certificadoBase64() const { return certificadoBase64_; }
  // A PEM certificate signing request of the unit's key for the taxpayer `cnpj`
  // (what AtivarSAT hands to the taxpayer); empty on failure.
  QByteArray csr(const QString& cnpj, const QString& numeroSerie) const;
  QDate emissao() const { return emissao_; }
  QDate vencimento() const { return vencimento_; }

 private:
  Chaves() = default;
  void* chave_ = nullptr;  // EVP_PKEY*
  QByteArray certificadoBase64_;
  QDate emissao_, vencimento_;
};

// Enveloped XML signature (inclusive C14N, RSA-SHA256) of the element `alvo`,
// whose `Id` attribute is `id`: appends <Signature> as the last child of the root.
bool assinarXml(xmlDocPtr doc, xmlNodePtr alvo, const QString& id, const Chaves& chaves,
                QString* erro);

// Inclusive canonical form (C14N 1.0, no comments) of the subtree of `no`.
QByteArray canonizar(xmlDocPtr doc, xmlNodePtr no);

// Whole-file read (empty when unreadable) and atomic, durable write of the state folder
// (temporary file, flushed to disk, renamed, folder flushed).
QByteArray lerArquivo(const QString& caminho);
// `duravel` false: atomic only (answers of queries, which change nothing the unit must keep).
bool gravarArquivo(const QString& caminho, const QByteArray& dados, bool duravel = true);

}  // namespace satemu
