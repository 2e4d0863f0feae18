#include "devices/PortaSerial.h"

#include <QRegularExpression>
#include <QSerialPort>

#include "common/Ini.h"

namespace ventara {

MapaDePortas lerMapaDePortas(const IniFile& ini) {
  MapaDePortas mapa;
  const QString secao = QStringLiteral("Portas");
  for (const QString& chave : ini.readSection(secao)) {
    const QString destino = ini.readString(secao, chave, QString()).trimmed();
    if (!destino.isEmpty()) mapa.insert(chave.trimmed().toUpper(), destino);
  }
  return mapa;
}

QString caminhoPortaSerial(const QString& porta, const MapaDePortas& mapa) {
  static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"), QRegularExpression::CaseInsensitiveOption);
  const QString p = porta.trimmed();
  if (auto it = mapa.find(p.toUpper()); it != mapa.end()) return *it;
#ifndef Q_OS_WIN
  if (auto m = com.match(p); m.hasMatch()) return QStringLiteral("/dev/ttyS%1").arg(std::max(0, m.captured(1).toInt() - 1));
#endif
  return p;
}

bool abrirPortaSerial(QSerialPort& sp, const QString& porta, int baud, QString* erro, const MapaDePortas& mapa) {
  const QString caminho = caminhoPortaSerial(porta, mapa);
  if (caminho.isEmpty()) {
    if (erro) *erro = QStringLiteral("Porta não configurada");
    return false;
  }
  if (sp.isOpen()) sp.close();
  sp.setPortName(caminho);
  if (!sp.open(QIODevice::ReadWrite)) {
    if (erro) *erro = caminho + QStringLiteral(": ") + sp.errorString();
    return false;
  }
  if (!sp.setBaudRate(baud) || !sp.setDataBits(QSerialPort::Data8) || !sp.setParity(QSerialPort::NoParity) ||
      !sp.setStopBits(QSerialPort::OneStop) || !sp.setFlowControl(QSerialPort::NoFlowControl)) {
    if (erro) *erro = caminho + QStringLiteral(": ") + sp.errorString();
    sp.close();
    return false;
  }
  sp.clear();
  return true;
}

}  // namespace ventara
