// ventara-db: creates, upgrades and fills Ventara sale databases.
#include "DemoData.h"
#include "DemoShop.h"
#include "store/Schema.h"
#include "store/firebird/Firebird.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace ventara;

namespace {

QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}
QTextStream& out() {
  static QTextStream s(stdout);
  return s;
}

int usage() {
  err() << "uso: ventara-db create BANCO\n"
           "     ventara-db upgrade BANCO\n"
           "     ventara-db demo BANCO\n"
           "     ventara-db generate BANCO --products N --sales M\n"
           "BANCO: caminho de um arquivo (motor embutido) ou servidor:caminho.\n"
           "Usuário e senha do servidor: variáveis ISC_USER e ISC_PASSWORD.\n";
  err().flush();
  return 2;
}

fb::ConnectParams connectParams() {
  fb::ConnectParams p;
  QString user = qEnvironmentVariable("ISC_USER");
  if (!user.isEmpty()) p.user = user;
  p.password = qEnvironmentVariable("ISC_PASSWORD");
  return p;
}

int createDatabase(const QString& path) {
  if (!fb::Database::isRemotePath(path) && QFileInfo::exists(path)) {
    err() << "ventara-db: o arquivo " << path << " já existe; use 'upgrade' para atualizá-lo\n";
    return 1;
  }
  fb::Database db;
  db.create(path, connectParams());
  try {
    SchemaApplier applier(db);
    applier.apply(SchemaApplier::builtinScripts());
    out() << "Banco criado: " << path << " (" << applier.statementsRun() << " comandos)\n";
  } catch (...) {
    // Never leave a half-created database behind.
    try {
      db.drop();
    } catch (...) {
    }
    throw;
  }
  return 0;
}

int upgradeDatabase(const QString& path) {
  fb::Database db;
  db.attach(path, connectParams());
  SchemaApplier applier(db);
  applier.apply(SchemaApplier::builtinScripts());
  out() << "Banco atualizado: " << path << " (" << applier.statementsRun() << " comandos)\n";
  return 0;
}

bool readCount(const QStringList& args, const QString& flag, qint64& value) {
  qsizetype i = args.indexOf(flag);
  if (i < 0) return true;
  bool ok = false;
  if (i + 1 < args.size()) value = args[i + 1].toLongLong(&ok);
  return ok && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return usage();
  const QString cmd = args[0];
  const QString path = args[1];
  try {
    if (cmd == QLatin1String("create")) return createDatabase(path);
    if (cmd == QLatin1String("upgrade")) return upgradeDatabase(path);
    if (cmd == QLatin1String("demo")) {
      fb::Database db;
      db.attach(path, connectParams());
      DemoStats s = loadDemoShop(db);
      out() << "Loja de demonstração carregada em " << path << ": " << s.products << " produtos, " << s.customers
            << " clientes\n"
            << "  operador:   " << demo::kOperatorLogin << " / senha " << demo::kOperatorPassword << "\n"
            << "  supervisor: " << demo::kSupervisorLogin << " / senha " << demo::kSupervisorPassword << "\n";
      return 0;
    }
    if (cmd == QLatin1String("generate")) {
      qint64 products = 100000, sales = 200000;
      if (!readCount(args, QStringLiteral("--products"), products) ||
          !readCount(args, QStringLiteral("--sales"), sales)) {
        err() << "ventara-db: --products e --sales pedem um número inteiro\n";
        return 2;
      }
      fb::Database db;
      db.attach(path, connectParams());
      DemoStats s = generateData(db, products, sales, [](const QString& msg) {
        out() << msg << "\n";
        out().flush();
      });
      out() << "Gerados em " << path << ": " << s.products << " produtos, " << s.sales << " vendas, " << s.items
            << " itens\n";
      return 0;
    }
  } catch (const fb::Error& e) {
    err() << "ventara-db: " << e.message() << "\n";
    return 1;
  } catch (const std::exception& e) {
    err() << "ventara-db: " << e.what() << "\n";
    return 1;
  }
  return usage();
}
