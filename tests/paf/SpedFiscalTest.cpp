// The SPED fiscal file of the sales of a period: the whole file of a small shop
// against its hand-checked fixture, the totals recounted here, the edge cases of
// the records, and the file name.
#include "SpedSintegraLoja.h"
#include "support/ArquivoPeriodoConferido.h"

#include "paf/SpedLeiaute.h"

#include <QHash>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using namespace test;
using ::testing::ElementsAre;

// Recounts the totals records of a SPED file from its lines alone.
void conferirTotaisSped(const QStringList& linhas) {
  ASSERT_FALSE(linhas.isEmpty());
  QHash<QString, qint64> porTipo;
  QHash<QChar, qint64> porBloco;
  for (const QString& l : linhas) {
    ASSERT_TRUE(l.startsWith(u'|') && l.endsWith(u'|')) << l.toStdString();
    const QString reg = l.section(u'|', 1, 1);
    ++porTipo[reg];
    ++porBloco[reg.at(0)];
  }
  QHash<QString, qint64> declarados;
  for (const QString& l : linhas) {
    const QStringList c = l.split(u'|');
    const QString reg = c.value(1);
    // X990 and 9990: every line of the block, its opening and closing lines included.
    if (reg.endsWith(QLatin1String("990")) && reg.size() == 4)
      EXPECT_EQ(c.value(2).toLongLong(), porBloco[reg.at(0)]) << l.toStdString();
    if (reg == QLatin1String("9999")) EXPECT_EQ(c.value(2).toLongLong(), linhas.size());
    if (reg == QLatin1String("9900")) declarados[c.value(2)] = c.value(3).toLongLong();
  }
  EXPECT_EQ(declarados, porTipo);
}

TEST(SpedFiscal, LojaPequenaIgualAoArquivoConferido) {
  CasaDeTeste casa;
  QString caminho;
  QStringList obtido;
  ASSERT_NO_FATAL_FAILURE(
      gerarIgualAoConferido(casa, LeiautePeriodo::Sped, QStringLiteral("sped-loja-pequena.txt"), caminho, obtido));
  conferirTotaisSped(obtido);
}

TEST(SpedFiscal, ReducaoSemVendaBrutaSoTemC405) {
  CasaDeTeste casa;
  const QString caminho = gerarArquivoPeriodo(casa.ctx, LeiautePeriodo::Sped, kDia2, kDia2);
  ASSERT_FALSE(caminho.isEmpty());
  QStringList blocoC;
  for (const QString& l : semEad(linhasArquivo(caminho)))
    if (l.startsWith(QLatin1String("|C"))) blocoC << l.section(u'|', 1, 1);
  EXPECT_THAT(blocoC, ElementsAre("C001", "C400", "C405", "C990"));
}

TEST(SpedFiscal, CodigoDaUnidade) {
  const struct {
    const char* unidade;
    const char* codigo;
  } casos[] = {{"CX", "0001"}, {"DZ", "0002"}, {"LT", "0003"}, {"PC", "0004"}, {"PT", "0005"},
               {"KG", "0006"}, {" KG ", "0006"}, {"kg ", "0007"}, {"Kg", "0007"}, {"UN", "0007"}, {"", "0007"}};
  for (const auto& c : casos)
    EXPECT_EQ(codigoUnidade(QString::fromLatin1(c.unidade)), QLatin1String(c.codigo)) << c.unidade;
}

TEST(SpedFiscal, CnpjDoParticipanteSoQuandoValido) {
  EXPECT_EQ(cnpjParticipante(u"11.444.777/0001-61"), QLatin1String("11444777000161"));
  EXPECT_EQ(cnpjParticipante(u"11444777000162"), QString());  // second check digit wrong
  EXPECT_EQ(cnpjParticipante(u"11444777000261"), QString());  // first check digit wrong
  EXPECT_EQ(cnpjParticipante(u"52998224725"), QString());     // a CPF is never written
  EXPECT_EQ(cnpjParticipante(u""), QString());
}

TEST(SpedFiscal, CamposFormatadosPeloLeiaute) {
  // Numbers with a decimal comma and no thousands separator, dates ddMMyyyy,
  // empty values, pipes inside a text.
  const RegistroSped& h010 = *registroSped(u"H010");
  const ValorCampo v[] = {QStringLiteral("A|B"), QStringLiteral("0006"), Decimal::fromScaled(1234567, 3),
                          Decimal::fromScaled(25, 1), Decimal::fromScaled(308641750, 4), QStringLiteral("0"),
                          std::monostate{}, QString(), QStringLiteral("001")};
  EXPECT_EQ(EscritorSped::formatar(h010, v), QLatin1String("|H010|A B|0006|1234,567|2,500000|30864,18|0|||001|"));
  const ValorCampo poucos[] = {QStringLiteral("X")};
  EXPECT_THROW(EscritorSped::formatar(h010, poucos), std::logic_error);
}

TEST(SpedFiscal, NomeDoArquivoPeloNumeroDoLaudo) {
  const QDateTime quando(QDate(2012, 2, 3), QTime(9, 5, 7));
  EXPECT_EQ(nomeArquivoPeriodo(QStringLiteral("ABC123"), quando), QLatin1String("ABC12320120203090507.txt"));
  EXPECT_EQ(nomeArquivoPeriodo(QStringLiteral("  "), quando), QLatin1String("XXX00020120203090507.txt"));
}

TEST(SpedFiscal, SemNumeroDoLaudoOsDoisArquivosSaoXXX000) {
  for (LeiautePeriodo l : {LeiautePeriodo::Sped, LeiautePeriodo::Sintegra}) {
    CasaDeTeste casa;
    casa.ctx.config.numeroLaudo.clear();
    const QString caminho = gerarArquivoPeriodo(casa.ctx, l, kDia1, kDia2);
    EXPECT_EQ(QFileInfo(caminho).fileName(), QLatin1String("XXX00020240305090507.txt"));
    EXPECT_THAT(casa.dialogs.firstLines(),
                ElementsAre("Falta o número do láudo no arquivo de controle", "Sucesso!"));
    EXPECT_EQ(casa.dialogs.messages().front().text(),
              QStringLiteral("Falta o número do láudo no arquivo de controle|Informe ao suporte|Gere o arquivo novamente!"));
  }
}

}  // namespace
}  // namespace ventara
