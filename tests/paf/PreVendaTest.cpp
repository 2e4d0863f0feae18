#include "paf/DavTestSupport.h"

#include <gmock/gmock.h>

using namespace ventara;
using namespace ventara::test;
using ::testing::ElementsAre;

namespace {

class Captura : public ::testing::Test {
 protected:
  std::unique_ptr<fb::Database> db = freshDatabase(demoTemplate());
  ScriptedDialogs dialogs;
  EntradaGravada entrada;
  CapturaDocumento captura{ContextoCaptura{*db, dialogs, entrada}};

  QString status(const QString& numero) {
    return coluna(*db, QStringLiteral("select DAV_STATUS from TBVENDAS where DAV_NUM = '%1'").arg(numero),
                  QStringLiteral("DAV_STATUS"));
  }
  QString md5(const QString& numero) {
    return coluna(*db, QStringLiteral("select MD5 from TBVENDAS where DAV_NUM = '%1'").arg(numero), QStringLiteral("MD5"));
  }
  ResultadoCaptura capturar(TipoDocumento tipo, const char* numero) {
    return captura.capturar(tipo, codDocumento(*db, QString::fromLatin1(numero)));
  }
};

TEST_F(Captura, PreSaleEntersEachItemAtItsDocumentPriceWithCustomerAndGradeAndIsFinalised) {
  const QString antes = md5(QString::fromLatin1(demo::kPrevendaComCliente));
  const ResultadoCaptura r = capturar(TipoDocumento::PreVenda, demo::kPrevendaComCliente);
  ASSERT_TRUE(r.capturado);
  EXPECT_EQ(r.itensNaVenda, 2);
  EXPECT_TRUE(r.recusados.empty());
  EXPECT_EQ(entrada.prevenda, QString::fromLatin1(demo::kPrevendaComCliente));
  EXPECT_EQ(entrada.dav, QStringLiteral("00"));
  EXPECT_THAT(entrada.clientes, ElementsAre(QString::fromLatin1(demo::kCustomerCredit)));
  ASSERT_EQ(entrada.entrados.size(), 2u);
  const ItemCaptura& grade = entrada.entrados[0];
  EXPECT_EQ(grade.produto, QString::fromLatin1(demo::kProductGrade));
  EXPECT_EQ(grade.codGrade, QString::fromLatin1(demo::kGradeItemWithStock));
  EXPECT_EQ(grade.quantidade, Decimal::fromInt(1));
  ASSERT_TRUE(grade.preco.has_value());  // the document's LIQUIDO overrides today's price
  const ItemCaptura& leite = entrada.entrados[1];
  EXPECT_EQ(leite.quantidade, Decimal::fromInt(3));
  EXPECT_EQ(*leite.preco, *Decimal::parse(u"5.49"));  // the document's price, not today's promotion
  EXPECT_FALSE(leite.descricao.isEmpty());
  // Only the pre-sale checks are DAV-only: no fiscal check here.
  EXPECT_TRUE(entrada.validados.empty());
  EXPECT_EQ(status(QString::fromLatin1(demo::kPrevendaComCliente)), QStringLiteral("F"));
  EXPECT_NE(md5(QString::fromLatin1(demo::kPrevendaComCliente)), antes);
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(Captura, DavSkipsCancelledItemsChecksEachItemAndReportsRefusedOnesByLine) {
  const ResultadoCaptura r = [&] {
    entrada.reprovadosNaVerificacao.insert(QString::fromLatin1(demo::kProductWithoutStock));
    return capturar(TipoDocumento::DAV, demo::kDavSemCliente);
  }();
  ASSERT_TRUE(r.capturado);
  EXPECT_EQ(entrada.dav, QString::fromLatin1(demo::kDavSemCliente));
  // Line 2 is cancelled in the document: neither checked nor entered.
  EXPECT_THAT(entrada.validados, ElementsAre(QString::fromLatin1(demo::kProductNormal),
                                             QString::fromLatin1(demo::kProductWithoutStock),
                                             QString::fromLatin1(demo::kProductService)));
  EXPECT_THAT(entrada.produtosEntrados(),
              ElementsAre(QString::fromLatin1(demo::kProductNormal), QString::fromLatin1(demo::kProductService)));
  for (const ItemCaptura& i : entrada.entrados) EXPECT_FALSE(i.preco.has_value()) << "a DAV item sells at today's price";
  // An empty CLIENTE is no customer.
  EXPECT_TRUE(entrada.clientes.isEmpty());
  ASSERT_EQ(r.recusados.size(), 1u);
  EXPECT_EQ(r.recusados[0].linha, 3);
  ASSERT_NE(dialogs.last(), nullptr);
  EXPECT_TRUE(dialogs.last()->linha3.startsWith(QStringLiteral("Linha 3: ") + QString::fromLatin1(demo::kProductWithoutStock)))
      << dialogs.last()->text().toStdString();
  EXPECT_EQ(status(QString::fromLatin1(demo::kDavSemCliente)), QStringLiteral("F"));
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
}

TEST_F(Captura, RefusalsOfItemEntryAreReportedAndTheCaptureGoesOn) {
  // DAV 2002: line 1 arroz x5, line 2 a deactivated product.
  struct Caso {
    ResultadoItem resposta;
    int naVenda;
    int cancelamentos;
  };
  for (const Caso& c : {Caso{ResultadoItem::Entrou, 1, 0}, Caso{ResultadoItem::EntrouSemEstoque, 0, 1},
                        Caso{ResultadoItem::Recusado, 0, 0}}) {
    auto base = freshDatabase(demoTemplate());
    ScriptedDialogs d;
    EntradaGravada e;
    e.respostas[QString::fromLatin1(demo::kProductNormal)] = c.resposta;
    CapturaDocumento cap(ContextoCaptura{*base, d, e});
    const ResultadoCaptura r = cap.capturar(TipoDocumento::DAV, codDocumento(*base, QString::fromLatin1(demo::kDavComCliente)));
    ASSERT_TRUE(r.capturado);
    EXPECT_EQ(r.itensNaVenda, c.naVenda);
    EXPECT_EQ(e.semEstoqueCancelados.size(), c.cancelamentos);
    EXPECT_THAT(e.clientes, ElementsAre(QString::fromLatin1(demo::kCustomerCompany)));
    // The deactivated product never reaches item entry; it is reported on its line.
    EXPECT_EQ(e.entrados.size(), 1u);
    ASSERT_FALSE(r.recusados.empty());
    EXPECT_EQ(r.recusados.back().linha, 2);
    EXPECT_EQ(r.recusados.back().motivo, u8("produto inativo"));
    EXPECT_EQ(r.recusados.size(), c.naVenda == 1 ? 1u : 2u);
  }
}

TEST_F(Captura, AFailureEndsTheWalkKeepingWhatWasEnteredAndTheDocumentFinalised) {
  entrada.falharEm = QString::fromLatin1(demo::kProductSubstitution);
  const ResultadoCaptura r = capturar(TipoDocumento::PreVenda, demo::kPrevendaSemCliente);
  EXPECT_TRUE(r.capturado);
  EXPECT_TRUE(r.interrompida);
  EXPECT_THAT(entrada.produtosEntrados(), ElementsAre(QString::fromLatin1(demo::kProductNormal)));
  EXPECT_EQ(status(QString::fromLatin1(demo::kPrevendaSemCliente)), QStringLiteral("F"));
  ASSERT_NE(dialogs.last(), nullptr);
  EXPECT_EQ(dialogs.last()->linha2, QStringLiteral("falha na entrada do item"));
}

TEST_F(Captura, CustomerFailureIsIgnoredForAPreSaleAndEndsADavCapture) {
  entrada.clienteFalha = true;
  const ResultadoCaptura pv = capturar(TipoDocumento::PreVenda, demo::kPrevendaComCliente);
  EXPECT_FALSE(pv.interrompida);
  EXPECT_EQ(entrada.entrados.size(), 2u);
  entrada.entrados.clear();
  const ResultadoCaptura dav = capturar(TipoDocumento::DAV, demo::kDavComCliente);
  EXPECT_TRUE(dav.capturado);
  EXPECT_TRUE(dav.interrompida);
  EXPECT_TRUE(entrada.entrados.empty());
  EXPECT_EQ(status(QString::fromLatin1(demo::kDavComCliente)), QStringLiteral("F"));
}

TEST_F(Captura, OneDocumentOfEachKindPerSale) {
  int escolhas = 0;
  const auto escolher = [&](const char* numero) {
    return [&, numero]() -> std::optional<QString> {
      ++escolhas;
      return codDocumento(*db, QString::fromLatin1(numero));
    };
  };
  EXPECT_TRUE(captura.AbrirPrvenda1Click(escolher(demo::kPrevendaSemCliente)).capturado);
  EXPECT_FALSE(captura.AbrirPrvenda1Click(escolher(demo::kPrevendaComCliente)).capturado);
  EXPECT_EQ(dialogs.last()->linha1, u8("Não é permitido incluir outra pré-venda neste cupom"));
  EXPECT_EQ(escolhas, 1) << "the window is not even shown";
  EXPECT_TRUE(captura.AbrirDAV1Click(escolher(demo::kDavSemCliente)).capturado);
  EXPECT_FALSE(captura.AbrirDAV1Click(escolher(demo::kDavComCliente)).capturado);
  EXPECT_EQ(dialogs.last()->linha1, u8("Não é permitido incluir outro DAV neste cupom"));
  EXPECT_EQ(status(QString::fromLatin1(demo::kPrevendaComCliente)), QStringLiteral("P"));
  // Closing the window without choosing captures nothing.
  entrada.prevenda = QStringLiteral("00");
  EXPECT_FALSE(captura.AbrirPrvenda1Click([] { return std::optional<QString>(); }).capturado);
}

// Two terminals on one database: the second is told, and the first keeps its document.
TEST_F(Captura, TwoTerminalsCannotCaptureTheSameDocument) {
  fb::Database outra;
  outra.attach(db->path());
  ScriptedDialogs dialogs2;
  EntradaGravada entrada2;
  CapturaDocumento captura2(ContextoCaptura{outra, dialogs2, entrada2});
  const QString pv = codDocumento(*db, QString::fromLatin1(demo::kPrevendaSemCliente));

  // The first terminal holds the pre-sale's finalisation (its capture still walking).
  ASSERT_TRUE(captura.FinalizarPrevenda(pv));
  EXPECT_FALSE(captura2.capturar(TipoDocumento::PreVenda, pv).capturado);
  ASSERT_NE(dialogs2.last(), nullptr);
  EXPECT_EQ(dialogs2.last()->linha2, u8("está sendo capturado em outro caixa"));
  EXPECT_EQ(entrada2.prevenda, QStringLiteral("00"));
  EXPECT_TRUE(entrada2.entrados.empty());

  captura.confirmarNoFechamento();
  EXPECT_FALSE(captura2.capturar(TipoDocumento::PreVenda, pv).capturado);
  EXPECT_EQ(dialogs2.last()->linha2, u8("não está pendente"));

  // A DAV is committed at once: the second terminal finds it taken.
  const QString dav = codDocumento(*db, QString::fromLatin1(demo::kDavSemCliente));
  ASSERT_TRUE(capturar(TipoDocumento::DAV, demo::kDavSemCliente).capturado);
  EXPECT_FALSE(captura2.capturar(TipoDocumento::DAV, dav).capturado);
  EXPECT_EQ(entrada2.dav, QStringLiteral("00"));
  // The same when the second had read it as pending before the first took it.
  const QString dav2 = codDocumento(*db, QString::fromLatin1(demo::kDavComCliente));
  ASSERT_TRUE(captura2.FinalizarDAV(dav2));
  EXPECT_THROW(captura.FinalizarDAV(dav2), DocumentoIndisponivel);
  EXPECT_EQ(status(QString::fromLatin1(demo::kDavComCliente)), QStringLiteral("F"));
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
}

TEST_F(Captura, PreSaleFinalisationIsCommittedWhenTheCaptureEnds) {
  const QString pv = codDocumento(*db, QString::fromLatin1(demo::kPrevendaSemCliente));
  ASSERT_TRUE(captura.FinalizarPrevenda(pv));
  EXPECT_EQ(status(QString::fromLatin1(demo::kPrevendaSemCliente)), QStringLiteral("P")) << "not committed yet";
  captura.confirmarNoFechamento();
  EXPECT_EQ(status(QString::fromLatin1(demo::kPrevendaSemCliente)), QStringLiteral("F"));
  captura.confirmarNoFechamento();  // again at the closing: nothing left, no error
}

TEST_F(Captura, AbandonedSalePutsItsDocumentsBackToPendingWithFreshDigests) {
  ASSERT_TRUE(capturar(TipoDocumento::PreVenda, demo::kPrevendaSemCliente).capturado);
  ASSERT_TRUE(capturar(TipoDocumento::DAV, demo::kDavSemCliente).capturado);
  liberarDocumentos(*db, entrada.prevenda, entrada.dav);
  EXPECT_EQ(status(QString::fromLatin1(demo::kPrevendaSemCliente)), QStringLiteral("P"));
  EXPECT_EQ(status(QString::fromLatin1(demo::kDavSemCliente)), QStringLiteral("P"));
  EXPECT_THAT(digestosInvalidos(*db), ::testing::IsEmpty());
  // "00" releases nothing; the document captured by another terminal stays taken.
  liberarDocumentos(*db, QStringLiteral("00"), QStringLiteral("00"));
  EXPECT_EQ(status(QString::fromLatin1(demo::kDavCapturado)), QStringLiteral("F"));
  // A failing release is ignored.
  fb::Database fechado;
  EXPECT_NO_THROW(liberarDocumentos(fechado, QStringLiteral("1001"), QStringLiteral("2001")));
}

TEST(CapturarDav, IsNotDoneAtAPointOfSale) {
  ScriptedDialogs d;
  CapturarDAV1Click(d);
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.last()->linha1, u8("Não pode ser realizado em um ponto de venda"));
}

}  // namespace
