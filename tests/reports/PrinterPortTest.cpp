#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Paths.h"
#include "reports/PrinterPort.h"

using namespace ventara;

namespace {

// Every byte value, so a port that cooks or drops control bytes shows.
QByteArray allBytes(int copies) {
  QByteArray b;
  for (int i = 0; i < copies; ++i)
    for (int v = 0; v < 256; ++v) b += char(v);
  return b;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(PrinterPort, ResolvesTheConfiguredPort) {
  QTemporaryDir home;
  const Paths paths(home.path());
  struct Case {
    const char* porta;
    PrinterPort::Kind kind;
    QString target;
    quint16 tcpPort = 0;
  };
  const Case cases[] = {
      {"COM1", PrinterPort::Kind::Serial, QStringLiteral("/dev/ttyS0")},
      {"com3", PrinterPort::Kind::Serial, QStringLiteral("/dev/ttyS2")},
      {"/dev/ttyUSB0", PrinterPort::Kind::Serial, QStringLiteral("/dev/ttyUSB0")},
      {"/dev/pts/7", PrinterPort::Kind::Serial, QStringLiteral("/dev/pts/7")},
      {"LPT1", PrinterPort::Kind::File, QStringLiteral("/dev/lp0")},
      {"/dev/usb/lp0", PrinterPort::Kind::File, QStringLiteral("/dev/usb/lp0")},
      {"/tmp/ecf.txt", PrinterPort::Kind::File, QStringLiteral("/tmp/ecf.txt")},
      {"c:\\temp\\ecf.txt", PrinterPort::Kind::File, home.path() + QStringLiteral("/temp/ecf.txt")},
      {"192.168.0.50:9100", PrinterPort::Kind::Tcp, QStringLiteral("192.168.0.50"), 9100},
      {" impressora.loja:9101 ", PrinterPort::Kind::Tcp, QStringLiteral("impressora.loja"), 9101},
      {"[::1]:9100", PrinterPort::Kind::Tcp, QStringLiteral("::1"), 9100},
      {"", PrinterPort::Kind::None, QString()},
      {"host:70000", PrinterPort::Kind::None, QString()},
      {"\\\\localhost\\Epson", PrinterPort::Kind::None, QString()},
  };
  for (const Case& c : cases) {
    const PrinterPort port(QString::fromUtf8(c.porta), &paths);
    EXPECT_EQ(port.kind(), c.kind) << c.porta;
    EXPECT_EQ(port.target(), c.target) << c.porta;
    EXPECT_EQ(port.tcpPort(), c.tcpPort) << c.porta;
    if (c.kind == PrinterPort::Kind::None) {
      const PortResult r = port.write("x");
      EXPECT_FALSE(r.ok) << c.porta;
      EXPECT_FALSE(r.error.isEmpty()) << c.porta;
    }
  }
  EXPECT_EQ(PrinterPort(QString()).write("x").error, QString::fromUtf8("Porta da impressora não configurada"));
}

TEST(PrinterPort, SerialParamsText) {
  const SerialParams def;
  EXPECT_EQ(def.toString(), QStringLiteral("BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=NENHUM SENDBUF=0 WAITBUF=0"));
  const SerialParams p = SerialParams::parse(u"baud=115200; data=7 parity=Even STOP=1,5 handshake=rts/cts SENDBUF=512 WAITBUF=20");
  EXPECT_EQ(p.baudRate, 115200);
  EXPECT_EQ(p.dataBits, 7);
  EXPECT_EQ(p.parity, SerialParams::Parity::Even);
  EXPECT_EQ(p.stopBits, SerialParams::StopBits::OneAndHalf);
  EXPECT_EQ(p.handshake, SerialParams::Handshake::RtsCts);
  EXPECT_EQ(p.sendBuffer, 512);
  EXPECT_EQ(p.bufferWaitMs, 20);
  EXPECT_EQ(SerialParams::parse(p.toString()), p);
  EXPECT_EQ(SerialParams::parse(u"SOFTFLOW=1").handshake, SerialParams::Handshake::XonXoff);
  // Garbage keeps the defaults.
  EXPECT_EQ(SerialParams::parse(u"BAUD=abc DATA=9 STOP=3 PARITY= lixo WAITBUF=-1"), def);
}

TEST(PrinterPort, FileAppendsOrOverwrites) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ecf.txt"));
  PrinterPort port(file);
  const QByteArray data = allBytes(2);
  PortResult r = port.write(data);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.bytesWritten, data.size());
  ASSERT_TRUE(port.write("fim\n").ok);
  EXPECT_EQ(readFile(file), data + "fim\n");

  port.setFileMode(PrinterPort::FileMode::Overwrite);
  ASSERT_TRUE(port.write("novo\n").ok);
  EXPECT_EQ(readFile(file), QByteArray("novo\n"));

  // A missing folder or device is an error at once; nothing is created under /dev.
  r = PrinterPort(dir.filePath(QStringLiteral("falta/ecf.txt"))).write("x");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QString::fromUtf8("caminho não encontrado"))) << r.error.toStdString();
  r = PrinterPort(QStringLiteral("/dev/usb/lp97")).write("x");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/usb/lp97")));
}

TEST(PrinterPort, DeviceThatDoesNotReadTimesOut) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("lp0"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  PrinterPort port(fifo);
  port.setTimeoutMs(300);

  // Nobody at the other end: refused at once.
  QElapsedTimer t;
  t.start();
  PortResult r = port.write("x");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QString::fromUtf8("não está pronta"))) << r.error.toStdString();

  // A reader that never reads: the pipe fills, the write gives up after the time-out.
  const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  t.restart();
  r = port.write(QByteArray(4 << 20, 'x'));
  const qint64 ms = t.elapsed();
  ::close(reader);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.startsWith(QStringLiteral("Tempo esgotado"))) << r.error.toStdString();
  EXPECT_GT(r.bytesWritten, 0);
  EXPECT_LT(r.bytesWritten, 4 << 20);
  EXPECT_GE(ms, 250);
  EXPECT_LT(ms, 3000);
}

TEST(PrinterPort, NetworkPrinterReceivesTheBytes) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const QByteArray data = allBytes(400);  // 100 KB: a receipt with a raster logo
  const PortResult r = PrinterPort(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())).write(data);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.bytesWritten, data.size());

  ASSERT_TRUE(server.waitForNewConnection(2000));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  QByteArray got;
  QElapsedTimer t;
  t.start();
  while (got.size() < data.size() && t.elapsed() < 5000) {
    peer->waitForReadyRead(200);
    got += peer->readAll();
  }
  EXPECT_EQ(got, data);

  // By name: "localhost" may list ::1 first, where nothing listens; the next address is tried.
  ASSERT_TRUE(PrinterPort(QStringLiteral("localhost:%1").arg(server.serverPort())).write("nome").ok);
  ASSERT_TRUE(server.waitForNewConnection(2000));
  QTcpSocket* second = server.nextPendingConnection();
  got.clear();
  t.restart();
  while (got.size() < 4 && t.elapsed() < 5000) {
    second->waitForReadyRead(200);
    got += second->readAll();
  }
  EXPECT_EQ(got, QByteArray("nome"));
}

TEST(PrinterPort, RefusedConnectionFailsQuicklyWithAClearMessage) {
  quint16 port;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    port = s.serverPort();
  }  // closed: nothing listens there now
  QElapsedTimer t;
  t.start();
  const PortResult r = PrinterPort(QStringLiteral("127.0.0.1:%1").arg(port)).write("x");
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, QString::fromUtf8("A impressora em 127.0.0.1:%1 recusou a conexão").arg(port));
}

TEST(PrinterPort, SerialPortWritesRawBytes) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const QString slave = QString::fromLocal8Bit(::ptsname(master));

  PrinterPort port(slave);
  ASSERT_EQ(port.kind(), PrinterPort::Kind::Serial);
  SerialParams params;
  params.baudRate = 115200;
  params.sendBuffer = 100;  // several writes
  port.setSerialParams(params);
  port.setTimeoutMs(2000);
  const QByteArray data = allBytes(4);
  const PortResult r = port.write(data);
  ASSERT_TRUE(r.ok) << r.error.toStdString();

  QByteArray got;
  char buf[4096];
  pollfd pfd{master, POLLIN, 0};
  while (got.size() < data.size() && ::poll(&pfd, 1, 1000) > 0) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, int(n));
  }
  ::close(master);
  EXPECT_EQ(got.toHex(), data.toHex());  // no "\n" -> "\r\n", no XON/XOFF swallowed

  const PortResult missing = PrinterPort(QStringLiteral("/dev/ttyUSB97")).write("x");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, QString::fromUtf8("Não foi possível abrir a porta serial /dev/ttyUSB97: porta não encontrada"));
}
