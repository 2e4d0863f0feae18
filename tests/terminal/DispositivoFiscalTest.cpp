// The terminal's fiscal device from the settings: the SAT library named there reaches
// the loader through the path map.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Casa.h"
#include "terminal/DispositivoFiscal.h"

using namespace ventara;
using namespace ventara::test;

namespace {

// A library named by its Windows path ("C:\SAT\...") is the file at the same place
// under home; before, the Windows text went to the loader as it was and never loaded.
TEST(DispositivoFiscal, BibliotecaComCaminhoWindowsCarregadaDaCasa) {
  Casa casa;
  ASSERT_TRUE(QDir(casa.home()).mkpath(QStringLiteral("SAT")));
  ASSERT_TRUE(QFile::copy(Casa::emuladorSat(), casa.home() + QStringLiteral("/SAT/libsatemu.so")));
  casa.configurarSatEmulador();
  casa.ajuste(QStringLiteral("SAT"), QStringLiteral("NomeDLL"), QStringLiteral("C:\\SAT\\libsatemu.so"));
  Montagem m(casa);
  ASSERT_TRUE(m.dados.Criar());
  m.terminal.fiscal().reler();
  EXPECT_NE(m.terminal.fiscal().sat(), nullptr) << m.terminal.fiscal().erro().toStdString();
  EXPECT_TRUE(m.terminal.fiscal().erro().isEmpty());
}

}  // namespace

#include "fiscal/integrador/MfeIntegrador.h"
#include "support/IntegradorFalso.h"

namespace {

// A wait that lets the in-process Integrador answer and moves the test clock on.
struct EsperaComIntegrador : Waiter {
  IntegradorFalso& integ;
  TestClock& relogio;
  EsperaComIntegrador(IntegradorFalso& i, TestClock& r) : integ(i), relogio(r) {}
  void Aguardar(int ms) override {
    integ.atenderPendentes();
    relogio.advance(ms);
  }
};

// Model 3: the device is the MFE through the Integrador of [MFE] Input/Output, and the
// device check before a sale goes there.
TEST(DispositivoFiscal, Modelo3EhOMfePeloIntegrador) {
  Casa casa;
  IntegradorFalso integ;
  integ.atender = [](const integrador::RequisicaoLida& r) {
    return IntegradorFalso::ap(r, {{QStringLiteral("retorno"), r.valor(QStringLiteral("numeroSessao")) +
                                                                   QStringLiteral("|08000|SAT em operação||")}});
  };
  casa.ajuste(QStringLiteral("SAT"), QStringLiteral("Modelo"), QStringLiteral("3"));
  casa.ajuste(QStringLiteral("MFE"), QStringLiteral("Input"), integ.entrada());
  casa.ajuste(QStringLiteral("MFE"), QStringLiteral("Output"), integ.saida());
  casa.ajuste(QStringLiteral("MFE"), QStringLiteral("Timeout"), QStringLiteral("3"));
  Montagem m(casa);
  ASSERT_TRUE(m.dados.Criar());
  TestClock relogio;
  EsperaComIntegrador espera(integ, relogio);
  DispositivoFiscal& f = m.terminal.fiscal();
  f.reler();
  f.setRelogioIntegrador(&relogio, &espera);
  ASSERT_NE(dynamic_cast<MfeIntegrador*>(f.sat()), nullptr) << f.erro().toStdString();
  EXPECT_TRUE(f.erro().isEmpty());
  EXPECT_TRUE(f.emOperacao());
  ASSERT_FALSE(integ.recebidas.empty());
  EXPECT_EQ(integ.recebidas.back().requisicao.componente, QStringLiteral("MF-e"));
  EXPECT_EQ(integ.recebidas.back().requisicao.metodo, QStringLiteral("ConsultarSAT"));
  EXPECT_EQ(f.integrador()->tempoLimiteSeg(), 3);

  // The Integrador silent: not in operation, after the time-out of the settings.
  integ.atender = nullptr;
  relogio.setTick(1000);
  EXPECT_FALSE(f.emOperacao());
  EXPECT_TRUE(f.ConsultarSAT().contains(QStringLiteral("Sem Resposta do Integrador")));
}

}  // namespace
