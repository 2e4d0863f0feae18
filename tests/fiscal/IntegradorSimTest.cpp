// The Integrador simulator as the terminal meets it: the real client and MFE device
// against the running tools/integrador-sim, its scripted POS and its faults.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "fiscal/integrador/MfeIntegrador.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "support/IntegradorSimulado.h"

using namespace ventara;
using namespace ventara::integrador;
using ventara::test::IntegradorSimulado;

namespace {

const char kVenda[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CFe><infCFe versaoDadosEnt="0.07">
<ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>001</numeroCaixa></ide>
<emit><CNPJ>11222333000181</CNPJ><IE>061234567</IE><indRatISSQN>N</indRatISSQN></emit>
<dest/>
<det nItem="1"><prod><cProd>001</cProd><xProd>ARROZ</xProd><NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>50.00</vUnCom><indRegra>A</indRegra></prod>
<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>
<total/>
<pgto><MP><cMP>03</cMP><vMP>50.00</vMP><cAdmC>999</cAdmC></MP></pgto>
</infCFe></CFe>)";

// Members are built in declaration order, so the simulator exists before the client reads its
// input and output folders, and the client exists before mfe and pag are built from it; reordering
// these fields would build them from an unconstructed member.
struct Montado {
  IntegradorSimulado sim;
  Cliente cliente{sim.entrada(), sim.saida(), 5};
  MfeIntegrador mfe{cliente};
  PagamentoIntegrador pag{cliente, QStringLiteral("25CFE38D-3B92-46C0-91CA-CFF751A82D3D"),
                          QStringLiteral("11222333000181")};
  // Uses the same value for both amount arguments and returns the payment id, or "ERRO" on
  // refusal; the message is discarded, so a test that checks it calls EnviarPagamentoMFE directly,
  // as at the end of ScriptedPos.
  QString pagar(const char* valor = "50.00") {
    QString msg;
    const Decimal v = *Decimal::parse(QString::fromLatin1(valor));
    return pag.EnviarPagamentoMFE(QStringLiteral("chave-pos"), QStringLiteral("10"), QStringLiteral("PDV-ABCD"), v, v,
                                  &msg);
  }
};

}  // namespace

// Each request gets its own session number (11 to 14), so session 12 can be asked for again later
// and still name the sale sent with it.
TEST(IntegradorSim, MfeIssuesDocumentsWithTheEmulatorsCore) {
  Montado m;
  EXPECT_EQ(m.mfe.ConsultarSAT(11).codigo, 8000);
  const SatRetorno venda = m.mfe.EnviarDadosVenda(12, QStringLiteral("12345678"), kVenda);
  ASSERT_TRUE(venda.sucesso()) << venda.bruto.toStdString() << venda.erro.toStdString();
  EXPECT_EQ(venda.codigo, 6000);
  EXPECT_TRUE(venda.chaveConsulta().startsWith(QStringLiteral("CFe")));
  EXPECT_TRUE(venda.documento.contains("<CFe"));
  EXPECT_EQ(venda.valorTotal(), QStringLiteral("50.00"));
  // Sessions are the unit's: the answer of session 12 is kept.
  const SatRetorno sessao = m.mfe.ConsultarNumeroSessao(13, QStringLiteral("12345678"), 12);
  EXPECT_EQ(sessao.chaveConsulta(), venda.chaveConsulta());
  // A wrong activation code is the unit's refusal, carried back whole.
  EXPECT_EQ(m.mfe.EnviarDadosVenda(14, QStringLiteral("00000000"), kVenda).codigo, 6001);
  // Exactly one stored CF-e: the sale sent with the wrong activation code left nothing in the
  // unit's cfe folder.
  EXPECT_TRUE(QDir(m.sim.estadoMfe() + QStringLiteral("/cfe")).entryList(QDir::Files).size() == 1);
  // Nothing is left in either folder, and the log keeps no secret.
  EXPECT_TRUE(QDir(m.sim.entrada()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(QDir(m.sim.saida()).entryList(QDir::Files).isEmpty());
  QFile log(m.sim.estado() + QStringLiteral("/integrador-sim.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The activation code sent with the sales must not appear in the simulator's log.
  EXPECT_FALSE(log.readAll().contains("12345678"));
}

// The POS starts with its default script, which approves the exact amount of 50.00.
TEST(IntegradorSim, ScriptedPos) {
  Montado m;
  // Exact amount.
  QString id = m.pagar();
  ASSERT_NE(id, QStringLiteral("ERRO"));
  EXPECT_EQ(m.pag.ConsultarPagamentoMFE(id), QStringLiteral("OK"));
  EXPECT_EQ(m.pag.dadosCartao().valor, QStringLiteral("50.00"));
  EXPECT_EQ(m.pag.dadosCartao().tipo, QStringLiteral("VISA"));
  // A fiscal response once per payment: sent again, the same id.
  const QString resp = m.pag.EnviarRespostaFiscal(id, QStringLiteral("CFe123"), QStringLiteral("7"),
                                                  QStringLiteral("STONE"), QStringLiteral("VISA"),
                                                  m.pag.dadosCartao().autorizacao, m.pag.dadosCartao().bin, "X");
  ASSERT_NE(resp, QStringLiteral("ERRO"));
  // The pending variant for the same id, even with empty card fields, must return the id the first
  // response got.
  EXPECT_EQ(m.pag.EnviarRespostaFiscalPendente(id, QStringLiteral("CFe123"), QStringLiteral("7"), {}, {}, {}, {}),
            resp);
  EXPECT_EQ(m.pag.EnviarRespostaFiscal(QStringLiteral("999999"), QStringLiteral("CFe1"), {}, {}, {}, {}, {}, {}),
            QStringLiteral("ERRO"));

  // Each row scripts the POS and then pays 50.00: "menor" brings back 25.00, "maior" 60.00, and a
  // fixed "Valor=30.00" is taken as given; rejected rows have a null value, so their card data is
  // not checked.
  const struct {
    QStringList pos;
    const char* consulta;
    const char* valor;
  } casos[] = {
      {{"Resultado=aprovar", "Valor=menor"}, "OK", "25.00"},
      {{"Valor=maior"}, "OK", "60.00"},
      {{"Valor=30.00"}, "OK", "30.00"},
      {{"Resultado=recusar"}, "Rejeicao", nullptr},
      {{"Resultado=nunca"}, "Rejeicao", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pos.join(u' ').toStdString());
    ASSERT_TRUE(m.sim.pos(c.pos));
    id = m.pagar();
    ASSERT_NE(id, QStringLiteral("ERRO"));
    EXPECT_EQ(m.pag.ConsultarPagamentoMFE(id), QString::fromLatin1(c.consulta));
    if (c.valor) EXPECT_EQ(m.pag.dadosCartao().valor, QString::fromLatin1(c.valor));
  }

  // Approval after a delay: not yet, then approved.
  ASSERT_TRUE(m.sim.pos({"Resultado=aprovar", "Valor=exato", "AprovarApos=1"}));
  id = m.pagar();
  EXPECT_EQ(m.pag.ConsultarPagamentoMFE(id), QStringLiteral("Rejeicao"));
  // 1100 ms is just past the one second of AprovarApos=1, so this second query falls after the
  // delay.
  QThread::msleep(1100);
  EXPECT_EQ(m.pag.ConsultarPagamentoMFE(id), QStringLiteral("OK"));

  // The POS unreachable: the request itself is refused with the Integrador's message.
  ASSERT_TRUE(m.sim.pos({"Resultado=erro"}));
  QString msg;
  EXPECT_EQ(m.pag.EnviarPagamentoMFE(QStringLiteral("k"), QStringLiteral("10"), QStringLiteral("PDV-ABCD"),
                                     Decimal::fromInt(1), Decimal::fromInt(1), &msg),
            QStringLiteral("ERRO"));
  // The Integrador's own text reaches the caller through the message argument.
  EXPECT_EQ(msg, QStringLiteral("Erro pagamento: POS não responde"));
}

// With a one-second limit, "lenta 2" answers after the client has given up, so it reports the same
// error as no answer at all, as does an answer carrying another request's identifier.
TEST(IntegradorSim, IntegradorFaults) {
  Montado m;
  m.cliente.setTempoLimiteSeg(1);
  const struct {
    const char* falha;
    const char* erro;
  } casos[] = {
      {"sem-resposta", kSemResposta},
      {"malformada", kRespostaInvalida},
      {"outro-identificador", kSemResposta},
      {"lenta 2", kSemResposta},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.falha);
    ASSERT_TRUE(m.sim.falha(QString::fromLatin1(c.falha)));
    // A fresh session number for each call, so the recovery check at 22 is a separate request.
    const SatRetorno r = m.mfe.ConsultarSAT(21);
    EXPECT_FALSE(r.valido);
    EXPECT_EQ(r.erro, QString::fromUtf8(c.erro));
    // The fault was for one request: the next one is answered.
    EXPECT_EQ(m.mfe.ConsultarSAT(22).codigo, 8000);
  }
  // A fault for one method leaves the others alone.
  ASSERT_TRUE(m.sim.falha(QStringLiteral("sem-resposta 1 EnviarPagamento")));
  EXPECT_EQ(m.mfe.ConsultarSAT(23).codigo, 8000);
  EXPECT_EQ(m.pagar(), QStringLiteral("ERRO"));
}
