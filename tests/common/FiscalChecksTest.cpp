#include <gtest/gtest.h>

#include "common/Dialogs.h"
#include "common/FiscalChecks.h"
#include "support/ScriptedDialogs.h"

using namespace ventara;

TEST(FiscalChecks, ValidarCSOSNCFOP) {
  const QString sn = QStringLiteral("crtSimplesNacional");
  struct Case {
    const char* cfop;
    const char* csosn;
    bool ok;
    const char* line1;  // "" when no message
    const char* line3;
  };
  const Case cases[] = {
      {"5102", "0102", true, "", ""},
      {"5101", "0101", true, "", ""},
      {"5103", "0102", false, "Defina um CFOP válido para simples nacional",
       "Use 5102 para mercadorias tributadas ou 5405 para mercadorias sujeitas ao regime de substituição tributária"},
      {"5405", "0500", true, "", ""},
      {"5656", "0500", true, "", ""},
      {"5102", "0103", false, "Defina um CSOSN válido para simples nacional",
       "Use 0102 para mercadorias tributadas ou 0500 para mercadorias sujeitas ao regime de substituição tributária"},
      {"", "", false, "Defina um CSOSN válido para simples nacional", nullptr},
      {"5102", "102", false, "Defina um CSOSN válido para simples nacional", nullptr},  // exact comparison
      {"6102", "0102", false, "Defina um CFOP válido para simples nacional", nullptr},
      {"5405", "0102", false, "Combinaçãod de CSOSN e CFOP inválida, para simples nacional", "Use 0102 e 5102"},
      {"5656", "0101", false, "Combinaçãod de CSISN e CFOP inválida, para simples nacional", "Use 0102 e 5102"},
      {"5102", "0500", false, "Combinaçãod de CSOSN e CFOP inválida para simples nacional", "Use 0500 e 5405"},
      {"5101", "0500", false, "Combinaçãod de CSOSN e CFOP inválida para simples nacional", "Use 0500 e 5405"},
      {" 5102", "0102", false, "Defina um CFOP válido para simples nacional", nullptr},
  };
  for (const auto& c : cases) {
    ScriptedDialogs dlg;
    EXPECT_EQ(ValidarCSOSNCFOP(QString::fromUtf8(c.cfop), QString::fromUtf8(c.csosn), sn, dlg), c.ok)
        << c.cfop << "/" << c.csosn;
    if (c.ok) {
      EXPECT_TRUE(dlg.messages().empty());
      continue;
    }
    ASSERT_EQ(dlg.messages().size(), 1u);
    const auto& m = dlg.messages()[0];
    EXPECT_EQ(m.linha1, QString::fromUtf8(c.line1));
    EXPECT_EQ(m.linha2, QString());
    if (c.line3) {
      EXPECT_EQ(m.linha3, QString::fromUtf8(c.line3));
    }
    EXPECT_EQ(m.tipo, QStringLiteral("!"));
  }
}

TEST(FiscalChecks, OtherRegimesAnswerYesWithoutMessages) {
  for (const char* crt : {"crtRegimeNormal", "crtSimplesExcessoReceita", "", "crtsimplesnacional"}) {
    ScriptedDialogs dlg;
    EXPECT_TRUE(ValidarCSOSNCFOP(QStringLiteral("9999"), QStringLiteral("xx"), QString::fromLatin1(crt), dlg)) << crt;
    EXPECT_TRUE(dlg.messages().empty());
  }
}
