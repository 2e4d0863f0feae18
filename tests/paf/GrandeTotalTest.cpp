#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/Dialogs.h"
#include "common/Ini.h"
#include "paf/GrandeTotal.h"
#include "support/ScriptedDialogs.h"

using namespace ventara;

TEST(GrandeTotal, DigitsOfTheDefaultNumberText) {
  const std::pair<const char*, const char*> casos[] = {
      {"1234.5", "12345"}, {"0", "0"}, {"1000", "1000"}, {"987654.32", "98765432"}, {"0.10", "01"}};
  for (const auto& [valor, digitos] : casos)
    EXPECT_EQ(digitosGrandeTotal(*Decimal::parse(QString::fromLatin1(valor))), QString::fromLatin1(digitos)) << valor;
}

TEST(GrandeTotal, ScramblerKeepsKeyCharactersAndRoundTrips) {
  // A character equal to the key character at its position stays as it is.
  EXPECT_EQ(Criptografia(QStringLiteral("1"), QStringLiteral("1234")), QStringLiteral("1"));
  EXPECT_EQ(Criptografia(QStringLiteral("19"), QStringLiteral("1234")).at(1), QChar(u'9' ^ u'2'));
  for (const QString texto : {QStringLiteral("12345"), QStringLiteral("0"), QStringLiteral("98765432101234")}) {
    const QString mexido = Criptografia(texto, QString::fromLatin1(kChaveGTPadrao));
    EXPECT_EQ(mexido.size(), texto.size());
    EXPECT_NE(mexido, texto);
    EXPECT_EQ(Criptografia(mexido, QString::fromLatin1(kChaveGTPadrao)), texto);
  }
}

TEST(GrandeTotal, AtualizaGTWritesTheScrambledDigitsOrSaysItFailed) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  const QString arquivo = QDir(dir.path()).filePath(QStringLiteral("ECF.INI"));
  ASSERT_TRUE(AtualizaGT(arquivo, QStringLiteral("GTEC"), [] { return *Decimal::parse(u"1234.5"); }, dialogs));
  IniFile ini(arquivo);
  EXPECT_EQ(ini.readString(QStringLiteral("ECF"), QStringLiteral("GT"), {}),
            Criptografia(QStringLiteral("12345"), QStringLiteral("GTEC")));
  EXPECT_TRUE(dialogs.messages().empty());

  // A folder where the file should be: nothing written, the message shown.
  const QString bloqueado = QDir(dir.path()).filePath(QStringLiteral("pasta"));
  QDir().mkpath(bloqueado);
  EXPECT_FALSE(AtualizaGT(bloqueado, QStringLiteral("GTEC"), [] { return Decimal(); }, dialogs));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].linha1, QStringLiteral("Erro ao Atualizar o GT!"));
}
