#include "paf/DavTestSupport.h"
#include "support/TestClock.h"

#include <gmock/gmock.h>

using namespace ventara;
using namespace ventara::test;
using ::testing::ElementsAre;

namespace {

QStringList numeros(const ListaDocumentos& l) {
  QStringList out;
  for (const CabecalhoDocumento& c : l.cabecalhos()) out << c.davNum;
  return out;
}

class Davs : public ::testing::Test {
 protected:
  std::unique_ptr<fb::Database> db = freshDatabase(demoTemplate());
  TestClock clock{QDateTime(QDate::currentDate(), QTime(10, 0))};
  ScriptedDialogs dialogs;

  QString valor(const QString& sql, const char* col) { return coluna(*db, sql, QString::fromLatin1(col)); }
  QString cabecalho(const char* numero, const char* col) {
    return valor(QStringLiteral("select %1 from TBVENDAS where DAV_NUM = '%2'").arg(QString::fromLatin1(col), QString::fromLatin1(numero)), col);
  }
  // Moves the list to the document of that number.
  void selecionar(ListaDocumentos& l, const char* numero) {
    for (int i = 0; i < int(l.cabecalhos().size()); ++i)
      if (l.cabecalhos()[size_t(i)].davNum == QString::fromLatin1(numero)) l.setAtual(i);
    ASSERT_TRUE(l.selecionado());
    ASSERT_EQ(l.selecionado()->davNum, QString::fromLatin1(numero));
  }
};

TEST_F(Davs, ListsShowPendingDocumentsOfTheirKindByNumberEndAndPreSalesByDate) {
  ListaDocumentos pv(*db, JanelaDocumentos::AbrirPrevenda, clock);
  pv.abrir();
  EXPECT_EQ(pv.desde(), clock.today().addDays(-5));
  // 1003 is ten days old: listed only once the date moves back.
  EXPECT_THAT(numeros(pv), ElementsAre(QStringLiteral("1001"), QStringLiteral("1002")));
  pv.definirDesde(clock.today().addDays(-11));
  EXPECT_THAT(numeros(pv), ElementsAre(QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")));
  EXPECT_TRUE(pv.podeAbrir());
  EXPECT_FALSE(pv.podeAlterar());

  ListaDocumentos dav(*db, JanelaDocumentos::AbrirDAV, clock);
  dav.abrir();
  // Whatever their date; 2003 was captured already.
  EXPECT_THAT(numeros(dav), ElementsAre(QStringLiteral("2001"), QStringLiteral("2002")));
  // The typed number is the end of the document number.
  const std::pair<const char*, QStringList> buscas[] = {
      {"2", {QStringLiteral("2002")}}, {" 01 ", {QStringLiteral("2001")}}, {"20", {}}, {"", {QStringLiteral("2001"), QStringLiteral("2002")}}};
  for (const auto& [texto, esperado] : buscas) {
    EXPECT_EQ(dav.procurar(QString::fromLatin1(texto)), !esperado.isEmpty()) << texto;
    EXPECT_EQ(numeros(dav), esperado) << texto;
    if (!esperado.isEmpty()) EXPECT_EQ(dav.atual(), int(esperado.size()) - 1) << "the last row";
  }
  dav.procurar(QStringLiteral("2001"));
  ASSERT_EQ(dav.itens().size(), 4u);
  EXPECT_EQ(dav.itens()[1].dcCancel(), QStringLiteral("CANCELADO"));
  EXPECT_EQ(dav.itens()[0].dcCancel(), QString());
}

TEST_F(Davs, PrintingSetsTheFlagByWindowAndOnlyTheCaptureWindowLocksTheDav) {
  ListaDocumentos captura(*db, JanelaDocumentos::AbrirDAV, clock);
  captura.abrir();
  selecionar(captura, demo::kDavSemCliente);
  ASSERT_TRUE(captura.podeAlterar());
  dialogs.answerMessage(kMrNo);
  EXPECT_FALSE(captura.imprimir(dialogs, QString::fromLatin1(demo::kTerminal)));
  EXPECT_EQ(dialogs.last()->text(), u8("Imprimir o DAV?|Depois de impresso, não poderá ser alterado|"));
  EXPECT_EQ(cabecalho(demo::kDavSemCliente, "DAV_IMPRESSO"), QStringLiteral("N"));

  const std::optional<ReportDefinition> def = captura.imprimir(dialogs, QString::fromLatin1(demo::kTerminal));
  ASSERT_TRUE(def);
  EXPECT_EQ(cabecalho(demo::kDavSemCliente, "DAV_IMPRESSO"), QStringLiteral("S"));
  // The cancelled item is not printed.
  EXPECT_EQ(def->rows.size(), 3);
  selecionar(captura, demo::kDavSemCliente);
  EXPECT_FALSE(captura.podeAlterar());
  EXPECT_FALSE(captura.imprimir(dialogs, QString::fromLatin1(demo::kTerminal)));
  EXPECT_FALSE(captura.excluirItem());

  ListaDocumentos lista(*db, JanelaDocumentos::ListarDAV, clock);
  lista.abrir();
  selecionar(lista, demo::kDavSemCliente);
  EXPECT_TRUE(lista.podeAlterar());
  dialogs.clear();
  ASSERT_TRUE(lista.imprimir(dialogs, QString::fromLatin1(demo::kTerminal)));
  EXPECT_EQ(dialogs.last()->text(), u8("Imprimir o DAV?||"));
  EXPECT_EQ(cabecalho(demo::kDavSemCliente, "DAV_IMPRESSO"), QStringLiteral("N"));
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
}

TEST_F(Davs, CancellingAnItemLowersTheHeaderOnlyFromTheListAndOnlyOnce) {
  const QString cod = codDocumento(*db, QString::fromLatin1(demo::kDavComCliente));
  const auto bruto = [&] { return *Decimal::parse(cabecalho(demo::kDavComCliente, "VALORBRUTO")); };
  const auto item = [&](int i) {
    fb::Transaction tx(*db);
    return lerItens(tx, cod)[size_t(i)];
  };
  const Decimal inicial = bruto();
  const Decimal totalItem0 = item(0).totalBruto;
  ASSERT_GT(totalItem0, Decimal());

  ListaDocumentos captura(*db, JanelaDocumentos::AbrirDAV, clock);
  captura.abrir();
  selecionar(captura, demo::kDavComCliente);
  captura.setItemAtual(0);
  const QString md5Antes = valor(QStringLiteral("select MD5 from TBVENDASDET where ID = %1").arg(item(0).id), "MD5");
  EXPECT_TRUE(captura.excluirItem());
  EXPECT_TRUE(item(0).cancelado());
  EXPECT_EQ(bruto(), inicial) << "the capture window leaves the header alone";
  EXPECT_NE(valor(QStringLiteral("select MD5 from TBVENDASDET where ID = %1").arg(item(0).id), "MD5"), md5Antes);
  EXPECT_TRUE(captura.excluirItem()) << "processed again";

  ListaDocumentos lista(*db, JanelaDocumentos::ListarDAV, clock);
  lista.abrir();
  selecionar(lista, demo::kDavComCliente);
  lista.setItemAtual(0);
  EXPECT_FALSE(lista.excluirItem()) << "already CANCELADO";
  EXPECT_EQ(bruto(), inicial);
  lista.setItemAtual(1);
  const Decimal totalItem1 = item(1).totalBruto;
  EXPECT_TRUE(lista.excluirItem());
  EXPECT_EQ(bruto(), inicial - totalItem1);
  EXPECT_EQ(lista.selecionado()->davNum, QString::fromLatin1(demo::kDavComCliente)) << "the list stays on the DAV";
  EXPECT_TRUE(lista.itens()[1].cancelado());
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
}

TEST_F(Davs, MaintenanceOfADavCapturedMeanwhileIsRefusedWithoutChange) {
  ListaDocumentos lista(*db, JanelaDocumentos::ListarDAV, clock);
  lista.abrir();
  selecionar(lista, demo::kDavSemCliente);
  // Another terminal captures it while the list is open.
  {
    ScriptedDialogs d;
    EntradaGravada e;
    CapturaDocumento outra(ContextoCaptura{*db, d, e});
    ASSERT_TRUE(outra.capturar(TipoDocumento::DAV, lista.selecionado()->cod).capturado);
  }
  lista.setItemAtual(0);
  EXPECT_THROW(lista.excluirItem(), DocumentoIndisponivel);
  EXPECT_THAT(numeros(lista), ElementsAre(QStringLiteral("2002"))) << "re-listed";
  fb::Transaction tx(*db);
  EXPECT_THROW(marcarImpresso(tx, codDocumento(*db, QStringLiteral("2001")), QStringLiteral("N")), DocumentoIndisponivel);
  EXPECT_EQ(cabecalho(demo::kDavSemCliente, "DAV_IMPRESSO"), QStringLiteral("N"));
  EXPECT_EQ(valor(QStringLiteral("select count(*) as N from TBVENDASDET d join TBVENDAS v on v.COD = d.VENDA "
                                 "where v.DAV_NUM = '2001' and d.DAV_CANCELADO = 'S'"), "N"),
            QStringLiteral("1"));
}

// The digest text written out by hand for one item row.
TEST(DigestoDav, ItemSignatureFollowsTheColumnOrderWithTheComputedColumnLast) {
  auto db = freshDatabase();
  {
    fb::Transaction tx(*db);
    tx.executeImmediate(QStringLiteral(
        "insert into TBVENDAS (COD, DATA, CLIENTE, VALORBRUTO, VALORLIQUIDO, CANCELADA, DAV_NUM, DAV_STATUS, DOC_TIPO) "
        "values ('D9000001', '2025-01-12', '00000001', 13, 13, 'N', '77', 'P', 'D')"));
    tx.executeImmediate(QStringLiteral(
        "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, PRECO, LIQUIDO, QUANTIDADE, TOTALBRUTO, TOTAL, "
        "ITEN, UND, HORA, TIPO_DOC, DAV_CANCELADO) values (5, '41', 'D9000001', '00000001', '2025-01-12', 6.5, 6.5, "
        "2, 13, 13, 1, 'UN', '09:30:00', 'D', 'N')"));
    tx.commit();
  }
  fb::Transaction tx(*db);
  EXPECT_TRUE(cancelarItemDav(tx, 5, true));
  const QString esperado = QStringLiteral(
      "41" "D9000001" "00000001" "01-12-2025" "6,5" "6,5" "2" "13" "NULL" "13" "NULL" "1" "NULL" "NULL" "NULL" "NULL"
      "UN" "NULL" "09:30:00" "NULL" "NULL" "NULL" "NULL" "D" "NULL" "NULL" "S" "NULL" "CANCELADO");
  EXPECT_EQ(coluna(*db, QStringLiteral("select MD5 from TBVENDASDET where ID = 5"), QStringLiteral("MD5")),
            md5Independente(esperado));
  EXPECT_EQ(*Decimal::parse(coluna(*db, QStringLiteral("select VALORBRUTO from TBVENDAS"), QStringLiteral("VALORBRUTO"))),
            Decimal());
}

TEST(RelatorioDav, PageSettingsFollowTheTerminalOptions) {
  struct Caso {
    bool lidas;
    std::optional<int> folha;
    const char* porta;
    double altura, margemInferior;
  };
  const Caso casos[] = {{true, 140, "LPT1", 140, 10}, {true, 140, "SIMX", 297, 167}, {true, 297, "LPT1", 297, 167},
                        {true, std::nullopt, "LPT1", 297, 167}, {false, 140, "LPT1", 297, 167}};
  for (const Caso& c : casos) {
    DadosImpressaoDav d;
    d.opcoesLidas = c.lidas;
    if (c.folha) d.folha = Decimal::fromInt(*c.folha);
    d.portaNaoFiscal = QString::fromLatin1(c.porta);
    const ReportDefinition def = relatorioDav(d);
    EXPECT_NEAR(def.pageSize.size(QPageSize::Millimeter).height(), c.altura, 0.5) << c.porta;
    EXPECT_DOUBLE_EQ(def.margins.bottom(), c.margemInferior);
    EXPECT_DOUBLE_EQ(def.margins.top(), 7);
  }
}

TEST_F(Davs, PrintedDavShowsTheDocumentItsCustomerAndTotalsWhereFlutuanteSays) {
  fb::Transaction tx(*db);
  std::optional<DadosImpressaoDav> d =
      lerImpressaoDav(tx, codDocumento(*db, QString::fromLatin1(demo::kDavComCliente)), QString::fromLatin1(demo::kTerminal));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->nomeCliente.isEmpty());
  for (const char* flutuante : {"N", "S"}) {
    d->flutuante = QString::fromLatin1(flutuante);
    const ReportDefinition def = relatorioDav(*d);
    EXPECT_EQ(def.summaryAtBottom, d->flutuante != QLatin1String("S"));
    const ReportLayout layout = BandReport(def).layout();
    ASSERT_FALSE(layout.pages.isEmpty());
    const QStringList textos = layout.pages.front().texts();
    for (const QString& t : QStringList{u8("DOCUMENTO AUXILIAR DE VENDA - ORÇAMENTO"), u8("N Ã O   É   D O C U M E N T O   F I S C A L "),
          u8("Num. Doc: 2002"), u8("CPF/CNPJ: ") + QString::fromLatin1(demo::kCustomerCompany),
          u8("NOME: ") + QString::fromLatin1(demo::kCustomerCompany) + u' ' + d->nomeCliente,
          u8("R$ ") + formatFloat(u"0.00", d->cabecalho.valorBruto), u8("Até aqui, nos ajudou o senhor!"),
          u8("VENDEDOR: ANA PAULA"), u8("PAG.: 1"), u8("DE 1"), u8("É vedada a autenticação deste documento")})
      EXPECT_TRUE(textos.contains(t)) << t.toStdString() << "\n" << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("5,00"))) << "quantity 0.00";
  }
}

TEST(DemoDav, DemoDocumentsAreListedAndTheirDigestsValid) {
  auto db = freshDatabase(demoTemplate());
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
  EXPECT_EQ(coluna(*db, QStringLiteral("select count(*) as N from TBVENDAS where DOC_TIPO in ('P', 'D')"),
                   QStringLiteral("N")),
            QStringLiteral("6"));
  // Loading again adds nothing.
  fb::Transaction tx(*db);
  EXPECT_EQ(demo::loadDemoDocuments(tx, QDate::currentDate()), 0);
}

}  // namespace
