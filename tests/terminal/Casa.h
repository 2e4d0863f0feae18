#pragma once
// A terminal home for the tests: a temporary folder with the path files, a copy
// of the demo shop as the sale database and another as the back office, and the
// terminal's objects wired on it with test doubles for the outside world.
#include "DemoData.h"
#include "DemoShop.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "store/PathFiles.h"
#include "support/TestDatabase.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/DemoTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ventara::test {


struct ProcessosFalsos : Processos {
  bool emExecucao = true;
  QStringList perguntados;
  bool ProcessoEmExecucao(const QString& executavel) override {
    perguntados << executavel;
    return emExecucao;
  }
};

struct ProgramasGravados : Programas {
  std::vector<std::pair<QString, QStringList>> iniciados;
  bool iniciar(const QString& programa, const QStringList& argumentos) override {
    iniciados.emplace_back(programa, argumentos);
    return true;
  }
};

struct BalancaFalsa : Balanca {
  bool liga = true;
  QStringList chamadas;
  bool ligar(const QString& modelo, const QString& porta) override {
    chamadas << modelo + u'@' + porta;
    return liga;
  }
};

struct LeitorFalso : Leitor {
  bool liga = true;
  QStringList chamadas;
  bool ligar(const QString& porta) override {
    chamadas << porta;
    return liga;
  }
  int desligamentos = 0;
  void desligar() override { ++desligamentos; }
};

// Waits (processing events) until `cond` holds or `ms` pass.
inline bool esperar(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The home folder with its files.
class Casa {
 public:
  Casa() {
    home_ = dir_.path();
    QDir(home_).mkpath(QStringLiteral("dados"));
    venda_ = home_ + QStringLiteral("/dados/BDGERENTE.FDB");
    servidor_ = home_ + QStringLiteral("/dados/SERVER.FDB");
    copiar(demoTemplate(), venda_);
    copiar(demoTemplate(), servidor_);
    writePathFile(configDat(), {venda_, QString::fromLatin1(demo::kTerminal), {}});
    writePathFile(serverDat(), {servidor_, QString::fromLatin1(demo::kTerminal), {}});
  }

  const QString& home() const { return home_; }
  const QString& venda() const { return venda_; }
  const QString& servidor() const { return servidor_; }
  QString configDat() const { return home_ + QStringLiteral("/Config.dat"); }
  QString serverDat() const { return home_ + QStringLiteral("/server.dat"); }
  QString erros() const { return home_ + QStringLiteral("/EPDV.log"); }
  // The settings INI named like the program (the test program here).
  QString ini() const { return Paths(home_).fiscalIni(); }

  // Runs SQL on the sale database before the terminal opens it.
  void sql(const QString& comando) const {
    fb::Database db;
    db.attach(venda_);
    fb::Transaction tx(db);
    fb::Statement(tx, comando).execute();
    tx.commit();
  }
  void ajuste(const QString& secao, const QString& chave, const QString& valor) const {
    IniFile f(ini());
    f.writeString(secao, chave, valor);
    f.save();
  }
  // The SAT emulator beside the test program (build/lib/libsatemu.so).
  static QString emuladorSat() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libsatemu.so"); }
  // The fiscal device of the home is the SAT emulator, issuing for the demo shop.
  void configurarSatEmulador() const {
    ajuste(QStringLiteral("SAT"), QStringLiteral("Modelo"), QStringLiteral("1"));
    ajuste(QStringLiteral("SAT"), QStringLiteral("NomeDLL"), emuladorSat());
    ajuste(QStringLiteral("SAT"), QStringLiteral("CodigoAtivacao"), QStringLiteral("12345678"));
    ajuste(QStringLiteral("Emit"), QStringLiteral("CNPJ"), QStringLiteral("11222333000181"));
    ajuste(QStringLiteral("Emit"), QStringLiteral("IE"), QStringLiteral("061234567"));
  }

 private:
  static void copiar(const QString& de, const QString& para) {
    QFile::remove(para);
    if (!QFile::copy(de, para)) throw std::runtime_error("cannot copy the demo database");
    QFile::setPermissions(para, QFile::ReadOwner | QFile::WriteOwner);
  }

  QTemporaryDir dir_;
  QString home_, venda_, servidor_;
};

// The terminal's objects on a home, with doubles for the outside world.
struct Montagem {
  explicit Montagem(const Casa& casa) : Montagem(casa.home()) {}
  // On a home prepared by another process (the recovery tests).
  explicit Montagem(const QString& home)
      : paths(home),
        dados(paths, dialogs, clock),
        terminal({dados, caixa, dialogs, processos, programas, balanca, leitor, clock}) {
    terminal.setEncerrar([this](int codigo) { saidas.push_back(codigo); });
  }
  // Data module creation and the start-up steps.
  Terminal::Inicio iniciar() {
    if (!dados.Criar()) return Terminal::Inicio::Encerrar;
    return terminal.iniciar();
  }

  Paths paths;
  ScriptedDialogs dialogs;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0))};
  ProcessosFalsos processos;
  ProgramasGravados programas;
  BalancaFalsa balanca;
  LeitorFalso leitor;
  DataModule dados;
  Caixa caixa;
  Terminal terminal;
  std::vector<int> saidas;  // exit codes asked of the process
};

}  // namespace ventara::test
