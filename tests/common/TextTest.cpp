#include <gtest/gtest.h>

#include "common/Text.h"

using namespace ventara;

TEST(Text, AccentsAndCase) {
  EXPECT_EQ(removerAcentos(u"AÇÃO àéíóú ÂÊÔ ãõ ü Ñ ªº"), QStringLiteral("ACAO aeiou AEO ao u N ao"));
  EXPECT_EQ(removerAcentos(u"Preço: R$ 10,00 - nº 5"), QStringLiteral("Preco: R$ 10,00 - no 5"));
  EXPECT_EQ(removerAcentos(u""), QString());
  EXPECT_EQ(upperCase(u"ação x1"), QStringLiteral("AÇÃO X1"));
  EXPECT_EQ(delphiTrim(u"\t  x y \r\n"), QStringLiteral("x y"));
  EXPECT_EQ(delphiTrim(u"\x01\x02"), QString());
}

TEST(Text, PaddingCopyContainment) {
  EXPECT_EQ(padLeft(u"7", 3, u'0'), QStringLiteral("007"));
  EXPECT_EQ(padLeft(u"1234", 3, u'0'), QStringLiteral("1234"));
  EXPECT_EQ(padLeft(u"1234", 3, u'0', true), QStringLiteral("123"));
  EXPECT_EQ(padRight(u"ab", 4), QStringLiteral("ab  "));
  EXPECT_EQ(padRight(u"abcdef", 4, u' ', true), QStringLiteral("abcd"));
  EXPECT_EQ(padRight(u"abc", -1, u' ', true), QString());
  EXPECT_EQ(copy(u"ABCDEFGH", 2, 7), QStringLiteral("BCDEFGH"));  // sale code: chars 2..8
  EXPECT_EQ(copy(u"ABC", 0, 2), QStringLiteral("AB"));
  EXPECT_EQ(copy(u"ABC", 3, 100), QStringLiteral("C"));
  EXPECT_EQ(copy(u"ABC", 4, 1), QString());
  EXPECT_EQ(copy(u"ABC", 1, -1), QString());
  EXPECT_TRUE(contains(u"CÓDIGO DE BARRAS", u"BARRAS"));
  EXPECT_FALSE(contains(u"abc", u""));
  EXPECT_FALSE(contains(u"", u"a"));
  EXPECT_EQ(keepOnly(u"12.345/67-8a", u"0123456789"), QStringLiteral("12345678"));
  EXPECT_EQ(somenteDigitos(u"R$ 1.234,5"), QStringLiteral("12345"));
  EXPECT_EQ(somenteDigitos(u"٣"), QString());  // only ASCII digits
  EXPECT_TRUE(soDigitos(u"0123456789"));
  EXPECT_FALSE(soDigitos(u""));
  EXPECT_FALSE(soDigitos(u"12 3"));
  EXPECT_FALSE(soDigitos(u"٣"));
}

TEST(Text, Win1252) {
  QByteArray bytes("Pre\xE7o \x80 \x93x\x94 \x81", 13);
  QString s = fromWin1252(bytes);
  EXPECT_EQ(s, QString::fromUtf8("Preço € “x” \xC2\x81"));
  EXPECT_EQ(toWin1252(s), bytes);                     // round trip, undefined byte included
  EXPECT_EQ(toWin1252(u"日本"), QByteArray("??"));   // not in the code page
  for (int b = 0; b < 256; ++b) {
    QByteArray one(1, char(b));
    EXPECT_EQ(toWin1252(fromWin1252(one)), one) << b;
  }
  EXPECT_EQ(decodeUtf8OrWin1252(QByteArray("a\xC3\xA7\xC3\xA3o")), QStringLiteral("ação"));
  EXPECT_EQ(decodeUtf8OrWin1252(QByteArray("a\xE7\xE3o")), QStringLiteral("ação"));
  EXPECT_EQ(decodeUtf8OrWin1252(QByteArray("\xEF\xBB\xBFok")), QStringLiteral("ok"));
  EXPECT_EQ(decodeUtf8OrWin1252(QByteArray()), QString());
}
