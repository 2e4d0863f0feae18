#include "reports/PrinterPort.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "common/Paths.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#else
#include <QFile>
#endif

namespace ventara {
namespace {

QString tr8(const char* s) { return QString::fromUtf8(s); }

bool isSerialDevice(const QString& p) {
  static const QRegularExpression re(QStringLiteral("^/dev/(tty[^/]*|pts/\\d+|cu\\.[^/]+|rfcomm\\d+)$"));
  return re.match(p).hasMatch();
}

QSerialPort::Parity toQt(SerialParams::Parity p) {
  switch (p) {
    case SerialParams::Parity::Odd: return QSerialPort::OddParity;
    case SerialParams::Parity::Even: return QSerialPort::EvenParity;
    case SerialParams::Parity::Mark: return QSerialPort::MarkParity;
    case SerialParams::Parity::Space: return QSerialPort::SpaceParity;
    case SerialParams::Parity::None: break;
  }
  return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(SerialParams::StopBits s) {
  switch (s) {
    case SerialParams::StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case SerialParams::StopBits::Two: return QSerialPort::TwoStop;
    case SerialParams::StopBits::One: break;
  }
  return QSerialPort::OneStop;
}

QSerialPort::FlowControl toQt(SerialParams::Handshake h) {
  switch (h) {
    case SerialParams::Handshake::RtsCts: return QSerialPort::HardwareControl;
    case SerialParams::Handshake::XonXoff: return QSerialPort::SoftwareControl;
    default: return QSerialPort::NoFlowControl;  // DTR/DSR: DTR is raised by hand
  }
}

}  // namespace

// ---- serial parameters ----

SerialParams SerialParams::parse(QStringView text) {
  SerialParams p;
  static const QRegularExpression sep(QStringLiteral("[\\s;]+"));
  const QStringList items = text.toString().split(sep, Qt::SkipEmptyParts);
  for (const QString& item : items) {
    const qsizetype eq = item.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = item.left(eq).trimmed().toUpper();
    const QString val = item.mid(eq + 1).trimmed().toUpper();
    bool ok = false;
    const int n = val.toInt(&ok);
    if (key == u"BAUD") {
      if (ok && n > 0) p.baudRate = n;
    } else if (key == u"DATA") {
      if (ok && n >= 5 && n <= 8) p.dataBits = n;
    } else if (key == u"PARITY") {
      if (val.isEmpty()) continue;
      switch (val[0].unicode()) {
        case u'N': p.parity = Parity::None; break;
        case u'O': p.parity = Parity::Odd; break;
        case u'E': p.parity = Parity::Even; break;
        case u'M': p.parity = Parity::Mark; break;
        case u'S': p.parity = Parity::Space; break;
        default: break;
      }
    } else if (key == u"STOP") {
      if (val == u"1") p.stopBits = StopBits::One;
      else if (val == u"1,5" || val == u"1.5") p.stopBits = StopBits::OneAndHalf;
      else if (val == u"2") p.stopBits = StopBits::Two;
    } else if (key == u"HANDSHAKE") {
      if (val == u"NENHUM" || val == u"NONE") p.handshake = Handshake::Nenhum;
      else if (val == u"XON/XOFF") p.handshake = Handshake::XonXoff;
      else if (val == u"RTS/CTS") p.handshake = Handshake::RtsCts;
      else if (val == u"DTR/DSR") p.handshake = Handshake::DtrDsr;
    } else if (key == u"HARDFLOW") {
      if (ok && n) p.handshake = Handshake::RtsCts;
    } else if (key == u"SOFTFLOW") {
      if (ok && n) p.handshake = Handshake::XonXoff;
    } else if (key == u"SENDBUF") {
      if (ok && n >= 0 && n <= 999999) p.sendBuffer = n;
    } else if (key == u"WAITBUF") {
      if (ok && n >= 0 && n <= 9999) p.bufferWaitMs = n;
    }
  }
  return p;
}

QString SerialParams::toString() const {
  static const char* parities[] = {"N", "O", "E", "M", "S"};
  static const char* stops[] = {"1", "1,5", "2"};
  static const char* handshakes[] = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
  return QStringLiteral("BAUD=%1 DATA=%2 PARITY=%3 STOP=%4 HANDSHAKE=%5 SENDBUF=%6 WAITBUF=%7")
      .arg(baudRate)
      .arg(dataBits)
      .arg(QLatin1String(parities[int(parity)]), QLatin1String(stops[int(stopBits)]),
           QLatin1String(handshakes[int(handshake)]))
      .arg(sendBuffer)
      .arg(bufferWaitMs);
}

// ---- port ----

PrinterPort::PrinterPort(QString porta, const Paths* paths) : porta_(porta.trimmed()) {
  static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression lpt(QStringLiteral("^LPT(\\d)$"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression hostPort(
      QStringLiteral("^([A-Za-z0-9][A-Za-z0-9.\\-]*|\\[[0-9A-Fa-f:.]+\\]):(\\d{1,5})$"));

  if (porta_.isEmpty()) {
    resolveError_ = tr8("Porta da impressora não configurada");
    return;
  }
  if (auto m = com.match(porta_); m.hasMatch()) {
    kind_ = Kind::Serial;
#ifdef Q_OS_WIN
    target_ = porta_.toUpper();
#else
    target_ = QStringLiteral("/dev/ttyS%1").arg(std::max(0, m.captured(1).toInt() - 1));
#endif
    return;
  }
  if (auto m = lpt.match(porta_); m.hasMatch()) {
    kind_ = Kind::File;
#ifdef Q_OS_WIN
    target_ = porta_.toUpper();
#else
    target_ = QStringLiteral("/dev/lp%1").arg(std::max(0, m.captured(1).toInt() - 1));
#endif
    return;
  }
  if (isSerialDevice(porta_)) {
    kind_ = Kind::Serial;
    target_ = porta_;
    return;
  }
  if (auto m = hostPort.match(porta_); m.hasMatch() && m.captured(1).size() > 1) {
    const int port = m.captured(2).toInt();
    if (port < 1 || port > 65535) {
      resolveError_ = tr8("Porta TCP inválida em ") + porta_;
      return;
    }
    kind_ = Kind::Tcp;
    target_ = m.captured(1);
    if (target_.startsWith(u'[')) target_ = target_.mid(1, target_.size() - 2);
    tcpPort_ = quint16(port);
    return;
  }
#ifndef Q_OS_WIN
  if (porta_.startsWith(QStringLiteral("\\\\"))) {
    resolveError_ = tr8("A impressora compartilhada ") + porta_ +
                    tr8(" não é acessível neste sistema; informe o dispositivo, o arquivo ou host:porta");
    return;
  }
#endif
  kind_ = Kind::File;
  target_ = paths ? paths->mapWindowsPath(porta_) : porta_;
}

PortResult PrinterPort::write(const QByteArray& bytes) const {
  switch (kind_) {
    case Kind::Serial: return writeSerial(bytes);
    case Kind::Tcp: return writeTcp(bytes);
    case Kind::File: return writeFile(bytes);
    case Kind::None: break;
  }
  return {false, resolveError_, 0};
}

PortResult PrinterPort::writeSerial(const QByteArray& bytes) const {
  const QString where = porta_ == target_ ? porta_ : porta_ + QStringLiteral(" (") + target_ + u')';
  QSerialPort sp;
  sp.setPortName(target_);
  if (!sp.open(QIODevice::WriteOnly)) {
    QString why;
    switch (sp.error()) {
      case QSerialPort::DeviceNotFoundError: why = tr8("porta não encontrada"); break;
      case QSerialPort::PermissionError: why = tr8("porta em uso ou sem permissão"); break;
      default: why = sp.errorString(); break;
    }
    return {false, tr8("Não foi possível abrir a porta serial ") + where + QStringLiteral(": ") + why, 0};
  }
  const bool set = sp.setBaudRate(serial_.baudRate) &&
                   sp.setDataBits(QSerialPort::DataBits(serial_.dataBits)) &&
                   sp.setParity(toQt(serial_.parity)) && sp.setStopBits(toQt(serial_.stopBits)) &&
                   sp.setFlowControl(toQt(serial_.handshake));
  if (!set)
    return {false, tr8("Parâmetros da porta serial ") + where + tr8(" não aceitos: ") + sp.errorString(), 0};
  if (serial_.handshake == SerialParams::Handshake::DtrDsr) sp.setDataTerminalReady(true);

  const qsizetype chunk = serial_.sendBuffer > 0 ? serial_.sendBuffer : std::max<qsizetype>(1, bytes.size());
  qint64 written = 0;
  for (qsizetype off = 0; off < bytes.size(); off += chunk) {
    if (off > 0 && serial_.bufferWaitMs > 0) QThread::msleep(ulong(serial_.bufferWaitMs));
    const QByteArray part = bytes.mid(off, chunk);
    if (sp.write(part) != part.size())
      return {false, tr8("Falha ao enviar para a impressora em ") + where + QStringLiteral(": ") + sp.errorString(), written};
    while (sp.bytesToWrite() > 0) {
      const qint64 before = sp.bytesToWrite();
      if (!sp.waitForBytesWritten(timeoutMs_)) {
        const bool timedOut = sp.error() == QSerialPort::TimeoutError || sp.error() == QSerialPort::NoError;
        return {false,
                timedOut ? tr8("Tempo esgotado ao enviar para a impressora em ") + where
                         : tr8("Falha ao enviar para a impressora em ") + where + QStringLiteral(": ") + sp.errorString(),
                written + (part.size() - before)};
      }
    }
    written += part.size();
  }
  sp.close();
  return {true, {}, written};
}

PortResult PrinterPort::writeTcp(const QByteArray& bytes) const {
  const QString where = target_ + u':' + QString::number(tcpPort_);
  QDeadlineTimer deadline(timeoutMs_);

  // Qt's blocking connect looks names up without a time-out; the lookup runs
  // apart, and is left to finish on its own when it takes too long.
  QList<QHostAddress> addresses;
  if (QHostAddress literal(target_); !literal.isNull()) {
    addresses << literal;
  } else {
    auto found = std::make_shared<std::promise<QList<QHostAddress>>>();
    std::future<QList<QHostAddress>> result = found->get_future();
    std::thread([found, host = target_] { found->set_value(QHostInfo::fromName(host).addresses()); }).detach();
    if (result.wait_for(std::chrono::milliseconds(deadline.remainingTime())) != std::future_status::ready)
      return {false, tr8("Tempo esgotado ao procurar o endereço da impressora: ") + target_, 0};
    addresses = result.get();
    if (addresses.isEmpty()) return {false, tr8("Endereço da impressora não encontrado: ") + target_, 0};
  }

  QTcpSocket s;
  QString msg;
  bool connected = false;
  for (const QHostAddress& address : addresses) {
    s.abort();
    s.connectToHost(address, tcpPort_, QIODevice::WriteOnly);
    if (s.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
      connected = true;
      break;
    }
    switch (s.error()) {
      case QAbstractSocket::ConnectionRefusedError:
        msg = tr8("A impressora em ") + where + tr8(" recusou a conexão");
        break;
      case QAbstractSocket::SocketTimeoutError:
        msg = tr8("Tempo esgotado ao conectar à impressora em ") + where;
        break;
      default:
        msg = tr8("Não foi possível conectar à impressora em ") + where + QStringLiteral(": ") + s.errorString();
        break;
    }
    if (deadline.hasExpired()) break;
  }
  if (!connected) {
    s.abort();
    return {false, msg, 0};
  }
  qint64 queued = s.write(bytes);
  if (queued != bytes.size()) {
    s.abort();
    return {false, tr8("Falha ao enviar para a impressora em ") + where + QStringLiteral(": ") + s.errorString(), 0};
  }
  while (s.bytesToWrite() > 0) {
    if (!s.waitForBytesWritten(timeoutMs_)) {
      const qint64 left = s.bytesToWrite();
      const QString msg = s.error() == QAbstractSocket::SocketTimeoutError
                              ? tr8("Tempo esgotado ao enviar para a impressora em ") + where
                              : tr8("Falha ao enviar para a impressora em ") + where + QStringLiteral(": ") + s.errorString();
      s.abort();
      return {false, msg, bytes.size() - left};
    }
  }
  s.disconnectFromHost();
  if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(std::min(timeoutMs_, 1000));
  s.abort();
  return {true, {}, bytes.size()};
}

PortResult PrinterPort::writeFile(const QByteArray& bytes) const {
  const QString where = porta_ == target_ ? porta_ : porta_ + QStringLiteral(" (") + target_ + u')';
#ifdef Q_OS_UNIX
  const QByteArray path = target_.toLocal8Bit();
  int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  struct stat st {};
  const bool exists = ::stat(path.constData(), &st) == 0;
  const bool regular = !exists || S_ISREG(st.st_mode);
  if (regular && !target_.startsWith(QStringLiteral("/dev/"))) {
    flags |= O_CREAT;
    flags |= fileMode_ == FileMode::Append ? O_APPEND : O_TRUNC;
  }
  int fd;
  do fd = ::open(path.constData(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    QString why;
    switch (err) {
      case ENXIO: why = tr8("impressora não está pronta"); break;
      case ENOENT: why = tr8("caminho não encontrado"); break;
      case EACCES: case EPERM: why = tr8("sem permissão de escrita"); break;
      default: why = QString::fromLocal8Bit(std::strerror(err)); break;
    }
    return {false, tr8("Não foi possível abrir ") + where + QStringLiteral(": ") + why, 0};
  }
  qint64 off = 0;
  QString error;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + off, size_t(bytes.size() - off));
    if (n > 0) {
      off += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      error = tr8("Falha ao enviar para ") + where + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
      break;
    }
    pollfd pfd{fd, POLLOUT, 0};
    int r;
    do r = ::poll(&pfd, 1, timeoutMs_);
    while (r < 0 && errno == EINTR);
    if (r == 0) {
      error = tr8("Tempo esgotado ao enviar para a impressora em ") + where;
      break;
    }
    if (r < 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      error = tr8("A impressora em ") + where + tr8(" não aceita dados");
      break;
    }
  }
  ::close(fd);
  if (!error.isEmpty()) return {false, error, off};
  return {true, {}, off};
#else
  QFile f(target_);
  QIODevice::OpenMode mode = QIODevice::WriteOnly;
  mode |= fileMode_ == FileMode::Append ? QIODevice::Append : QIODevice::Truncate;
  if (!f.open(mode)) return {false, tr8("Não foi possível abrir ") + where + QStringLiteral(": ") + f.errorString(), 0};
  const qint64 n = f.write(bytes);
  if (n != bytes.size() || !f.flush())
    return {false, tr8("Falha ao enviar para ") + where + QStringLiteral(": ") + f.errorString(), std::max<qint64>(n, 0)};
  return {true, {}, n};
#endif
}

}  // namespace ventara
