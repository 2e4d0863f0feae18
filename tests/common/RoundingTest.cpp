#include <gtest/gtest.h>

#include "common/Rounding.h"
#include "support/Valores.h"

using namespace ventara;

namespace {
using ventara::test::D;
}  // namespace

struct TruncarCase {
  const char* value;
  const char* trucar;
  const char* expected;
};

TEST(Rounding, TruncarTable) {
  const TruncarCase cases[] = {
      // edge cases
      {"2,999", "S", "2,99"},
      {"2,30", "S", "2,30"},
      {"2,999", "N", "3,00"},
      {"-1,239", "S", "-1,239"},
      {"-1,239", "N", "-1,239"},
      // any TRUCAR other than "N" truncates (also "", "n", garbage)
      {"2,999", "", "2,99"},
      {"2,999", "n", "2,99"},
      {"2,999", "X", "2,99"},
      // half to even on the exact value
      {"2,125", "N", "2,12"},
      {"2,135", "N", "2,14"},
      {"2,1251", "N", "2,13"},
      {"0,005", "N", "0,00"},
      {"0,015", "N", "0,02"},
      {"0", "N", "0"},
      {"0", "S", "0"},
      {"0,0099", "S", "0"},
      {"922337203685477,5807", "S", "922337203685477,58"},  // largest Decimal
      {"922337203685477,5807", "N", "922337203685477,58"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(truncar(D(c.value), QString::fromLatin1(c.trucar)), D(c.expected))
        << c.value << " TRUCAR=" << c.trucar;
}

TEST(Rounding, TruncarCentavosTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"2,999", "2,99"},
      {"0,29", "0,29"},
      {"-1,239", "-1,239"},  // negative unchanged
      {"-0,0001", "-0,0001"},
      {"10", "10"},
      {"33,3333", "33,33"},
      {"0,9999", "0,99"},
  };
  for (const auto& [v, e] : cases) EXPECT_EQ(TruncarCentavos(D(v)), D(e)) << v;
  // 0,289999 (the binary approximation of 0,29) arrives as 0,29 at four places.
  EXPECT_EQ(TruncarCentavos(Decimal::fromDouble(0.289999)), D("0,29"));
  EXPECT_EQ(TruncarCentavos(Decimal::fromDouble(0.29)), D("0,29"));
}

TEST(Rounding, InstallmentsOfPart32) {
  // 100,00 in 3: q = 33,3333; p = 33,33; r = (q - p) × n = 0,0099 -> first = q + r truncated.
  Decimal v = D("100"), n = D("3");
  Decimal q = v / n;
  Decimal p = truncarParcela(q);
  Decimal r = (q - p) * n;
  EXPECT_EQ(p, D("33,33"));
  EXPECT_EQ(truncarParcela(q + r), D("33,34"));
}

TEST(Rounding, RoundHalfEven) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"1,0333", 4, "1,0333"},   {"0,3333", 2, "0,33"}, {"0,125", 2, "0,12"},
      {"0,375", 2, "0,38"},      {"-0,125", 2, "-0,12"}, {"-0,135", 2, "-0,14"},
      {"2,5", 0, "2"},           {"3,5", 0, "4"},        {"-2,5", 0, "-2"},
  };
  for (const auto& [v, p, e] : cases) EXPECT_EQ(roundHalfEven(D(v), p), D(e)) << v << " @" << p;
  // RatearDesconto: 1,00 over 30,00 -> rate 0,0333.
  EXPECT_EQ(roundHalfEven(D("1") / D("30"), 4), D("0,0333"));
}

TEST(Rounding, AbntNbr5891) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"1,234", 2, "1,23"},    // below half: down
      {"1,236", 2, "1,24"},    // above half: up
      {"1,245", 2, "1,24"},    // exactly half, preceding even: stays
      {"1,235", 2, "1,24"},    // exactly half, preceding odd: up
      {"1,2450", 2, "1,24"},   // 5 followed by zeros
      {"1,2451", 2, "1,25"},   // 5 followed by a non-zero: up
      {"1,2500", 1, "1,2"},
      {"1,3500", 1, "1,4"},
      {"-1,245", 2, "-1,24"},  // sign kept, magnitude rounded
      {"-1,235", 2, "-1,24"},
      {"0,005", 2, "0,00"},
      {"0,015", 2, "0,02"},
      {"9,995", 2, "10,00"},
      {"2", 2, "2"},
      {"1,2345", 4, "1,2345"},
      {"0,5", 0, "0"},
      {"1,5", 0, "2"},
  };
  for (const auto& [v, p, e] : cases) EXPECT_EQ(arredondarABNT(D(v), p), D(e)) << v << " @" << p;
}

TEST(Rounding, AbntOfExactProducts) {
  // vItem = qCom × vUnCom rounded by ABNT with nothing lost before.
  EXPECT_EQ(arredondarABNTProduto(D("3"), D("0,335"), 2), D("1,00"));   // 1,005 -> 1,00
  EXPECT_EQ(arredondarABNTProduto(D("3"), D("0,345"), 2), D("1,04"));   // 1,035 -> 1,04
  // 0,4981 × 2,4995 = 1,24500095: more than half -> up (the Decimal product, rounded
  // to 1,2450 first, would have made it a tie and given 1,24).
  EXPECT_EQ(arredondarABNTProduto(D("0,4981"), D("2,4995"), 2), D("1,25"));
  EXPECT_EQ(arredondarABNT(D("0,4981") * D("2,4995"), 2), D("1,24"));
  // beyond the half by at most 0.00001 of the kept place counts as the half itself
  EXPECT_EQ(arredondarABNT(__int128(124500001), 8, 2), D("1,24"));  // 1,24500001
  EXPECT_EQ(arredondarABNT(__int128(124500002), 8, 2), D("1,25"));  // 1,24500002
  // approximate taxes: 10,00 × 4,2 / 100 and 12,34 × 18 / 100
  EXPECT_EQ(arredondarABNTProduto(D("10"), D("0,042"), 2), D("0,42"));
  EXPECT_EQ(arredondarABNTProduto(D("12,34"), D("0,18"), 2), D("2,22"));  // 2,2212
  // quantity 3 × 0,33 = 0,99
  EXPECT_EQ(arredondarABNTProduto(D("3"), D("0,33"), 2), D("0,99"));
  // large values stay exact
  EXPECT_EQ(arredondarABNTProduto(D("99999"), D("99999,995"), 2), D("9999899500,00"));  // ...500,005: tie, even
}
