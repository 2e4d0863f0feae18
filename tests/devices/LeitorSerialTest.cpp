#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "devices/LeitorSerial.h"
#include "devices/Simulador.h"

using namespace ventara;
using namespace ventara::test;

namespace {

struct Leituras {
  QStringList codigos;
  QList<qint64> quando;
  QElapsedTimer relogio;
  Leituras() { relogio.start(); }
  std::function<void(const QString&)> destino() {
    return [this](const QString& c) {
      codigos << c;
      quando << relogio.elapsed();
    };
  }
};

Simulador leitor(const QStringList& extra = {}) { return Simulador(QStringList{QStringLiteral("leitor")} + extra); }

}  // namespace

TEST(LeitorSerial, SepararCodigos) {
  QByteArray resto;
  const QString f = QStringLiteral("F");
  EXPECT_EQ(LeitorSerial::separarCodigos(resto, "F7891000315507\r", f), QStringList{QStringLiteral("7891000315507")});
  // Split across reads; CR LF; no prefix; control bytes; empty lines.
  EXPECT_TRUE(LeitorSerial::separarCodigos(resto, "F789", f).isEmpty());
  EXPECT_EQ(LeitorSerial::separarCodigos(resto, "1\r\n123\r\x02\x7f" "F45\r\r", f),
            (QStringList{QStringLiteral("7891"), QStringLiteral("123"), QStringLiteral("45")}));
  EXPECT_TRUE(resto.isEmpty());
  // Noise that never ends a code is dropped, and does not stick to the next code.
  EXPECT_TRUE(LeitorSerial::separarCodigos(resto, QByteArray(300, 'x'), f).isEmpty());
  EXPECT_EQ(LeitorSerial::separarCodigos(resto, "F99\r", f), QStringList{QStringLiteral("99")});
}

TEST(LeitorSerial, DoisCodigosA500msEntramOsDoisNaOrdem) {
  Simulador sim = leitor({QStringLiteral("--intervalo"), QStringLiteral("500")});
  ASSERT_TRUE(sim.pronto());
  LeitorSerial l;
  Leituras lidas;
  l.setAoLerCodigo(lidas.destino());
  ASSERT_TRUE(l.ligar(sim.porta())) << l.ultimoErro().toStdString();
  sim.comando("codigos 7891000315507,7896004000015");
  ASSERT_TRUE(esperarAte([&] { return lidas.codigos.size() == 2; }, 4000));
  EXPECT_EQ(lidas.codigos, (QStringList{QStringLiteral("7891000315507"), QStringLiteral("7896004000015")}));
  // The second came inside the pause and waited for its end.
  EXPECT_GE(lidas.quando[1] - lidas.quando[0], 700);
}

TEST(LeitorSerial, DesligadoNaoLeENovoLeitorNaMesmaPortaLe) {
  Simulador sim = leitor();
  ASSERT_TRUE(sim.pronto());
  LeitorSerial principal;
  Leituras lidas;
  principal.setAoLerCodigo(lidas.destino());
  ASSERT_TRUE(principal.ligar(sim.porta()));

  // The price consultation: the main reader off, a reader of its own on the port.
  principal.desligar();
  EXPECT_FALSE(principal.ligado());
  std::unique_ptr<Leitor> consulta = principal.novoLeitor();
  ASSERT_TRUE(consulta);
  Leituras daConsulta;
  consulta->setAoLerCodigo(daConsulta.destino());
  ASSERT_TRUE(consulta->ligar(sim.porta()));
  sim.comando("codigos 111,222");
  ASSERT_TRUE(esperarAte([&] { return daConsulta.codigos.size() == 2; }));
  consulta->desligar();
  consulta.reset();

  ASSERT_TRUE(principal.ligar(sim.porta()));
  sim.comando("codigo 333");
  ASSERT_TRUE(esperarAte([&] { return lidas.codigos.size() == 1; }));
  EXPECT_EQ(lidas.codigos, QStringList{QStringLiteral("333")});
  EXPECT_EQ(daConsulta.codigos, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
}

TEST(LeitorSerial, LixoNaPortaNaoViraCodigo) {
  Simulador sim = leitor();
  ASSERT_TRUE(sim.pronto());
  LeitorSerial l;
  Leituras lidas;
  l.setAoLerCodigo(lidas.destino());
  ASSERT_TRUE(l.ligar(sim.porta()));
  sim.comando("lixo");
  processarPor(150);
  sim.comando("codigo 7891000315507");
  ASSERT_TRUE(esperarAte([&] { return !lidas.codigos.isEmpty(); }));
  processarPor(100);
  EXPECT_EQ(lidas.codigos, QStringList{QStringLiteral("7891000315507")});
}

TEST(LeitorSerial, DesligadoDoCaboVoltaSozinhoENaoPerdeOQueLeu) {
  Simulador sim = leitor();
  ASSERT_TRUE(sim.pronto());
  LeitorSerial l;
  l.setTentarDeNovoMs(100);
  Leituras lidas;
  QList<bool> estados;
  l.setAoLerCodigo(lidas.destino());
  l.setAoMudarEstado([&](bool ligado) { estados << ligado; });
  ASSERT_TRUE(l.ligar(sim.porta()));

  // Two codes: the second waits in the pause when the cable is pulled.
  sim.comando("codigos 111,222");
  ASSERT_TRUE(esperarAte([&] { return l.fila().pendentes() == 1 || lidas.codigos.size() == 2; }));
  sim.desligar();
  ASSERT_TRUE(esperarAte([&] { return estados.contains(false); }));
  EXPECT_FALSE(l.ligado());
  ASSERT_TRUE(esperarAte([&] { return lidas.codigos.size() == 2; }));

  ASSERT_TRUE(sim.religar());
  ASSERT_TRUE(esperarAte([&] { return l.ligado(); }));
  EXPECT_EQ(estados, (QList<bool>{false, true}));
  sim.comando("codigo 333");
  ASSERT_TRUE(esperarAte([&] { return lidas.codigos.size() == 3; }));
  EXPECT_EQ(lidas.codigos, (QStringList{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("333")}));
}

TEST(LeitorSerial, PortaQueNaoExisteNaoLiga) {
  LeitorSerial l;
  EXPECT_FALSE(l.ligar(QStringLiteral("/dev/ttyUSB97")));
  EXPECT_FALSE(l.ligado());
  EXPECT_FALSE(l.ligar(QString()));
}
