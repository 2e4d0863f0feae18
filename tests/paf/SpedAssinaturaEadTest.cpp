// The program's signature of its files: checked by openssl itself with the public
// key, a re-signed file keeps one signature line, the key pair command's files,
// and a file that cannot be signed or written is never reported as done.
#include "SpedSintegraLoja.h"
#include "ConfereEad.h"

#include "common/Ini.h"
#include "common/Paths.h"

#include <QProcess>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace ventara {
namespace {

using namespace test;
using ::testing::ElementsAre;

TEST(SpedAssinaturaEad, ArquivosAssinadosConferemNoOpenssl) {
  for (LeiautePeriodo l : {LeiautePeriodo::Sped, LeiautePeriodo::Sintegra}) {
    CasaDeTeste casa;
    const QString caminho = gerarArquivoPeriodo(casa.ctx, l, kDia1, kDia2);
    ASSERT_FALSE(caminho.isEmpty());
    const QStringList linhas = linhasArquivo(caminho);
    ASSERT_TRUE(linhas.last().startsWith(QLatin1String("EAD")));
    EXPECT_EQ(linhas.last().size(), 3 + 256);  // 1024-bit key, hexadecimal
    EXPECT_EQ(verificarComOpenssl(caminho, chavesDeTeste().publica), QLatin1String("Verified OK"));
    QString erro;
    EXPECT_TRUE(verificarEad(caminho, chavesDeTeste().publica, &erro)) << erro.toStdString();
  }
}

TEST(SpedAssinaturaEad, AssinarDeNovoTrocaALinhaEad) {
  QTemporaryDir dir;
  const QString arq = dir.filePath(QStringLiteral("lmfc.txt"));
  QFile f(arq);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("linha 1\r\nlinha 2\r\n");
  f.close();
  QString erro;
  auto ead = AssinaturaEad::carregar(chavesDeTeste().privada, &erro);
  ASSERT_TRUE(ead) << erro.toStdString();
  ASSERT_TRUE(ead->assinarArquivo(arq, &erro));
  ASSERT_TRUE(ead->assinarArquivo(arq, &erro));
  const QStringList linhas = linhasArquivo(arq);
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_EQ(linhas[1], QLatin1String("linha 2"));
  EXPECT_EQ(verificarComOpenssl(arq, chavesDeTeste().publica), QLatin1String("Verified OK"));

  // A changed byte no longer verifies.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(6);
  f.write("9");
  f.close();
  EXPECT_FALSE(verificarEad(arq, chavesDeTeste().publica, &erro));
}

TEST(SpedAssinaturaEad, ParDeChavesSoDoDonoENuncaSobrescrito) {
  QTemporaryDir dir;
  const QString priv = dir.filePath(QStringLiteral("p.pem")), pub = dir.filePath(QStringLiteral("q.pem"));
  QString erro;
  ASSERT_TRUE(gerarParDeChavesEad(priv, pub, 1024, &erro)) << erro.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(priv).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QFile p(priv);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  const QByteArray antes = p.readAll();
  EXPECT_TRUE(antes.startsWith("-----BEGIN RSA PRIVATE KEY-----"));
  p.close();
  EXPECT_FALSE(gerarParDeChavesEad(priv, dir.filePath(QStringLiteral("outra.pem")), 1024, &erro));
  EXPECT_THAT(erro.toStdString(), ::testing::HasSubstr("já existe"));
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  EXPECT_EQ(p.readAll(), antes);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outra.pem"))));
}

TEST(SpedAssinaturaEad, FalhaNuncaDizSucessoENaoDeixaArquivo) {
  const struct {
    const char* nome;
    std::function<void(CasaDeTeste&)> estragar;
    const char* linha1;
  } casos[] = {
      {"sem chave", [](CasaDeTeste& c) { c.ctx.config.chavePrivada = c.pasta.filePath(QStringLiteral("nenhuma.pem")); },
       "Não foi possível assinar o arquivo"},
      {"chave pública no lugar da privada", [](CasaDeTeste& c) { c.ctx.config.chavePrivada = chavesDeTeste().publica; },
       "Não foi possível assinar o arquivo"},
      {"pasta que não existe",
       [](CasaDeTeste& c) { c.ctx.config.pasta = c.pasta.filePath(QStringLiteral("nao/existe")); },
       "Não foi possível criar o arquivo"},
      {"sem a empresa",
       [](CasaDeTeste& c) {
         fb::Transaction tx(*c.db);
         executar(tx, "delete from TB_SPEDF_EMPRESA");
         tx.commit();
       },
       "Dados da empresa não cadastrados"},
  };
  for (const auto& caso : casos) {
    for (LeiautePeriodo l : {LeiautePeriodo::Sped, LeiautePeriodo::Sintegra}) {
      CasaDeTeste casa;
      caso.estragar(casa);
      EXPECT_EQ(gerarArquivoPeriodo(casa.ctx, l, kDia1, kDia2), QString()) << caso.nome;
      EXPECT_THAT(casa.dialogs.firstLines(), ElementsAre(QString::fromUtf8(caso.linha1))) << caso.nome;
      EXPECT_TRUE(casa.arquivos().isEmpty()) << caso.nome << ": " << casa.arquivos().join(u' ').toStdString();
    }
  }
}

}  // namespace
}  // namespace ventara

namespace ventara {
namespace {

TEST(SpedAssinaturaEad, ConfiguracaoDosArquivosNasDefinicoes) {
  QTemporaryDir home;
  const Paths paths(home.path());
  IniFile ini(home.filePath(QStringLiteral("ventara.ini")));
  ConfiguracaoVendasPeriodo c = ConfiguracaoVendasPeriodo::deConfiguracao(paths, ini);
  EXPECT_EQ(c.pasta, paths.home());
  EXPECT_EQ(c.numeroLaudo, QString());
  EXPECT_EQ(c.chavePrivada, QDir(paths.home()).filePath(QStringLiteral("paf-ead-privada.pem")));
  ini.writeString(QStringLiteral("PAF"), QStringLiteral("NumeroLaudo"), QStringLiteral("ABC1234567"));
  ini.writeString(QStringLiteral("PAF"), QStringLiteral("ChavePrivada"), QStringLiteral("chaves\\paf.pem"));
  c = ConfiguracaoVendasPeriodo::deConfiguracao(paths, ini);
  EXPECT_EQ(c.numeroLaudo, QStringLiteral("ABC1234567"));
  EXPECT_EQ(c.chavePrivada, QDir(paths.home()).filePath(QStringLiteral("chaves/paf.pem")));
}

}  // namespace
}  // namespace ventara
