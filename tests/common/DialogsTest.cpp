#include <gtest/gtest.h>

#include "common/Dialogs.h"
#include "support/ScriptedDialogs.h"

using namespace ventara;

TEST(Dialogs, InvalidKindReturnsZeroAndShowsNothing) {
  ScriptedDialogs d;
  d.answerMessage(kMrYes);
  for (const char* kind : {"x", "", "!!", "?!", "i"})
    EXPECT_EQ(d.Mensagem(QStringLiteral("a"), {}, {}, QStringLiteral("1"), QString::fromLatin1(kind)), kMrNone);
  EXPECT_TRUE(d.messages().empty());
  EXPECT_EQ(d.pendingAnswers(), 1u);  // no answer consumed
}

TEST(Dialogs, DefaultAnswersAndScriptedAnswers) {
  ScriptedDialogs d;
  EXPECT_EQ(d.Mensagem(QStringLiteral("a"), {}, {}, QStringLiteral("1"), QStringLiteral("!")), kMrOk);
  EXPECT_EQ(d.Mensagem(QStringLiteral("b"), {}, {}, QStringLiteral("1"), QStringLiteral("?")), kMrYes);
  EXPECT_EQ(d.Mensagem(QStringLiteral("c"), {}, {}, QStringLiteral("2"), QStringLiteral("?")), kMrNo);
  EXPECT_EQ(d.Mensagem(QStringLiteral("d"), {}, {}, QString(), QStringLiteral("?")), kMrNo);
  d.answerMessages({kMrNo, kMrCancel});
  EXPECT_FALSE(d.pergunta(QStringLiteral("Deseja continuar?")));
  EXPECT_EQ(d.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                    QStringLiteral("ERRO N°: 0004")),
            kMrCancel);
  ASSERT_EQ(d.messages().size(), 6u);
  EXPECT_EQ(d.messages()[5].text(), QStringLiteral("Erro|Informe o código abaixo ao suporte|ERRO N°: 0004"));
  EXPECT_EQ(d.messages()[5].tipo, QStringLiteral("!"));
  EXPECT_EQ(d.messages()[2].padrao, QStringLiteral("2"));
  EXPECT_EQ(d.firstLines().first(), QStringLiteral("a"));
  EXPECT_EQ(d.last()->linha1, QStringLiteral("Erro"));
}

TEST(Dialogs, InputBox) {
  ScriptedDialogs d;
  // heading with "BARRAS" refuses a fourteenth character; typed letters are capitals.
  d.answerInput(QStringLiteral("78910003155071"));
  EXPECT_EQ(d.inputBox(QStringLiteral("Código de barras"), QStringLiteral("Informe"), QString(),
                       QStringLiteral("Dorvali - Pesquisa")),
            QStringLiteral("7891000315507"));
  EXPECT_EQ(d.inputs().back().maxLength, 13);
  d.answerInput(QStringLiteral("joão"));
  EXPECT_EQ(d.inputBox(QStringLiteral("Localizar Cliente"), QStringLiteral("Informe o Nome / Apelido / CPF"),
                       QStringLiteral("j"), QStringLiteral("Dorvali - Pesquisa")),
            QStringLiteral("JOÃO"));
  EXPECT_EQ(d.inputs().back().maxLength, 0);
  d.cancelInput();
  EXPECT_TRUE(d.inputBox(QStringLiteral("Busca Fonética"), QStringLiteral("Informe o nome"), QStringLiteral("x"),
                         QStringLiteral("Dorvali - Pesquisa"))
                  .isEmpty());
  // Empty queue: Enter on the pre-filled box
  EXPECT_EQ(d.inputBox(QStringLiteral("Localizar"), {}, QStringLiteral("abc"), {}), QStringLiteral("ABC"));
  EXPECT_EQ(d.inputs().size(), 4u);
  QString long_(100000, u'a');
  d.answerInput(long_);
  EXPECT_EQ(d.inputBox(QStringLiteral("x"), {}, {}, {}).size(), 100000);
}

TEST(Dialogs, WaitWindow) {
  ScriptedDialogs d;
  d.waitShow(QStringLiteral("Aguarde..."));
  EXPECT_TRUE(d.waitOpen());
  d.waitClose();
  EXPECT_FALSE(d.waitOpen());
  EXPECT_EQ(d.waitEvents(), (QStringList{QStringLiteral("Aguarde..."), QStringLiteral("<close>")}));
}

TEST(Dialogs, MensagemHeight) {
  const std::tuple<const char*, int, int, int> cases[] = {
      // kind, length of line 3, screen height, expected
      {"!", 0, 768, 183},   {"!", 180, 768, 183}, {"!", 181, 768, 197},  // 3×14+155
      {"!", 600, 768, 295}, {"!", 6000, 768, 718},                       // capped at 768-50
      {"?", 0, 768, 173},   {"?", 120, 768, 173}, {"?", 121, 768, 173},  // 1×14+159
      {"?", 160, 768, 187}, {"?", 8000, 600, 550},
      {"x", 10, 768, 0},    {"", 10, 768, 0},
      {"!", 6000, 100, 183},  // a tiny screen never shrinks below the fixed height
  };
  for (const auto& [kind, len, screen, e] : cases)
    EXPECT_EQ(mensagemHeight(QString::fromLatin1(kind), QString(len, u'x'), screen), e)
        << kind << " " << len << " " << screen;
}

TEST(Dialogs, PureRules) {
  EXPECT_EQ(inputMaxLength(u"Código de barras"), 13);
  EXPECT_EQ(inputMaxLength(u"barras"), 13);
  EXPECT_EQ(inputMaxLength(u"Localizar Cliente"), 0);
  EXPECT_EQ(inputMaxLength(u""), 0);
  EXPECT_EQ(inputBoxResult(QStringLiteral("abc"), 2), QStringLiteral("AB"));
  EXPECT_TRUE(mensagemFocusYes(u"1"));
  EXPECT_FALSE(mensagemFocusYes(u"0"));
  EXPECT_FALSE(mensagemFocusYes(u" 1"));
  EXPECT_EQ(mensagemHeading(u"!", QStringLiteral("Ventara")), QStringLiteral("Dorvali - Atenção "));
  EXPECT_EQ(mensagemHeading(u"?", QStringLiteral("Ventara")), QStringLiteral("Ventara - Atenção"));
}
