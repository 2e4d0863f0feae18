#include "devices/LeitorSerial.h"

#include <QSerialPort>

#include "devices/PortaSerial.h"

namespace ventara {
namespace {
constexpr qsizetype kMaiorCodigo = 128;  // bytes without a carriage return: noise
}

LeitorSerial::LeitorSerial(int pausaMs) : porta_(std::make_unique<QSerialPort>()), fila_(pausaMs) {
  pausa_.setSingleShot(true);
  QObject::connect(&pausa_, &QTimer::timeout, &contexto_, [this] { fila_.fimDaPausa(); });
  fila_.setArmarPausa([this](int ms) { pausa_.start(ms); });
  fila_.segurar();
  tentar_.setInterval(kTentarDeNovoMs);
  QObject::connect(&tentar_, &QTimer::timeout, &contexto_, [this] {
    if (!querLigado_) {
      tentar_.stop();
    } else if (abrir()) {
      tentar_.stop();
      if (aoMudarEstado_) aoMudarEstado_(true);
    }
  });
  QObject::connect(porta_.get(), &QSerialPort::readyRead, &contexto_, [this] { leu(); });
  QObject::connect(porta_.get(), &QSerialPort::errorOccurred, &contexto_, [this](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError)
      // Closed outside the port's own signal.
      QMetaObject::invokeMethod(&contexto_, [this] { perdeu(); }, Qt::QueuedConnection);
  });
}

LeitorSerial::~LeitorSerial() {
  querLigado_ = false;
  porta_->disconnect();
  if (porta_->isOpen()) porta_->close();
}

bool LeitorSerial::abrir() {
  resto_.clear();
  return abrirPortaSerial(*porta_, nomePorta_, kBaud, &erro_, portas_);
}

bool LeitorSerial::ligar(const QString& porta) {
  tentar_.stop();
  nomePorta_ = porta;
  if (porta_->isOpen()) porta_->close();
  if (!abrir()) {
    querLigado_ = false;
    return false;
  }
  querLigado_ = true;
  fila_.soltar();
  return true;
}

void LeitorSerial::desligar() {
  querLigado_ = false;
  tentar_.stop();
  fila_.segurar();
  if (porta_->isOpen()) porta_->close();
}

bool LeitorSerial::ligado() const { return querLigado_ && porta_->isOpen(); }

void LeitorSerial::setAoLerCodigo(std::function<void(const QString&)> aoLer) { fila_.setEntregar(std::move(aoLer)); }

std::unique_ptr<Leitor> LeitorSerial::novoLeitor() const {
  auto l = std::make_unique<LeitorSerial>(0);
  l->setPrefixo(prefixo_);
  l->setPortas(portas_);
  return l;
}

QStringList LeitorSerial::separarCodigos(QByteArray& resto, const QByteArray& chegou, const QString& prefixo) {
  QStringList codigos;
  resto += chegou;
  qsizetype fim;
  while ((fim = resto.indexOf('\r')) >= 0) {
    QByteArray bruto = resto.left(fim);
    resto.remove(0, fim + 1);
    // Line feeds and other control bytes around a code are not part of it.
    QByteArray limpo;
    for (char c : bruto)
      if (uchar(c) >= 0x20 && uchar(c) != 0x7f) limpo += c;
    QString codigo = QString::fromLatin1(limpo).trimmed();
    if (!prefixo.isEmpty() && codigo.startsWith(prefixo)) codigo.remove(0, prefixo.size());
    if (!codigo.isEmpty()) codigos << codigo;
  }
  if (resto.size() > kMaiorCodigo) resto.clear();
  return codigos;
}

void LeitorSerial::leu() {
  const QByteArray chegou = porta_->readAll();
  for (const QString& c : separarCodigos(resto_, chegou, prefixo_)) fila_.chegou(c);
}

void LeitorSerial::perdeu() {
  if (!porta_->isOpen() && tentar_.isActive()) return;
  if (porta_->isOpen()) porta_->close();
  if (!querLigado_) return;
  if (aoMudarEstado_) aoMudarEstado_(false);
  tentar_.start();
}

}  // namespace ventara
