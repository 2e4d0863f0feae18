#pragma once
// Opening the serial port of a device: "COM1" … are /dev/ttyS0 … on this
// machine; a path ("/dev/ttyUSB0", "/dev/pts/3", a link to one) is used as given.
#include <QString>

class QSerialPort;

namespace ventara {

QString caminhoPortaSerial(const QString& porta);
// Opens `sp` read-write at `baud`, 8 data bits, no parity, 1 stop bit, no flow
// control. False (with the reason in `erro`) when the port is missing, busy or
// refuses the parameters; the port is left closed then.
bool abrirPortaSerial(QSerialPort& sp, const QString& porta, int baud, QString* erro = nullptr);

}  // namespace ventara
