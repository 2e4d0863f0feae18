#include <gtest/gtest.h>

#include "common/Documents.h"

using namespace ventara;

TEST(Documents, ValidarEAN13) {
  const std::pair<const char*, bool> cases[] = {
      {"12345670", true},        // 1234567 + 0, padded to 13
      {"12345671", false},
      {"0000000000000", false},  // thirteen zeros
      {"", false},               // padded to thirteen zeros
      {"0", false},
      {"7891000315507", true},
      {"7891000315508", false},
      {"7898357410015", true},
      {"00000000000000", true},  // longer than 13: all digits are weighed, rest is not 12 zeros
      {"17891000315504", true},  // 14 digits, same rule
      {"789100031550A", false},  // non-digit
      {" 7891000315507", false},
      {"-12345670", false},
  };
  for (const auto& [t, e] : cases) EXPECT_EQ(ValidarEAN13(QString::fromLatin1(t)), e) << t;
  EXPECT_TRUE(ValidarEAN13(QString(5000, u'9')));   // n 9s always carry the right digit
  EXPECT_FALSE(ValidarEAN13(QString(4999, u'1') + u'0'));
  EXPECT_FALSE(ValidarEAN13(QStringLiteral("７８９１０００３１５５０７")));  // full-width digits
}

TEST(Documents, ValidarGTIN) {
  const std::pair<const char*, bool> cases[] = {
      {"7891000315507", true},   // GTIN-13, edge case
      {"7891000315501", false},  // another last digit
      {"12345", false},          // 5 digits: omitted
      {"96385074", true},        // GTIN-8
      {"96385075", false},
      {"012345678905", true},    // GTIN-12 (UPC-A)
      {"012345678904", false},
      {"17891000315504", true},  // GTIN-14
      {"17891000315505", false},
      {"0000000000000", true},   // all zeros has check digit 0: valid GS1 arithmetic
      {"", false},
      {"789100031550", false},   // 12 digits, wrong digit for GTIN-12
      {"789100031550X", false},
      {"78910003155070", false},
      {"1234567890123456", false},  // 16 digits
  };
  for (const auto& [t, e] : cases) EXPECT_EQ(ValidarGTIN(QString::fromLatin1(t)), e) << t;
}

TEST(Documents, CpfAndCnpj) {
  const std::pair<const char*, bool> cpf[] = {
      {"52998224725", true},     {"529.982.247-25", true}, {"52998224726", false},
      {"52998224735", false},    {"11144477735", true},    {"12345", false},
      {"", false},               {"529982247250", false},  {"5299822472a", false},
  };
  for (const auto& [t, e] : cpf) EXPECT_EQ(CPF(QString::fromLatin1(t)), e) << t;
  const std::pair<const char*, bool> cnpj[] = {
      {"11222333000181", true},  {"11.222.333/0001-81", true}, {"11444777000161", true},
      {"11222333000182", false}, {"11222333000191", false},    {"1122233300018", false},
      {"112223330001810", false}, {"", false},                 {"11222333000I81", false},
      {"52998224725", false},
  };
  for (const auto& [t, e] : cnpj) EXPECT_EQ(ValidaCNPJ(QString::fromLatin1(t)), e) << t;
  // Repeated digits have right check digits (for every CPF and some CNPJs) but
  // are refused, masked or not.
  for (char c = '0'; c <= '9'; ++c) {
    const QString cpfRepetido(11, QChar(c)), cnpjRepetido(14, QChar(c));
    EXPECT_FALSE(CPF(cpfRepetido)) << cpfRepetido.toStdString();
    EXPECT_FALSE(CPF(formatarCPFCNPJ(cpfRepetido))) << cpfRepetido.toStdString();
    EXPECT_FALSE(ValidaCNPJ(cnpjRepetido)) << cnpjRepetido.toStdString();
  }
  EXPECT_EQ(digitosCPF(u"529982247"), QStringLiteral("25"));
  EXPECT_EQ(digitosCNPJ(u"112223330001"), QStringLiteral("81"));
  EXPECT_EQ(digitosCPF(u"52998"), QString());
  EXPECT_TRUE(digitosRepetidos(u"000.000.000-00"));
  EXPECT_TRUE(digitosRepetidos(u"11111111111"));
  EXPECT_FALSE(digitosRepetidos(u"52998224725"));
  EXPECT_FALSE(digitosRepetidos(u""));
}

TEST(Documents, Masks) {
  EXPECT_EQ(formatarCPFCNPJ(u"52998224725"), QStringLiteral("529.982.247-25"));
  EXPECT_EQ(formatarCPFCNPJ(u" 11222333000181 "), QStringLiteral("11.222.333/0001-81"));
  EXPECT_EQ(formatarCPFCNPJ(u"12345"), QStringLiteral("12345"));
  EXPECT_EQ(formatarCPFCNPJ(u"529.982.247-25"), QStringLiteral("529.982.247-25"));
}
