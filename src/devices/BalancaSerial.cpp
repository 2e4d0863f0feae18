#include "devices/BalancaSerial.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include "devices/PortaSerial.h"

namespace ventara {

BalancaSerial::BalancaSerial() : porta_(std::make_unique<QSerialPort>()) {}
BalancaSerial::~BalancaSerial() = default;

bool BalancaSerial::ligar(const QString& modelo, const QString& porta) {
  const std::optional<ModeloBalanca> m = modeloBalanca(modelo);
  if (!m) {
    erro_ = QStringLiteral("Modelo de balança desconhecido: ") + modelo;
    return false;
  }
  modelo_ = *m;
  erro_.clear();
  return abrirPortaSerial(*porta_, porta, kBaud, &erro_, portas_);
}

void BalancaSerial::desligar() {
  if (porta_->isOpen()) porta_->close();
}

bool BalancaSerial::ligada() const { return porta_->isOpen(); }

LeituraBalanca BalancaSerial::lerPeso(int timeoutMs) {
  if (!porta_->isOpen()) return LeituraBalanca::desligada();
  QSerialPort& sp = *porta_;
  const QDeadlineTimer prazo(std::max(1, timeoutMs));
  auto falhou = [&] {
    const auto e = sp.error();
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
  };
  // An answer that came too late for the previous reading is not this one.
  sp.clearError();
  sp.clear(QSerialPort::Input);
  sp.readAll();

  const QByteArray pedido = pedidoDePeso(modelo_);
  if (sp.write(pedido) != pedido.size()) {
    desligar();
    return LeituraBalanca::desligada();
  }
  while (sp.bytesToWrite() > 0) {
    if (!sp.waitForBytesWritten(int(std::max<qint64>(1, prazo.remainingTime())))) {
      if (falhou()) {
        desligar();
        return LeituraBalanca::desligada();
      }
      return LeituraBalanca::status(kPesoNaoLeu);
    }
  }

  QByteArray recebido;
  for (;;) {
    const qint64 resta = prazo.remainingTime();
    if (resta <= 0) return LeituraBalanca::status(kPesoNaoLeu);
    if (!sp.waitForReadyRead(int(resta))) {
      if (falhou() || !sp.isOpen()) {
        desligar();
        return LeituraBalanca::desligada();
      }
      return LeituraBalanca::status(kPesoNaoLeu);
    }
    const QByteArray parte = sp.readAll();
    if (falhou()) {
      desligar();
      return LeituraBalanca::desligada();
    }
    recebido += parte;
    const QuadroBalanca q = lerQuadroBalanca(modelo_, recebido);
    switch (q.tipo) {
      case QuadroBalanca::Tipo::Incompleto: continue;
      case QuadroBalanca::Tipo::Peso:
        return q.peso > Decimal() ? LeituraBalanca::lido(q.peso) : LeituraBalanca::status(kPesoNaoLeu);
      case QuadroBalanca::Tipo::Instavel: return LeituraBalanca::status(kPesoInstavel);
      case QuadroBalanca::Tipo::Negativo: return LeituraBalanca::status(kPesoNegativo);
      case QuadroBalanca::Tipo::Sobrepeso: return LeituraBalanca::status(kPesoSobrepeso);
      case QuadroBalanca::Tipo::Invalido: return LeituraBalanca::status(kPesoNaoLeu);
    }
  }
}

}  // namespace ventara
