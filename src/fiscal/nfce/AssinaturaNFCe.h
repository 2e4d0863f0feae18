#pragma once
// The shop's A1 certificate (PFX file and password) and the enveloped XML signature
// of infNFe (RSA-SHA1, C14N, the certificate in KeyInfo) with xmlsec over OpenSSL.
// The password lives only in memory while the certificate is loaded; it is never
// logged, shown or written.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace ventara::nfce {

// The expiry warning of the certificate for the date typed in the settings
// ("dd/mm/yyyy"); nullopt when nothing is to be said. Only warns.
struct AvisoCertificado {
  QString linha1, linha2;
};
std::optional<AvisoCertificado> avisoVencimento(const QString& vencimentoDigitado, const QDate& hoje);

// The Signature element the signer puts in the note, with empty values: the note is
// validated with it before it is signed (the schema requires the element).
QByteArray comModeloDeAssinatura(const QByteArray& xmlSemAssinatura);

class CertificadoA1 {
 public:
  ~CertificadoA1();
  CertificadoA1(CertificadoA1&&) noexcept;
  CertificadoA1& operator=(CertificadoA1&&) noexcept;

  // Loads the PFX; throws std::runtime_error with the operator's message (the
  // password never in it) when the file is missing, the password is wrong or it has no
  // key with its certificate.
  static CertificadoA1 carregar(const QString& arquivoPfx, const QString& senha);

  QDateTime validoAte() const;
  QDateTime validoDesde() const;
  QString titular() const;           // the subject's common name
  QByteArray certificadoDer() const;  // the signer's certificate

  // Signs infNFe of `xml` (enveloped; Signature as the last child of NFe). Throws
  // std::runtime_error with the reason. A certificate out of its validity is refused.
  QByteArray assinar(const QByteArray& xml, const QDateTime& agora = QDateTime::currentDateTimeUtc()) const;

  // Signs the element `assinado` (carrying the Id attribute) of `xml` the same way,
  // the Signature as the last child of `pai` (an event: infEvento inside evento).
  // Throws std::runtime_error with the reason, as assinar().
  QByteArray assinarElemento(const QByteArray& xml, const char* assinado, const char* pai,
                             const QDateTime& agora = QDateTime::currentDateTimeUtc()) const;

  struct Dados;

 private:
  // What a signature says when it fails, by the kind of document.
  struct TextosAssinatura {
    const char* documento;    // the name libxml gives the document
    const char* malFormado;   // the XML does not parse
    const char* semElemento;  // no `assinado` with an Id inside `pai`
    const char* falha;        // xmlsec refused to sign
  };
  explicit CertificadoA1(std::unique_ptr<Dados> d);
  // Throws when `agora` is out of the certificate's validity.
  void conferirValidade(const QDateTime& agora) const;
  // The one signing road of the note and of the events: the empty template as the last
  // child of `pai`, signed over `assinado` by its Id, the certificate alone in KeyInfo.
  QByteArray assinarNo(const QByteArray& xml, const char* assinado, const char* pai,
                       const TextosAssinatura& textos) const;
  std::unique_ptr<Dados> d_;
};

}  // namespace ventara::nfce

namespace ventara::nfce {

// Checks the signature of infNFe of a signed note with the certificate it carries in
// KeyInfo (the receiving side). Empty when valid; otherwise the reason.
QString verificarAssinaturaNFCe(const QByteArray& xml);

// Checks the signature of the element `assinado` (inside its parent `pai`) with the
// certificate the document carries in KeyInfo. Empty when valid; otherwise the reason.
QString verificarAssinaturaElemento(const QByteArray& xml, const char* assinado, const char* pai);

// The certificate a signed note carries (DER), empty when none.
QByteArray certificadoDaNota(const QByteArray& xml);

}  // namespace ventara::nfce
