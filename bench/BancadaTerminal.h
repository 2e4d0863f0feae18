#pragma once
// What the terminal benchmarks share: a home folder pointing at a sale
// database, and the terminal's parts wired as the program wires them.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "store/PathFiles.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "terminal/FechamentoFalso.h"
#include "DemoData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

namespace ventara::bench {

// Path files of terminal "01" and the benchmark itself standing in for the Integrador.
inline void escreverCasa(const QString& home, const QString& venda, const QString& servidor) {
  writePathFile(home + QStringLiteral("/Config.dat"), {venda, QStringLiteral("01"), {}});
  writePathFile(home + QStringLiteral("/server.dat"), {servidor, QStringLiteral("01"), {}});
  IniFile ini(Paths(home).fiscalIni());
  ini.writeString(QStringLiteral("Integrador"), QStringLiteral("Processo"),
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  ini.save();
}

struct TerminalDeBancada {
  explicit TerminalDeBancada(const QString& home) : paths(home) { terminal.setEncerrar([](int) {}); }
  Paths paths;
  ScriptedDialogs dialogs;
  ProcessosDoSistema processos;
  ProgramasDoSistema programas;
  BalancaAusente balanca;
  LeitorAusente leitor;
  DataModule dados{paths, dialogs, systemClock()};
  Caixa caixa;
  Terminal terminal{{dados, caixa, dialogs, processos, programas, balanca, leitor, systemClock()}};
};

// The SAT emulator (tools/satemu) as the unit of the settings, with the demo issuer.
inline void configurarSatEmulador(IniFile& ini) {
  ini.writeString(QStringLiteral("SAT"), QStringLiteral("Modelo"), QStringLiteral("1"));
  ini.writeString(QStringLiteral("SAT"), QStringLiteral("NomeDLL"),
                  QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libsatemu.so"));
  ini.writeString(QStringLiteral("SAT"), QStringLiteral("CodigoAtivacao"), QStringLiteral("12345678"));
  ini.writeString(QStringLiteral("Emit"), QStringLiteral("CNPJ"), QStringLiteral("11222333000181"));
  ini.writeString(QStringLiteral("Emit"), QStringLiteral("IE"), QStringLiteral("061234567"));
}

// A terminal on a fresh copy of the demo shop, started and ready to close sales:
// terminal "01", a stock count of the demo's normal product that lasts every sale
// of the run, no pauses (esperaMs 0), and `configurar` writing the fiscal
// settings before the start. `erro` says why it is not ready.
// VENTARA_BENCH_SYNC=1 puts forced writes on the copy, as a shop's database.
struct FechamentoDeBancada {
  QTemporaryDir dir;
  QString home, banco;
  std::unique_ptr<TerminalDeBancada> t;
  std::string erro;

  explicit FechamentoDeBancada(const std::function<void(const Paths&)>& configurar) : home(dir.path()) {
    QDir(home).mkpath(QStringLiteral("dados"));
    banco = home + QStringLiteral("/dados/BDGERENTE.FDB");
    const QString modelo = test::templateDatabase(QStringLiteral("demo"), [](fb::Database& db) { loadDemoShop(db); });
    QFile::copy(modelo, banco);
    QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
    escreverCasa(home, banco, banco);
    {
      fb::Database db;
      db.attach(banco);
      fb::Transaction tx(db);
      fb::Statement(tx, QStringLiteral("insert into TBESTOQUESDET (PRODUTO, ESTOQUE, DATA, HORA) "
                                       "values ('00000001', 10000000, current_date - 1, '00:00:00')"))
          .execute();
      tx.commit();
    }
    if (qEnvironmentVariable("VENTARA_BENCH_SYNC") == QLatin1String("1"))
      QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"), banco});
    configurar(Paths(home));
    t = std::make_unique<TerminalDeBancada>(home);
    if (!t->dados.Criar() || t->terminal.iniciar() != Terminal::Inicio::Continuar) {
      erro = "terminal did not start";
      return;
    }
    t->caixa.operadorAtual = QStringLiteral("BENCH");
    t->caixa.esperaMs = 0;
  }
};

// The writes of the sale database so far: transactions started and pages
// written (with forced writes each page written waits for the disk).
struct EscritasDoBanco {
  int64_t transacoes = 0, paginas = 0;
};

inline EscritasDoBanco escritasDoBanco(fb::Database& db) {
  fb::TxParams leitura;
  leitura.readOnly = true;
  fb::Transaction tx(db, leitura);
  fb::Statement q(tx, QStringLiteral("select d.MON$NEXT_TRANSACTION, i.MON$PAGE_WRITES from MON$DATABASE d "
                                     "join MON$IO_STATS i on i.MON$STAT_ID = d.MON$STAT_ID"));
  EscritasDoBanco e;
  if (std::optional<fb::Row> r = q.first()) {
    e.transacoes = r->at(0).integer;
    e.paginas = r->at(1).integer;
  }
  q.close();
  tx.commit();
  return e;
}

}  // namespace ventara::bench
