// CODE128 drawn by zint, read back by a reader written from the symbol table.
#include <gtest/gtest.h>

#include "reports/Code128Leitura.h"
#include "reports/CodigoBarras.h"

using namespace ventara;

TEST(CodigoBarras, Code128IsReadBackAsTheDataGiven) {
  const QByteArray casos[] = {
      "3526011122233300018159",  // halves of CF-e keys: 22 digits, code set C
      "0000040190000010000012", "9999999999999999999999", "0000000000000000000000",
      "123",                     // odd digit count
      "VENDA-42 ok",             // text
  };
  for (const QByteArray& d : casos) {
    QString erro;
    const std::vector<bool> m = modulosCode128(d, &erro);
    ASSERT_FALSE(m.empty()) << d.constData() << erro.toStdString();
    EXPECT_EQ(teste::lerModulosCode128(m), d) << d.constData();
    EXPECT_EQ(teste::lerImagemCode128(imagemCode128(d, 60, 8)), d) << d.constData();
  }
  // 22 digits in code set C: start, 11 pairs, check digit (11 modules each) and stop (13).
  EXPECT_EQ(modulosCode128("3526011122233300018159").size(), size_t(13 * 11 + 13));
}

TEST(CodigoBarras, NothingToDrawGivesNoPictureAndAReason) {
  QString erro;
  EXPECT_TRUE(modulosCode128({}, &erro).empty());
  EXPECT_FALSE(erro.isEmpty());
  EXPECT_TRUE(imagemCode128({}, 60, 8).isNull());
  EXPECT_TRUE(imagemCode128("123", 0, 8).isNull());
}
