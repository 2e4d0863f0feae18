// The Sintegra file of the sales of a period: the whole file of a small shop
// against its hand-checked fixture, every line 126 characters, the type 90 counts
// recounted here, the 60M rule checked before anything is written, and a number
// that does not fit leaving no file.
#include "SpedSintegraLoja.h"
#include "support/ArquivoPeriodoConferido.h"

#include "paf/SintegraArquivo.h"
#include "paf/SintegraLeiaute.h"

#include <QHash>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using namespace test;
using ::testing::ElementsAre;

// Recounts the type 90 totals from the lines alone: 50, 54, 60 (every subtype) and
// 99 (every line, the 90s included); the last position is the number of 90 lines.
void conferirTotaisSintegra(const QStringList& linhas) {
  QHash<QString, qint64> contados;
  qint64 linhas90 = 0;
  QHash<QString, qint64> declarados;
  for (const QString& l : linhas) {
    ASSERT_EQ(l.size(), 126) << l.toStdString();
    const QString tipo = l.left(2);
    if (tipo == QLatin1String("50") || tipo == QLatin1String("54") || tipo == QLatin1String("60")) ++contados[tipo];
    if (tipo != QLatin1String("90")) continue;
    ++linhas90;
    for (int p = 30; p + 10 <= 125; p += 10) {
      const QString par = l.mid(p, 10);
      if (par.trimmed().isEmpty()) break;
      declarados[par.left(2)] = par.mid(2).toLongLong();
    }
  }
  ASSERT_GT(linhas90, 0);
  EXPECT_EQ(linhas.last().right(1).toLongLong(), linhas90);
  contados[QStringLiteral("99")] = linhas.size();
  EXPECT_EQ(declarados, contados);
}

TEST(SintegraArquivo, LojaPequenaIgualAoArquivoConferido) {
  CasaDeTeste casa;
  QString caminho;
  QStringList obtido;
  ASSERT_NO_FATAL_FAILURE(gerarIgualAoConferido(casa, LeiautePeriodo::Sintegra,
                                                QStringLiteral("sintegra-loja-pequena.txt"), caminho, obtido));
  conferirTotaisSintegra(obtido);
  EXPECT_EQ(casa.dialogs.last()->text(),
            QLatin1String("Sucesso!|Arquivo gerado e assinado|") + QDir::toNativeSeparators(caminho));
}

TEST(SintegraArquivo, NotaDeTresItensDaTresRegistros50ETres54) {
  CasaDeTeste casa;
  const QString caminho = gerarArquivoPeriodo(casa.ctx, LeiautePeriodo::Sintegra, kDia2, kDia2);
  ASSERT_FALSE(caminho.isEmpty());
  QStringList tipos;
  for (const QString& l : semEad(linhasArquivo(caminho))) tipos << l.left(l.startsWith(QLatin1String("60")) ? 3 : 2);
  EXPECT_THAT(tipos, ElementsAre("10", "11", "50", "50", "50", "54", "54", "54", "60M", "90"));
}

TEST(SintegraArquivo, PeriodoDeUmDiaTemOs60ADoDia) {
  CasaDeTeste casa;
  const QString caminho = gerarArquivoPeriodo(casa.ctx, LeiautePeriodo::Sintegra, kDia1, kDia1);
  ASSERT_FALSE(caminho.isEmpty());
  QStringList a;
  for (const QString& l : semEad(linhasArquivo(caminho)))
    if (l.startsWith(QLatin1String("60A"))) a << l.mid(3, 8) + u' ' + l.mid(31, 4).trimmed();
  EXPECT_THAT(a, ElementsAre("20240301 1800", "20240301 F"));
}

TEST(SintegraArquivo, Sem60MNadaEGravadoEAMensagemNomeiaImpressoraEDia) {
  const struct {
    const char* apagar;
    const char* linha1;
  } casos[] = {
      // The day's Z reading is missing: its registers (60A) are checked first.
      {"delete from TB_SPED_ECF_RZ where ID = 1", "Registro 60A sem a redução Z (registro 60M)"},
      // Without the registers' values, the day's sales (60D) are left without it.
      {"delete from TB_PAF_TOTPARCIAIS_RZ", "Registro 60D sem a redução Z (registro 60M)"},
  };
  for (const auto& c : casos) {
    CasaDeTeste casa;
    {
      fb::Transaction tx(*casa.db);
      executar(tx, "delete from TB_SPED_ECF_RZ where ID = 1");
      executar(tx, c.apagar);
      tx.commit();
    }
    EXPECT_EQ(gerarArquivoPeriodo(casa.ctx, LeiautePeriodo::Sintegra, kDia1, kDia2), QString());
    ASSERT_EQ(casa.dialogs.messages().size(), 1u);
    const auto& m = casa.dialogs.messages().front();
    EXPECT_EQ(m.linha1, QString::fromUtf8(c.linha1));
    EXPECT_EQ(m.linha2, QLatin1String("Impressora BE091010100011200001, dia 01/03/2024"));
    EXPECT_TRUE(casa.arquivos().isEmpty()) << casa.arquivos().join(u' ').toStdString();
  }
}

TEST(SintegraArquivo, NumeroQueNaoCabeParaOArquivoSemDeixarNada) {
  // A note total of 100 billion does not fit the 13 digits of type 50: the
  // failure comes in the middle of the file, which must not be left behind.
  CasaDeTeste casa;
  {
    fb::Transaction tx(*casa.db);
    executar(tx, "update TBNFE set VL_TOTAL_NOTA = 100000000000 where ID = 1");
    tx.commit();
  }
  EXPECT_EQ(gerarArquivoPeriodo(casa.ctx, LeiautePeriodo::Sintegra, kDia1, kDia2), QString());
  EXPECT_THAT(casa.dialogs.firstLines(), ElementsAre("Registro 50: o campo VALOR_TOTAL não cabe no arquivo"));
  EXPECT_TRUE(casa.arquivos().isEmpty()) << casa.arquivos().join(u' ').toStdString();
}

TEST(SintegraArquivo, LeiauteSoma126PorRegistro) {
  for (const RegistroSintegra& r : leiauteSintegra()) {
    int largura = int(qstrlen(r.tipo));
    for (const CampoSintegra& c : r.campos) largura += c.largura;
    EXPECT_LE(largura, kLarguraSintegra) << r.tipo;
    std::vector<ValorCampo> vazios(r.campos.size());
    EXPECT_EQ(EscritorSintegra::formatar(r, vazios).size(), kLarguraSintegra) << r.tipo;
  }
}

}  // namespace
}  // namespace ventara
