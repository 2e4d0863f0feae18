// The grade chooser: the grade items of the demo shop's grade product and the
// rule of its OK button.
#include "support/Modal.h"
#include "terminal/Casa.h"
#include "terminal/PesquisaProduto.h"
#include "terminal/ui/FrmGrade.h"

#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ventara {
namespace {

class Grade : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = test::freshDatabase(test::demoTemplate()).release(); }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  static QString descricao() { return QStringLiteral("camiseta basica algodao ventara"); }
  static fb::Database* db_;
  fb::Transaction tx_{*db_};
};
fb::Database* Grade::db_ = nullptr;

TEST_F(Grade, ItensDaGradeDoProduto) {
  const auto itens = itensGrade(tx_, QLatin1String(demo::kProductGrade), descricao());
  ASSERT_EQ(itens.size(), 8u);
  for (size_t i = 0; i < itens.size(); ++i) {
    EXPECT_EQ(itens[i].cod, QLatin1String(demo::kProductGrade));
    EXPECT_FALSE(itens[i].codGrade.isEmpty());
    if (i > 0) EXPECT_LE(itens[i - 1].descricao, itens[i].descricao);
  }
  int semEstoque = 0;
  for (const auto& l : itens)
    if (l.codGrade == QLatin1String(demo::kGradeItemWithoutStock)) {
      ++semEstoque;
      EXPECT_LE(l.estoque, Decimal());
    }
  EXPECT_EQ(semEstoque, 1);
  // Another product, unknown codes and odd texts give nothing.
  EXPECT_TRUE(itensGrade(tx_, QLatin1String(demo::kProductNormal), descricao()).empty());
  EXPECT_TRUE(itensGrade(tx_, QStringLiteral("' or 1=1 --"), descricao()).empty());
  EXPECT_TRUE(itensGrade(tx_, QLatin1String(demo::kProductGrade), QString(400, u'X')).empty());
  EXPECT_TRUE(itensGrade(tx_, QString(), QString()).empty());
}

TEST(GradeRegra, OkSoComEstoqueQueCobreAQuantidade) {
  const struct {
    const char* estoque;
    const char* quantidade;
    bool ok;
  } casos[] = {{"0", "1", false}, {"-2", "1", false}, {"5", "1", true},  {"5", "5", true},
               {"5", "5.001", false}, {"0.5", "0.5", true}, {"0.01", "0", true}, {"0", "0", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.estoque) + " / " + c.quantidade);
    LinhaProduto l;
    l.estoque = *Decimal::parse(QString::fromLatin1(c.estoque));
    EXPECT_EQ(gradeEscolhivel(l, *Decimal::parse(QString::fromLatin1(c.quantidade))), c.ok);
  }
}

TEST_F(Grade, JanelaSoDeixaEscolherLinhaComEstoque) {
  std::optional<GradeEscolhida> escolhida;
  QString esperado, descricaoEsperada;
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmGrade*>(w);
    ASSERT_EQ(f->grade()->rowCount(), 8);
    // Go to the line without stock: OK disabled, Enter does nothing.
    int semEstoque = -1;
    for (int i = 0; i < 8; ++i)
      if (f->linhas()[i].codGrade == QLatin1String(demo::kGradeItemWithoutStock)) semEstoque = i;
    ASSERT_GE(semEstoque, 0);
    f->grade()->setCurrentCell(semEstoque, 0);
    EXPECT_FALSE(f->botaoOk()->isEnabled());
    test::tecla(w, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    // A line with stock.
    const int boa = semEstoque == 0 ? 1 : 0;
    f->grade()->setCurrentCell(boa, 0);
    EXPECT_TRUE(f->botaoOk()->isEnabled());
    esperado = f->linhas()[boa].codGrade;
    descricaoEsperada = f->linhas()[boa].descricao;
    test::tecla(w, Qt::Key_Return);
  });
  escolhida = FrmGrade::escolher(tx_, QLatin1String(demo::kProductGrade), descricao(), Decimal::fromInt(1));
  ASSERT_TRUE(escolhida);
  EXPECT_EQ(escolhida->codGrade, esperado);
  EXPECT_EQ(escolhida->descricao, descricaoEsperada);

  // A quantity above every stock: nothing can be chosen; Esc answers nothing.
  test::quandoModal([&](QWidget* w) {
    auto* f = static_cast<FrmGrade*>(w);
    EXPECT_FALSE(f->botaoOk()->isEnabled());
    test::tecla(w, Qt::Key_Return);
    test::tecla(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(FrmGrade::escolher(tx_, QLatin1String(demo::kProductGrade), descricao(), Decimal::fromInt(100000)));
}

}  // namespace
}  // namespace ventara
