// The test buttons of the settings window's page "MFE" against the Integrador
// simulator: each request answered and shown, the serial box cancelled sending
// nothing, a silent Integrador said so, and the test keys never shown.
#include "common/Ini.h"
#include "fiscal/ui/FrmSAT.h"
#include "fiscal/ui/PaginaMfe.h"
#include "support/IntegradorSimulado.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ventara;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

TEST(IntegradorPaginaMfe, BotoesDeTesteFalamComOIntegrador) {
  if (!QFile::exists(test::IntegradorSimulado::programa())) GTEST_SKIP() << "integrador-sim not built";
  test::IntegradorSimulado sim;
  QTemporaryDir home;
  const Paths paths(home.path());
  {
    IniFile ini(paths.fiscalIni());
    ini.writeString(s("MFE"), s("Input"), sim.entrada());
    ini.writeString(s("MFE"), s("Output"), sim.saida());
    ini.writeString(s("MFE"), s("Timeout"), s("5"));
    ini.writeString(s("Emit"), s("CNPJ"), s("11222333000181"));
    ini.writeString(s("Emit"), s("CA"), s("chave-da-loja"));
    ASSERT_TRUE(ini.save());
  }
  TestClock clock;
  ScriptedDialogs dlg;
  FrmSAT f(paths, nullptr, &dlg, clock);
  auto* p = static_cast<PaginaMfe*>(f.findChild<QGroupBox*>(s("gbTestesMfe")));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->btEnviarPagamento()->text(), s("MFE Enviar Pagamento"));
  dlg.clear();

  // The serial box cancelled: nothing sent.
  dlg.cancelInput();
  p->btEnviarPagamento()->click();
  EXPECT_TRUE(dlg.messages().empty());

  // The proposal accepted: "POS-" and 8 letters.
  p->btEnviarPagamento()->click();
  ASSERT_EQ(dlg.inputs().size(), 2u);
  EXPECT_EQ(dlg.inputs().back().prompt, s("Informe o Serial do POS"));
  EXPECT_TRUE(QRegularExpression(s("^POS-[A-Z]{8}$")).match(dlg.inputs().back().initial).hasMatch());
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_TRUE(dlg.last()->linha2.startsWith(s("AP"))) << dlg.last()->linha2.toStdString();
  EXPECT_FALSE(p->ultimoPagamento().isEmpty());
  EXPECT_TRUE(dlg.last()->linha2.contains(s("IdPagamento: ") + p->ultimoPagamento()));

  p->btVerificarStatus()->click();
  EXPECT_EQ(dlg.last()->linha1, s("ok"));
  EXPECT_TRUE(dlg.last()->linha2.contains(s("CodigoAutorizacao: "))) << dlg.last()->linha2.toStdString();

  p->btEnviarStatusPagamento()->click();
  EXPECT_TRUE(dlg.last()->linha2.contains(s("Status do pagamento recebido"))) << dlg.last()->linha2.toStdString();

  p->btRespostaFiscal()->click();
  EXPECT_TRUE(dlg.last()->linha2.contains(s("IdRespostaFiscal: 1"))) << dlg.last()->linha2.toStdString();

  // A silent Integrador: said so after the page's time-out.
  {
    IniFile ini(paths.fiscalIni());
    ini.writeString(s("MFE"), s("Timeout"), s("1"));
    ASSERT_TRUE(ini.save());
  }
  f.lerConfiguracao();
  ASSERT_TRUE(sim.falha(s("sem-resposta 1 VerificarStatusValidador")));
  p->btVerificarStatus()->click();
  EXPECT_EQ(dlg.last()->linha1, s("Verificar Status Validador"));
  EXPECT_EQ(dlg.last()->linha2, s("Sem Resposta do Integrador"));

  // The test keys never reach a message nor the simulator's log.
  QFile log(sim.estado() + s("/integrador-sim.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString linhas = QString::fromUtf8(log.readAll());
  for (const char* chave : {kChaveValidadorTeste, kChaveRequisicaoTeste}) {
    EXPECT_FALSE(linhas.contains(s(chave)));
    for (const auto& m : dlg.messages()) EXPECT_FALSE(m.text().contains(s(chave)));
  }
}

}  // namespace
