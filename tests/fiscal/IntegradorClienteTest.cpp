// The Integrador file exchange: request files, answers matched by identifier,
// time-outs and unreadable answers; the "MF-e" device and the "VFP-e" payment
// routines over it. The Integrador is played in-process (support/IntegradorFalso.h).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "fiscal/integrador/MfeIntegrador.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "support/IntegradorFalso.h"

using namespace ventara;
using namespace ventara::integrador;
using ventara::test::IntegradorFalso;

namespace {

QStringList arquivos(const QString& pasta) { return QDir(pasta).entryList(QDir::Files); }

void gravar(const QString& caminho, const QByteArray& conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(conteudo);
}

}  // namespace

TEST(IntegradorCliente, RequestCarriesLayoutAndAnswerIsMatchedByIdentifierAndRemoved) {
  IntegradorFalso integ;
  // An answer of another request already waits in the output folder: it stays there.
  gravar(QDir(integ.saida()).filePath(QStringLiteral("outra.xml")),
         montarResposta(QStringLiteral("42"), QStringLiteral("AP"), QString(), {}));
  integ.atender = [](const RequisicaoLida& r) {
    return IntegradorFalso::ap(r, {{QStringLiteral("IdPagamento"), QStringLiteral("123")}});
  };
  Requisicao req;
  req.componente = QStringLiteral("VFP-e");
  req.metodo = QStringLiteral("EnviarPagamento");
  req.construtor.append({QStringLiteral("chaveAcessoValidador"), QStringLiteral("K&<1>"), false, true});
  req.param(QStringLiteral("ChaveRequisicao"), QStringLiteral("segredo-pos"), false, true)
      .param(QStringLiteral("Texto"), QStringLiteral("a]]>b <c>"), true);

  const Resposta r = integ.cliente().enviar(req);
  ASSERT_TRUE(r.recebida) << r.erro.toStdString() << r.detalhe.toStdString();
  EXPECT_TRUE(r.aprovada());
  EXPECT_EQ(r.campo(QStringLiteral("idpagamento")), QStringLiteral("123"));
  EXPECT_EQ(r.identificador, integ.cliente().ultimoIdentificador());

  ASSERT_EQ(integ.recebidas.size(), 1u);
  const RequisicaoLida& lida = integ.recebidas[0];
  ASSERT_TRUE(lida.valida) << lida.erro.toStdString();
  EXPECT_EQ(lida.requisicao.componente, QStringLiteral("VFP-e"));
  EXPECT_EQ(lida.requisicao.metodo, QStringLiteral("EnviarPagamento"));
  EXPECT_EQ(lida.requisicao.construtor.value(0).nome, QStringLiteral("chaveAcessoValidador"));
  EXPECT_EQ(lida.valor(QStringLiteral("chaveAcessoValidador")), QStringLiteral("K&<1>"));
  EXPECT_EQ(lida.valor(QStringLiteral("Texto")), QStringLiteral("a]]>b <c>"));
  EXPECT_TRUE(integ.arquivos[0].contains("<![CDATA["));
  // The description for logs hides the secrets.
  EXPECT_FALSE(req.descricao().contains(QStringLiteral("segredo-pos")));
  EXPECT_FALSE(req.descricao().contains(QStringLiteral("K&<1>")));

  EXPECT_EQ(arquivos(integ.saida()), QStringList{QStringLiteral("outra.xml")});
  EXPECT_TRUE(arquivos(integ.entrada()).isEmpty());

  // Every call gets a new identifier.
  const QString primeiro = integ.cliente().ultimoIdentificador();
  integ.cliente().enviar(req);
  EXPECT_NE(integ.cliente().ultimoIdentificador(), primeiro);
}

TEST(IntegradorCliente, FailuresOfTheIntegrador) {
  struct Caso {
    const char* nome;
    IntegradorFalso::Atender atender;
    const char* erro;
  };
  const std::vector<Caso> casos = {
      {"silent", [](const RequisicaoLida&) { return QByteArray(); }, kSemResposta},
      {"absent (request never read)", nullptr, kSemResposta},
      {"malformed", [](const RequisicaoLida&) { return QByteArray("<Integrador><Identificador>"); },
       kRespostaInvalida},
      {"with a DOCTYPE",
       [](const RequisicaoLida& r) {
         return "<!DOCTYPE Integrador [<!ENTITY x \"y\">]><Integrador><Identificador><Valor>" +
                r.identificador.toUtf8() + "</Valor></Identificador></Integrador>";
       },
       kRespostaInvalida},
      {"for another identifier",
       [](const RequisicaoLida&) { return montarResposta(QStringLiteral("1"), QStringLiteral("AP"), {}, {}); },
       kSemResposta},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    IntegradorFalso integ;
    if (QString::fromLatin1(c.nome).startsWith(QStringLiteral("absent")))
      integ.cliente().setAoEsperar(nullptr);
    else
      integ.atender = c.atender;
    Requisicao req;
    req.componente = QStringLiteral("MF-e");
    req.metodo = QStringLiteral("ConsultarSAT");
    const Resposta r = integ.cliente().enviar(req);
    EXPECT_FALSE(r.recebida);
    EXPECT_EQ(r.erro, QString::fromUtf8(c.erro));
    EXPECT_TRUE(arquivos(integ.entrada()).isEmpty()) << "a request left behind would be carried out late";
    if (QString::fromUtf8(c.erro) == QString::fromUtf8(kSemResposta)) {
      // Waited the whole time-out (5 s) on the injected clock, in short polls.
      EXPECT_GE(integ.espera().total(), 5000);
      EXPECT_LE(integ.espera().total(), 5000 + Cliente::kIntervaloMs);
    }
  }
}

TEST(IntegradorCliente, AnswerParserRefusesWhatIsNotAnAnswer) {
  const struct {
    QByteArray xml;
    bool recebida;
  } casos[] = {
      {"", false},
      {"nada", false},
      {"<Outro><Identificador><Valor>1</Valor></Identificador></Outro>", false},
      {"<Integrador><IntegradorResposta><Codigo>AP</Codigo></IntegradorResposta></Integrador>", false},
      {"<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://exemplo/x.dtd\"><Integrador/>", false},
      {"<Integrador><Identificador><Valor>7</Valor></Identificador></Integrador>", true},
  };
  for (const auto& c : casos) {
    const Resposta r = parseResposta(c.xml);
    EXPECT_EQ(r.recebida, c.recebida) << c.xml.constData();
    if (!r.recebida) EXPECT_EQ(r.erro, QString::fromUtf8(kRespostaInvalida));
  }
  // Nested fields, errors and a bare value are all read.
  const Resposta r = parseResposta(
      "<Integrador><Identificador><Valor> 9 </Valor></Identificador>"
      "<IntegradorResposta><Codigo>EP</Codigo><Valor></Valor></IntegradorResposta>"
      "<Erro><Codigo>12</Codigo><Valor>Chave invalida</Valor></Erro>"
      "<Resposta><Pagamento><Bin>123456</Bin></Pagamento>77</Resposta></Integrador>");
  ASSERT_TRUE(r.recebida);
  EXPECT_EQ(r.identificador, QStringLiteral("9"));
  EXPECT_FALSE(r.aprovada());
  EXPECT_EQ(r.campo(QStringLiteral("Bin")), QStringLiteral("123456"));
  EXPECT_EQ(r.texto, QStringLiteral("77"));
  EXPECT_EQ(r.mensagemOperador(), QStringLiteral("Chave invalida"));
}

TEST(IntegradorMfe, DeviceCommandsTravelAsMfeRequestsAndAnswerTheDeviceLine) {
  IntegradorFalso integ;
  integ.atender = [](const RequisicaoLida& r) -> QByteArray {
    if (r.requisicao.metodo == QLatin1String("ConsultarSAT"))
      return IntegradorFalso::ap(r, {{QStringLiteral("retorno"), r.valor(QStringLiteral("numeroSessao")) +
                                                                     QStringLiteral("|08000|SAT em operação||")}});
    return integrador::montarResposta(r.identificador, QStringLiteral("ER"), QStringLiteral("MFE desligado"), {});
  };
  MfeIntegrador mfe(integ.cliente());
  const SatRetorno ok = mfe.ConsultarSAT(321);
  EXPECT_TRUE(ok.valido);
  EXPECT_EQ(ok.codigo, 8000);
  EXPECT_EQ(ok.sessao, 321);

  const SatRetorno recusa = mfe.EnviarDadosVenda(5, QStringLiteral("12345678"), "<CFe><infCFe/></CFe>");
  EXPECT_FALSE(recusa.valido);
  EXPECT_EQ(recusa.codigo, 0);
  EXPECT_EQ(recusa.erro, QStringLiteral("Integrador: MFE desligado"));
  const RequisicaoLida& venda = integ.recebidas.back();
  EXPECT_EQ(venda.requisicao.componente, QStringLiteral("MF-e"));
  EXPECT_TRUE(venda.requisicao.construtor.isEmpty());
  EXPECT_EQ(venda.valor(QStringLiteral("codigoDeAtivacao")), QStringLiteral("12345678"));
  EXPECT_EQ(venda.valor(QStringLiteral("dadosVenda")), QStringLiteral("<CFe><infCFe/></CFe>"));
  EXPECT_TRUE(integ.arquivos.back().contains("<![CDATA[<CFe>"));

  integ.atender = nullptr;
  const SatRetorno mudo = mfe.ConsultarSAT(1);
  EXPECT_TRUE(mudo.tempoEsgotado);
  EXPECT_EQ(mudo.erro, QString::fromUtf8(kSemResposta));
}

TEST(IntegradorPagamento, PaymentStatusAndFiscalResponse) {
  IntegradorFalso integ;
  QString autorizacao = QStringLiteral("654321");
  QString idResposta = QStringLiteral("88");
  bool recusar = false;
  integ.atender = [&](const RequisicaoLida& r) -> QByteArray {
    const QString m = r.requisicao.metodo;
    if (recusar) return montarResposta(r.identificador, QStringLiteral("ER"), QStringLiteral("POS ocupado"), {});
    if (m == QLatin1String("EnviarPagamento"))
      return IntegradorFalso::ap(r, {{QStringLiteral("IdPagamento"), QStringLiteral("1234")}});
    if (m == QLatin1String("VerificarStatusValidador"))
      return IntegradorFalso::ap(r, {{QStringLiteral("CodigoAutorizacao"), autorizacao},
                                     {QStringLiteral("Bin"), QStringLiteral("411111")},
                                     {QStringLiteral("InstituicaoFinanceira"), QStringLiteral("STONE")},
                                     {QStringLiteral("ValorPagamento"), QStringLiteral("50.00")},
                                     {QStringLiteral("Tipo"), QStringLiteral("VISA")},
                                     {QStringLiteral("Parcelas"), QStringLiteral("1")}});
    return IntegradorFalso::ap(r, {{QStringLiteral("IdRespostaFiscal"), idResposta}});
  };
  PagamentoIntegrador pag(integ.cliente(), QStringLiteral("chave-validador"), QStringLiteral("11222333000181"));

  QString msg;
  EXPECT_EQ(pag.EnviarPagamentoMFE(QStringLiteral("chave-pos"), QStringLiteral("10"), QStringLiteral("PDV-ABCD"),
                                   Decimal::fromRaw(450000), Decimal::fromRaw(500000), &msg),
            QStringLiteral("1234"));
  const RequisicaoLida& envio = integ.recebidas.back();
  EXPECT_EQ(envio.requisicao.construtor.value(0).valor, QStringLiteral("chave-validador"));
  EXPECT_EQ(envio.valor(QStringLiteral("ChaveRequisicao")), QStringLiteral("chave-pos"));
  EXPECT_EQ(envio.valor(QStringLiteral("IcmsBase")), QStringLiteral("45.00"));
  EXPECT_EQ(envio.valor(QStringLiteral("ValorTotalVenda")), QStringLiteral("50.00"));
  EXPECT_EQ(envio.valor(QStringLiteral("HabilitarMultiplosPagamentos")), QStringLiteral("True"));
  EXPECT_EQ(envio.valor(QStringLiteral("EmitirCupomNFCE")), QStringLiteral("False"));
  EXPECT_EQ(envio.valor(QStringLiteral("OrigemPagamento")), QStringLiteral("Venda"));

  EXPECT_EQ(pag.ConsultarPagamentoMFE(QStringLiteral("1234")), QStringLiteral("OK"));
  EXPECT_EQ(integ.recebidas.back().valor(QStringLiteral("idFila")), QStringLiteral("1234"));
  EXPECT_EQ(pag.dadosCartao().bin, QStringLiteral("411111"));
  EXPECT_EQ(pag.dadosCartao().valor, QStringLiteral("50.00"));
  autorizacao = QStringLiteral("NEGADO");
  EXPECT_EQ(pag.ConsultarPagamentoMFE(QStringLiteral("x")), QStringLiteral("Rejeicao"));
  EXPECT_EQ(integ.recebidas.back().valor(QStringLiteral("idFila")), QStringLiteral("0"));

  EXPECT_EQ(pag.EnviarRespostaFiscal(QStringLiteral("1234"), QStringLiteral("CFe3524"), QStringLiteral("15"),
                                     QStringLiteral("STONE"), QStringLiteral("VISA"), QStringLiteral("654321"),
                                     QStringLiteral("411111"), QStringLiteral("EXTRATO")),
            QStringLiteral("88"));
  EXPECT_EQ(integ.recebidas.back().valor(QStringLiteral("ImpressaoFiscal")), QStringLiteral("EXTRATO"));
  EXPECT_EQ(integ.recebidas.back().valor(QStringLiteral("NumerodeAprovacao")), QStringLiteral("654321"));
  idResposta = QStringLiteral("0");
  EXPECT_EQ(pag.EnviarRespostaFiscalPendente(QStringLiteral("1234"), QStringLiteral("CFe3524"), QStringLiteral("15"),
                                             {}, {}, {}, {}),
            QStringLiteral("ERRO"));
  EXPECT_EQ(integ.recebidas.back().valor(QStringLiteral("ImpressaoFiscal")), QStringLiteral("ImpressaoFiscal"));

  recusar = true;
  EXPECT_EQ(pag.EnviarPagamentoMFE({}, {}, {}, {}, {}, &msg), QStringLiteral("ERRO"));
  EXPECT_EQ(msg, QStringLiteral("Erro pagamento: POS ocupado"));
  integ.atender = nullptr;
  EXPECT_EQ(pag.EnviarPagamentoMFE({}, {}, {}, {}, {}, &msg), QStringLiteral("ERRO"));
  EXPECT_EQ(msg, QStringLiteral("Erro pagamento: Sem Resposta do Integrador"));
}

TEST(IntegradorPagamento, GeneratedPosSerial) {
  const QRegularExpression forma(QStringLiteral("^PDV-[A-Y]{4}$"));
  QSet<QString> vistos;
  for (int i = 0; i < 50; ++i) {
    const QString s = GerarSerialPOS();
    EXPECT_TRUE(forma.match(s).hasMatch()) << s.toStdString();
    vistos.insert(s);
  }
  EXPECT_GT(vistos.size(), 40);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^POS-[A-Z]{8}$")).match(propostaSerialTeste()).hasMatch());
}
