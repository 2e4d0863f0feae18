// ventara-load: N registers ringing up and closing M sales each against one
// sale database on a Firebird server, then the database checked.
//
//   ventara-load [--caixas N] [--vendas M] [--limite S] [--pasta DIR] [--banco HOST/PORT:PATH]
//
// Without --banco a private server is started on 127.0.0.1 under the folder
// (a temporary one when --pasta is not given) and a new database is prepared
// on it; with --banco the database must already be prepared (ISC_USER and
// ISC_PASSWORD log in). Prints sales per second, the closing's latency
// percentiles and the lock conflicts retried; exits 1 when anything is wrong.
//
//   ventara-load caixa CONEXAO CAIXA HOME VENDAS    (one register; started by the run)
#include "Carga.h"
#include "support/ServidorFirebird.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace ventara;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 6 && args[1] == QLatin1String("caixa"))
    return carga::rodarCaixa(args[2], args[3], args[4], args[5].toInt());

  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Many registers against one Firebird server"));
  p.addHelpOption();
  p.addOption({QStringLiteral("caixas"), QStringLiteral("registers (processes)"), QStringLiteral("N"), QStringLiteral("4")});
  p.addOption({QStringLiteral("vendas"), QStringLiteral("sales per register"), QStringLiteral("M"), QStringLiteral("200")});
  p.addOption({QStringLiteral("limite"), QStringLiteral("time limit of the run in seconds"), QStringLiteral("S"),
               QStringLiteral("600")});
  p.addOption({QStringLiteral("pasta"), QStringLiteral("work folder"), QStringLiteral("DIR")});
  p.addOption({QStringLiteral("banco"), QStringLiteral("prepared database on a server (host/port:path)"),
               QStringLiteral("CONEXAO")});
  p.process(app);
  const int caixas = p.value(QStringLiteral("caixas")).toInt();
  const int vendas = p.value(QStringLiteral("vendas")).toInt();
  const int limite = p.value(QStringLiteral("limite")).toInt();
  if (caixas < 1 || caixas > 26 || vendas < 1 || limite < 1) {
    std::fprintf(stderr, "ventara-load: --caixas 1..26, --vendas and --limite above 0\n");
    return 2;
  }
  QTemporaryDir temp;
  const QString pasta = p.isSet(QStringLiteral("pasta")) ? p.value(QStringLiteral("pasta")) : temp.path();
  QDir().mkpath(pasta);

  std::unique_ptr<test::ServidorFirebird> servidor;
  QString conexao = p.value(QStringLiteral("banco"));
  if (conexao.isEmpty()) {
    QDir(pasta).removeRecursively();
    QDir().mkpath(pasta + QStringLiteral("/servidor"));
    servidor = std::make_unique<test::ServidorFirebird>(pasta + QStringLiteral("/servidor"));
    if (!servidor->iniciar()) {
      std::fprintf(stderr, "ventara-load: %s\n", qPrintable(servidor->erro()));
      return 2;
    }
    servidor->exportar();
    conexao = servidor->conexao(pasta + QStringLiteral("/servidor/CARGA.FDB"));
    try {
      carga::prepararBanco(conexao, caixas, carga::trocasDoPool(caixas, vendas));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ventara-load: the database was not prepared: %s\n", e.what());
      return 2;
    }
  }
  const carga::ResultadoCarga r =
      carga::executarCarga(app.applicationFilePath(), conexao, pasta, caixas, vendas, limite);
  std::printf("%s\n", qPrintable(r.resumo()));
  return r.completa && r.problemas.isEmpty() ? 0 : 1;
}
