// The signature of the note with the shop's A1 certificate, checked by xmlsec1 and
// xmllint; the certificate's errors and the expiry warnings.
#include <gtest/gtest.h>

#include "fiscal/NFCeAmostra.h"

using namespace ventara;
using namespace ventara::nfce;

// Checks the A1 certificate from three sides. First, a built note signed by CertificadoA1::assinar
// must pass the program's schema check and the external xmllint and xmlsec1 tools, and a tampered
// copy must fail xmlsec1. Second, loading a missing file, loading with a wrong password, or
// signing past validoAte must raise std::runtime_error carrying the operator's message. Third,
// avisoVencimento turns the typed expiry date into a two-line warning, or none, measured against a
// given day.
TEST(NFCeAssinatura, AssinaInfNFeQueXmlsec1EXmllintAceitam) {
  const CertificadoA1 cert = test::certificadoTeste();
  EXPECT_TRUE(cert.titular().contains(QStringLiteral("11222333000181")));
  const NFCeMontada m = MontarNFCe(test::vendaNFCe(3));
  ASSERT_TRUE(m.ok);
  const QByteArray assinada = cert.assinar(m.xml);
  // The second call to validarNFCe only feeds the failure message with its error text.
  EXPECT_TRUE(validarNFCe(assinada).ok) << validarNFCe(assinada).erro.toStdString();
  test::conferirComXmllint(assinada);
  test::conferirComXmlsec1(assinada);
  // Enveloped: the signature covers infNFe by its Id, the certificate travels in KeyInfo,
  // the password never.
  EXPECT_TRUE(assinada.contains("<Reference URI=\"#NFe" + m.chave.toLatin1() + "\">"));
  EXPECT_TRUE(assinada.contains("rsa-sha1"));
  EXPECT_TRUE(assinada.contains(cert.certificadoDer().toBase64()));
  EXPECT_FALSE(assinada.contains(test::senhaPfx().toLatin1()));
  EXPECT_FALSE(assinada.contains("SignatureValue>\n"));

  // A change in infNFe after signing breaks the signature for the outside tool.
  QByteArray adulterada = assinada;
  // The sample sale of 3 items totals 30.00, so this edit rewrites the note's total inside the
  // signed infNFe while keeping the XML well formed.
  adulterada.replace("<vNF>30.00</vNF>", "<vNF>3.00</vNF>");
  ASSERT_NE(adulterada, assinada);
  // xmlsec1 runs as a separate process on a file, so the tampered copy has to be written to disk
  // first.
  QFile f(test::pastaTeste() + QStringLiteral("/adulterada.xml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(adulterada);
  f.close();
  QProcess p;
  p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                      QStringLiteral("--pubkey-cert-pem"),
                                      test::pastaCertificados() + QStringLiteral("/cliente.pem"), f.fileName()});
  // The 30 s limit keeps a hung xmlsec1 from stalling the test; a non-zero exit means the digest
  // or signature did not match.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_NE(p.exitCode(), 0);
}

TEST(NFCeAssinatura, CertificadoAusenteSenhaErradaEVencido) {
  // mensagem returns the runtime_error text, or an empty string when nothing was thrown, so a
  // missing exception fails the startsWith and equality checks below.
  auto mensagem = [](auto&& f) {
    try {
      f();
    } catch (const std::runtime_error& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  };
  EXPECT_TRUE(mensagem([] { CertificadoA1::carregar(QStringLiteral("/nao/existe.pfx"), QStringLiteral("x")); })
                  .startsWith(QStringLiteral("Certificado digital não encontrado")));
  const QString errada = mensagem([] {
    CertificadoA1::carregar(test::pastaCertificados() + QStringLiteral("/cliente.pfx"), QStringLiteral("senha-errada"));
  });
  EXPECT_EQ(errada, QStringLiteral("Senha do certificado digital incorreta ou certificado ilegível"));
  // The message must not echo the password that was typed.
  EXPECT_FALSE(errada.contains(QStringLiteral("senha-errada")));

  const CertificadoA1 cert = test::certificadoTeste();
  const NFCeMontada m = MontarNFCe(test::vendaNFCe());
  // A reference time one day after validoAte is enough to trigger the expiry refusal.
  const QString vencido = mensagem([&] { cert.assinar(m.xml, cert.validoAte().addDays(1)); });
  EXPECT_TRUE(vencido.startsWith(QStringLiteral("O certificado digital venceu em "))) << vencido.toStdString();
}

TEST(NFCeAssinatura, AvisosDeVencimento) {
  // hoje is fixed so the outcome of each case does not depend on the day the test runs.
  const QDate hoje(2026, 12, 14);
  struct Caso {
    const char* digitado;
    const char* linha1;
    const char* linha2;
  } casos[] = {
      {"", "Configure o vencimento do certificado digital", ""},
      {"31/02/2027", "Configure o vencimento do certificado digital", ""},
      {"14/12/2026", "O certificado digital está vencido", "Renove o certificado para realizar vendas"},
      {"01/12/2026", "O certificado digital está vencido", "Renove o certificado para realizar vendas"},
      {"20/12/2026", "O vencimento do certificado digital está próximo", "Faltam 6 dias"},
      {"24/12/2026", nullptr, nullptr},
  };
  // Reading the table: an empty entry and a day that does not exist ask for configuration; a date
  // on or before hoje counts as expired; a date 6 days ahead warns with the count of days; a date
  // 10 days ahead gives no warning.
  for (const Caso& c : casos) {
    const auto aviso = avisoVencimento(QString::fromUtf8(c.digitado), hoje);
    if (!c.linha1) {
      EXPECT_FALSE(aviso) << c.digitado;
      continue;
    }
    ASSERT_TRUE(aviso) << c.digitado;
    EXPECT_EQ(aviso->linha1, QString::fromUtf8(c.linha1));
    EXPECT_EQ(aviso->linha2, QString::fromUtf8(c.linha2));
  }
}
