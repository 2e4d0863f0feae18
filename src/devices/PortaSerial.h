#pragma once
// Opening the serial port of a device. The terminal's options keep a port as
// "COM1" … (four characters); on this machine "COMn" is /dev/ttyS(n-1) unless
// the settings INI maps it to another device in its section [Portas]:
//   [Portas]
//   COM3=/dev/ttyUSB0
//   COM4=/dev/serial/by-id/usb-leitor-if00-port0
// A path given as the port ("/dev/ttyUSB0", "/dev/pts/3", a link) is used as is.
#include <QHash>
#include <QString>

class QSerialPort;

namespace ventara {

class IniFile;

// "COM3" (upper case) -> device path.
using MapaDePortas = QHash<QString, QString>;
MapaDePortas lerMapaDePortas(const IniFile& ini);

QString caminhoPortaSerial(const QString& porta, const MapaDePortas& mapa = {});
// Opens `sp` read-write at `baud`, 8 data bits, no parity, 1 stop bit, no flow
// control. False (with the reason in `erro`) when the port is missing, busy or
// refuses the parameters; the port is left closed then.
bool abrirPortaSerial(QSerialPort& sp, const QString& porta, int baud, QString* erro = nullptr,
                      const MapaDePortas& mapa = {});

}  // namespace ventara
