#include <gtest/gtest.h>

#include "common/Phonetic.h"

using namespace ventara;

TEST(Phonetic, CodigoFonetico) {
  const std::pair<const char*, const char*> cases[] = {
      {"ANA", "6"},          // A nothing, N 6
      {"ED", ""},            // two characters
      {"RAMOND", "76"},      // final D removed, repeated 6 dropped
      {"  ANA  ", "6"},      // trimmed first
      {"", ""},
      {"AB", ""},
      {" AB ", ""},
      {"ANNA", "6"},
      {"MARCOS", "671"},
      {"JOSE", "412"},
      {"DAVID", "732"},            // final D removed; "DA": no I inserted
      {"ADRIANA", "72726"},        // "DR" -> "DIR"
      {"AGNALDO", "432637"},       // "GN" -> "GUIN"
      {"MATEUS", "6721"},          // final "US" -> "OS"
      {"ELIZABETH", "23215272"},   // final "TH" -> "TE"; exactly 8 digits
      {"MANUEL", "623"},           // "NUE" -> "NOE"
      {"ROBERT", "7527"},          // final T removed
      {"BERNARDT", "52767"},       // T removed (no D at the end first), then D stays
      {"EDUARDO DA SILVA", "2737123"},  // one code for all words
      {"CHRISTOPHER KLINSMANN", "17217271"},  // stops at 8
      {"ana", "6"},                // coded after upper-casing
      {"JOÃO", "4"},               // accented letters give nothing
      {"123", ""},
      {"D'AVILA", "7323"},         // apostrophe after D: no I
      {"DDD", "7"},
  };
  for (const auto& [t, e] : cases)
    EXPECT_EQ(CodigoFonetico(QString::fromUtf8(t)), QString::fromLatin1(e)) << t;
  EXPECT_EQ(CodigoFonetico(QString(100000, u'B')), QStringLiteral("5"));
  EXPECT_LE(CodigoFonetico(QStringLiteral("QUALQUER NOME MUITO COMPRIDO DE CLIENTE")).size(), 8);
}
