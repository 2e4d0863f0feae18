#pragma once
// The receipt printer's port ([PosPrinter] Porta): bytes go to
//   - a serial port: "COM1" … (on this machine "COMn" is /dev/ttyS(n-1)), "/dev/ttyS0",
//     "/dev/ttyUSB0", "/dev/ttyACM0", "/dev/pts/N", with the serial parameters of the printer;
//   - "host:port" (a network printer, e.g. "192.168.0.50:9100"), over TCP;
//   - anything else: a device or file path ("LPT1" is /dev/lp0 here, "/dev/usb/lp0",
//     "/tmp/ecf.txt", "c:\temp\ecf.txt" mapped through Paths), appended to or overwritten.
// Every step has a time-out; a failure is a PortResult with the operator's text,
// never an exception, a crash or a hang.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ventara {

class Paths;

// Serial parameters, kept as text in [PosPrinter] ParamsString:
//   "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=NENHUM SENDBUF=0 WAITBUF=0"
// Keys in any case, separated by spaces or ';'. PARITY: N, O, E, M, S (or None,
// Odd, Even, Mark, Space); STOP: 1, 1,5 (1.5), 2; HANDSHAKE: NENHUM, XON/XOFF,
// RTS/CTS, DTR/DSR; HARDFLOW=1 and SOFTFLOW=1 set RTS/CTS and XON/XOFF.
// SENDBUF: bytes per write (0 = all at once); WAITBUF: ms between writes.
struct SerialParams {
  enum class Parity { None, Odd, Even, Mark, Space };
  enum class StopBits { One, OneAndHalf, Two };
  enum class Handshake { Nenhum, XonXoff, RtsCts, DtrDsr };

  int baudRate = 9600;
  int dataBits = 8;  // 5 … 8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  Handshake handshake = Handshake::Nenhum;
  int sendBuffer = 0;    // 0 … 999999
  int bufferWaitMs = 0;  // 0 … 9999

  // Unknown keys and values out of range keep the defaults.
  static SerialParams parse(QStringView text);
  QString toString() const;
  bool operator==(const SerialParams&) const = default;
};

struct PortResult {
  bool ok = false;
  QString error;           // operator's text when !ok
  qint64 bytesWritten = 0;
  explicit operator bool() const { return ok; }
};

class PrinterPort {
 public:
  enum class Kind { None, Serial, Tcp, File };
  enum class FileMode { Append, Overwrite };

  // `paths` (optional, must outlive the port) maps Windows file paths to this machine.
  explicit PrinterPort(QString porta, const Paths* paths = nullptr);

  void setSerialParams(const SerialParams& params) { serial_ = params; }
  // Time-out of each step (opening or connecting, and the whole write), in ms.
  void setTimeoutMs(int ms) { timeoutMs_ = ms > 0 ? ms : 1; }
  void setFileMode(FileMode mode) { fileMode_ = mode; }

  Kind kind() const { return kind_; }
  // The serial device, file path or host the port resolves to.
  QString target() const { return target_; }
  quint16 tcpPort() const { return tcpPort_; }

  PortResult write(const QByteArray& bytes) const;

 private:
  PortResult writeSerial(const QByteArray& bytes) const;
  PortResult writeTcp(const QByteArray& bytes) const;
  PortResult writeFile(const QByteArray& bytes) const;

  QString porta_;
  Kind kind_ = Kind::None;
  QString target_;
  quint16 tcpPort_ = 0;
  QString resolveError_;
  SerialParams serial_;
  int timeoutMs_ = 10000;
  FileMode fileMode_ = FileMode::Append;
};

}  // namespace ventara
