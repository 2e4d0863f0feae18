// The program as a whole: the application-wide error capture, one copy per
// machine, and the real program started twice on a demo home.
#include "Casa.h"
#include "terminal/CapturaDeErros.h"
#include "terminal/InstanciaUnica.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/Valores.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

QString ler(const QString& arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Programa, AnErrorInASlotIsFiledAndShownAndTheProgramGoesOn) {
  QTemporaryDir dir;
  TestClock clock(QDateTime(QDate(2024, 3, 5), QTime(11, 0, 0)));
  ScriptedDialogs dialogs;
  ErrorCapture erros(dir.filePath(s("EPDV.log")), clock, &dialogs);
  erros.setFormAtual(s("FrmPrincipal"));
  erros.setUserName(s("Ventara"));

  QTimer emissor;
  int chamadas = 0;
  QObject::connect(&emissor, &QTimer::timeout, [&] {
    if (++chamadas == 1) throw std::runtime_error("falha no tratamento");
  });
  emissor.start(1);
  QTimerEvent ev(emissor.timerId());
  auto entregar = [&] { return entregarComCaptura(&erros, [&] { return QCoreApplication::sendEvent(&emissor, &ev); }); };

  EXPECT_FALSE(entregar());
  EXPECT_EQ(dialogs.firstLines(), QStringList{s("falha no tratamento")});
  EXPECT_EQ(ler(dir.filePath(s("EPDV.log"))),
            s("Janela Ativa: FrmPrincipal\r\nUsuário: Ventara\r\nData e Hora: 05/03/2024 11:00:00\r\n"
              "Mensagem: falha no tratamento\r\n********************************\r\n\r\n"));
  // The next event is delivered as usual.
  EXPECT_TRUE(entregar());
  EXPECT_EQ(chamadas, 2);
  EXPECT_EQ(dialogs.messages().size(), 1u);
  emissor.stop();

  // Anything thrown, not only standard exceptions.
  EXPECT_FALSE(entregarComCaptura(&erros, []() -> bool { throw 42; }));
  EXPECT_EQ(dialogs.last()->linha1, s("Erro desconhecido"));
}

TEST(Programa, ASecondCopyAsksTheFirstToComeForward) {
  const QString nome = s("ventara-teste-%1").arg(QCoreApplication::applicationPid());
  InstanciaUnica primeira(nome);
  ASSERT_FALSE(primeira.outraEmExecucao());
  int ativacoes = 0;
  QObject::connect(&primeira, &InstanciaUnica::ativar, [&] { ++ativacoes; });

  InstanciaUnica segunda(nome);
  EXPECT_TRUE(segunda.outraEmExecucao());
  EXPECT_TRUE(esperar([&] { return ativacoes == 1; }));
}

TEST(Programa, ASocketLeftByACopyThatDiedDoesNotBlockTheNext) {
  const QString nome = s("ventara-morta-%1").arg(QCoreApplication::applicationPid());
  // The socket file of a copy that died: bound, nobody listening.
  const QByteArray arquivo = QFile::encodeName(QDir::tempPath() + u'/' + nome);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un end{};
  end.sun_family = AF_UNIX;
  std::strncpy(end.sun_path, arquivo.constData(), sizeof(end.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&end), sizeof(end)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(QFile::decodeName(arquivo)));

  InstanciaUnica nova(nome);
  EXPECT_FALSE(nova.outraEmExecucao());
  InstanciaUnica depois(nome);
  EXPECT_TRUE(depois.outraEmExecucao());
}

// Every file under a folder with its size and modification time.
QStringList retrato(const QString& pasta) {
  QStringList out;
  QDirIterator it(pasta, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFileInfo f(it.next());
    out << f.filePath() + u'|' + QString::number(f.size()) + u'|' +
               QString::number(f.lastModified().toMSecsSinceEpoch());
  }
  out.sort();
  return out;
}

// The built program, twice on one home: the second ends at once, with code 0,
// touching no file; the first ends cleanly when the system asks (SIGTERM).
TEST(Programa, TheRealProgramRunsOnceAndItsSecondCopyTouchesNothing) {
  const QString exe = QCoreApplication::applicationDirPath() + s("/ventara");
  if (!QFileInfo(exe).isExecutable()) GTEST_SKIP() << "build/bin/ventara not built";
  Casa casa;
  // This test program stands in for the Integrador.
  {
    IniFile ini(casa.home() + s("/ventara.ini"));  // named like the program
    ini.writeString(s("Integrador"), s("Processo"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ASSERT_TRUE(ini.save());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(s("VENTARA_HOME"), casa.home());
  env.insert(s("QT_QPA_PLATFORM"), s("offscreen"));

  // Another terminal on this machine (a person's) would make the first copy a second one.
  {
    QLocalSocket sonda;
    sonda.connectToServer(QString::fromLatin1(kNomeInstancia));
    if (sonda.waitForConnected(200)) GTEST_SKIP() << "a terminal already runs on this machine";
  }

  QProcess primeira;
  primeira.setProcessEnvironment(env);
  primeira.start(exe, {});
  ASSERT_TRUE(primeira.waitForStarted());
  // Up when it has opened its tables and listens.
  bool pronta = esperar(
      [&] {
        QLocalSocket sonda;
        sonda.connectToServer(QString::fromLatin1(kNomeInstancia));
        return QFile::exists(casa.home() + s("/data/Tb001.DBF")) && sonda.waitForConnected(100);
      },
      15000);
  if (!pronta) {
    primeira.kill();
    primeira.waitForFinished();
    FAIL() << "the first copy did not start: " << primeira.readAllStandardError().toStdString();
  }
  QThread::msleep(200);
  const QStringList antes = retrato(casa.home());

  QProcess segunda;
  segunda.setProcessEnvironment(env);
  segunda.start(exe, {});
  ASSERT_TRUE(segunda.waitForFinished(10000));
  EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(segunda.exitCode(), 0);
  EXPECT_EQ(retrato(casa.home()), antes);
  EXPECT_EQ(primeira.state(), QProcess::Running);

  // The system asks it to end (SIGTERM, as at shutdown): it ends by itself,
  // with exit code 0, well before anyone would have to kill it.
  primeira.terminate();
  const bool terminou = primeira.waitForFinished(20000);
  if (!terminou) {
    primeira.kill();
    primeira.waitForFinished();
  }
  EXPECT_TRUE(terminou) << "SIGTERM ignored";
  EXPECT_EQ(primeira.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(primeira.exitCode(), 0);
  QLocalServer::removeServer(QString::fromLatin1(kNomeInstancia));
}

}  // namespace
