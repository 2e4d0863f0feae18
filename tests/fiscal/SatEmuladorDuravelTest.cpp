// The SAT emulator runs inside the terminal's process: a terminal killed right after
// an answer must leave a unit that remembers what it answered. A child process loads
// libsatemu.so, issues documents and is killed with SIGKILL the moment the last answer
// arrives (no unload, no exit handlers); the test then loads the emulator again on the
// same state folder, as the restarted terminal does.
#include <gtest/gtest.h>

#include <csignal>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "fiscal/cfe/SatClient.h"

using namespace ventara;

namespace {

const QString kCodigo = QStringLiteral("12345678");

const char kVenda[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<CFe><infCFe versaoDadosEnt="0.07">
<ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>001</numeroCaixa></ide>
<emit><CNPJ>11222333000181</CNPJ><IE>061234567</IE><IM>1234567</IM><indRatISSQN>N</indRatISSQN></emit>
<dest/>
<det nItem="1"><prod><cProd>001</cProd><cEAN>7891000315507</cEAN><xProd>ARROZ</xProd><NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.50</vUnCom><indRegra>A</indRegra></prod>
<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>
<total/>
<pgto><MP><cMP>01</cMP><vMP>10.50</vMP></MP></pgto>
</infCFe></CFe>)";

QString caminhoEmulador() { return QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so"; }

QByteArray cancelamento(const QString& chave) {
  return QStringLiteral(
             "<CFeCanc><infCFe chCanc=\"%1\"><ide><CNPJ>16716114000172</CNPJ>"
             "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>001</numeroCaixa></ide>"
             "<emit/><dest/><total/><infAdic/></infCFe></CFeCanc>")
      .arg(chave)
      .toUtf8();
}

int numeroCFe(const SatRetorno& r) {
  const QRegularExpression re(QStringLiteral("<nCFe>(\\d+)</nCFe>"));
  return re.match(QString::fromUtf8(r.documento)).captured(1).toInt();
}

// In the child: a sale in session 501 and, when asked, its cancellation in session 502;
// each answer line goes to `arquivo` as it arrives, then the process dies at once.
void venderEMorrer(const QString& arquivo, bool cancelar) {
  SatClient sat(caminhoEmulador(), 15000);
  QFile saida(arquivo);
  if (!saida.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) std::_Exit(3);
  const SatRetorno venda = sat.EnviarDadosVenda(501, kCodigo, kVenda);
  saida.write(venda.bruto.toUtf8() + '\n');
  if (cancelar) {
    const SatRetorno c = sat.CancelarUltimaVenda(502, kCodigo, venda.chaveConsulta(), cancelamento(venda.chaveConsulta()));
    saida.write(c.bruto.toUtf8() + '\n');
  }
  std::raise(SIGKILL);
}

}  // namespace

// Named *DeathTest so that it runs first, before other tests leave threads behind the fork.
TEST(SatEmuladorDuravelDeathTest, MortoLogoAposResponderNaoRepeteNumeroNemPerdeSessao) {
  for (const bool cancelar : {false, true}) {
    SCOPED_TRACE(cancelar ? "child killed after the cancellation" : "child killed after the sale");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("SATEMU_HOME", dir.filePath("sat").toUtf8());
    const QString arquivo = dir.filePath("respostas.txt");

    EXPECT_EXIT(venderEMorrer(arquivo, cancelar), ::testing::KilledBySignal(SIGKILL), "");

    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    ASSERT_GE(linhas.size(), cancelar ? 3 : 2);
    const SatRetorno venda = parseRetorno(linhas[0]);
    ASSERT_EQ(venda.codigo, 6000) << venda.bruto.toStdString();
    const SatRetorno ultima = cancelar ? parseRetorno(linhas[1]) : venda;
    ASSERT_EQ(ultima.codigo, cancelar ? 7000 : 6000) << ultima.bruto.toStdString();
    ASSERT_GT(numeroCFe(ultima), 0);

    // The terminal starts again on the same unit.
    SatClient sat(caminhoEmulador(), 15000);
    ASSERT_TRUE(sat.carregada()) << sat.erro().toStdString();

    // The session answered last is kept exactly as it was given.
    const SatRetorno consulta = sat.ConsultarNumeroSessao(601, kCodigo, cancelar ? 502 : 501);
    EXPECT_TRUE(consulta.bruto == ultima.bruto) << consulta.bruto.left(80).toStdString();

    // The last sale is remembered: cancelled already, or still the one that can be cancelled.
    if (cancelar) {
      const SatRetorno denovo =
          sat.CancelarUltimaVenda(602, kCodigo, venda.chaveConsulta(), cancelamento(venda.chaveConsulta()));
      EXPECT_EQ(denovo.codigo, 7002) << denovo.bruto.toStdString();
    }

    // The next document takes the next number, never one already handed out.
    const SatRetorno proxima = sat.EnviarDadosVenda(603, kCodigo, kVenda);
    ASSERT_EQ(proxima.codigo, 6000) << proxima.bruto.toStdString();
    EXPECT_EQ(numeroCFe(proxima), numeroCFe(ultima) + 1);
    EXPECT_NE(proxima.chaveConsulta(), venda.chaveConsulta());
    EXPECT_NE(proxima.chaveConsulta(), ultima.chaveConsulta());

    qunsetenv("SATEMU_HOME");
  }
}
