#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "common/Ini.h"
#include "devices/BalancaSerial.h"
#include "devices/Pesagem.h"
#include "devices/Simulador.h"

using namespace ventara;
using namespace ventara::test;
using Aviso = ResultadoPesagem::Aviso;

namespace {

// A scale that gives the reading it is told.
struct BalancaDada : Balanca {
  bool liga = true, estaLigada = true;
  LeituraBalanca leitura;
  QStringList ligacoes;
  bool ligar(const QString& modelo, const QString& porta) override {
    ligacoes << modelo + u'@' + porta;
    estaLigada = liga;
    return liga;
  }
  bool ligada() const override { return estaLigada; }
  LeituraBalanca lerPeso(int) override { return leitura; }
};

}  // namespace

TEST(Pesagem, PesoLidoViraQuantidadeEStatusNunca) {
  struct Caso {
    LeituraBalanca leitura;
    bool pesou;
    QString quantidade;
    int codigo;
    QString mensagem;
  };
  const Caso casos[] = {
      {LeituraBalanca::lido(Decimal::fromScaled(125, 2)), true, QStringLiteral("1,250"), 0, {}},
      {LeituraBalanca::lido(Decimal::fromScaled(5, 3)), true, QStringLiteral("0,005"), 0, {}},
      {LeituraBalanca::lido(Decimal::fromScaled(12345, 3)), true, QStringLiteral("12,345"), 0, {}},
      {LeituraBalanca::status(-10), false, {}, -10, QStringLiteral("Sobrepeso!")},
      {LeituraBalanca::status(-2), false, {}, -2, QStringLiteral("Peso Negativo!")},
      {LeituraBalanca::status(-1), false, {}, -1, QStringLiteral("Peso Instavel!  Tente Nova Leitura")},
      {LeituraBalanca::status(0), false, {}, 0, QStringLiteral("Não Leu! Coloque o produto sobre a Balança!")},
      {LeituraBalanca::lido(Decimal()), false, {}, 0, QStringLiteral("Não Leu! Coloque o produto sobre a Balança!")},
      {LeituraBalanca::status(-7), false, {}, -7, QString()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    BalancaDada b;
    b.leitura = c.leitura;
    Pesagem p(b);
    const ResultadoPesagem r = p.LerPesoStart();
    EXPECT_EQ(r.pesou, c.pesou);
    EXPECT_EQ(r.quantidade, c.quantidade);
    EXPECT_EQ(r.aviso, c.pesou ? Aviso::Nenhum : Aviso::Espera);
    if (!c.pesou) {
      EXPECT_EQ(r.codigo, c.codigo);
    }
    EXPECT_EQ(r.mensagem, c.mensagem);
    EXPECT_TRUE(b.ligacoes.isEmpty());
  }
}

TEST(Pesagem, BalancaDesligadaEConfiguradaDeNovo) {
  for (const bool perdidaNaLeitura : {false, true}) {
    BalancaDada b;
    b.estaLigada = !perdidaNaLeitura;
    b.leitura = LeituraBalanca::desligada();
    b.liga = false;
    Pesagem p(b);
    p.setConfiguracao(QStringLiteral("TOLEDO"), QStringLiteral("COM2"));
    const ResultadoPesagem r = p.LerPesoStart();
    EXPECT_FALSE(r.pesou);
    EXPECT_TRUE(r.quantidade.isEmpty());
    EXPECT_EQ(r.aviso, Aviso::Informacao);
    EXPECT_EQ(r.mensagem, QStringLiteral("Verifique as configurações da balança"));
    EXPECT_EQ(b.ligacoes, QStringList{QStringLiteral("TOLEDO@COM2")});
  }
}

// ---- through the simulator, the real driver and the real serial port ----

TEST(BalancaSerial, CadaModeloPesaEDizCadaStatus) {
  for (const char* modelo : {"TOLEDO", "URANO", "FILIZOLA"}) {
    SCOPED_TRACE(modelo);
    Simulador sim({QStringLiteral("balanca"), QStringLiteral("--modelo"), QLatin1String(modelo), QStringLiteral("--peso"),
                   QStringLiteral("1,25")});
    ASSERT_TRUE(sim.pronto());
    BalancaSerial balanca;
    ASSERT_TRUE(balanca.ligar(QLatin1String(modelo), sim.porta())) << balanca.ultimoErro().toStdString();
    Pesagem p(balanca);
    p.setConfiguracao(QLatin1String(modelo), sim.porta());

    ResultadoPesagem r = p.LerPesoStart(2000);
    EXPECT_TRUE(r.pesou);
    EXPECT_EQ(r.quantidade, QStringLiteral("1,250"));

    const std::pair<const char*, int> falhas[] = {
        {"falha instavel", -1}, {"falha negativo", -2}, {"falha sobrepeso", -10}, {"falha lixo", 0}, {"peso 0", 0}};
    for (const auto& [cmd, codigo] : falhas) {
      SCOPED_TRACE(cmd);
      sim.comando(cmd);
      r = p.LerPesoStart(2000);
      EXPECT_FALSE(r.pesou);
      EXPECT_EQ(r.codigo, codigo);
      EXPECT_EQ(r.mensagem, textoStatusPeso(codigo));
    }
    sim.comando("peso 2,005");
    r = p.LerPesoStart(2000);
    EXPECT_EQ(r.quantidade, QStringLiteral("2,005"));
  }
}

TEST(BalancaSerial, MudaOuAtrasadaNaoPassaDoTempoENaoContaDepois) {
  Simulador sim({QStringLiteral("balanca"), QStringLiteral("--peso"), QStringLiteral("0,800")});
  ASSERT_TRUE(sim.pronto());
  BalancaSerial balanca;
  ASSERT_TRUE(balanca.ligar(QStringLiteral("TOLEDO"), sim.porta()));
  for (const char* cmd : {"falha mudo", "atraso 600"}) {
    SCOPED_TRACE(cmd);
    sim.comando(cmd);
    QElapsedTimer t;
    t.start();
    const LeituraBalanca l = balanca.lerPeso(300);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(l.situacao, LeituraBalanca::Situacao::Status);
    EXPECT_EQ(l.codigo, kPesoNaoLeu);
    sim.comando("falha nenhuma");
  }
  // The late answer of 0,800 arrives now; the next reading is a new one.
  processarPor(400);
  sim.comando("atraso 0");
  sim.comando("peso 1,100");
  processarPor(100);
  const LeituraBalanca l = balanca.lerPeso(2000);
  EXPECT_TRUE(l.temPeso());
  EXPECT_EQ(l.peso, Decimal::fromScaled(1100, 3));
}

TEST(BalancaSerial, DesligadaNoMeioDoUsoEReconfiguradaNaPesagemSeguinte) {
  Simulador sim({QStringLiteral("balanca"), QStringLiteral("--modelo"), QStringLiteral("URANO"), QStringLiteral("--peso"),
                 QStringLiteral("0,5")});
  ASSERT_TRUE(sim.pronto());
  BalancaSerial balanca;
  Pesagem p(balanca);
  p.setConfiguracao(QStringLiteral("URANO"), sim.porta());
  ASSERT_TRUE(p.ConfigurarBalanca());
  EXPECT_EQ(p.LerPesoStart(2000).quantidade, QStringLiteral("0,500"));

  sim.desligar();  // cable pulled
  QElapsedTimer t;
  t.start();
  ResultadoPesagem r = p.LerPesoStart(1000);
  EXPECT_LT(t.elapsed(), 1500);
  EXPECT_FALSE(r.pesou);
  EXPECT_EQ(r.aviso, Aviso::Informacao);
  EXPECT_EQ(r.mensagem, QStringLiteral("Verifique as configurações da balança"));
  EXPECT_FALSE(balanca.ligada());
  r = p.LerPesoStart(1000);  // still unplugged: tried again, still off
  EXPECT_EQ(r.aviso, Aviso::Informacao);
  EXPECT_FALSE(balanca.ligada());

  ASSERT_TRUE(sim.religar());
  r = p.LerPesoStart(1000);  // finds it off: configures it (it comes back) and says so
  EXPECT_EQ(r.aviso, Aviso::Informacao);
  EXPECT_TRUE(balanca.ligada());
  r = p.LerPesoStart(2000);
  EXPECT_TRUE(r.pesou);
  EXPECT_EQ(r.quantidade, QStringLiteral("0,500"));
}

TEST(BalancaSerial, ModeloOuPortaQueNaoServem) {
  BalancaSerial b;
  EXPECT_FALSE(b.ligar(QStringLiteral("MAGNA"), QStringLiteral("/dev/null")));
  EXPECT_FALSE(b.ligar(QStringLiteral("TOLEDO"), QStringLiteral("/dev/ttyUSB97")));
  EXPECT_FALSE(b.ligar(QStringLiteral("TOLEDO"), QString()));
  EXPECT_FALSE(b.ligada());
  EXPECT_EQ(b.lerPeso(100).situacao, LeituraBalanca::Situacao::Desligada);
}

TEST(BalancaSerial, PortaComDoSistemaMapeadaNasConfiguracoes) {
  IniFile ini{QString()};
  ini.setText(QStringLiteral("[Portas]\r\ncom3=/tmp/balanca\r\nCOM4 = \r\n"));
  const MapaDePortas mapa = lerMapaDePortas(ini);
  EXPECT_EQ(caminhoPortaSerial(QStringLiteral("COM3"), mapa), QStringLiteral("/tmp/balanca"));
  EXPECT_EQ(caminhoPortaSerial(QStringLiteral("COM4"), mapa), QStringLiteral("/dev/ttyS3"));
  EXPECT_EQ(caminhoPortaSerial(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(caminhoPortaSerial(QStringLiteral("/dev/ttyUSB0"), mapa), QStringLiteral("/dev/ttyUSB0"));

  Simulador sim({QStringLiteral("balanca"), QStringLiteral("--peso"), QStringLiteral("3")});
  ASSERT_TRUE(sim.pronto());
  BalancaSerial b;
  b.setPortas({{QStringLiteral("COM2"), sim.porta()}});
  ASSERT_TRUE(b.ligar(QStringLiteral("TOLEDO"), QStringLiteral("COM2")));
  EXPECT_EQ(b.lerPeso(2000).peso, Decimal::fromInt(3));
}
