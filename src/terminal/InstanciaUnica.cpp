#include "terminal/InstanciaUnica.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace ventara {
namespace {
constexpr int kEsperaMs = 1000;
const QByteArray kPedido = QByteArrayLiteral("ATIVAR\n");
}  // namespace

InstanciaUnica::InstanciaUnica(const QString& nome, QObject* parent) : QObject(parent), nome_(nome) {}

InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::outraEmExecucao() {
  {
    QLocalSocket s;
    s.connectToServer(nome_);
    if (s.waitForConnected(kEsperaMs)) {
      s.write(kPedido);
      s.waitForBytesWritten(kEsperaMs);
      s.disconnectFromServer();
      return true;
    }
  }
  // Nobody answers: a socket left by a copy that died is removed.
  servidor_ = new QLocalServer(this);
  servidor_->setSocketOptions(QLocalServer::WorldAccessOption);
  if (!servidor_->listen(nome_)) {
    QLocalServer::removeServer(nome_);
    servidor_->listen(nome_);
  }
  connect(servidor_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* c = servidor_->nextPendingConnection()) {
      auto ler = [this, c] {
        if (c->readAll().contains("ATIVAR")) emit ativar();
      };
      connect(c, &QLocalSocket::readyRead, this, ler);
      if (c->bytesAvailable() > 0) ler();
      connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
    }
  });
  return false;
}

}  // namespace ventara
