#pragma once
// The tax web service of the NFC-e: NFeAutorizacao4 (synchronous) and
// NFeStatusServico4, SOAP 1.2 over TLS 1.2 with the shop's certificate (libcurl).
// The server's certificate is always verified; the CA bundle is a setting.
#include <QByteArray>
#include <QString>

namespace ventara::nfce {

// The reception return of a note (retEnviNFe; cStat/xMotivo of protNFe when the note
// was processed) or of the status service (retConsStatServ).
struct RetornoSefaz {
  QString tpAmb, verAplic, cStat, cUF, xMotivo, cMsg, xMsg, nRec, nProt, dhRecbto, xObs;
  QByteArray protNFe;  // the protocol element of an authorised note
  QByteArray resposta;  // the whole answer body
  bool autorizada() const { return cStat == u"100" || cStat == u"150"; }
};

// The addresses of one environment.
struct EnderecosSefaz {
  QString autorizacao, status;
  QString evento;  // NFeRecepcaoEvento4 (the cancellation)
};
// Homologation (AM) and production (CE), in one table.
EnderecosSefaz enderecosSefaz(bool homologacao);

class TransporteNFCe {
 public:
  virtual ~TransporteNFCe() = default;
  // Sends the signed note in a batch of one (indSinc 1). Throws std::runtime_error with
  // the reason when there is no readable answer (connection, TLS, time-out, HTTP error).
  virtual RetornoSefaz autorizar(const QByteArray& nfeAssinada, int idLote) = 0;
  virtual RetornoSefaz status() = 0;
  // Sends an event batch (envEvento, signed) to NFeRecepcaoEvento4; the answer's body
  // (retEnvEvento inside the SOAP envelope). Throws std::runtime_error as autorizar().
  virtual QByteArray enviarEvento(const QByteArray& envEvento);
  // NFeConsultaProtocolo4 (consSitNFe 4.00): what the state knows of the note `chave`
  // (cStat 100 with its protNFe when authorised, 217 when it never reached the state).
  // Throws like autorizar; a transport that cannot ask says so by throwing.
  virtual RetornoSefaz consultar(const QString& chave);
};

struct ConfigTransporte {
  EnderecosSefaz enderecos;
  bool homologacao = true;
  int cUF = 13;
  QString certificadoPfx;
  QString senha;       // secret
  QString caBundle;    // PEM file of the authorities the server is checked against ("": the system's)
  int timeoutMs = 5000;
};

class TransporteCurl : public TransporteNFCe {
 public:
  explicit TransporteCurl(ConfigTransporte config);
  RetornoSefaz autorizar(const QByteArray& nfeAssinada, int idLote) override;
  RetornoSefaz status() override;
  QByteArray enviarEvento(const QByteArray& envEvento) override;
  RetornoSefaz consultar(const QString& chave) override;
  static QByteArray envelopeConsulta(bool homologacao, const QString& chave);

  // The SOAP envelopes and the reading of the answers, for the simulator and the tests.
  static QByteArray envelopeAutorizacao(const QByteArray& nfeAssinada, int idLote);
  static QByteArray envelopeStatus(bool homologacao, int cUF);
  static QByteArray envelopeEvento(const QByteArray& envEvento);
  static RetornoSefaz lerRetorno(const QByteArray& resposta);  // throws on a malformed answer

 private:
  QByteArray post(const QString& url, const QString& acao, const QByteArray& corpo);
  ConfigTransporte c_;
};

}  // namespace ventara::nfce
