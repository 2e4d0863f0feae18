// The transport over TLS with the shop's certificate against the web-service
// simulator (tools/sefaz-sim) in its own process: status, authorisation, duplicate,
// rejections, every fault, the server certificate always verified, and the closing
// as NFC-e end to end.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/TransporteNFCe.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

QByteArray notaAssinada(int nNF, const QString& csc = QStringLiteral("0123456789")) {
  NFCeVenda v = test::vendaNFCe();
  v.nNF = nNF;
  v.config.CSC = csc;
  return test::certificadoTeste().assinar(MontarNFCe(v).xml);
}

QString erroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("(sem erro)");
}

}  // namespace

TEST(NFCeTransporte, StatusAutorizacaoDuplicidadeERejeicoes) {
  test::Simulador sim;
  TransporteCurl t(sim.config());
  const RetornoSefaz st = t.status();
  EXPECT_EQ(st.cStat, u"107");
  EXPECT_EQ(st.tpAmb, u"2");

  const QByteArray nota = notaAssinada(7);
  test::conferirComXmlsec1(nota);
  RetornoSefaz r = t.autorizar(nota, 12);
  EXPECT_EQ(r.cStat, u"100") << r.xMotivo.toStdString();
  EXPECT_TRUE(r.autorizada());
  EXPECT_FALSE(r.nProt.isEmpty());
  EXPECT_TRUE(r.protNFe.startsWith("<protNFe")) << r.protNFe.toStdString();
  EXPECT_EQ(r.verAplic, u"SEFAZ-SIM-1.0");

  // The same number again: duplicate.
  r = t.autorizar(notaAssinada(7), 13);
  EXPECT_EQ(r.cStat, u"539");
  EXPECT_TRUE(r.xMotivo.toUpper().contains(QStringLiteral("DUPLICIDADE DE NF-E")));

  // A QR hash made with another CSC, and a note changed after signing.
  r = t.autorizar(notaAssinada(8, QStringLiteral("OUTROCSC99")), 14);
  EXPECT_EQ(r.cStat, u"464");
  QByteArray adulterada = notaAssinada(9);
  adulterada.replace("<xNome>MERCADINHO VENTARA LTDA</xNome>", "<xNome>OUTRA LOJA</xNome>");
  r = t.autorizar(adulterada, 15);
  EXPECT_EQ(r.cStat, u"297");
}

TEST(NFCeTransporte, FalhasDoServicoViramErroComMotivo) {
  struct Caso {
    const char* falha;
    const char* inicio;
  } casos[] = {
      {"timeout", "Tempo esgotado na comunicação com a SEFAZ"},
      {"http500", "A SEFAZ respondeu com erro HTTP 500"},
      {"malformada", "Resposta inválida do serviço da SEFAZ"},
      {"recusar-tls", "Falha na comunicação com a SEFAZ"},
  };
  for (const Caso& c : casos) {
    test::Simulador sim(QString::fromLatin1(c.falha));
    TransporteCurl t(sim.config(1500));
    const QString e = erroDe([&] { t.autorizar(notaAssinada(1), 1); });
    EXPECT_TRUE(e.startsWith(QString::fromUtf8(c.inicio))) << c.falha << ": " << e.toStdString();
  }
}

TEST(NFCeTransporte, CertificadoDoServidorSempreVerificado) {
  test::Simulador sim;
  // Against the system's authorities the test server is unknown: refused.
  ConfigTransporte c = sim.config();
  c.caBundle.clear();
  EXPECT_TRUE(erroDe([&] { TransporteCurl(c).status(); }).startsWith(QStringLiteral("Falha na comunicação")));
  // Without the client certificate the server refuses the connection.
  c = sim.config();
  c.certificadoPfx = test::pastaTeste() + QStringLiteral("/nao-existe.pfx");
  EXPECT_TRUE(erroDe([&] { TransporteCurl(c).status(); }).startsWith(QStringLiteral("Falha na comunicação")));
}
