// ventara-db: creates, upgrades and fills Ventara sale databases.
#include "ChavesEad.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "common/Ini.h"
#include "payment/Operadores.h"
#include "payment/Seguranca.h"
#include "store/Schema.h"
#include "store/firebird/Firebird.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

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
           "     ventara-db senha-servico ARQUIVO.ini   (a senha de \"Configurar\" vem da entrada padrão)\n"
           "     ventara-db chaves-ead ARQUIVO.ini [--bits N]   (par de chaves que assina os arquivos fiscais)\n"
           "     ventara-db arquivo-auxiliar ARQUIVO.ini   (ax.txt de demonstração, chave [PAF] ChaveArquivoAuxiliar)\n"
           "     ventara-db dispositivos BANCO CAIXA   (balança TOLEDO em COM3 e leitor fixo em COM4 do caixa)\n"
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

// One line of standard input; without echo (asked twice) when it is a terminal.
std::optional<QString> readSecretLine(const char* prompt, bool* interactive) {
  *interactive = isatty(STDIN_FILENO) != 0;
  termios old{};
  if (*interactive) {
    err() << prompt;
    err().flush();
    if (tcgetattr(STDIN_FILENO, &old) == 0) {
      termios quiet = old;
      quiet.c_lflag &= ~tcflag_t(ECHO);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  std::string line;
  const bool ok = bool(std::getline(std::cin, line));
  if (*interactive) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    err() << "\n";
    err().flush();
  }
  if (!ok) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return QString::fromStdString(line);
}

// Writes the hash of the MFE service password (the password of the "Configurar"
// authorisation) into [Seguranca] SenhaServico of the terminal's settings INI.
// The password itself is never written, shown nor logged.
int setServicePassword(const QString& iniPath) {
  bool interactive = false;
  const auto senha = readSecretLine("Senha de serviço do MFE: ", &interactive);
  if (!senha) {
    err() << "ventara-db: nenhuma senha na entrada padrão\n";
    return 2;
  }
  static const QRegularExpression forma(QStringLiteral("^[a-z]{4}[0-9]{4}$"));
  if (!forma.match(*senha).hasMatch()) {
    err() << "ventara-db: a senha de serviço tem 8 caracteres: 4 letras minúsculas e 4 algarismos\n";
    return 2;
  }
  if (interactive) {
    bool again = false;
    const auto confirma = readSecretLine("Repita a senha: ", &again);
    if (!confirma || *confirma != *senha) {
      err() << "ventara-db: as senhas não conferem; nada foi gravado\n";
      return 2;
    }
  }
  const QString hash = Operadores::hashSenhaServico(*senha);
  if (hash.isEmpty() || !Operadores::confereSenhaServico(hash, *senha)) {
    err() << "ventara-db: não foi possível calcular o resumo da senha\n";
    return 1;
  }
  IniFile ini(iniPath);
  if (QFileInfo::exists(iniPath) && !ini.load()) {
    err() << "ventara-db: não foi possível ler " << iniPath << "\n";
    return 1;
  }
  ini.writeString(QString::fromLatin1(kSecaoSeguranca), QStringLiteral("SenhaServico"), hash);
  if (!ini.save()) {
    err() << "ventara-db: não foi possível gravar " << iniPath << "\n";
    return 1;
  }
  out() << "Senha de serviço do MFE gravada (resumo PBKDF2) em " << iniPath << " [" << kSecaoSeguranca
        << "] SenhaServico\n";
  return 0;
}

// Switches on the scale (TOLEDO on COM3) and the fixed reader (COM4) of one
// terminal, as a demo home whose ports are mapped to the device simulators.
int ligarDispositivos(const QString& path, const QString& caixa) {
  fb::Database db;
  db.attach(path, connectParams());
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("update TBOPCOES set BALANCA = 'S', MODELO = 'TOLEDO', PORTA = 'COM3', "
                                      "LEITORFIXO = 'S', PORTALIETOR = 'COM4' where CAIXA = :CAIXA"));
  st.set(QStringLiteral("CAIXA"), caixa);
  st.execute();
  tx.commit();
  out() << "Balança (TOLEDO, COM3) e leitor fixo (COM4) ligados no caixa " << caixa << " de " << path << "\n";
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
    if (cmd == QLatin1String("chaves-ead")) return comandoChavesEad(args);
    if (cmd == QLatin1String("arquivo-auxiliar")) return comandoArquivoAuxiliar(args);
    if (cmd == QLatin1String("create")) return createDatabase(path);
    if (cmd == QLatin1String("upgrade")) return upgradeDatabase(path);
    if (cmd == QLatin1String("dispositivos")) return args.size() == 3 ? ligarDispositivos(path, args[2]) : usage();
    if (cmd == QLatin1String("senha-servico")) return args.size() == 2 ? setServicePassword(path) : usage();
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
