// The NFC-e cancellation event against the web-service simulator (tools/sefaz-sim)
// through the real transport: registered with its protocol and procEventoNFe, each
// refusal of the state with its code, the checks made before anything is sent, and a
// transport failure. Every event signed here is also verified by xmlsec1.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/CancelamentoNFCe.h"
#include "fiscal/nfce/ConfigurarNFCe.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

// Each test first gets a real authorisation from the simulator, keeping its key and protocol in
// Autorizada. It then sends a cancellation built by pedido through CanceladorNFCeSefaz, either
// directly over a TransporteCurl or via criarCanceladorNFCe with the PreparoNFCe from preparo. The
// checks read RespostaCancelamentoNFCe: registrado, cStat, motivo, erro and the stored xml. Every
// event actually sent is written to its own file and verified by xmlsec1. A counting transport
// shows that requests failing the local checks never reach it.
struct Autorizada {
  QString chave, protocolo;
};

// A note authorised by `sim` (number nNF of the sample sale).
Autorizada autorizar(test::Simulador& sim, int nNF) {
  NFCeVenda v = test::vendaNFCe();
  v.nNF = nNF;
  const NFCeMontada m = MontarNFCe(v);
  TransporteCurl t(sim.config());
  // The note is signed before sending, and the simulator must answer 100 for the returned protocol
  // to serve a later cancellation.
  const RetornoSefaz r = t.autorizar(test::certificadoTeste().assinar(m.xml), nNF);
  EXPECT_EQ(r.cStat, u"100") << r.xMotivo.toStdString();
  return {m.chave, r.nProt};
}

PedidoCancelamentoNFCe pedido(const Autorizada& a,
                              const QString& just = QStringLiteral("Cliente desistiu da compra no caixa")) {
  // The event time is taken when the request is built.
  return {a.chave, a.protocolo, just, QDateTime::currentDateTime()};
}

// xmlsec1 --verify of infEvento with the shop's certificate, outside the program.
void conferirEventoComXmlsec1(const QByteArray& xml) {
  // The static counter gives each verified event its own file, so events checked inside one loop
  // do not overwrite each other.
  static int n = 0;
  const QString arq = test::pastaTeste() + QStringLiteral("/evento-%1.xml").arg(n++);
  QFile f(arq);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(xml);
  f.close();
  QProcess p;
  // Stderr is merged into stdout so a failed verification prints xmlsec1's own message.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"),
                                      QStringLiteral("--pubkey-cert-pem"),
                                      test::pastaCertificados() + QStringLiteral("/cliente.pem"), arq});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

PreparoNFCe preparo(const test::Simulador& sim) {
  PreparoNFCe p;
  p.transporte = sim.config();
  // Forcing homologation makes the event carry tpAmb 2, as checked in the first test.
  p.transporte.homologacao = true;
  p.certificado = test::certificadoTeste();
  return p;
}

}  // namespace

TEST(NFCeCancelamento, RegistradoComProtocoloEProcEvento_ESegundoPedidoRecusado) {
  const QString estado = test::pastaTeste() + QStringLiteral("/sefaz-cancelamento.estado");
  Autorizada a;
  {
    test::Simulador sim(QStringLiteral("nenhuma"), estado);
    // The first simulator exists only inside this block, so the authorised note must survive in
    // the state file it leaves behind.
    a = autorizar(sim, 301);
  }
  // The simulator restarted on its state still knows the note.
  test::Simulador sim(QStringLiteral("nenhuma"), estado);
  std::unique_ptr<CanceladorNFCe> c = criarCanceladorNFCe(preparo(sim));
  // Leading, trailing and repeated inner spaces in the justification are collapsed before sending,
  // as the xJust check below shows.
  const RespostaCancelamentoNFCe r = c->cancelar(pedido(a, QStringLiteral("  Cliente   não quis a compra  ")));
  ASSERT_TRUE(r.registrado) << r.cStat.toStdString() << " " << r.motivo.toStdString() << r.erro.toStdString();
  EXPECT_EQ(r.cStat, u"135");
  EXPECT_TRUE(r.erro.isEmpty());
  EXPECT_EQ(r.protocolo.size(), 15);
  EXPECT_NE(r.protocolo, a.protocolo);

  // The stored document: the signed event with the state's answer.
  const auto doc = test::lerXml(r.xml);
  ASSERT_EQ(doc->quantos(QStringLiteral("procEventoNFe")), 1);
  const test::No* inf = doc->elementos(QStringLiteral("infEvento")).front();
  // The event Id is ID, the event type 110111, the 44-digit key and sequence 1 padded to two
  // digits.
  EXPECT_EQ(inf->attribute(QStringLiteral("Id")), QStringLiteral("ID110111") + a.chave + QStringLiteral("01"));
  // cOrgao 13 matches the cUF that starts the homologation key.
  EXPECT_EQ(inf->campo(QStringLiteral("cOrgao")), u"13");
  EXPECT_EQ(inf->campo(QStringLiteral("tpAmb")), u"2");
  EXPECT_EQ(inf->campo(QStringLiteral("CNPJ")), u"11222333000181");
  EXPECT_EQ(inf->campo(QStringLiteral("chNFe")), a.chave);
  EXPECT_EQ(inf->campo(QStringLiteral("tpEvento")), u"110111");
  EXPECT_EQ(inf->campo(QStringLiteral("nSeqEvento")), u"1");
  EXPECT_EQ(inf->campo(QStringLiteral("descEvento")), u"Cancelamento");
  EXPECT_EQ(inf->campo(QStringLiteral("nProt")), a.protocolo);
  EXPECT_EQ(inf->campo(QStringLiteral("xJust")), u"Cliente não quis a compra");
  const test::No* ret = doc->elementos(QStringLiteral("retEvento")).front();
  EXPECT_EQ(ret->campo(QStringLiteral("cStat")), u"135");
  EXPECT_EQ(ret->campo(QStringLiteral("nProt")), r.protocolo);
  conferirEventoComXmlsec1(r.xml);
  // Neither secret travels in the event.
  EXPECT_FALSE(r.xml.contains("teste1234"));
  EXPECT_FALSE(r.xml.contains("0123456789"));

  // Asked again: the state already holds the cancellation.
  const RespostaCancelamentoNFCe de_novo = c->cancelar(pedido(a));
  EXPECT_FALSE(de_novo.registrado);
  EXPECT_EQ(de_novo.cStat, u"573");
  EXPECT_TRUE(de_novo.xml.isEmpty());
}

TEST(NFCeCancelamento, RecusasDoEstadoTrazemCodigoEMotivo) {
  test::Simulador sim;
  // A cancellation deadline of 0 makes any note authorised by this simulator late.
  test::Simulador foraDoPrazo(QStringLiteral("nenhuma"), {}, {QStringLiteral("--prazo-cancelamento"), QStringLiteral("0")});
  const Autorizada a = autorizar(sim, 310);
  const Autorizada b = autorizar(foraDoPrazo, 311);
  NFCeVenda nunca = test::vendaNFCe();
  nunca.nNF = 399;
  // The key comes from a sale that was never sent and is paired with a real protocol, so only the
  // key is unknown to the state.
  const Autorizada desconhecida{MontarNFCe(nunca).chave, a.protocolo};

  struct Caso {
    const char* nome;
    const test::Simulador& sim;
    PedidoCancelamentoNFCe pedido;
    const char* cStat;
    const char* motivo;
  } casos[] = {
      {"chave nunca autorizada", sim, pedido(desconhecida), "217", "NF-e inexistente"},
      {"protocolo de outra nota", sim, pedido({a.chave, QStringLiteral("133000000009999")}), "222", "Protocolo"},
      {"fora do prazo", foraDoPrazo, pedido(b), "501", "Prazo de cancelamento superior ao previsto na Legislação"},
  };
  for (const Caso& c : casos) {
    TransporteCurl t(c.sim.config());
    const CertificadoA1 cert = test::certificadoTeste();
    CanceladorNFCeSefaz cancelador(t, &cert, true);
    const RespostaCancelamentoNFCe r = cancelador.cancelar(c.pedido);
    EXPECT_FALSE(r.registrado) << c.nome;
    EXPECT_EQ(r.cStat, QString::fromLatin1(c.cStat)) << c.nome << ": " << r.motivo.toStdString() << r.erro.toStdString();
    EXPECT_TRUE(r.motivo.contains(QString::fromUtf8(c.motivo))) << c.nome << ": " << r.motivo.toStdString();
    EXPECT_TRUE(r.xml.isEmpty()) << c.nome;
    // eventoEnviado keeps the last signed event even when the state refused it, so its signature
    // is verified in every case.
    conferirEventoComXmlsec1(cancelador.eventoEnviado());
  }
  // The note refused above is still cancellable where it is known and in time.
  TransporteCurl t(sim.config());
  const CertificadoA1 cert = test::certificadoTeste();
  // The refused attempts did not change the simulator's record of note a, which is still cancelled
  // normally.
  EXPECT_TRUE(CanceladorNFCeSefaz(t, &cert, true).cancelar(pedido(a)).registrado);
}

TEST(NFCeCancelamento, PedidoInvalidoNaoSaiDoTerminal) {
  // A transport that counts what it is asked to send.
  struct Contador final : TransporteNFCe {
    int eventos = 0;
    RetornoSefaz autorizar(const QByteArray&, int) override { return {}; }
    RetornoSefaz status() override { return {}; }
    // Counting and then throwing means any request that got past the local checks would both raise
    // the counter and fail.
    QByteArray enviarEvento(const QByteArray&) override {
      ++eventos;
      throw std::runtime_error("não enviado");
    }
  } t;
  NFCeVenda v = test::vendaNFCe();
  const QString chave = MontarNFCe(v).chave;
  QString chaveErrada = chave;
  // Bumping the last digit breaks the check digit while keeping the key at 44 digits.
  chaveErrada[43] = QChar(u'0' + (chave[43].digitValue() + 1) % 10);
  const QString prot = QStringLiteral("133000000000001");
  const QString just = QStringLiteral("Cliente desistiu da compra");
  struct Caso {
    PedidoCancelamentoNFCe pedido;
    const char* erro;
  } casos[] = {
      {{chave, prot, QStringLiteral("Desistiu   ja   "), {}}, "A justificativa deve ter ao menos 15 caracteres"},
      {{chave, prot, QString(256, u'x'), {}}, "A justificativa deve ter no máximo 255 caracteres"},
      {{chaveErrada, prot, just, {}}, "Chave de acesso da NFC-e inválida"},
      {{chave.left(43), prot, just, {}}, "Chave de acesso da NFC-e inválida"},
      {{chave, QStringLiteral("12345"), just, {}}, "Protocolo de autorização da NFC-e inválido"},
      {{chave, prot, QStringLiteral("Cliente desistiu \u2014 pagou a mais"), {}},
       "A justificativa tem um caractere não aceito pela SEFAZ: \u2014"},
  };
  const CertificadoA1 cert = test::certificadoTeste();
  // Worked cases: "Desistiu   ja   " is 17 characters as typed but 11 after trimming and
  // collapsing spaces, so the length rule counts the normalised text. 256 characters is one over
  // the maximum. A 43-digit key and a 5-digit protocol fail their checks. The em dash is named in
  // the message.
  for (const Caso& c : casos) {
    const RespostaCancelamentoNFCe r = CanceladorNFCeSefaz(t, &cert, true).cancelar(c.pedido);
    EXPECT_EQ(r.erro, QString::fromUtf8(c.erro));
    EXPECT_FALSE(r.registrado);
  }
  // Without the certificate: the reason it could not be loaded.
  const RespostaCancelamentoNFCe r =
      CanceladorNFCeSefaz(t, nullptr, true, QStringLiteral("Senha do certificado digital incorreta"))
          .cancelar({chave, prot, just, {}});
  // Without a certificate, the reason passed to the constructor comes back unchanged as erro.
  EXPECT_EQ(r.erro, u"Senha do certificado digital incorreta");
  // None of the requests above reached the transport.
  EXPECT_EQ(t.eventos, 0);
}

TEST(NFCeCancelamento, SimuladorConfereLeiauteEAssinaturaDoEvento) {
  test::Simulador sim;
  const Autorizada a = autorizar(sim, 320);
  TransporteCurl t(sim.config());
  const CertificadoA1 cert = test::certificadoTeste();
  auto enviar = [&](const QByteArray& envEvento) {
    // lerRetornoEvento reads the state's answer together with the event that produced it.
    return lerRetornoEvento(t.enviarEvento(envEvento), envEvento);
  };
  // A justification under 15 characters that did not pass through the terminal's check.
  QByteArray curta = montarEventoCancelamento(pedido(a), true);
  // Shortening xJust before signing yields a correctly signed event, so the 225 comes from the
  // layout rule on xJust alone.
  curta.replace("Cliente desistiu da compra no caixa", "Desistiu");
  RespostaCancelamentoNFCe r = enviar(cert.assinarElemento(curta, "infEvento", "evento"));
  EXPECT_EQ(r.cStat, u"225");
  EXPECT_TRUE(r.motivo.contains(QStringLiteral("[xJust]"))) << r.motivo.toStdString();
  // Changed after its signature.
  QByteArray adulterado = cert.assinarElemento(montarEventoCancelamento(pedido(a), true), "infEvento", "evento");
  // Editing after signing keeps the layout valid, so only the signature check fails, answered with
  // 297.
  adulterado.replace("Cliente desistiu", "Cliente mudou de");
  r = enviar(adulterado);
  EXPECT_EQ(r.cStat, u"297");
  EXPECT_FALSE(r.registrado);
  // Not signed at all: out of the layout.
  r = enviar(montarEventoCancelamento(pedido(a), true));
  EXPECT_EQ(r.cStat, u"225");
}

TEST(NFCeCancelamento, FalhaDeComunicacaoViraErroSemRegistro) {
  // No note is authorised first: whatever each mode returns, the result must be an error and never
  // a record.
  for (const char* falha : {"http500", "malformada"}) {
    test::Simulador sim(QString::fromLatin1(falha));
    NFCeVenda v = test::vendaNFCe();
    std::unique_ptr<CanceladorNFCe> c = criarCanceladorNFCe(preparo(sim));
    const RespostaCancelamentoNFCe r =
        c->cancelar({MontarNFCe(v).chave, QStringLiteral("133000000000001"),
                     QStringLiteral("Cliente desistiu da compra"), QDateTime::currentDateTime()});
    EXPECT_FALSE(r.registrado) << falha;
    EXPECT_FALSE(r.erro.isEmpty()) << falha;
    EXPECT_TRUE(r.xml.isEmpty()) << falha;
  }
}
