// The NFC-e built for a sale: fields, access key, QR code, numbering per series.
#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/NFCeBuilder.h"
#include "fiscal/nfce/NumeracaoNFCe.h"
#include "store/firebird/Firebird.h"
#include "support/TestDatabase.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

using test::No;

// Builds NFC-e notes from sample sales with MontarNFCe and checks the result field by field.
// montar parses the produced XML into a test::No tree only when assembly succeeded, and also runs
// the schema check and xmllint, so each test reads a note that already passed both. Nota's
// operator[] reads a field by name and grupo returns the i-th group or null; campo accepts that
// null and yields an empty string. Separate tests cover the access key, the version 2 QR code,
// item defaults and tax groups, operator error messages, card brand codes, schema failures naming
// the field, and the per-series numbering kept in TBNFCE_SERIES.
QString campo(const No* pai, const QString& nome) { return pai ? pai->campo(nome) : QString(); }

// doc starts as an empty node, so operator[] and grupo still have a tree to search when assembly
// failed.
struct Nota {
  NFCeMontada m;
  std::shared_ptr<No> doc = std::make_shared<No>();
  const No& raiz() const { return *doc; }
  QString operator[](const char* n) const { return doc->campo(QString::fromLatin1(n)); }
  // Returns null when there are fewer than i+1 elements of that name, e.g. grupo("det", 1) on a
  // one-item sale.
  const No* grupo(const char* n, int i = 0) const {
    auto v = doc->elementos(QString::fromLatin1(n));
    return i < int(v.size()) ? v[i] : nullptr;
  }
};

Nota montar(const NFCeVenda& v) {
  Nota n;
  n.m = MontarNFCe(v);
  EXPECT_TRUE(n.m.ok) << n.m.erroLinha1.toStdString() << " / " << n.m.erroLinha2.toStdString();
  // The tree and the validations run only for a successful note; a failure is already reported by
  // the EXPECT above.
  if (n.m.ok) {
    n.doc = test::lerXml(n.m.xml);
    const ResultadoValidacao r = validarNFCe(n.m.xml);
    EXPECT_TRUE(r.ok) << r.erro.toStdString();
    test::conferirComXmllint(n.m.xml);
  }
  return n;
}

}  // namespace

TEST(NFCeChave, DigitoVerificadorEChaveDe44Digitos) {
  // Key of the manual's example layout: the check digit by modulus 11.
  EXPECT_EQ(digitoChave(QStringLiteral("5206043300991100250655012000000780026730161")), 5);
  const QString chave = chaveAcesso(23, QDate(2026, 12, 14), QStringLiteral("11.222.333/0001-81"), 65, 1, 42, 1, 4321);
  ASSERT_EQ(chave.size(), 44);
  // Traced: 23, the year and month of the date as four digits, the CNPJ with its punctuation
  // removed, 65, series 1 as 001, number 42 as nine digits, emission type 1, and code 4321 as
  // eight digits, which makes the 43 digits before the check digit.
  EXPECT_EQ(chave.left(43), QStringLiteral("2326121122233300018165001000000042100004321"));
  EXPECT_EQ(chave.right(1).toInt(), digitoChave(chave.left(43)));
  // Remainders 0 and 1 give 0: 43 zeros sum to 0.
  EXPECT_EQ(digitoChave(QString(43, u'0')), 0);
}

TEST(NFCeQrCode, Versao2ComHashDoCscSemOCscNoTexto) {
  const QString chave = chaveAcesso(13, QDate(2026, 12, 14), QStringLiteral("11222333000181"), 65, 1, 1, 1, 4321);
  const QString qr = qrCodeV2(QStringLiteral("http://x/consulta"), chave, 2, QStringLiteral("000001"), QStringLiteral("SEGREDO1234"));
  // The data part is the key, QR version 2, tpAmb 2 and the idCSC "000001" without its leading
  // zeros. The hash is the uppercase hex SHA-1 of that data with the CSC appended, so only the
  // hash reveals anything about the CSC.
  const QString dados = chave + QStringLiteral("|2|2|1");
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash((dados + QStringLiteral("SEGREDO1234")).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
  EXPECT_EQ(qr, QStringLiteral("http://x/consulta?p=") + dados + u'|' + hash);
  EXPECT_FALSE(qr.contains(QStringLiteral("SEGREDO")));
}

TEST(NFCeMontagem, HomologacaoComTodosOsGruposValidaNoSchema) {
  NFCeVenda v = test::vendaNFCe(2);
  v.itens[0].DESCRAT = test::decimal("1.00");
  v.descontoVenda = test::decimal("1.00");
  // Payments add up to 10.00 + 9.00 + 1.00 = 20.00 against a note of 19.00, which gives the change
  // of 1.00 checked below.
  v.pagamentos = {{QStringLiteral("dinheiro"), test::decimal("10.00"), {}, {}, {}},
                  {QStringLiteral("CARTAO CREDITO"), test::decimal("9.00"), QStringLiteral("visa"), QStringLiteral("123456"),
                   QStringLiteral("01027058000191")},
                  {QStringLiteral("VALE"), test::decimal("1.00"), {}, {}, {}}};
  // The CPF is given with punctuation and the address has no number, so the note carries digits
  // only and "-" for nro.
  v.destinatario = NFCeDestinatario{QStringLiteral("529.982.247-25"), QStringLiteral("MARIA"),
                                    EnderecoDestinatario{QStringLiteral("RUA A"), QStringLiteral("CENTRO"),
                                                         QStringLiteral("Fortaleza"), 2304400}};
  const Nota n = montar(v);
  ASSERT_TRUE(n.m.ok);
  // Homologation: AM, cUF 13, tpAmb 2, the note is model 65 with emission type normal.
  EXPECT_EQ(n["cUF"], u"13");
  EXPECT_EQ(campo(n.grupo("enderEmit"), QStringLiteral("UF")), u"AM");
  EXPECT_EQ(n["tpAmb"], u"2");
  EXPECT_EQ(n["mod"], u"65");
  EXPECT_EQ(n["tpEmis"], u"1");
  EXPECT_EQ(n["tpImp"], u"4");
  EXPECT_EQ(n["CRT"], u"1");
  EXPECT_EQ(n["cNF"], u"00004321");
  EXPECT_EQ(n.grupo("infNFe")->attribute(QStringLiteral("Id")), QStringLiteral("NFe") + n.m.chave);
  EXPECT_EQ(n.m.chave.left(2), u"13");
  // Buyer with the address of the city table.
  EXPECT_EQ(campo(n.grupo("dest"), QStringLiteral("CPF")), u"52998224725");
  EXPECT_EQ(campo(n.grupo("enderDest"), QStringLiteral("cMun")), u"2304400");
  EXPECT_EQ(campo(n.grupo("enderDest"), QStringLiteral("nro")), u"-");
  EXPECT_EQ(n["indIEDest"], u"9");
  // Totals: 2 × 10.00, discount 1.00 on the sale and as the first item's share.
  EXPECT_EQ(campo(n.grupo("ICMSTot"), QStringLiteral("vProd")), u"20.00");
  EXPECT_EQ(campo(n.grupo("ICMSTot"), QStringLiteral("vDesc")), u"1.00");
  EXPECT_EQ(campo(n.grupo("ICMSTot"), QStringLiteral("vNF")), u"19.00");
  EXPECT_EQ(campo(n.grupo("det", 0), QStringLiteral("vDesc")), u"1.00");
  // The sale discount sits only on the first item, so the second item has no vDesc element at all.
  EXPECT_EQ(n.grupo("det", 1)->quantos(QStringLiteral("vDesc")), 0);
  // Approximate taxes 18 % + 4.2 % of 10.00 per item.
  EXPECT_EQ(campo(n.grupo("det", 0), QStringLiteral("vTotTrib")), u"2.22");
  EXPECT_EQ(campo(n.grupo("ICMSTot"), QStringLiteral("vTotTrib")), u"4.44");
  // infCpl sums both items: 18 % of 20.00 is 3,60 and 4.2 % of 20.00 is 0,84, written with decimal
  // commas.
  EXPECT_EQ(n["infCpl"], u"Mun: R$ 0,00 Est: 3,60 Fed: 0,84 Fonte: IBPT");
  // Payments: cash 01, credit card with its group, other form 99; change 1.00.
  EXPECT_EQ(campo(n.grupo("detPag", 0), QStringLiteral("tPag")), u"01");
  EXPECT_EQ(campo(n.grupo("detPag", 1), QStringLiteral("tPag")), u"03");
  EXPECT_EQ(campo(n.grupo("card"), QStringLiteral("tpIntegra")), u"2");
  EXPECT_EQ(campo(n.grupo("card"), QStringLiteral("tBand")), u"01");
  EXPECT_EQ(campo(n.grupo("card"), QStringLiteral("CNPJ")), u"01027058000191");
  EXPECT_EQ(campo(n.grupo("card"), QStringLiteral("cAut")), u"123456");
  EXPECT_EQ(campo(n.grupo("detPag", 2), QStringLiteral("tPag")), u"99");
  EXPECT_EQ(n["vTroco"], u"1.00");
  EXPECT_EQ(n["modFrete"], u"9");
  // QR code of version 2 on the homologation address; the CSC never in the note.
  EXPECT_TRUE(n["qrCode"].startsWith(urlsConsulta(true).qrCode + QStringLiteral("?p=") + n.m.chave + QStringLiteral("|2|2|1|")));
  EXPECT_FALSE(QString::fromUtf8(n.m.xml).contains(QStringLiteral("0123456789")));
}

TEST(NFCeMontagem, ProducaoNoCearaSemCompradorESemEndereco) {
  NFCeVenda v = test::vendaNFCe();
  // In production with idCSC "000007", the key starts with cUF 23 and the QR data carries tpAmb 1
  // and idCSC 7.
  v.config.homologacao = false;
  v.emitente.nfe = 1;
  v.config.idCSC = QStringLiteral("000007");
  // A registered customer whose city is not in the table: no address.
  v.destinatario = NFCeDestinatario{QStringLiteral("11222333000181"), QStringLiteral("EMPRESA X"), std::nullopt};
  const Nota n = montar(v);
  EXPECT_EQ(n["cUF"], u"23");
  EXPECT_EQ(n["tpAmb"], u"1");
  EXPECT_EQ(campo(n.grupo("dest"), QStringLiteral("CNPJ")), u"11222333000181");
  EXPECT_EQ(n.raiz().quantos(QStringLiteral("enderDest")), 0);
  EXPECT_TRUE(n["qrCode"].startsWith(urlsConsulta(false).qrCode));
  EXPECT_TRUE(n["qrCode"].contains(QStringLiteral("|2|1|7|")));

  // An invalid document: no buyer at all.
  v.destinatario = NFCeDestinatario{QStringLiteral("12345678900"), QStringLiteral("X"), std::nullopt};
  EXPECT_EQ(montar(v).raiz().quantos(QStringLiteral("dest")), 0);
}

TEST(NFCeMontagem, GtinNcmCfopEDefaults) {
  struct Caso {
    const char* barras;
    const char* ean;
  } casos[] = {{"7891000315507", "7891000315507"}, {"0000000000000", "SEM GTIN"}, {"", "SEM GTIN"},
               {"   ", "SEM GTIN"}, {"7891000315508", "SEM GTIN"}};
  for (const Caso& c : casos) {
    NFCeVenda v = test::vendaNFCe();
    v.itens[0].item.BARRAS = QString::fromLatin1(c.barras);
    // With NCM and CFOP emptied, the note falls back to NCM 99 and CFOP 5102.
    v.itens[0].item.NCM.clear();
    v.itens[0].item.CFOP.clear();
    const Nota n = montar(v);
    EXPECT_EQ(n["cEAN"], QString::fromLatin1(c.ean)) << c.barras;
    EXPECT_EQ(n["cEANTrib"], QString::fromLatin1(c.ean)) << c.barras;
    EXPECT_EQ(n["NCM"], u"99");
    EXPECT_EQ(n["CFOP"], u"5102");
  }
}

TEST(NFCeMontagem, CsosnPisCofinsDeCadaSituacao) {
  struct Caso {
    const char* cson;
    bool lido;
    const char* cfop;
    const char* grupo;
    const char* csosn;
    const char* cstPis;
    const char* grupoPis;
  } casos[] = {
      {"0101", true, "5102", "ICMSSN102", "102", "01", "PISAliq"},
      {"0102", true, "5102", "ICMSSN102", "102", "49", "PISOutr"},
      {"0103", true, "5102", "ICMSSN102", "103", "07", "PISNT"},
      {"0400", true, "5102", "ICMSSN102", "400", "04", "PISNT"},
      {"0500", true, "5405", "ICMSSN500", "500", "xx", "PISOutr"},
      {"", false, "5403", "ICMSSN500", "500", "", "PISOutr"},
      {"", false, "5102", "ICMSSN102", "102", "", "PISOutr"},
  };
  // Each case sets CSON, whether the product was read, CFOP, and one CST for both PIS and COFINS.
  // 0101 and 0102 both give CSOSN 102. Without a CSON on an unread product, CFOP 5403 gives 500
  // and 5102 gives 102. An unrecognised CST such as xx, or an empty one, falls into PISOutr.
  for (const Caso& c : casos) {
    NFCeVenda v = test::vendaNFCe();
    CFeItem& it = v.itens[0].item;
    it.CSON = QString::fromLatin1(c.cson);
    it.produtoLido = c.lido;
    it.CFOP = QString::fromLatin1(c.cfop);
    it.CSTPIS = it.CSTCOFINS = QString::fromLatin1(c.cstPis);
    const Nota n = montar(v);
    EXPECT_EQ(n.raiz().quantos(QString::fromLatin1(c.grupo)), 1) << c.cson;
    EXPECT_EQ(n["CSOSN"], QString::fromLatin1(c.csosn)) << c.cson;
    EXPECT_EQ(n.raiz().quantos(QString::fromLatin1(c.grupoPis)), 1) << c.cstPis;
  }
  // PIS 0.65 % of 10.00 under CST 01: 0.065, the item and the total carry 0.06 (ABNT, to even).
  const Nota n = montar(test::vendaNFCe());
  EXPECT_EQ(campo(n.grupo("PISAliq"), QStringLiteral("vPIS")), u"0.06");
  EXPECT_EQ(campo(n.grupo("ICMSTot"), QStringLiteral("vPIS")), u"0.06");
  EXPECT_EQ(campo(n.grupo("COFINSAliq"), QStringLiteral("vCOFINS")), u"0.30");
}

TEST(NFCeMontagem, FalhasComAMensagemDoOperador) {
  NFCeVenda v = test::vendaNFCe();
  // 0900 is not an accepted CSON, so assembly fails with both lines of the operator's message and
  // no XML is checked.
  v.itens[0].item.CSON = QStringLiteral("0900");
  NFCeMontada m = MontarNFCe(v);
  EXPECT_FALSE(m.ok);
  EXPECT_EQ(m.erroLinha1, u"Erro ao gerar a nota");
  EXPECT_EQ(m.erroLinha2, u"Informe um CSOSN válido");

  // A missing environment and the value 2 are refused with the same first line, while 1 is
  // accepted in the production test above.
  for (std::optional<int> nfe : {std::optional<int>(), std::optional<int>(2)}) {
    v = test::vendaNFCe();
    v.emitente.nfe = nfe;
    m = MontarNFCe(v);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.erroLinha1, u"Falta informar o ambiente da NFE");
  }
}

TEST(NFCeMontagem, BandeirasDoCartao) {
  const std::pair<const char*, const char*> casos[] = {
      {"VISA", "01"}, {"visa", "01"}, {"Mastercard", "02"}, {"AMERICAN EXPRESS", "03"}, {"ELO", "06"},
      {"CABAL", "09"}, {"OUTROS", "99"}, {"DESCONHECIDA", "01"}, {"", "01"}};
  // Matching ignores case; an unknown or empty brand name falls back to 01, while OUTROS maps to
  // 99.
  for (const auto& [nome, cod] : casos) EXPECT_EQ(CodigoBandeira(QString::fromLatin1(nome)), QString::fromLatin1(cod)) << nome;
}

TEST(NFCeValidacao, NotaInvalidaNomeiaOCampo) {
  NFCeVenda v = test::vendaNFCe();
  v.emitente.IE = QStringLiteral("X");  // digits only: IE becomes empty, which the schema refuses
  const NFCeMontada m = MontarNFCe(v);
  ASSERT_TRUE(m.ok);
  // Assembly still succeeds; only the schema check catches the empty IE and reports the path
  // emit/IE in campo and at the start of erro.
  const ResultadoValidacao r = validarNFCe(m.xml);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.campo, u"emit/IE");
  EXPECT_TRUE(r.erro.startsWith(QStringLiteral("Campo emit/IE"))) << r.erro.toStdString();

  // A truncated document and an empty buffer are refused without throwing, and the
  // ResultadoValidacao tests false.
  EXPECT_FALSE(validarNFCe("<NFe"));
  EXPECT_FALSE(validarNFCe(""));
}

TEST(NFCeNumeracao, SerieNovaDuplicidadeEFalhaQueGuardaONumero) {
  auto db = test::freshDatabase();
  // Returns -99 when the series has no row, so a missing row is told apart from a stored 0.
  auto armazenado = [&](int serie) {
    fb::Transaction tx(*db);
    fb::Statement st(tx, QStringLiteral("select NUMERO from TBNFCE_SERIES where SERIE = :s"));
    st.set(QStringLiteral("s"), serie);
    auto r = st.first();
    return r ? int(r->integer(QStringLiteral("NUMERO"))) : -99;
  };
  // First note of a new series: the row (series, 0) is made and the note is 1.
  NumeracaoNFCe n(*db, 7);
  // Drawing a number does not store it: the row still holds 0 until ConfirmarNumeroNFCe writes the
  // number and resets numeroNFCe to -1.
  EXPECT_EQ(n.ProximoNumeroNFCe(), u"00000001");
  EXPECT_EQ(armazenado(7), 0);
  n.ConfirmarNumeroNFCe();
  EXPECT_EQ(armazenado(7), 1);
  EXPECT_EQ(n.numeroNFCe(), -1);

  // Duplicate at 41 (stored 40): stored 41, the retry uses 42, success stores 42.
  {
    fb::Transaction tx(*db);
    tx.executeImmediate(QStringLiteral("update TBNFCE_SERIES set NUMERO = 40 where SERIE = 7"));
    tx.commit();
  }
  EXPECT_EQ(n.ProximoNumeroNFCe(), u"00000041");
  // SaltarNumeroNFCe stores the drawn number as used, so the next draw moves past the duplicate.
  n.SaltarNumeroNFCe();
  EXPECT_EQ(armazenado(7), 41);
  EXPECT_EQ(n.ProximoNumeroNFCe(), u"00000042");
  // Another rejection leaves 42 drawn: the next sale uses 42 again.
  EXPECT_EQ(n.ProximoNumeroNFCe(), u"00000042");
  n.ConfirmarNumeroNFCe();
  EXPECT_EQ(armazenado(7), 42);
  // Once 42 is confirmed, the next draw is the stored value plus one.
  EXPECT_EQ(n.ProximoNumeroNFCe(), u"00000043");
}
