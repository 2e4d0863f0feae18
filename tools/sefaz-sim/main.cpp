// sefaz-sim: a local HTTPS SOAP server standing in for the NFC-e web service.
//
//   sefaz-sim --certificados DIR [--porta N] [--estado FILE] [--csc ID=CSC ...]
//             [--falha nenhuma|timeout|http500|malformada|recusar-tls] [--schemas DIR]
//             [--prazo-cancelamento SEGUNDOS]
//
// DIR holds ca.pem, servidor.pem and servidor.key (gerar-certificados.sh). The client
// must present a certificate of that CA. The fault applies to every request; it can be
// changed while running by "POST /controle/falha/<tipo>". Prints "PORTA n" when ready.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTextStream>
#include <cstdio>

#include "SimuladorSefaz.h"

namespace {

struct Conexao {
  QByteArray entrada;
};

// Builds the complete HTTP/1.1 reply: 200 gets "OK", 404 gets "Not Found", and any other status
// gets "Internal Server Error". Content-Length is taken from the body size, and "Connection:
// close" matches closing the socket after one request.
QByteArray resposta(int status, const QByteArray& corpo) {
  const char* texto = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + texto +
         "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(corpo.size()) +
         "\r\nConnection: close\r\n\r\n" + corpo;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString pasta, estado, falha = QStringLiteral("nenhuma"), schemas;
  quint16 porta = 0;
  int prazo = 1800;
  QMap<QString, QString> cscs;
  const QStringList args = app.arguments();
  // Each option takes the following argument as its value and skips it. When an option is the last
  // argument, its value is an empty string.
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    const QString v = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == u"--certificados") pasta = v, ++i;
    else if (a == u"--porta") porta = quint16(v.toUInt()), ++i;
    else if (a == u"--estado") estado = v, ++i;
    else if (a == u"--falha") falha = v, ++i;
    else if (a == u"--schemas") schemas = v, ++i;
    else if (a == u"--prazo-cancelamento") prazo = v.toInt(), ++i;
    else if (a == u"--csc") {
      // Splits at the first '=' only, so "2=AB=C" gives id "2" and CSC "AB=C".
      cscs.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
      ++i;
    } else {
      std::fprintf(stderr, "opção desconhecida: %s\n", qPrintable(a));
      return 2;
    }
  }
  // A CSC may also come from the environment, so that it is not on a command line.
  const QByteArray cscAmbiente = qgetenv("SEFAZ_SIM_CSC");
  // The environment's CSC is filed under id "1". QMap::insert replaces any "--csc 1=..." given on
  // the command line.
  if (!cscAmbiente.isEmpty()) cscs.insert(QStringLiteral("1"), QString::fromUtf8(cscAmbiente));
  // With no CSC from either source, id "1" falls back to a fixed value, so the simulator always
  // has one CSC to check QR codes against.
  if (cscs.isEmpty()) cscs.insert(QStringLiteral("1"), QStringLiteral("0123456789"));
  // The certificate folder is the only required option.
  if (pasta.isEmpty()) {
    std::fprintf(stderr, "uso: sefaz-sim --certificados DIR [--porta N] [--estado ARQ] [--csc ID=CSC] [--falha TIPO]\n");
    return 2;
  }

  QFile cert(pasta + QStringLiteral("/servidor.pem")), chave(pasta + QStringLiteral("/servidor.key"));
  if (!cert.open(QIODevice::ReadOnly) || !chave.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "certificado do servidor não encontrado em %s\n", qPrintable(pasta));
    return 1;
  }
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(cert.readAll()));
  tls.setPrivateKey(QSslKey(chave.readAll(), QSsl::Rsa));
  tls.setCaCertificates(QSslCertificate::fromPath(pasta + QStringLiteral("/ca.pem")));
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);  // the client certificate is required
  tls.setProtocol(QSsl::TlsV1_2OrLater);

  sefazsim::SimuladorSefaz sim(estado, cscs, schemas);
  sim.setPrazoCancelamento(prazo);
  QSslServer servidor;
  servidor.setSslConfiguration(tls);
  QHash<QSslSocket*, Conexao> conexoes;

  // With the "recusar-tls" fault, the socket is aborted as its handshake begins, so the client
  // never gets an HTTP answer. The fault is read at each handshake, so a change made through the
  // control path applies to later connections.
  QObject::connect(&servidor, &QSslServer::startedEncryptionHandshake, [&](QSslSocket* s) {
    if (falha == u"recusar-tls") s->abort();
  });
  // Any TLS error aborts the connection, including a client certificate not issued by ca.pem.
  QObject::connect(&servidor, &QSslServer::sslErrors, [](QSslSocket* s, const QList<QSslError>&) { s->abort(); });
  QObject::connect(&servidor, &QSslServer::pendingConnectionAvailable, [&] {
    while (QSslSocket* s = qobject_cast<QSslSocket*>(servidor.nextPendingConnection())) {
      // Removes the connection's buffer and schedules the socket's deletion. Because the socket is
      // the context object, these handlers go away together with it.
      QObject::connect(s, &QSslSocket::disconnected, s, [&conexoes, s] {
        conexoes.remove(s);
        s->deleteLater();
      });
      // Bytes accumulate in the connection's buffer, and nothing is handled until the whole header
      // and the whole body have arrived.
      QObject::connect(s, &QSslSocket::readyRead, s, [&, s] {
        Conexao& c = conexoes[s];
        c.entrada += s->readAll();
        const qsizetype fimCab = c.entrada.indexOf("\r\n\r\n");
        if (fimCab < 0) return;
        const QByteArray cab = c.entrada.left(fimCab);
        qsizetype tamanho = 0;
        // The header name is matched case-insensitively, and mid(15) skips the 15 characters of
        // "content-length:". Without the header, the body is taken as empty.
        for (const QByteArray& l : cab.split('\n'))
          if (l.toLower().startsWith("content-length:")) tamanho = l.mid(15).trimmed().toLongLong();
        // For example, if "\r\n\r\n" starts at offset 100 and Content-Length is 50, the buffer
        // must hold 154 bytes before the request is handled.
        if (c.entrada.size() < fimCab + 4 + tamanho) return;
        const QByteArray corpo = c.entrada.mid(fimCab + 4, tamanho);
        // The request line, such as "POST /path HTTP/1.1", is split at spaces, and its second
        // token is the path.
        const QList<QByteArray> linha = cab.left(cab.indexOf("\r\n")).split(' ');
        const QString caminho = linha.size() > 1 ? QString::fromLatin1(linha[1]) : QString();
        // The buffer is emptied here, so any bytes past the announced body are dropped.
        c.entrada.clear();
        // The control path is honoured even while a fault is active. For example,
        // "/controle/falha/nenhuma" sets the fault to "nenhuma", because mid(16) drops the prefix.
        if (caminho.startsWith(QLatin1String("/controle/falha/"))) {
          falha = caminho.mid(16);
          s->write(resposta(200, "ok"));
        } else if (falha == u"timeout") {
          // Returning here skips disconnectFromHost, so the connection stays open with no reply
          // until the client gives up.
          return;  // never answers
        } else if (falha == u"http500") {
          s->write(resposta(500, "erro interno"));
        } else if (falha == u"malformada") {
          s->write(resposta(200, "<soap:Envelope><soap:Body><retEnviNFe><cStat>10"));
        } else {
          const sefazsim::Resposta r = sim.atender(caminho, corpo);
          s->write(resposta(r.http, r.corpo));
        }
        // One request per connection, matching the "Connection: close" header.
        s->disconnectFromHost();
      });
    }
  });
  // The server listens on loopback only. Port 0 lets the system choose a free port, which is why
  // the bound port is printed afterwards.
  if (!servidor.listen(QHostAddress::LocalHost, porta)) {
    std::fprintf(stderr, "não foi possível escutar na porta %u\n", porta);
    return 1;
  }
  // The flush makes "PORTA n" reach a process reading stdout through a pipe immediately.
  std::printf("PORTA %u\n", servidor.serverPort());
  std::fflush(stdout);
  return app.exec();
}
