// Item entry built from its own pieces, without a terminal: a code entered
// becomes an item of the current-items table and of the values the window shows
// (each change signalled), and key F goes to the closing it was given.
#include "Casa.h"
#include "store/Options.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/PostoVenda.h"
#include "terminal/Venda.h"
#include "support/Valores.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace ventara;
using namespace ventara::test;

// The terminal's services as item entry uses them: options from the database,
// a current-items table of its own, a log kept in memory, no supervisor.
struct PostoDeTeste : PostoVenda {
  PostoDeTeste(DataModule& d, const QString& pasta) : dados(d), itens(pasta) {}
  DataModule& dados;
  Tb001 itens;
  OptionsRow terminal, geral;
  QStringList logs;
  int leitorPausado = 0;

  const OptionsRow& opcoes() const override { return terminal; }
  const OptionsRow& opcoesGerais() const override { return geral; }
  void relerOpcoes() override {
    terminal = loadTerminalOptions(dados.transacao(), QString::fromLatin1(demo::kTerminal));
    geral = loadGeneralOptions(dados.transacao());
  }
  Tb001& tabelaItens() override { return itens; }
  ResultadoAutorizacao Autorizar(const QString&) override { return {}; }
  void restaurarOperador() override {}
  bool addLog(const QString& descricao, Decimal, Decimal) override {
    logs << descricao;
    return true;
  }
  void Reconectar() override { dados.Reconectar(); }
  void pausarLeitor() override { ++leitorPausado; }
  void retomarLeitor() override { --leitorPausado; }
  void teclaQ() override {}
};

struct FinalizacaoContada : Finalizacao {
  int vezes = 0;
  void FinalizarVenda() override { ++vezes; }
};

// Venda and EntradaItem know each other: built together, as the terminal builds them.
struct ParVenda {
  ParVenda(PecasVenda p, Finalizacao& f) : venda(p, entrada), entrada(p, venda, f) {}
  Venda venda;
  EntradaItem entrada;
};

// A sale rung up without the terminal's windows: the shop's database, the
// register, the items table and the entry with its sale.
struct EntradaItemSemTerminal : ::testing::Test {
  Casa casa;
  Paths paths{casa.home()};
  bool pasta = QDir().mkpath(paths.dataDir());
  ScriptedDialogs dialogs;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0))};
  DataModule dados{paths, dialogs, clock};
  Caixa caixa;
  std::unique_ptr<PostoDeTeste> postoPtr;
  FinalizacaoContada fechamento;
  std::unique_ptr<ParVenda> parPtr;
  void SetUp() override {
    ASSERT_TRUE(dados.Criar());
    caixa.caixaAtual = QString::fromLatin1(demo::kTerminal);
    caixa.crtEmitente = QString::fromLatin1(kCrtSimplesNacional);
    postoPtr = std::make_unique<PostoDeTeste>(dados, paths.dataDir());
    postoPtr->relerOpcoes();
    parPtr = std::make_unique<ParVenda>(PecasVenda{dados, caixa, dialogs, clock, *postoPtr}, fechamento);
  }
};


TEST_F(EntradaItemSemTerminal, EntersAnItemAndSignalsTheWindowValues) {
  PostoDeTeste& posto = *postoPtr;
  ParVenda& par = *parPtr;
  int sinais = 0;
  QObject::connect(&caixa, &Caixa::alterado, [&sinais] { ++sinais; });

  ASSERT_TRUE(par.entrada.entrarCodigo(QString::fromLatin1(demo::kProductNormal), d("2")))
      << dialogs.firstLines().join(u'|').toStdString();
  const std::vector<ItemVenda> itens = posto.itens.itemsByCod();
  ASSERT_EQ(itens.size(), 1u);
  EXPECT_EQ(itens[0].PRODUTO, QString::fromLatin1(demo::kProductNormal));
  EXPECT_EQ(itens[0].QUANTIDADE, d("2"));
  EXPECT_EQ(itens[0].VENDA, caixa.codVenda);
  EXPECT_EQ(caixa.estado(), EstadoCaixa::Vendendo);
  EXPECT_EQ(caixa.totalCalculado, itens[0].TOTAL);
  EXPECT_EQ(caixa.totalVenda(), itens[0].TOTAL);
  EXPECT_EQ(caixa.totalItem(), itens[0].TOTAL);
  EXPECT_EQ(caixa.quantidade(), Decimal::fromInt(1));  // back to one unit for the next item
  EXPECT_EQ(caixa.linhasItens().size(), 1);
  EXPECT_TRUE(caixa.codigo().isEmpty());
  EXPECT_GT(sinais, 0);
  EXPECT_EQ(posto.logs, QStringList{QStringLiteral("VENDA INICIADA ") + caixa.codVenda});

  // F goes to the closing item entry was given; the field keeps nothing.
  EXPECT_TRUE(par.entrada.CodigoKeyPress(Qt::Key_F, QStringLiteral("F")));
  EXPECT_EQ(fechamento.vezes, 1);
  EXPECT_EQ(posto.leitorPausado, 0);
}

// Every field of the rows, in the table's order, as one text per row.
QStringList linhas(const std::vector<ItemVenda>& itens) {
  QStringList out;
  for (const ItemVenda& i : itens)
    out << QStringList{QString::number(i.row), QString::number(i.COD), i.VENDA, i.PRODUTO, i.DATA.toString(Qt::ISODate),
                       i.PRECO.toString(4), i.LIQUIDO.toString(4), i.TOTALBRUTO.toString(4), i.TOTAL.toString(4),
                       i.DESCONTO.toString(4), QString::number(i.ITEN), i.ALICOTA.toString(4), i.CANCELADA,
                       i.DESCRICAO, i.BARRAS, i.ALIC, i.UND, i.PROMOCAO, i.QUANTIDADE.toString(4), i.ATACADO,
                       i.CUSTO.toString(4), i.CANCEL, i.CODGRADE, i.DESCRAT.toString(4)}
               .join(u'|');
  return out;
}

// The items are kept in memory while the sale goes on, but the file is the
// sale a crash leaves behind: after every item, every discount spread and every
// item taken out, a copy of the file opened on its own holds the whole sale
// exactly as the terminal has it.
TEST_F(EntradaItemSemTerminal, TheFileHoldsTheWholeSaleAfterEveryChange) {
  PostoDeTeste& posto = *postoPtr;
  ParVenda& par = *parPtr;

  auto confere = [&](const char* passo, int itens) {
    SCOPED_TRACE(passo);
    QTemporaryDir copia;
    ASSERT_TRUE(QFile::copy(QDir(paths.dataDir()).filePath(QLatin1String(Tb001::kFileName)),
                            copia.filePath(QLatin1String(Tb001::kFileName))));
    Tb001 noDisco(copia.path());
    EXPECT_EQ(noDisco.table().openResult(), DbfTable::OpenResult::Opened);
    EXPECT_EQ(linhas(noDisco.itemsByCod()), linhas(posto.itens.itemsByCod()));
    EXPECT_EQ(noDisco.count(), itens);
    EXPECT_EQ(posto.itens.count(), itens);
    EXPECT_EQ(noDisco.activeTotal(), posto.itens.activeTotal());
  };
  const char* produtos[] = {demo::kProductNormal, demo::kProductPromotion, demo::kProductNormal,
                            demo::kProductSubstitution};
  int n = 0;
  for (const char* produto : produtos) {
    ASSERT_TRUE(par.entrada.entrarCodigo(QString::fromLatin1(produto), d("2")))
        << dialogs.firstLines().join(u'|').toStdString();
    confere(produto, ++n);
  }
  // The stock check counts what the sale already holds of the product.
  EXPECT_EQ(posto.itens.productQuantity(QString::fromLatin1(demo::kProductNormal)), d("4"));
  ASSERT_TRUE(par.venda.RatearDesconto(d("1.00"), posto.itens.activeTotal()));
  confere("discount spread", n);
  par.venda.selecionarItem(1);
  par.venda.CancelarItem();
  ASSERT_EQ(posto.itens.count(), n - 1) << dialogs.firstLines().join(u'|').toStdString();
  confere("item taken out", n - 1);
  EXPECT_EQ(posto.itens.productQuantity(QString::fromLatin1(demo::kProductPromotion)), Decimal());
  ASSERT_TRUE(par.entrada.entrarCodigo(QString::fromLatin1(demo::kProductNormal), d("1")));
  confere("item after the removal", n);
}

}  // namespace

// The entry reads the product row once, through its barcode or code search, and
// that row serves that entry only: a price the back office changed between two
// entries is the one the next entry takes, whichever way the product is typed.
TEST_F(EntradaItemSemTerminal, EachEntryTakesTheProductAsItIsNow) {
  PostoDeTeste& posto = *postoPtr;
  ParVenda& par = *parPtr;

  const char* precos[] = {"7.5", "8.25", "9.1"};
  const char* digitados[] = {demo::kBarcodeNormal, demo::kBarcodeNormal, demo::kProductNormal};
  for (int i = 0; i < 3; ++i) {
    casa.sql(QStringLiteral("update TBPRODUTOS set PRECO = %1 where COD = '%2'")
                 .arg(QString::fromLatin1(precos[i]), QString::fromLatin1(demo::kProductNormal)));
    ASSERT_TRUE(par.entrada.entrarCodigo(QString::fromLatin1(digitados[i]), d("1")))
        << dialogs.firstLines().join(u'|').toStdString();
  }
  const std::vector<ItemVenda> itens = posto.itens.itemsByCod();
  ASSERT_EQ(itens.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(itens[size_t(i)].PRODUTO, QString::fromLatin1(demo::kProductNormal)) << i;
    EXPECT_EQ(itens[size_t(i)].PRECO, d(precos[i])) << i;
  }
}
