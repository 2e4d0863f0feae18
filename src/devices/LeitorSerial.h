#pragma once
// The fixed barcode reader on a serial port: each code ends with a carriage
// return; a leading "F" (the reader's prefix) is removed; the codes go through
// a FilaDeCodigos (the pause after each code, nothing lost, in order). When the
// port fails in use (cable pulled) the reader tries to open it again every
// second until it comes back or is switched off.
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "devices/FilaDeCodigos.h"
#include "devices/Leitor.h"
#include "devices/PortaSerial.h"

class QSerialPort;

namespace ventara {

class LeitorSerial final : public Leitor {
 public:
  static constexpr int kBaud = 9600;
  static constexpr int kTentarDeNovoMs = 1000;

  explicit LeitorSerial(int pausaMs = FilaDeCodigos::kPausaPadraoMs);
  ~LeitorSerial() override;

  bool ligar(const QString& porta) override;
  void desligar() override;
  bool ligado() const override;
  void setAoLerCodigo(std::function<void(const QString&)> aoLer) override;
  void setPodeEntregar(std::function<bool()> pode) override { fila_.setPodeEntregar(std::move(pode)); }
  std::unique_ptr<Leitor> novoLeitor() const override;

  // Where "COMn" ports are on this machine ([Portas] of the settings).
  void setPortas(MapaDePortas portas) { portas_ = std::move(portas); }
  void setPrefixo(const QString& prefixo) { prefixo_ = prefixo; }
  void setTentarDeNovoMs(int ms) { tentar_.setInterval(ms); }
  // Told when the port is lost in use (false) and when it comes back (true).
  void setAoMudarEstado(std::function<void(bool)> f) { aoMudarEstado_ = std::move(f); }
  const FilaDeCodigos& fila() const { return fila_; }
  const QString& ultimoErro() const { return erro_; }

  // The codes in a piece of what the port gave, `resto` keeping an unfinished
  // code for the next piece.
  static QStringList separarCodigos(QByteArray& resto, const QByteArray& chegou, const QString& prefixo);

 private:
  bool abrir();
  void leu();
  void perdeu();

  QObject contexto_;
  std::unique_ptr<QSerialPort> porta_;
  QTimer pausa_, tentar_;
  FilaDeCodigos fila_;
  QByteArray resto_;
  QString nomePorta_, prefixo_ = QStringLiteral("F"), erro_;
  bool querLigado_ = false;
  std::function<void(bool)> aoMudarEstado_;
  MapaDePortas portas_;
};

}  // namespace ventara
