// Card payments through the Integrador: the POS choice, the waiting window's rules,
// the card branch of the payment window end to end with the Integrador simulator,
// the fiscal responses and the pending list, and the approved cards a failed sale
// must not lose.
#include "payment/Cartoes.h"
#include "payment/ContextoFalso.h"
#include "payment/ui/FrmAguardapag.h"
#include "payment/ui/FrmFechaVenda.h"
#include "payment/ui/FrmPesCartao.h"
#include "support/IntegradorFalso.h"
#include "support/IntegradorSimulado.h"
#include "support/Modal.h"
#include "support/QuandoJanela.h"
#include "support/Valores.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::ContextoFalso;
using test::d;
using test::IntegradorFalso;
using test::quandoJanela;
using test::quandoModal;
using test::tecla;
using Campo = AguardaPagamento::Campo;

const char kChaveCielo[] = "26359854-5698-1365-9856-965478231456";

// The status answers of the in-process Integrador: approved with `valor`, or nothing yet.
struct PosFalso {
  IntegradorFalso integ;
  integrador::PagamentoIntegrador pag{integ.cliente(), QStringLiteral("chave-validador"),
                                      QStringLiteral("11222333000181")};
  QString valorAprovado;  // empty: not approved
  int consultas = 0;
  PosFalso() {
    integ.atender = [this](const integrador::RequisicaoLida& r) -> QByteArray {
      if (r.requisicao.metodo == QLatin1String("EnviarPagamento"))
        return IntegradorFalso::ap(r, {{QStringLiteral("IdPagamento"), QStringLiteral("4321")}});
      if (r.requisicao.metodo == QLatin1String("VerificarStatusValidador")) {
        ++consultas;
        if (valorAprovado.isEmpty()) return IntegradorFalso::ap(r, {{QStringLiteral("Mensagem"), QStringLiteral("x")}});
        return IntegradorFalso::ap(r, {{QStringLiteral("CodigoAutorizacao"), QStringLiteral("778899")},
                                       {QStringLiteral("Bin"), QStringLiteral("411111")},
                                       {QStringLiteral("InstituicaoFinanceira"), QStringLiteral("CIELO")},
                                       {QStringLiteral("ValorPagamento"), valorAprovado},
                                       {QStringLiteral("Tipo"), QStringLiteral("VISA")},
                                       {QStringLiteral("Parcelas"), QStringLiteral("2")}});
      }
      return IntegradorFalso::ap(r, {{QStringLiteral("IdRespostaFiscal"), QStringLiteral("55")}});
    };
  }
};

class Cartao : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::freshDatabase(test::demoTemplate());
    ctx = std::make_unique<ContextoFalso>(*db);
    tx = std::make_unique<fb::Transaction>(*db);
  }
  AguardaPagamento& aguarda(const char* adaptada, const char* esperado, const char* tipo = "CREDITO") {
    EntradaAguarda e;
    e.idPagamento = QStringLiteral("4321");
    e.valorTexto = QStringLiteral("50,00");
    e.valorEsperado = d(esperado);
    e.serial = QStringLiteral("PDV-ABCD");
    e.tipoCartao = QString::fromLatin1(tipo);
    e.chaveRequisicaoPOS = QString::fromLatin1(kChaveCielo);
    e.posAdaptada = QString::fromLatin1(adaptada);
    sessao = std::make_unique<AguardaPagamento>(*tx, ctx->dlg, pos.pag, e);
    sessao->abrir();
    return *sessao;
  }

  std::unique_ptr<fb::Database> db;
  std::unique_ptr<ContextoFalso> ctx;
  std::unique_ptr<fb::Transaction> tx;
  PosFalso pos;
  std::unique_ptr<AguardaPagamento> sessao;
  ValoresPagamento valores;
};

TEST_F(Cartao, EscolhaDoPos) {
  PesquisaPos p(*tx, ctx->dlg);
  ASSERT_TRUE(p.listar());
  ASSERT_EQ(p.linhas().size(), 2u);
  EXPECT_EQ(p.linhas()[0].descricao, "POS BALCAO 1");
  EXPECT_TRUE(p.localizar("pos balcao 2"));
  EXPECT_EQ(p.atual(), 1);
  EXPECT_FALSE(p.localizar("X"));
  EXPECT_EQ(ctx->dlg.last()->linha1, "Vendedor Não Encontrado");
  EXPECT_EQ(p.atual(), 0);

  // "RANDOM" makes a serial per choice; ADAPTADA other than S/N is N; no IDCRED is 999 after the warning.
  const struct {
    const char* serial;
    const char* adaptada;
    std::optional<int64_t> idCred;
    const char* adaptadaEsperada;
    int credenciadora;
    bool aviso;
  } casos[] = {
      {"POS-1", "S", 5, "S", 5, false},   {"RANDOM", "N", 18, "N", 18, false},
      {"POS-2", "", 7, "N", 7, false},    {"POS-3", "X", std::nullopt, "N", 999, true},
      {"random", "s", 1, "S", 1, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.serial);
    ctx->dlg.clear();
    PosCartao pc;
    pc.serial = c.serial;
    pc.adaptada = c.adaptada;
    pc.idCred = c.idCred;
    const EscolhaPos e = confirmarPos(pc, ctx->dlg);
    EXPECT_EQ(e.adaptada, c.adaptadaEsperada);
    EXPECT_EQ(e.codigoCredenciadora, c.credenciadora);
    if (QString::fromLatin1(c.serial).compare("RANDOM", Qt::CaseInsensitive) == 0)
      EXPECT_TRUE(QRegularExpression("^PDV-[A-Y]{4}$").match(e.serial).hasMatch()) << e.serial.toStdString();
    else
      EXPECT_EQ(e.serial, c.serial);
    EXPECT_EQ(ctx->dlg.messages().size(), c.aviso ? 1u : 0u);
    if (c.aviso) EXPECT_EQ(ctx->dlg.last()->text(), "Aviso|Cadastre o código da credenciadora|");
  }
}

TEST_F(Cartao, PosIntegradoAprovaExatoMenorEMaior) {
  const struct {
    const char* aprovado;
    const char* resultado;
    const char* cabecalho;
    bool gravar;
    const char* mensagem;
  } casos[] = {
      {"50.00", "OK", kCabecalhoAprovado, true, nullptr},
      {"30.00", "OK", kCabecalhoAprovado, true,
       "Valor pago é menor que o valor da venda. Será necessário complementar o pagamento"},
      {"60.00", "RECUSADO", kCabecalhoInvalido, false,
       "Valor pago é maior que o valor da venda. Será necessário retificar o pagamento"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.aprovado);
    ctx->dlg.clear();
    pos.valorAprovado = QString::fromLatin1(c.aprovado);
    AguardaPagamento& s = aguarda("S", "50");
    EXPECT_EQ(s.cabecalho(), QString::fromUtf8(kCabecalhoPos));
    EXPECT_TRUE(s.timerAtivo());
    EXPECT_FALSE(s.camposAbertos());
    EXPECT_EQ(s.textoConsultar(), "Consultar (60) - F5");
    // The countdown: the query runs when it reaches 0.
    for (int i = 0; i < 59; ++i) s.tique();
    EXPECT_EQ(s.textoConsultar(), "Consultar (1) - F5");
    s.tique();
    EXPECT_EQ(s.resultado(), c.resultado);
    EXPECT_EQ(s.cabecalho(), QString::fromUtf8(c.cabecalho));
    EXPECT_EQ(s.gravarHabilitado(), c.gravar);
    EXPECT_FALSE(s.consultarHabilitado());
    EXPECT_EQ(s.bandeira, "VISA");
    if (c.mensagem) EXPECT_EQ(ctx->dlg.last()->linha1, c.mensagem);
    else EXPECT_TRUE(ctx->dlg.messages().empty());
    if (c.gravar) {
      EXPECT_TRUE(s.gravar());
      ASSERT_TRUE(s.pagamento());
      EXPECT_EQ(s.pagamento()->valor, d(c.aprovado));
      EXPECT_EQ(s.pagamento()->autorizacao, "778899");
      EXPECT_FALSE(s.pagamento()->local);
    } else {
      EXPECT_FALSE(s.pagamento());
    }
  }
}

TEST_F(Cartao, TerceiraConsultaPassaParaDigitacaoMesmoComPagamentoAprovado) {
  AguardaPagamento& s = aguarda("S", "50");
  s.consultar();
  EXPECT_EQ(s.resultado(), "REJEITADO");
  EXPECT_TRUE(s.timerAtivo());
  EXPECT_EQ(s.contagem(), 60);
  s.consultar();
  pos.valorAprovado = "50.00";  // approved meanwhile
  s.consultar();
  EXPECT_EQ(pos.consultas, 2);
  EXPECT_EQ(s.cabecalho(), QString::fromUtf8(kCabecalhoOff));
  EXPECT_TRUE(s.pagamentoLocal());
  EXPECT_FALSE(s.timerAtivo());
  EXPECT_FALSE(s.consultarHabilitado());
  EXPECT_EQ(s.textoConsultar(), "Consultar");
  EXPECT_TRUE(s.gravarHabilitado());
  EXPECT_EQ(s.instituicao, "CIELO");  // the acquirer of the POS's request key, fixed
  EXPECT_FALSE(s.instituicaoAberta());
  EXPECT_EQ(s.foco(), Campo::Bin);
  EXPECT_EQ(ctx->dlg.last()->linha1, "Digite os dados do pagamento");
}

TEST_F(Cartao, DadosDigitados) {
  // Debit typed by hand: one installment, fixed.
  AguardaPagamento& deb = aguarda("N", "50", "DEBITO");
  EXPECT_EQ(deb.cabecalho(), QString::fromUtf8(kCabecalhoDebitoOff));
  EXPECT_EQ(deb.parcelas, "1");
  EXPECT_FALSE(deb.parcelasAbertas());
  EXPECT_EQ(deb.consultas(), 4);
  EXPECT_TRUE(deb.instituicoes().contains("STONE"));

  AguardaPagamento& s = aguarda("N", "50");
  EXPECT_EQ(s.cabecalho(), QString::fromUtf8(kCabecalhoCreditoOff));
  EXPECT_TRUE(s.parcelas.isEmpty());
  EXPECT_TRUE(s.parcelasAbertas());
  // Every missing field in turn, with the cursor on it where one is said.
  const struct {
    std::function<void(AguardaPagamento&)> preencher;
    const char* mensagem;
    Campo foco;
  } passos[] = {
      {[](AguardaPagamento& a) { a.instituicao.clear(); }, "Preecha o campo operadora", Campo::Instituicao},
      {[](AguardaPagamento& a) { a.instituicao = "CIELO"; }, "Preecha o campo BIN (NSU)", Campo::Bin},
      {[](AguardaPagamento& a) { a.bin = "123456"; }, "Preecha o campo cod de autorização", Campo::Autorizacao},
      {[](AguardaPagamento& a) { a.autorizacao = "99"; }, "Preecha o campo valor", Campo::Valor},
      {[](AguardaPagamento& a) { a.valorPago = "60,00"; }, "Preecha o campo parcelas", Campo::Parcelas},
      {[](AguardaPagamento& a) { a.parcelas = "3"; }, "Preecha o campo bandeira", Campo::Bandeira},
  };
  for (const auto& p : passos) {
    p.preencher(s);
    EXPECT_FALSE(s.gravar());
    EXPECT_EQ(ctx->dlg.last()->linha1, p.mensagem);
    EXPECT_EQ(s.foco(), p.foco);
  }
  s.setBandeira("m");
  EXPECT_EQ(s.bandeira, "MASTERCARD");
  // 60,00 against 50,00 expected: refused, the window stays.
  EXPECT_FALSE(s.gravar());
  EXPECT_EQ(ctx->dlg.last()->text(), "Valor pago é maior que o valor da venda|Será necessário retificar o pagamento|"
                                     "Valor máximo esperado: R$      50,00  -  Tentando pagar: R$ 60,00");
  EXPECT_EQ(s.resultado(), "RECUSADO");
  EXPECT_EQ(s.foco(), Campo::Valor);
  s.valorPago = "50,00";
  EXPECT_TRUE(s.gravar());
  ASSERT_TRUE(s.pagamento());
  EXPECT_TRUE(s.pagamento()->local);
  EXPECT_EQ(s.pagamento()->parcelas, "3");
  EXPECT_EQ(s.pagamento()->adquirente, "CIELO");
}

TEST(CartaoBandeira, Atalhos) {
  const std::pair<const char*, const char*> casos[] = {
      {"M", "MASTERCARD"}, {"v", "VISA"}, {"H", "HIPERCARD"}, {"e", "ELO"}, {"A", "AMERICAN EXPRESS"},
      {"DIN", "DINNERS CLUB"}, {"din", "DINNERS CLUB"}, {"DIS", "DISCOVER NETWORK"}, {"diS", "DISCOVER NETWORK"},
      {"Din", "Din"}, {"VI", "VI"}, {"", ""}};
  for (const auto& [de, para] : casos) EXPECT_EQ(atalhoBandeira(de), para) << de;
}

// ---- the payment window with the Integrador simulator ----

class CartaoNaJanela : public Cartao {
 protected:
  void SetUp() override {
    Cartao::SetUp();
    cliente = std::make_unique<integrador::Cliente>(sim.entrada(), sim.saida(), 5);
    pagamentos = std::make_unique<integrador::PagamentoIntegrador>(*cliente, QStringLiteral("chave-validador"),
                                                                   QStringLiteral("11222333000181"));
    ctx->cartaoIntegrador = [this](const EntradaPagamento& venda, const QString& forma, Decimal liquido,
                                   Decimal restante) {
      return pagarComCartaoIntegrador(nullptr, *db, ctx->dlg, *pagamentos, forma, venda.bruto, liquido, restante);
    };
  }
  // The card amount: form, Enter, Receber; the first POS; F5 then F10 in the waiting window.
  void pagarNoPos(FrmFechaVenda& j, const char* forma, std::function<void(FrmAguardapag&)> naEspera = nullptr) {
    quandoJanela("frmPesCartao", [naEspera](QWidget* lista) {
      lista->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(lista));
      EXPECT_EQ(lista->windowTitle(), "Dorvali - Selecione o POS utilizado");
      quandoJanela("frmAguardapag", [naEspera](QWidget* w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        auto& espera = *static_cast<FrmAguardapag*>(w);
        EXPECT_EQ(espera.windowTitle(), "Ventara - Aguardando pagamento");
        EXPECT_EQ(espera.cabecalho()->text(), QString::fromUtf8(kCabecalhoPos));
        EXPECT_EQ(espera.btConsultar()->text(), "Consultar (60) - F5");
        tecla(w, Qt::Key_F5);
        if (naEspera) naEspera(espera);
        tecla(w, Qt::Key_F10);
      });
      tecla(lista, Qt::Key_Return);
    });
    receberComForma(j, forma);
    if (j.isVisible()) {  // a part paid: back in the payment window
      j.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&j));
    }
  }
  static void receberComForma(FrmFechaVenda& j, const char* forma) {
    QTest::keyClicks(j.cbForma(), forma);
    tecla(&j, Qt::Key_Return);
    if (j.focusWidget() == j.ceValor()) tecla(&j, Qt::Key_Return);
    ASSERT_TRUE(j.btReceber()->isEnabled());
    if (j.focusWidget() == j.btReceber())
      tecla(&j, Qt::Key_Return);
    else
      j.btReceber()->click();
  }
  bool pagar(Decimal bruto, std::function<void(FrmFechaVenda&)> passos) {
    quandoJanela("frmFechaVenda", [passos](QWidget* w) {
      w->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(w));
      passos(*static_cast<FrmFechaVenda*>(w));
    });
    return exibirFechaVenda(*ctx, ContextoFalso::venda(bruto), valores);
  }
  std::vector<fb::Row> linhasCartao() {
    fb::Transaction t(*db);
    fb::Statement st(t, "select * from TBVENDASPAG where venda = 'A9000077' order by ID");
    return st.all();
  }

  test::IntegradorSimulado sim;
  std::unique_ptr<integrador::Cliente> cliente;
  std::unique_ptr<integrador::PagamentoIntegrador> pagamentos;
};

TEST_F(CartaoNaJanela, PosAprovaOValorExatoEALinhaGuardaOsDadosDoCartao) {
  const bool ok = pagar(d("50"), [&](FrmFechaVenda& j) { pagarNoPos(j, "CARTAO CREDITO"); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(valores.formaVenda, "CARTAO CREDITO");
  EXPECT_TRUE(valores.cartaoRegistrado);
  const auto linhas = linhasCartao();
  ASSERT_EQ(linhas.size(), 1u);
  const fb::Row& l = linhas[0];
  EXPECT_EQ(l.text("FORMA"), "CARTAO CREDITO");
  EXPECT_EQ(l.decimal("VALOR"), d("50"));
  EXPECT_FALSE(l.text("SAT_IDPAG").isEmpty());
  EXPECT_EQ(l.text("SAT_AUTORIZACAO").size(), 6);
  EXPECT_EQ(l.decimal("SAT_VALOR"), d("50"));
  EXPECT_EQ(l.integer("SAT_PARCELAS"), 1);
  EXPECT_EQ(l.text("SAT_BANDEIRA"), "VISA");
  EXPECT_EQ(l.text("SAT_ADQUERENTE"), "STONE");
  EXPECT_EQ(l.text("SAT_RESP_FISCAL"), "0");
  EXPECT_EQ(l.text("SAT_PAG_LOCAL"), "N");

  // After the document: the fiscal response stored, and sent once only.
  EXPECT_EQ(enviarRespostasFiscais(*db, *pagamentos, "A9000077", "CFe2324", "123", "EXTRATO"), 0);
  const QString resp = linhasCartao()[0].text("SAT_RESP_FISCAL");
  EXPECT_NE(resp, "0");
  EXPECT_GT(resp.toInt(), 0);
  EXPECT_EQ(enviarRespostasFiscais(*db, *pagamentos, "A9000077", "CFe2324", "123", "EXTRATO"), 0);
  EXPECT_TRUE(respostasPendentes(*db).empty());
}

TEST_F(CartaoNaJanela, PosAprovaMenosEAJanelaPedeORestante) {
  ASSERT_TRUE(sim.pos({"Valor=30.00"}));
  const bool ok = pagar(d("50"), [&](FrmFechaVenda& j) {
    pagarNoPos(j, "CARTAO DEBITO", [](FrmAguardapag& w) {
      EXPECT_EQ(w.cabecalho()->text(), QString::fromUtf8(kCabecalhoAprovado));
      EXPECT_EQ(w.campo(Campo::Valor)->text(), "30.00");
    });
    EXPECT_EQ(j.cePago()->text(), "30,00");
    EXPECT_EQ(j.ceRestante()->text(), "20,00");
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    QTest::keyClicks(j.cbForma(), "DINHEIRO");
    tecla(&j, Qt::Key_Return);
    EXPECT_EQ(j.ceValor()->text(), "20,00");
    tecla(&j, Qt::Key_Return);
    tecla(&j, Qt::Key_Return);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(ctx->dlg.firstLines().first(),
            "Valor pago é menor que o valor da venda. Será necessário complementar o pagamento");
  const auto linhas = linhasCartao();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].decimal("VALOR"), d("30"));
  EXPECT_EQ(linhas[1].text("FORMA"), "DINHEIRO");
  EXPECT_TRUE(linhas[1].isNull("SAT_IDPAG"));
}

TEST_F(CartaoNaJanela, PosAprovaMaisERecusaComOIdParaEstornar) {
  ASSERT_TRUE(sim.pos({"Valor=maior"}));
  pagar(d("50"), [&](FrmFechaVenda& j) {
    pagarNoPos(j, "CARTAO CREDITO", [](FrmAguardapag& w) {
      EXPECT_EQ(w.cabecalho()->text(), QString::fromUtf8(kCabecalhoInvalido));
      EXPECT_FALSE(w.btGravar()->isEnabled());
      tecla(&w, Qt::Key_Escape);
    });
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    tecla(&j, Qt::Key_Escape);
  });
  EXPECT_TRUE(linhasCartao().empty());
  const QStringList linhas = ctx->dlg.firstLines();
  ASSERT_TRUE(linhas.contains("Pagamento aprovado com valor maior que o da venda"));
  for (const auto& m : ctx->dlg.messages())
    if (m.linha1 == "Pagamento aprovado com valor maior que o da venda")
      EXPECT_TRUE(m.linha2.startsWith("Estorne no POS o pagamento ID 10"));
}

TEST_F(CartaoNaJanela, IntegradorSemRespostaEncerraATentativa) {
  cliente->setTempoLimiteSeg(1);
  ASSERT_TRUE(sim.falha("sem-resposta 1 EnviarPagamento"));
  pagar(d("50"), [&](FrmFechaVenda& j) {
    quandoJanela("frmPesCartao", [](QWidget* lista) { tecla(lista, Qt::Key_Return); });
    receberComForma(j, "CARTAO CREDITO");
    EXPECT_EQ(j.focusWidget(), j.cbForma());
    tecla(&j, Qt::Key_Escape);
  });
  EXPECT_TRUE(linhasCartao().empty());
  EXPECT_TRUE(ctx->dlg.firstLines().contains("Erro pagamento: Sem Resposta do Integrador"));
}

// ---- the pending list and what a failed sale must not lose ----

TEST_F(Cartao, RespostasPendentes) {
  // Two card rows of two sales: one with a document, one without.
  {
    fb::Transaction t(*db);
    t.executeImmediate("update TBVENDAS set CHAVE_DOC = NULL where COD in ('A9000077', 'A9000078')");
    const auto insere = prepararInsercaoPagamento(t);
    for (const char* venda : {"A9000077", "A9000078"}) {
      LinhaPagamento l;
      l.cod = QString::fromLatin1(venda).right(6) + "01";
      l.codCaixa = l.cod;
      l.quando = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
      l.forma = "CARTAO CREDITO";
      l.venda = venda;
      l.valor = d("50");
      l.cx = "01";
      PagamentoCartao c;
      c.valor = d("50");
      c.idPagamento = "4321";
      c.bin = "411111";
      c.autorizacao = "778899";
      l.cartao = c;
      gravarPagamento(*insere, l);
    }
    t.commit();
  }
  auto pendentes = respostasPendentes(*db);
  ASSERT_EQ(pendentes.size(), 2u);
  // The sale without a document: closed with -1.
  const RespostaPendente semDoc = pendentes[1];
  EXPECT_TRUE(enviarRespostaPendente(*db, pos.pag, ctx->dlg, semDoc));
  EXPECT_EQ(ctx->dlg.last()->linha1, "Resposta enviada!");
  EXPECT_EQ(respostasPendentes(*db).size(), 1u);
  // A sale with a document: the Integrador refuses, then answers.
  {
    fb::Transaction t(*db);
    t.executeImmediate("update or insert into TBVENDAS (COD, CHAVE_DOC, NUMDOC) values ('A9000077', "
                       "'23240311222333000181590000040190000012345678', '15') matching (COD)");
    t.commit();
  }
  auto atender = pos.integ.atender;
  pos.integ.atender = nullptr;
  EXPECT_FALSE(enviarRespostaPendente(*db, pos.pag, ctx->dlg, pendentes[0]));
  EXPECT_EQ(ctx->dlg.last()->text(), "Erro ao enviar resposta fiscal|Resposta não enviada - Tente novamente mais tarde|");
  pos.integ.atender = atender;
  EXPECT_TRUE(enviarRespostaPendente(*db, pos.pag, ctx->dlg, pendentes[0]));
  EXPECT_EQ(ctx->dlg.last()->linha1, "Resposta enviada");
  EXPECT_EQ(pos.integ.recebidas.back().valor("ImpressaoFiscal"), "ImpressaoFiscal");
  EXPECT_EQ(pos.integ.recebidas.back().valor("NumeroDocumento"), "15");
  EXPECT_TRUE(respostasPendentes(*db).empty());

  // The approved cards of a sale, for the operator to reverse when it fails.
  const auto cartoes = cartoesDaVenda(*db, "A9000078");
  ASSERT_EQ(cartoes.size(), 1u);
  ctx->dlg.clear();
  avisarEstornoCartoes(ctx->dlg, cartoes);
  EXPECT_EQ(ctx->dlg.last()->linha2, "Estorne no POS o pagamento ID 4321");
}

TEST_F(Cartao, CartaoAprovadoQueNaoGravaDizQualPagamentoEstornar) {
  test::falharPagamentos(*db, FechaVenda::kTentativas);
  ctx->cartaoIntegrador = [](const EntradaPagamento&, const QString&, Decimal, Decimal) {
    PagamentoCartao p;
    p.valor = d("50");
    p.idPagamento = "9911";
    return std::optional<PagamentoCartao>(p);
  };
  FechaVenda s(*ctx, ContextoFalso::venda(d("50")), valores);
  s.abrir();
  EXPECT_TRUE(s.sairForma("CARTAO CREDITO"));
  EXPECT_EQ(s.receber(), Recebimento::Falhou);
  QStringList segundas;
  for (const auto& m : ctx->dlg.messages()) segundas << m.linha2;
  EXPECT_TRUE(segundas.contains("Estorne no POS o pagamento ID 9911"));
}

}  // namespace
}  // namespace ventara
