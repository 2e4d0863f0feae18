#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "devices/GavetaImpressora.h"

using namespace ventara;

namespace {

const QByteArray kPulso("\x1bp\x00\x19\xfa", 5);  // ESC p 0 25 250

struct FiscalDada : GavetaImpressoraFiscal {
  bool estaAtiva = false;
  int aberturas = 0;
  bool ativa() const override { return estaAtiva; }
  bool AbreGaveta(QString*) override {
    ++aberturas;
    return true;
  }
};

}  // namespace

TEST(Gaveta, PulsoPelaPortaSerialDaImpressora) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const QString escravo = QString::fromLocal8Bit(::ptsname(master));

  std::unique_ptr<Gaveta> g = gavetaDaImpressora(escravo, QStringLiteral("BAUD=115200"), 1);
  ASSERT_TRUE(g);
  QString erro;
  EXPECT_TRUE(g->AbreGaveta(&erro)) << erro.toStdString();
  QByteArray lido;
  char buf[64];
  pollfd pfd{master, POLLIN, 0};
  while (lido.size() < kPulso.size() && ::poll(&pfd, 1, 1000) > 0) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    lido.append(buf, int(n));
  }
  ::close(master);
  EXPECT_EQ(lido.toHex(), kPulso.toHex());
  EXPECT_EQ(GavetaImpressora::pulso().toHex(), kPulso.toHex());
}

TEST(Gaveta, PulsoAcrescentadoAoArquivoDaImpressora) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("impressora.prn"));
  {
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("cupom\n");
  }
  GavetaDoTerminal gaveta(gavetaDaImpressora(arq, {}, 1));
  EXPECT_TRUE(gaveta.AbreGaveta());
  EXPECT_TRUE(gaveta.AbreGaveta());
  QFile f(arq);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toHex(), (QByteArray("cupom\n") + kPulso + kPulso).toHex());
}

TEST(Gaveta, QualImpressoraAbre) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("recibo.prn"));
  FiscalDada fiscal;
  GavetaDoTerminal gaveta(gavetaDaImpressora(arq, {}, 1), &fiscal);

  EXPECT_TRUE(gaveta.AbreGaveta());  // fiscal printer not active: the receipt printer
  EXPECT_EQ(fiscal.aberturas, 0);
  EXPECT_EQ(QFile(arq).size(), kPulso.size());

  fiscal.estaAtiva = true;  // fiscal printer active: through it
  EXPECT_TRUE(gaveta.AbreGaveta());
  EXPECT_EQ(fiscal.aberturas, 1);
  EXPECT_EQ(QFile(arq).size(), kPulso.size());

  // No receipt printer configured (no port, or the plain-text model): nothing opens.
  EXPECT_FALSE(gavetaDaImpressora(QString(), {}, 1));
  EXPECT_FALSE(gavetaDaImpressora(arq, {}, 0));
  fiscal.estaAtiva = false;
  gaveta.setRecibo(nullptr);
  QString erro;
  EXPECT_FALSE(gaveta.AbreGaveta(&erro));
  EXPECT_FALSE(erro.isEmpty());
}

TEST(Gaveta, ImpressoraDesligadaNaoTravaNemQuebra) {
  std::unique_ptr<Gaveta> g = gavetaDaImpressora(QStringLiteral("/dev/ttyUSB97"), {}, 1);
  ASSERT_TRUE(g);
  QString erro;
  EXPECT_FALSE(g->AbreGaveta(&erro));
  EXPECT_FALSE(erro.isEmpty());
  // A pseudo-terminal whose other end has gone (the printer's cable pulled).
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ::grantpt(master);
  ::unlockpt(master);
  const QString escravo = QString::fromLocal8Bit(::ptsname(master));
  ::close(master);
  EXPECT_FALSE(gavetaDaImpressora(escravo, {}, 1)->AbreGaveta());
}
