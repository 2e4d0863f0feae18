// The product search (modes, ticks, locating in the result), its window, and
// the price consultation, on the demo shop with a few products of their own.
#include "support/Modal.h"
#include "support/TextoVisivel.h"
#include "terminal/Casa.h"
#include "terminal/PesquisaProduto.h"
#include "terminal/ui/FrmConsultaPreco.h"
#include "terminal/ui/FrmPesquisaProduto.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using ::testing::ElementsAreArray;

// Products of the test: a common one, one of each excluded kind, one without
// stock, one with negative stock, and one whose description only contains the
// word searched.
struct ProdutoTeste {
  const char* cod;
  const char* descricao;
  // Three 'S'/'N' characters, one per column in the order of this comment, split by position in
  // SetUpTestSuite.
  const char* flags;  // MATPRIMA, ITEMCONSUMO, IMOBILIZADO
  // Zero inserts no TBESTOQUESDET row at all, rather than a row of quantity zero.
  int estoque;        // 0 = no movement
};
// The tests expect results by these codes. 00900007 is the only one whose description does not
// start with ZZTESTE, so ComecaCom and Contem differ on it.
const ProdutoTeste kProdutos[] = {
    {"00900001", "ZZTESTE ALFA COMUM", "NNN", 5},
    {"00900002", "ZZTESTE BETA MATERIA", "SNN", 5},
    {"00900003", "ZZTESTE GAMA CONSUMO", "NSN", 5},
    {"00900004", "ZZTESTE DELTA IMOBILIZADO", "NNS", 5},
    {"00900005", "ZZTESTE EPSILON SEM ESTOQUE", "NNN", 0},
    {"00900006", "ZZTESTE ZETA NEGATIVO", "NNN", -3},
    {"00900007", "XX ZZTESTE OMEGA", "NNN", 5},
};

// One database per suite, built from the demo template and seeded once. Each test runs in its own
// transaction tx_ on it. Tests that change data roll tx_ back explicitly.
class Pesquisa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // release() hands the database to the raw static pointer, which TearDownTestSuite deletes.
    db_ = test::freshDatabase(test::demoTemplate()).release();
    fb::Transaction tx(*db_);
    // Both statements are prepared once and run again for each product with their parameters
    // rebound.
    fb::Statement p(tx, QStringLiteral(
                            "insert into TBPRODUTOS (COD, DESCRICAO, BARRAS, REFERENCIA, UND, PRECO, "
                            "MATPRIMA, ITEMCONSUMO, IMOBILIZADO, GRADE, ATIVO) values (:COD, :DSC, :BAR, "
                            ":REF, 'UN', 2.5, :MP, :IC, :IM, 'N', 'S')"));
    fb::Statement e(tx, QStringLiteral("insert into TBESTOQUESDET (PRODUTO, ESTOQUE, DATA, HORA) values "
                                       "(:COD, :EST, '2024-01-01', '08:00:00')"));
    // n numbers the products from 1 and builds their barcode and reference. For example, the
    // seventh gets "789000000" + "0007" = 7890000000007 and ZREF-7, which the locate and price
    // tests look up.
    int n = 0;
    for (const ProdutoTeste& t : kProdutos) {
      const QString f = QString::fromLatin1(t.flags);
      ++n;
      p.set(QStringLiteral("COD"), t.cod)
          .set(QStringLiteral("DSC"), t.descricao)
          .set(QStringLiteral("BAR"), QStringLiteral("789000000%1").arg(n, 4, 10, QLatin1Char('0')))
          .set(QStringLiteral("REF"), QStringLiteral("ZREF-%1").arg(n))
          .set(QStringLiteral("MP"), f.mid(0, 1))
          .set(QStringLiteral("IC"), f.mid(1, 1))
          .set(QStringLiteral("IM"), f.mid(2, 1))
          .execute();
      if (t.estoque != 0) e.set(QStringLiteral("COD"), t.cod).set(QStringLiteral("EST"), t.estoque).execute();
    }
    // More lines than one lot: "ZZLOTE 001" .. "ZZLOTE 095", read as the grid needs them.
    for (int i = 1; i <= 95; ++i) {
      // The codes run 00910001 to 00910095, and the descriptions count down. i=1 gives "ZZLOTE
      // 095" and i=95 gives "ZZLOTE 001", so description order is the reverse of code order.
      const QString cod = QStringLiteral("0091%1").arg(i, 4, 10, QLatin1Char('0'));
      p.set(QStringLiteral("COD"), cod)
          .set(QStringLiteral("DSC"), QStringLiteral("ZZLOTE %1").arg(96 - i, 3, 10, QLatin1Char('0')))
          .set(QStringLiteral("BAR"), QString())
          .set(QStringLiteral("REF"), QString())
          .set(QStringLiteral("MP"), QStringLiteral("N"))
          .set(QStringLiteral("IC"), QStringLiteral("N"))
          .set(QStringLiteral("IM"), QStringLiteral("N"))
          .execute();
      // Each lot product gets stock 1, so the default filter keeps all 95.
      e.set(QStringLiteral("COD"), cod).set(QStringLiteral("EST"), 1).execute();
    }
    tx.commit();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // Reduces a result to its codes, in result order, for whole-list comparisons.
  static QStringList codigos(const std::vector<LinhaProduto>& linhas) {
    QStringList c;
    for (const LinhaProduto& l : linhas) c << l.cod;
    return c;
  }

  static fb::Database* db_;
  // Initialised from db_, so it needs SetUpTestSuite to have run. A new transaction is created for
  // each test object.
  fb::Transaction tx_{*db_};
};
fb::Database* Pesquisa::db_ = nullptr;

struct CasoBusca {
  ModoPesquisa modo;
  const char* texto;
  FiltroPesquisa filtro;
  std::vector<const char*> esperado;
};

TEST_F(Pesquisa, ModosETicksEscolhemAsLinhas) {
  const FiltroPesquisa nada;
  // The first field is the "em falta" tick. The other three let the excluded kinds through, as
  // tudo admits 00900002 to 00900004.
  const FiltroPesquisa tudo{false, true, true, true};
  const FiltroPesquisa falta{true, false, false, false};
  // Results come in description order. "XX ZZTESTE OMEGA" precedes "ZZTESTE ALFA", and with tudo
  // the order is ALFA, BETA, DELTA, GAMA, which gives codes 0001, 0002, 0004, 0003.
  const CasoBusca casos[] = {
      // Only lines with stock, none of the excluded kinds.
      {ModoPesquisa::ComecaCom, "ZZTESTE", nada, {"00900001"}},
      {ModoPesquisa::ComecaCom, "zzteste a", nada, {"00900001"}},
      {ModoPesquisa::Contem, "ZZTESTE", nada, {"00900007", "00900001"}},
      {ModoPesquisa::TerminaCom, "OMEGA", nada, {"00900007"}},
      {ModoPesquisa::TerminaCom, "ZZTESTE", nada, {}},
      {ModoPesquisa::ComecaCom, "ZZTESTE", tudo, {"00900001", "00900002", "00900004", "00900003"}},
      // "em falta" ticked before the search: stock >= 0.
      {ModoPesquisa::ComecaCom, "ZZTESTE", falta, {"00900001", "00900005"}},
      {ModoPesquisa::Contem, "NADA DISSO EXISTE", nada, {}},
  };
  for (const CasoBusca& c : casos) {
    SCOPED_TRACE(c.texto);
    // A new search object for each case, so no mode, filter or result carries over from the
    // previous case.
    PesquisaProduto p(tx_);
    p.setModo(c.modo);
    p.setFiltro(c.filtro);
    const int linha = p.pesquisar(QString::fromLatin1(c.texto));
    QStringList esperado;
    for (const char* e : c.esperado) esperado << QString::fromLatin1(e);
    EXPECT_EQ(codigos(p.linhas()), esperado);
    // pesquisar returns the row it selects: 0 when there is any line, -1 when there is none.
    EXPECT_EQ(linha, esperado.isEmpty() ? -1 : 0);
  }
}

// Toggling "em falta" after a search reruns it with every stock level. 00900006, with stock -3,
// then comes too, unlike the filter set before the search in the previous test. Unticking goes
// back to lines with stock only.
TEST_F(Pesquisa, EmFaltaRefazComTodoEstoque) {
  PesquisaProduto p(tx_);
  p.pesquisar(QStringLiteral("ZZTESTE"));
  p.alternarEmFalta(true);
  EXPECT_EQ(codigos(p.linhas()), (QStringList{"00900001", "00900005", "00900006"}));
  p.alternarEmFalta(false);
  EXPECT_EQ(codigos(p.linhas()), QStringList{"00900001"});
  // The mode changes and the search runs again.
  p.setModo(ModoPesquisa::Contem);
  // refazer reruns the last text, here under the new mode.
  p.refazer();
  EXPECT_EQ(codigos(p.linhas()), (QStringList{"00900007", "00900001"}));
}

// The 95 ZZLOTE lines arrive in lots of kLote. pesquisar reads the first lot, and each buscarMais
// returns how many lines it added. The third call brings the remainder, 95 - 2*kLote, and after
// that it returns 0.
TEST_F(Pesquisa, LinhasLidasEmLotesNaOrdemDaDescricao) {
  PesquisaProduto p(tx_);
  p.pesquisar(QStringLiteral("ZZLOTE"));
  EXPECT_EQ(p.linhas().size(), size_t(PesquisaProduto::kLote));
  EXPECT_TRUE(p.temMais());
  EXPECT_EQ(p.buscarMais(), PesquisaProduto::kLote);
  EXPECT_EQ(p.buscarMais(), 95 - 2 * PesquisaProduto::kLote);
  EXPECT_FALSE(p.temMais());
  EXPECT_EQ(p.buscarMais(), 0);
  ASSERT_EQ(p.linhas().size(), 95u);
  for (size_t i = 0; i < p.linhas().size(); ++i)
    EXPECT_EQ(p.linhas()[i].descricao, QStringLiteral("ZZLOTE %1").arg(i + 1, 3, 10, QLatin1Char('0')));
  // A new search starts over.
  p.pesquisar(QStringLiteral("ZZLOTE 09"));
  // "ZZLOTE 09" matches 090 to 095, fewer lines than a lot, so nothing is left to read.
  EXPECT_EQ(p.linhas().size(), 6u);  // 090 .. 095
  EXPECT_FALSE(p.temMais());
}

TEST_F(Pesquisa, LinhaDeGradeTrazCodGrade) {
  PesquisaProduto p(tx_);
  // The demo grade product yields one line per grade item, each under the same cod with a
  // non-empty codGrade.
  p.pesquisar(QStringLiteral("CAMISETA BASICA ALGODAO VENTARA"));
  ASSERT_FALSE(p.linhas().empty());
  for (const LinhaProduto& l : p.linhas()) {
    EXPECT_EQ(l.cod, QLatin1String(demo::kProductGrade));
    EXPECT_FALSE(l.codGrade.isEmpty());
    EXPECT_GE(l.estoque, Decimal::fromRaw(100));
  }
}

TEST_F(Pesquisa, TextoSemLetrasLocalizaNoResultado) {
  PesquisaProduto p(tx_);
  p.setModo(ModoPesquisa::Contem);
  p.pesquisar(QStringLiteral("ZZTESTE"));
  // In Contem mode the result is 00900007 at row 0 and 00900001 at row 1.
  ASSERT_EQ(p.linhas().size(), 2u);
  // No letter or digit: not a new search; nothing located, the result stays.
  EXPECT_EQ(p.pesquisar(QStringLiteral(" -.- ")), -1);
  EXPECT_EQ(p.linhas().size(), 2u);
  EXPECT_EQ(p.texto(), QStringLiteral("ZZTESTE"));
  // Barcode, then reference, then the code padded to 8.
  EXPECT_EQ(p.localizar(QStringLiteral("7890000000001")), 1);
  EXPECT_EQ(p.localizar(QStringLiteral("ZREF-7")), 0);
  EXPECT_EQ(p.localizar(QStringLiteral("900001")), 1);
  EXPECT_EQ(p.localizar(QStringLiteral("900002")), -1);
  EXPECT_EQ(p.localizar(QString()), -1);
}

TEST_F(Pesquisa, QualquerTextoDaNadaOuLinhas) {
  // Odd inputs: a 300-character text, a quote followed by a statement, LIKE wildcards, accents, a
  // character outside the basic plane, and a backslash. Each must neither throw nor exceed
  // kMaxLinhas.
  const QString textos[] = {QString(300, u'A'),   QStringLiteral("O'BRIEN; DROP TABLE TBPRODUTOS"),
                            QStringLiteral("%"),  QStringLiteral("_"),
                            QStringLiteral("ÇÃO"), QString(QChar(0x1F600)) + u'A',
                            QStringLiteral("\\")};
  for (ModoPesquisa m : {ModoPesquisa::ComecaCom, ModoPesquisa::Contem, ModoPesquisa::TerminaCom}) {
    for (const QString& t : textos) {
      PesquisaProduto p(tx_);
      p.setModo(m);
      EXPECT_NO_THROW(p.pesquisar(t));
      EXPECT_LE(p.linhas().size(), size_t(PesquisaProduto::kMaxLinhas));
    }
  }
  // The products are all still there.
  PesquisaProduto p(tx_);
  p.pesquisar(QStringLiteral("ZZTESTE"));
  // Still exactly one ZZTESTE line under the default filter, so none of the texts above changed
  // the table.
  EXPECT_EQ(p.linhas().size(), 1u);
}

TEST_F(Pesquisa, ModoPadraoDaLoja) {
  const struct {
    const char* valor;
    ModoPesquisa modo;
  } casos[] = {{"1", ModoPesquisa::ComecaCom}, {"2", ModoPesquisa::Contem}, {"3", ModoPesquisa::TerminaCom},
               {"0", ModoPesquisa::ComecaCom}, {"9", ModoPesquisa::ComecaCom}, {"null", ModoPesquisa::ComecaCom}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    // The value is spliced in as an SQL literal, so "null" stores a null. The change stays inside
    // tx_ and is rolled back at the end.
    fb::Statement(tx_, QStringLiteral("update TBOPCOESGERAIS set PESQUISA_PADRAO = %1").arg(QLatin1String(c.valor)))
        .execute();
    EXPECT_EQ(PesquisaProduto::modoPadrao(tx_), c.modo);
  }
  tx_.rollback();
}

// A code is padded before lookup, so "1" finds the same product as "00000001". A barcode must
// match whole. A reference is compared as a literal, so a quoted expression and an empty text both
// find nothing.
TEST_F(Pesquisa, ConsultaDePrecoPorColuna) {
  const struct {
    ColunaConsulta coluna;
    const char* texto;
    const char* cod;  // nullptr: not found
  } casos[] = {
      {ColunaConsulta::Codigo, "1", demo::kProductNormal},
      {ColunaConsulta::Codigo, "00000001", demo::kProductNormal},
      {ColunaConsulta::Codigo, "123456789", nullptr},
      {ColunaConsulta::Barras, demo::kBarcodeNormal, demo::kProductNormal},
      {ColunaConsulta::Barras, "1", nullptr},
      {ColunaConsulta::Barras, "78912340000190000000", nullptr},
      {ColunaConsulta::Referencia, "ZREF-1", "00900001"},
      {ColunaConsulta::Referencia, "' or ''='", nullptr},
      {ColunaConsulta::Referencia, "", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto p = consultarPreco(tx_, c.coluna, QString::fromLatin1(c.texto));
    if (!c.cod) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cod, QLatin1String(c.cod));
  }
  auto arroz = consultarPreco(tx_, ColunaConsulta::Codigo, QStringLiteral("1"));
  ASSERT_TRUE(arroz);
  EXPECT_EQ(arroz->descricao, QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRAO 1KG"));
  // The raw value 64900 is the one the price window shows as "R$ 6,49" for the same product.
  EXPECT_EQ(arroz->preco, Decimal::fromRaw(64900));
}

// ---- the word index of the descriptions ----

// A shop of its own: accents, equal descriptions registered out of code order,
// repeated and long words, wildcard characters in descriptions, and 3 100
// products whose words ("ZZPECA", "ZZPECAS", "ZZPECAX") make a piece too
// common to sort.
class PesquisaPalavras : public ::testing::Test {
 protected:
  // Its own database, so the 3 100 extra products do not disturb the other suite. ZZDUP IGUAL is
  // registered as 0003, 0001, 0002, and 0002 has no stock, so all three come only with "em falta".
  static void SetUpTestSuite() {
    db_ = test::freshDatabase(test::demoTemplate()).release();
    fb::Transaction tx(*db_);
    fb::Statement p(tx, QStringLiteral("insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO, GRADE, ATIVO) "
                                       "values (:COD, :DSC, 'UN', 1, 'N', :ATIVO)"));
    fb::Statement e(tx, QStringLiteral("insert into TBESTOQUESDET (PRODUTO, ESTOQUE, DATA, HORA) values "
                                       "(:COD, :EST, '2024-01-01', '08:00:00')"));
    const struct {
      const char* cod;
      const char* descricao;
      int estoque;
    } produtos[] = {
        {"00950003", "ZZDUP IGUAL", 2},  {"00950001", "ZZDUP IGUAL", 2},
        {"00950002", "ZZDUP IGUAL", 0},  {"00950004", "ZZ ARARA ARARA", 1},
        {"00950005", "ZZ ARAR ARA", 1},  {"00950006", "MAÇÃO AÇÃO ZZ", 1},
        {"00950007", "CAFÉ ZZ", 1},      {"00950008", "ZZ CONTRAINDICACOESEXTRALONGAS 10%", 1},
        {"00950009", "ZZ A_B 50%", 1},   {"00950010", "ZZ BB", 1},
        {"00950011", "ZZ PARAFUSO SEXTAVADO", 1}, {"00950012", "ZZ ARARA ARAR", 1},
        {"00950013", "ZZ ESPACO ", 1},   {"00950014", "zz minusculo", 1},
    };
    for (const auto& t : produtos) {
      p.set(QStringLiteral("COD"), t.cod)
          .set(QStringLiteral("DSC"), QString::fromUtf8(t.descricao))
          .set(QStringLiteral("ATIVO"), QStringLiteral("S"))
          .execute();
      if (t.estoque) e.set(QStringLiteral("COD"), t.cod).set(QStringLiteral("EST"), t.estoque).execute();
    }
    const char* pecas[] = {"ZZPECA", "ZZPECAS", "ZZPECAX"};
    // The word is pecas[i % 3]: remainder 0 gives ZZPECA, 1 ZZPECAS, 2 ZZPECAX. The suffix counts
    // down, so i=1 gives "ZZPECAS K3100". Every seventh product is inactive, and each plain ZZPECA
    // has no stock.
    for (int i = 1; i <= 3100; ++i) {
      const QString cod = QStringLiteral("0096%1").arg(i, 4, 10, QLatin1Char('0'));
      p.set(QStringLiteral("COD"), cod)
          .set(QStringLiteral("DSC"), QStringLiteral("%1 K%2").arg(QLatin1String(pecas[i % 3])).arg(3101 - i))
          .set(QStringLiteral("ATIVO"), i % 7 ? QStringLiteral("S") : QStringLiteral("N"))
          .execute();
      if (i % 3) e.set(QStringLiteral("COD"), cod).set(QStringLiteral("EST"), 1).execute();
    }
    tx.commit();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // Every line read (all lots), as code + grade item.
  static QStringList ler(PesquisaProduto& p) {
    while (p.temMais()) p.buscarMais();
    QStringList l;
    for (const LinhaProduto& x : p.linhas()) l << x.cod + u'/' + x.codGrade;
    return l;
  }
  // Catalogo: the catalogue in memory (the default); Palavras: the word index;
  // Varredura: the walk over the description index, the reference.
  enum class Via { Catalogo, Palavras, Varredura };
  // Varredura turns off both the word index and the catalogue. Palavras turns on the index only.
  // Catalogo turns on both. usou reports the path actually taken. tx, when given, replaces tx_ so
  // the catalogue test can search through another transaction.
  QStringList buscar(ModoPesquisa modo, const QString& texto, const FiltroPesquisa& filtro, Via via,
                     bool* usou = nullptr, fb::Transaction* tx = nullptr) {
    PesquisaProduto p(tx ? *tx : tx_);
    p.setModo(modo);
    p.setFiltro(filtro);
    p.setUsarPalavras(via != Via::Varredura);
    p.setUsarCatalogo(via == Via::Catalogo);
    p.pesquisar(texto);
    if (usou) *usou = via == Via::Catalogo ? p.usouCatalogo() : p.usouPalavras();
    return ler(p);
  }
  // Returns column N of the first row, or -1 when the query returns no row.
  static int64_t contar(fb::Transaction& tx, const QString& sql) {
    fb::Statement st(tx, sql);
    auto r = st.first();
    return r ? r->integer(QStringLiteral("N")) : -1;
  }

  static fb::Database* db_;
  fb::Transaction tx_{*db_};
};
fb::Database* PesquisaPalavras::db_ = nullptr;

TEST_F(PesquisaPalavras, TrechoDoPadrao) {
  const struct {
    const char* padrao;
    const char* trecho;  // "" = the index does not serve it
  } casos[] = {
      {"%ABC%", "ABC"},          {"%PARAFUSO SEXT%", "PARAFUSO"}, {"%ABC DEF%", "ABC"},
      {"%A_BCD%", "BCD"},        {"%AB CD%", ""},                 {"%A%", ""},
      {"ABC%", ""},              {"AB%CDEF%", ""},                {"_XYZW%", "XYZW"},
      {"%XY%ZW%", ""},           {"%AÇÃO", "AÇÃO"},               {"%", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.padrao);
    EXPECT_EQ(PesquisaProduto::trechoDoIndice(QString::fromUtf8(c.padrao)), QString::fromUtf8(c.trecho));
  }
}

// The word index gives exactly the lines of the walk over the descriptions, in
// the same order, for each mode and tick.
TEST_F(PesquisaPalavras, MesmasLinhasQueAVarredura) {
  const struct {
    ModoPesquisa modo;
    const char* texto;
    bool indice;  // served by the word index
    int minimo;   // lines at least (with "em falta")
  } casos[] = {
      {ModoPesquisa::Contem, "RARA", true, 1},            // middle of a word, repeated word
      {ModoPesquisa::Contem, "ARA", true, 2},             // several words: ARARA, ARAR, ARA
      {ModoPesquisa::Contem, "ARAR", true, 3},            // two words, one product has both
      {ModoPesquisa::Contem, "RAR ARA", true, 1},         // across two words
      {ModoPesquisa::Contem, "ÇÃO", true, 1},             // accents
      {ModoPesquisa::Contem, "çÃo aç", true, 1},          // upper-cased first
      {ModoPesquisa::Contem, "AFÉ", true, 1},
      {ModoPesquisa::Contem, "IGUAL", true, 3},           // equal descriptions: by code
      {ModoPesquisa::Contem, "DUP IGU", true, 3},
      {ModoPesquisa::Contem, "RAINDICACOESEXTRALONGA", true, 1},
      {ModoPesquisa::Contem, "SEXTA", true, 1},
      {ModoPesquisa::Contem, "QQXZWK", true, 0},          // nothing
      {ModoPesquisa::Contem, "ARA QQXZWK", true, 0},
      {ModoPesquisa::Contem, "A_B", false, 1},            // "_" is a wildcard; pieces too short
      {ModoPesquisa::Contem, "10%", false, 1},
      {ModoPesquisa::Contem, "50%", false, 1},
      {ModoPesquisa::Contem, "ZZ%FUSO", true, 1},
      {ModoPesquisa::Contem, "A", false, 10},             // 1-2 characters: the walk
      {ModoPesquisa::Contem, "BB", false, 1},
      {ModoPesquisa::Contem, "ZZPECAS", true, 400},       // one word, many products
      {ModoPesquisa::Contem, "ZZPEC", true, 500},         // several words, too many to sort
      {ModoPesquisa::Contem, "ZZPECAX K1", true, 100},    // one word
      {ModoPesquisa::Contem, "PECA K10", true, 5},
      {ModoPesquisa::Contem, "CAMISETA", true, 1},        // grade lines of the demo shop
      {ModoPesquisa::TerminaCom, "ARARA", true, 1},
      {ModoPesquisa::TerminaCom, "ARA", true, 2},
      {ModoPesquisa::TerminaCom, "ZZ", false, 2},
      {ModoPesquisa::TerminaCom, "ÇÃO", true, 0},
      {ModoPesquisa::ComecaCom, "ZZ ARA", false, 2},      // literal start: the description index
      {ModoPesquisa::ComecaCom, "%IGUAL", true, 3},
      {ModoPesquisa::Contem, "O ", false, 2},             // trailing spaces count
      {ModoPesquisa::TerminaCom, "ESPACO", true, 0},
      {ModoPesquisa::TerminaCom, "O ", false, 1},
      {ModoPesquisa::Contem, "Q9 Z", false, 0},           // short pieces, no match
      {ModoPesquisa::Contem, "Z_A", false, 2},
  };
  // The default filter, "em falta", and the three excluded kinds let through.
  const FiltroPesquisa filtros[] = {{}, {true, false, false, false}, {false, true, true, true}};
  for (const auto& c : casos) {
    for (const FiltroPesquisa& f : filtros) {
      SCOPED_TRACE(QStringLiteral("%1 mode %2 falta %3").arg(QString::fromUtf8(c.texto)).arg(int(c.modo)).arg(f.emFalta).toStdString());
      bool usou = false;
      const QString texto = QString::fromUtf8(c.texto);
      const QStringList comIndice = buscar(c.modo, texto, f, Via::Palavras, &usou);
      const QStringList varredura = buscar(c.modo, texto, f, Via::Varredura);
      EXPECT_EQ(usou, c.indice);
      EXPECT_EQ(comIndice, varredura);
      // The minimum applies only under "em falta".
      if (f.emFalta) EXPECT_GE(comIndice.size(), c.minimo);
      // The catalogue serves every pattern without a literal start, with the same lines.
      const QStringList comCatalogo = buscar(c.modo, texto, f, Via::Catalogo, &usou);
      // The catalogue is used in every mode except ComecaCom with a literal first character.
      EXPECT_EQ(usou, c.modo != ModoPesquisa::ComecaCom || texto.startsWith(u'%'));
      EXPECT_EQ(comCatalogo, varredura);
    }
  }
  // Equal descriptions come by code whatever the order they were registered in.
  const FiltroPesquisa falta{true, false, false, false};
  EXPECT_EQ(buscar(ModoPesquisa::Contem, QStringLiteral("IGUAL"), falta, Via::Catalogo),
            (QStringList{"00950001/", "00950002/", "00950003/"}));
  // Inactive products never come (every 7th "ZZPECA"), nor the ones without stock.
  const QStringList pecas = buscar(ModoPesquisa::Contem, QStringLiteral("ZZPECAS K1"), {}, Via::Catalogo);
  for (const QString& l : pecas) {
    // Characters 4 to 7 of "0096iiii/" give back i, so inactive products (i divisible by 7) and
    // those without stock (i divisible by 3) must be absent.
    const int i = l.mid(4, 4).toInt();
    EXPECT_TRUE(i % 7 && i % 3) << l.toStdString();
  }
}

// The trigger keeps the index as products are registered, renamed and removed.
TEST_F(PesquisaPalavras, GatilhoAcompanhaOCadastro) {
  auto executar = [&](const QString& sql) { fb::Statement(tx_, sql).execute(); };
  const FiltroPesquisa falta{true, false, false, false};
  // Each lookup also checks that the catalogue in the same transaction agrees with the word index.
  auto achar = [&](const char* texto) {
    const QStringList palavras = buscar(ModoPesquisa::Contem, QString::fromUtf8(texto), falta, Via::Palavras);
    EXPECT_EQ(buscar(ModoPesquisa::Contem, QString::fromUtf8(texto), falta, Via::Catalogo), palavras) << texto;
    return palavras;
  };
  // The second product starts with a null description, which later gains one.
  executar(QStringLiteral("insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO) values ('00970001', 'ZZNOVO QUILOMBOZ', 'UN', 1)"));
  executar(QStringLiteral("insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO) values ('00970002', null, 'UN', 1)"));
  EXPECT_EQ(achar("LOMBOZ"), QStringList{"00970001/"});
  // A price change leaves the description's words in place. A rename drops the old words, and a
  // change of code moves the entry to the new code.
  executar(QStringLiteral("update TBPRODUTOS set PRECO = 2 where COD = '00970001'"));
  EXPECT_EQ(achar("LOMBOZ"), QStringList{"00970001/"});
  executar(QStringLiteral("update TBPRODUTOS set DESCRICAO = 'ZZNOVO XILOFONE' where COD = '00970001'"));
  EXPECT_TRUE(achar("LOMBOZ").isEmpty());
  EXPECT_EQ(achar("LOFON"), QStringList{"00970001/"});
  executar(QStringLiteral("update TBPRODUTOS set COD = '00970003' where COD = '00970001'"));
  EXPECT_EQ(achar("LOFON"), QStringList{"00970003/"});
  executar(QStringLiteral("update TBPRODUTOS set DESCRICAO = 'ZZNOVO XILOFONE' where COD = '00970002'"));
  EXPECT_EQ(achar("LOFON"), (QStringList{"00970002/", "00970003/"}));
  executar(QStringLiteral("delete from TBPRODUTOS where COD = '00970003'"));
  EXPECT_EQ(achar("LOFON"), QStringList{"00970002/"});
  // A direct count proves the delete leaves no index rows for the code. Everything is rolled back
  // at the end.
  EXPECT_EQ(contar(tx_, QStringLiteral("select count(*) N from TBPRODPALAVRAS where PRODUTO = '00970003'")), 0);
  tx_.rollback();
}

// The catalogue in memory follows what other transactions commit (and only that),
// and is read again only when something changed.
TEST_F(PesquisaPalavras, CatalogoSegueOQueOutrasGravam) {
  const FiltroPesquisa falta{true, false, false, false};
  auto achar = [&](const char* texto, fb::Transaction& tx) {
    bool usou = false;
    const QStringList l = buscar(ModoPesquisa::Contem, QString::fromUtf8(texto), falta, Via::Catalogo, &usou, &tx);
    EXPECT_TRUE(usou) << texto;
    EXPECT_EQ(l, buscar(ModoPesquisa::Contem, QString::fromUtf8(texto), falta, Via::Varredura, nullptr, &tx)) << texto;
    return l;
  };
  auto executar = [](fb::Transaction& tx, const QString& sql) { fb::Statement(tx, sql).execute(); };
  // leitura does every search and outra every write. After each commit of outra, leitura must see
  // the change, and the walk in leitura must agree with the catalogue.
  fb::Transaction leitura(*db_);
  EXPECT_TRUE(achar("LOMBOW", leitura).isEmpty());
  // leiturasDoCatalogo is read through the class, not an instance, so separate search objects
  // share the count. An unchanged database must not raise it.
  const int leituras = PesquisaProduto::leiturasDoCatalogo();
  EXPECT_TRUE(achar("Q9", leitura).isEmpty());
  EXPECT_EQ(PesquisaProduto::leiturasDoCatalogo(), leituras);  // nothing changed: not read again

  // A change not yet committed is not seen; once committed it is.
  fb::Transaction outra(*db_);
  executar(outra, QStringLiteral("insert into TBPRODUTOS (COD, DESCRICAO, UND, PRECO) values ('00980001', 'ZZ QUILOMBOW', 'UN', 1)"));
  EXPECT_TRUE(achar("LOMBOW", leitura).isEmpty());
  outra.commit();
  EXPECT_EQ(achar("LOMBOW", leitura), QStringList{"00980001/"});
  // A change of kind alone, with no new words, also reaches the catalogue: with raw material
  // excluded by this filter, the line disappears.
  executar(outra, QStringLiteral("update TBPRODUTOS set MATPRIMA = 'S' where COD = '00980001'"));
  outra.commit();
  EXPECT_TRUE(achar("LOMBOW", leitura).isEmpty());
  executar(outra, QStringLiteral("update TBPRODUTOS set MATPRIMA = 'N', DESCRICAO = 'ZZ QUILOMBOX' where COD = '00980001'"));
  outra.commit();
  EXPECT_TRUE(achar("LOMBOW", leitura).isEmpty());
  EXPECT_EQ(achar("LOMBOX", leitura), QStringList{"00980001/"});

  // Its own change is seen at once, and gone once undone.
  executar(leitura, QStringLiteral("update TBPRODUTOS set DESCRICAO = 'ZZ QUILOMBOY' where COD = '00980001'"));
  EXPECT_EQ(achar("LOMBOY", leitura), QStringList{"00980001/"});
  leitura.rollback();
  EXPECT_TRUE(achar("LOMBOY", leitura).isEmpty());
  EXPECT_EQ(achar("LOMBOX", leitura), QStringList{"00980001/"});

  executar(outra, QStringLiteral("delete from TBPRODUTOS where COD = '00980001'"));
  outra.commit();
  EXPECT_TRUE(achar("LOMBOX", leitura).isEmpty());
}

// An older database gets its index from the upgrade; applying it again adds nothing.
TEST_F(PesquisaPalavras, AtualizacaoPreencheOIndiceUmaVez) {
  // A separate fresh database, because both index tables are emptied and refilled.
  auto db = test::freshDatabase(test::demoTemplate());
  int64_t antes = 0;
  {
    fb::Transaction tx(*db);
    antes = contar(tx, QStringLiteral("select count(*) N from TBPRODPALAVRAS"));
    ASSERT_GT(antes, 0);
    fb::Statement(tx, QStringLiteral("delete from TBPRODPALAVRAS")).execute();
    fb::Statement(tx, QStringLiteral("delete from TBPALAVRAS")).execute();
    tx.commit();
  }
  for (int vez = 0; vez < 2; ++vez) {
    // Each pass of the builtin scripts must bring the count back to exactly its original value.
    // The second pass must add nothing, and the index must then serve "RANCO TIPO" with the
    // catalogue off.
    SchemaApplier(*db).apply(SchemaApplier::builtinScripts());
    fb::Transaction tx(*db);
    EXPECT_EQ(contar(tx, QStringLiteral("select count(*) N from TBPRODPALAVRAS")), antes);
    PesquisaProduto p(tx);
    p.setModo(ModoPesquisa::Contem);
    p.setUsarCatalogo(false);
    p.pesquisar(QStringLiteral("RANCO TIPO"));
    EXPECT_TRUE(p.usouPalavras());
    EXPECT_TRUE(std::any_of(p.linhas().begin(), p.linhas().end(),
                            [](const LinhaProduto& l) { return l.cod == QLatin1String(demo::kProductNormal); }));
  }
}

// ---- windows ----

TEST_F(Pesquisa, JanelaBuscaEscolheComTeclado) {
  // Scripted answers are consumed in order, one per input box the window opens.
  ScriptedDialogs dialogs;
  dialogs.answerInput(QStringLiteral("zzteste"));  // the box opened 50 ms after showing
  dialogs.answerInput(QStringLiteral("ZZTESTE"));  // after F6 nothing is asked; 'Z' typed opens it
  std::optional<ProdutoEscolhido> escolhido;
  // The lambda runs while the window is modal, before escolher returns. After F6 the Contem result
  // has 00900007 at row 0 and 00900001 at row 1, so Down then Return chooses 00900001.
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmPesquisaProduto*>(w);
    ASSERT_TRUE(test::esperar([&] { return f->grade()->rowCount() == 1; }));
    EXPECT_EQ(f->grade()->item(0, 0)->text(), QStringLiteral("00900001"));
    // Column 0 holds the code and column 7 the price, 2.5 in the shop's format.
    EXPECT_EQ(f->grade()->item(0, 7)->text(), QStringLiteral("2,50"));
    EXPECT_EQ(f->grade()->horizontalHeaderItem(2)->text(), QStringLiteral("DESCRIÇÃO"));
    test::tecla(w, Qt::Key_F6);  // contains: the search runs again
    EXPECT_EQ(f->grade()->rowCount(), 2);
    test::tecla(w, Qt::Key_Z);  // the box pre-filled with the key
    ASSERT_EQ(dialogs.inputs().size(), 2u);
    EXPECT_EQ(dialogs.inputs()[1].initial, QStringLiteral("Z"));
    EXPECT_EQ(dialogs.inputs()[1].title, QStringLiteral("Dorvali - Pesquisa"));
    EXPECT_EQ(dialogs.inputs()[1].heading, QStringLiteral("Pesquisa de produtos"));
    EXPECT_EQ(dialogs.inputs()[1].prompt, QStringLiteral("Entre com a descrição do produto desejado"));
    test::tecla(w, Qt::Key_Down);
    test::tecla(w, Qt::Key_Return);
  });
  escolhido = FrmPesquisaProduto::escolher(tx_, dialogs, nullptr);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->cod, QStringLiteral("00900001"));
  EXPECT_TRUE(escolhido->codGrade.isEmpty());
}

TEST_F(Pesquisa, JanelaLeMaisLinhasAoDescer) {
  ScriptedDialogs dialogs;
  dialogs.answerInput(QStringLiteral("ZZLOTE"));
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmPesquisaProduto*>(w);
    ASSERT_TRUE(test::esperar([&] { return f->grade()->rowCount() > 0; }));
    EXPECT_EQ(f->grade()->rowCount(), PesquisaProduto::kLote);
    // 94 presses of Down from row 0 reach row 94. The grid reads further lots as the cursor
    // advances, so all 95 rows are loaded.
    for (int i = 0; i < 94; ++i) test::tecla(w, Qt::Key_Down);
    EXPECT_EQ(f->grade()->rowCount(), 95);
    EXPECT_EQ(f->grade()->currentRow(), 94);
    test::tecla(w, Qt::Key_Return);
  });
  auto escolhido = FrmPesquisaProduto::escolher(tx_, dialogs, nullptr);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->cod, QStringLiteral("00910001"));  // "ZZLOTE 095"
}

TEST_F(Pesquisa, JanelaBuscaTicksEEsc) {
  ScriptedDialogs dialogs;
  dialogs.answerInput(QStringLiteral("ZZTESTE"));
  dialogs.cancelInput();  // the space typed: empty box, cancelled
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmPesquisaProduto*>(w);
    ASSERT_TRUE(test::esperar([&] { return f->grade()->rowCount() == 1; }));
    // Each tick reruns the search at once. "em falta" gives 3 rows (0001, 0005, 0006), and adding
    // matéria-prima brings 00900002 for 4. A cancelled box leaves the 4 rows in place.
    f->emFalta()->setChecked(true);
    EXPECT_EQ(f->grade()->rowCount(), 3);
    f->materiaPrima()->setChecked(true);
    EXPECT_EQ(f->grade()->rowCount(), 4);
    test::tecla(w, Qt::Key_Space);
    EXPECT_EQ(dialogs.inputs().back().initial, QString());
    EXPECT_EQ(f->grade()->rowCount(), 4);
    test::tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(FrmPesquisaProduto::escolher(tx_, dialogs, nullptr));
}

TEST_F(Pesquisa, JanelaBuscaVaziaNaoDevolveNada) {
  ScriptedDialogs dialogs;
  dialogs.answerInput(QStringLiteral("NADA DISSO EXISTE"));
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmPesquisaProduto*>(w);
    // Waits for the answer to be consumed, since zero rows is also the state before the search
    // runs.
    ASSERT_TRUE(test::esperar([&] { return dialogs.inputs().size() == 1; }));
    EXPECT_EQ(f->grade()->rowCount(), 0);
    EXPECT_FALSE(f->botaoOk()->isEnabled());
    test::tecla(w, Qt::Key_Return);  // nothing to choose: stays open
    EXPECT_TRUE(f->isVisible());
    test::tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(FrmPesquisaProduto::escolher(tx_, dialogs, nullptr));
}

// Every column, DESCRIÇÃO and BARRAS above all, shows its texts whole in the
// window at the size it opens with, for the shop's real descriptions.
TEST_F(Pesquisa, JanelaMostraAsColunasInteiras) {
  ScriptedDialogs dialogs;
  dialogs.answerInput(QStringLiteral("A"));
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmPesquisaProduto*>(w);
    ASSERT_TRUE(test::esperar([&] { return f->grade()->rowCount() > 0; }));
    test::tecla(w, Qt::Key_F6);  // contains "A": most of the shop
    QCoreApplication::processEvents();
    ASSERT_GE(f->grade()->rowCount(), 20);
    int comBarras = 0, longas = 0;
    for (int r = 0; r < f->grade()->rowCount(); ++r) {
      // Counts 13-character barcodes and descriptions of 30 or more characters, so the truncation
      // check below covers wide texts.
      if (f->grade()->item(r, 1)->text().size() == 13) ++comBarras;
      if (f->grade()->item(r, 2)->text().size() >= 30) ++longas;
    }
    EXPECT_GT(comBarras, 0);
    EXPECT_GT(longas, 0);
    // celulasCortadas lists the cells of columns 0 to 7 whose text is not shown whole. The message
    // shows at most the first five.
    const QStringList cortadas = test::celulasCortadas(f->grade(), {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.mid(0, 5).join(u'\n').toStdString();
    test::tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(FrmPesquisaProduto::escolher(tx_, dialogs, nullptr));
}

TEST_F(Pesquisa, JanelaConsultaDePreco) {
  FrmConsultaPreco f(tx_);
  f.show();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Ventara - Consulta de Preços"));
  // Starts on the barcode column, so the first step needs no key.
  EXPECT_EQ(f.coluna(), ColunaConsulta::Barras);
  const struct {
    int tecla;
    const char* texto;
    const char* descricao;
    const char* preco;
    bool limpa;
  } passos[] = {
      {0, demo::kBarcodeNormal, "ARROZ BRANCO TIPO 1 BOM GRAO 1KG", "R$ 6,49", true},
      {Qt::Key_F5, "1", "ARROZ BRANCO TIPO 1 BOM GRAO 1KG", "R$ 6,49", true},
      {Qt::Key_F3, "900001", "ZZTESTE ALFA COMUM", "R$ 2,50", true},  // F3 keeps the code column
      {Qt::Key_F7, "ZREF-7", "XX ZZTESTE OMEGA", "R$ 2,50", true},
      {Qt::Key_F6, "999", "Produto não encontrado", "", false},
  };
  for (const auto& p : passos) {
    SCOPED_TRACE(p.texto);
    if (p.tecla) QTest::keyClick(f.texto(), Qt::Key(p.tecla));
    QTest::keyClicks(f.texto(), QString::fromLatin1(p.texto));
    QTest::keyClick(f.texto(), Qt::Key_Return);
    EXPECT_EQ(f.descricao()->text(), QString::fromUtf8(p.descricao));
    EXPECT_EQ(f.preco()->text(), QString::fromLatin1(p.preco));
    // A found product clears the field for the next read. "Produto não encontrado" keeps the typed
    // text and empties the price.
    EXPECT_EQ(f.texto()->text(), p.limpa ? QString() : QString::fromLatin1(p.texto));
  }
  // A read of the reader: only its digits, as a barcode.
  f.leituraDoLeitor(QStringLiteral("\x02") + QLatin1String(demo::kBarcodeNormal) + QStringLiteral("\r\n"));
  EXPECT_EQ(f.descricao()->text(), QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRAO 1KG"));
}

}  // namespace
}  // namespace ventara
