// An installer sets the MFE service password (the password of the "Configurar"
// authorisation) with `ventara-db senha-servico ARQUIVO.ini`, the password on
// standard input: only its hash reaches the settings, and the terminal then
// grants "Configurar" to that password alone.
#include "common/Clock.h"
#include "common/Ini.h"
#include "payment/Operadores.h"
#include "payment/Seguranca.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ventara {
namespace {

struct Execucao {
  int saida;
  QString out, err;
};

Execucao senhaServico(const QString& ini, const QByteArray& entrada) {
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ventara-db"),
          {QStringLiteral("senha-servico"), ini});
  p.write(entrada);
  p.closeWriteChannel();
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kIniAntes = "[Integrador]\r\nProcesso=integrador-sim\r\n[SAT]\r\nModelo=1\r\n";

TEST(SenhaServicoFerramenta, GravaSoOResumoEAutorizaConfigurar) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("ventara.ini"));
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kIniAntes);
  }
  const Execucao r = senhaServico(ini, "mfeq2468\n");
  ASSERT_EQ(r.saida, 0) << r.err.toStdString();
  const QByteArray texto = ler(ini);
  EXPECT_FALSE(texto.contains("mfeq2468"));
  EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("mfeq2468")));
  EXPECT_TRUE(texto.startsWith(kIniAntes)) << texto.constData();  // the rest of the settings is kept
  EXPECT_TRUE(texto.contains("[Seguranca]\r\nSenhaServico=pbkdf2-sha256$")) << texto.constData();

  auto db = test::freshDatabase(test::templateDatabase());
  TestClock relogio;
  Operadores operadores(*db, relogio, lerSeguranca(IniFile(ini)));
  EXPECT_TRUE(operadores.autorizar(QStringLiteral("Configurar"), QStringLiteral("mfeq2468")).autorizado);
  const ResultadoAutorizacao errada = operadores.autorizar(QStringLiteral("Configurar"), QStringLiteral("mfeq2469"));
  EXPECT_FALSE(errada.autorizado);
  EXPECT_EQ(errada.linha2, QStringLiteral("Para alterar configurações do MFE, fale com o suporte"));

  // Setting it again replaces the hash: the old password no longer opens.
  ASSERT_EQ(senhaServico(ini, "nova1357\r\n").saida, 0);
  Operadores depois(*db, relogio, lerSeguranca(IniFile(ini)));
  EXPECT_TRUE(depois.autorizar(QStringLiteral("Configurar"), QStringLiteral("nova1357")).autorizado);
  EXPECT_FALSE(depois.autorizar(QStringLiteral("Configurar"), QStringLiteral("mfeq2468")).autorizado);
  EXPECT_EQ(ler(ini).count("SenhaServico="), 1);
}

TEST(SenhaServicoFerramenta, RecusaOutraFormaSemTocarNoArquivo) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("ventara.ini"));
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kIniAntes);
  }
  for (const char* entrada : {"abc1234\n", "ABCD1234\n", "abcd12345\n", "1234abcd\n", "\n", ""}) {
    SCOPED_TRACE(entrada);
    const Execucao r = senhaServico(ini, entrada);
    EXPECT_EQ(r.saida, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("ventara-db: "))) << r.err.toStdString();
    EXPECT_EQ(ler(ini), kIniAntes);
  }
}

}  // namespace
}  // namespace ventara
