#pragma once
// What the tax web service does with a request, without the network: checks the
// SOAP 1.2 envelope, validates the batch against the published schemas, verifies the
// note's signature and its QR code hash, keeps the numbers it authorised per issuer
// and series (in a file), and answers as the service does: 100 with a protocol, 539
// for a number it has seen, the rejection codes of the manual for what it finds wrong,
// 107 for the status service. The event service answers the cancellation (110111)
// of a note it authorised: 135 with a protocol, or the manual's rejection (217 key
// unknown, 222 protocol differs, 225 the event out of its layout, 297 signature,
// 501 past the cancellation time limit, 573 already cancelled).
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

namespace sefazsim {

struct Resposta {
  int http = 200;
  QByteArray corpo;
};

class SimuladorSefaz {
 public:
  // `estado`: the file of the authorised numbers ("" keeps them in memory). `cscs`:
  // the CSC of each CSC id the shop registered (id without leading zeros).
  SimuladorSefaz(QString estado, QMap<QString, QString> cscs, QString schemas = {});

  Resposta atender(const QString& caminho, const QByteArray& corpo);

  int protocolosEmitidos() const { return protocolo_; }
  // The cancellation time limit after the authorisation, in seconds (default 1800).
  void setPrazoCancelamento(int segundos) { prazoCancelamento_ = segundos; }

 private:
  Resposta autorizar(const QByteArray& dados);
  Resposta status(const QByteArray& dados);
  Resposta evento(const QByteArray& dados);
  Resposta consultar(const QByteArray& dados);  // NFeConsultaProtocolo4
  void carregar();
  void gravar() const;
  QString estado_;
  QMap<QString, QString> cscs_;
  QString schemas_;
  QSet<QString> vistos_;  // "CNPJ/serie/nNF"
  int protocolo_ = 0;
  struct Nota {
    QString nProt;
    qint64 autorizadaEm = 0;  // seconds since the epoch
    bool cancelada = false;
  };
  QMap<QString, Nota> notas_;  // by access key
  int prazoCancelamento_ = 1800;
  QString proximoProtocolo(const QString& cUF);
  QMap<QString, QByteArray> autorizadas_;  // key -> the protNFe given
};

}  // namespace sefazsim
