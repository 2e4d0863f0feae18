#include <gtest/gtest.h>

#include "common/Format.h"
#include "support/Valores.h"

using namespace ventara;

namespace {
using ventara::test::D;
}  // namespace

TEST(Format, MoneyAndQuantity) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // value, formatMoney, formatQty
      {"0", "0,00", "0,000"},
      {"1", "1,00", "1,000"},
      {"12,5", "12,50", "12,500"},
      {"1234,5", "1234,50", "1234,500"},
      {"-3,1", "-3,10", "-3,100"},
      {"0,005", "0,01", "0,005"},     // half away from zero
      {"-0,005", "-0,01", "-0,005"},
      {"-0,004", "0,00", "-0,004"},   // no "-0,00"
      {"0,0005", "0,00", "0,001"},
      {"922337203685477,5807", "922337203685477,58", "922337203685477,581"},
  };
  for (const auto& [v, money, qty] : cases) {
    EXPECT_EQ(formatMoney(D(v)), QString::fromUtf8(money)) << v;
    EXPECT_EQ(formatQty(D(v)), QString::fromUtf8(qty)) << v;
  }
  EXPECT_EQ(formatMoney(Decimal::fromRaw(INT64_MIN + 1)), QStringLiteral("-922337203685477,58"));
}

TEST(Format, FormatFloatPatterns) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"#0.00", "12,5", "12,50"},
      {"#0.00", "0", "0,00"},
      {"0.00", "-7", "-7,00"},
      {"R$ 0.00", "12,5", "R$ 12,50"},
      {"R$ 0.00", "1234,567", "R$ 1234,57"},
      {"0.000", "1,25", "1,250"},
      {"##0.000", "0,5", "0,500"},
      {"##0.00", "12,345", "12,35"},
      {"###.##", "12,5", "12,5"},
      {"###.##", "12", "12"},
      {"###.##", "0", ""},
      {"###.##", "0,004", ""},
      {"#,##0.00", "1234567,891", "1.234.567,89"},
      {"#,##0.00", "12", "12,00"},
      {",0.00", "21", "21,00"},
      {",0.00", "1234", "1.234,00"},
      {"00000", "42", "00042"},
      {"'x'0.0'y'", "1", "x1,0y"},
      {"#0.00;(#0.00)", "5", "5,00"},  // first section only
      {"texto", "5", "texto"},         // no placeholder: literals only
  };
  for (const auto& [pat, v, e] : cases)
    EXPECT_EQ(formatFloat(QString::fromLatin1(pat), D(v)), QString::fromUtf8(e)) << pat << " " << v;
}

TEST(Format, PrintfStyle) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"%8.2f", "12,5", "   12,50"},
      {"%8.2f", "-12,5", "  -12,50"},
      {"%8.2f", "123456789", "123456789,00"},  // wider than the field: not cut
      {"%10.2f", "50", "     50,00"},
      {"%6.3f", "1,5", " 1,500"},
      {"%6.3f", "0,2345", " 0,235"},
      {"%8.2n", "1234,5", "1.234,50"},
      {"%12.2n", "-1234567,5", "-1.234.567,50"},
      {"%-8.2f", "1", "1,00    "},
      {"%.2f", "3", "3,00"},
      {"%f", "3", "3,00"},
      {"%8.2d", "3", ""},  // unsupported conversion
      {"8.2f", "3", ""},
      {"%8.f", "3", ""},
      {"%8.9f", "3", ""},  // more places than a Decimal has
      {"", "3", ""},
  };
  for (const auto& [fmt, v, e] : cases)
    EXPECT_EQ(formatPrintf(QString::fromLatin1(fmt), D(v)), QString::fromUtf8(e)) << fmt << " " << v;
  EXPECT_EQ(formatGrouped(D("1234,56")), QStringLiteral("1.234,56"));
  EXPECT_EQ(formatGrouped(D("999")), QStringLiteral("999,00"));
  EXPECT_EQ(formatGrouped(D("-1000"), 0), QStringLiteral("-1.000"));
  EXPECT_EQ(formatFixed(D("60"), 10, 2), QStringLiteral("     60,00"));  // "R$ " field
}

TEST(Format, ParseTypedAmounts) {
  EXPECT_EQ(amountKey(u'.'), QChar(u','));
  EXPECT_EQ(amountKey(u'5'), QChar(u'5'));
  const std::pair<const char*, const char*> good[] = {
      {"12", "12"},     {"12,5", "12,5"},   {"12.5", "12,5"},  // typed '.' is the comma
      {" 3,25 ", "3,25"}, {"-3,25", "-3,25"}, {",5", "0,5"},   {"5,", "5"},
      {"1.234", "1,234"},  // a typed dot is never a thousands separator
      {"0,12340", "0,1234"}, {"+7", "7"},
  };
  for (const auto& [t, e] : good) {
    auto v = parseAmount(QString::fromLatin1(t));
    ASSERT_TRUE(v.has_value()) << t;
    EXPECT_EQ(*v, D(e)) << t;
  }
  const char* bad[] = {"", "   ", ",", "-", "1,2,3", "1.2,3", "12a", "R$ 5", "1e3",
                       "0,12345", "99999999999999999999"};
  for (const char* t : bad) EXPECT_FALSE(parseAmount(QString::fromLatin1(t)).has_value()) << t;
  EXPECT_FALSE(parseAmount(QString(10000, u'9')).has_value());
}

// An amount field's text: the value, or the two lines that say what is wrong.
TEST(Format, TypedMoneyNamesWhatIsWrong) {
  struct Caso {
    const char* digitado;
    const char* valor;  // nullptr: refused
    const char* motivo1;
    const char* motivo2;
  };
  const Caso casos[] = {
      {"", "0", "", ""},
      {" 12,50 ", "12.5", "", ""},
      {"12.5", "12.5", "", ""},
      {"0000000000000012,34", "12.34", "", ""},  // leading zeros are not size
      {"999999999,99", "999999999.99", "", ""},
      {"abc", nullptr, "Valor inválido: abc", "Digite somente números e a vírgula"},
      {"12a", nullptr, "Valor inválido: 12a", "Digite somente números e a vírgula"},
      {",", nullptr, "Valor inválido: ,", "Digite somente números e a vírgula"},
      {"1,2,3", nullptr, "Valor inválido: 1,2,3", "Use uma só vírgula para os centavos"},
      {"-5", nullptr, "Valor inválido: -5", "O valor não pode ser negativo"},
      {"1,234", nullptr, "Valor inválido: 1,234", "Use no máximo duas casas decimais"},
      {"1000000000", nullptr, "Valor grande demais: 1000000000", "O maior valor aceito é 999.999.999,99"},
      {"12345678901234567", nullptr, "Valor grande demais: 12345678901234567",
       "O maior valor aceito é 999.999.999,99"},
      {"99999999999999999999999", nullptr, "Valor grande demais: 99999999999999999999...",
       "O maior valor aceito é 999.999.999,99"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    const ValorDigitado r = lerValorDigitado(QString::fromUtf8(c.digitado));
    if (c.valor) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r.valor, *Decimal::parse(QString::fromLatin1(c.valor)));
    } else {
      EXPECT_FALSE(r);
    }
    EXPECT_EQ(r.motivo1, QString::fromUtf8(c.motivo1));
    EXPECT_EQ(r.motivo2, QString::fromUtf8(c.motivo2));
  }
}

TEST(Format, ParseDisplayed) {
  const std::pair<const char*, const char*> good[] = {
      {"1.234,56", "1234,56"}, {"12,50", "12,5"}, {"R$ 3,00", "3"}, {"   12,50", "12,5"},
      {"-1.000", "-1000"},     {"1.234.567", "1234567"}, {"0,000", "0"},
  };
  for (const auto& [t, e] : good) {
    auto v = parseDisplayed(QString::fromLatin1(t));
    ASSERT_TRUE(v.has_value()) << t;
    EXPECT_EQ(*v, D(e)) << t;
  }
  for (const char* t : {"", "1.23,4", "12.34", "1,2,3", "abc", ".123"})
    EXPECT_FALSE(parseDisplayed(QString::fromLatin1(t)).has_value()) << t;
  // formatting and parsing agree
  for (const char* v : {"0", "1234,56", "-98765,43"})
    EXPECT_EQ(parseDisplayed(formatGrouped(D(v))), D(v)) << v;
}

TEST(Format, ItemListLine) {
  QString l = linhaItem(1, u"ARROZ TIPO 1 5KG", D("22,9"), D("2"), D("45,8"));
  EXPECT_EQ(l, QStringLiteral("001 ARROZ TIPO 1 5KG                         22,90   2,00   45,80"));
  EXPECT_EQ(l.size(), 3 + 1 + 38 + 8 + 7 + 1 + 7);
  // description cut at 38; quantity of a weighed item shown with two places
  QString w = linhaItem(12, QString(50, u'X'), D("10"), D("0,345"), D("3,45"));
  EXPECT_EQ(w, QStringLiteral("012 ") + QString(38, u'X') + QStringLiteral("   10,00   0,35    3,45"));
  // wide numbers and item 1000 are not cut
  EXPECT_EQ(linhaItem(1000, u"", D("123456,78"), D("1"), D("1234567,89")),
            QStringLiteral("1000 ") + QString(38, u' ') + QStringLiteral("123456,78   1,00 1234567,89"));
}

TEST(Format, DecimalParseOverflowIsRefused) {
  EXPECT_FALSE(Decimal::parse(u"922337203685477,9999").has_value());
  EXPECT_FALSE(parseAmount(u"922337203685477,5808").has_value());
  EXPECT_EQ(parseAmount(u"922337203685477,5807")->raw(), INT64_MAX);
  EXPECT_EQ(parseAmount(u"-922337203685477,5807")->raw(), -INT64_MAX);
}
