#pragma once
// A credit context over a fresh copy of the demo shop: real database,
// counters and error capture; scripted dialogs, a test clock, the log lines
// kept in memory and the work table in a temporary folder.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "payment/credito/Crediario.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/Options.h"
#include "support/TestDatabase.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/DemoTemplate.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ventara::test {


struct LinhaLog {
  QString texto;
  Decimal ax1, ax2;
};

class ContextoTeste : public ContextoCrediario {
 public:
  ContextoTeste()
      : db_(freshDatabase(demoTemplate())),
        counters_(*db_),
        clock_(QDateTime(QDate(2024, 6, 10), QTime(10, 0, 0))),
        erros_(dir_.filePath(QStringLiteral("EPDV.log")), clock_, &dialogs_),
        guarda_(clock_) {
    recarregarOpcoes();
  }

  fb::Database& banco() override { return *db_; }
  Counters& counters() override { return counters_; }
  const OptionsRow& opcoesGerais() override { return opcoes_; }
  Dialogs& dialogs() override { return dialogs_; }
  const Clock& clock() override { return clock_; }
  ErrorCapture& erros() override { return erros_; }
  bool addLog(const QString& texto, Decimal ax1, Decimal ax2) override {
    log.push_back({texto, ax1, ax2});
    return true;
  }
  QString pastaDados() override { return dir_.path(); }
  GuardaContaCorrente& guardaConta() override { return guarda_; }
  void setCarne(bool c) override { carne = c; }

  // Runs SQL (DDL or data) and commits.
  void sql(const QString& texto) {
    fb::Transaction tx(*db_);
    tx.executeImmediate(texto);
    tx.commit();
  }
  // Changes a general option and reloads them.
  void opcaoGeral(const QString& coluna, const QString& valorSql) {
    sql(QStringLiteral("update TBOPCOESGERAIS set %1 = %2").arg(coluna, valorSql));
    recarregarOpcoes();
  }
  void recarregarOpcoes() {
    fb::Transaction tx(*db_);
    opcoes_ = loadGeneralOptions(tx);
    tx.commit();
  }
  // One-column count / sum readers.
  int64_t contar(const QString& sqlTexto) {
    fb::Transaction tx(*db_);
    fb::Statement q(tx, sqlTexto);
    auto r = q.first();
    return r && !r->at(0).null ? r->at(0).integer : 0;
  }
  std::vector<fb::Row> linhas(const QString& sqlTexto) {
    fb::Transaction tx(*db_);
    fb::Statement q(tx, sqlTexto);
    return q.all();
  }
  QString logDeErros() const {
    QFile f(dir_.filePath(QStringLiteral("EPDV.log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

  // A sale of the demo shop's credit customer.
  DadosCrediario venda(const QString& cliente = QString::fromLatin1(demo::kCustomerCredit),
                       const QString& cod = QStringLiteral("A0009001")) const {
    DadosCrediario d;
    d.codVenda = cod;
    d.cliente = cliente;
    d.nomeCliente = QStringLiteral("CLIENTE DE TESTE");
    d.tipoCliente = QStringLiteral("CREDIARIO");
    d.vendedor = QStringLiteral("00000002");
    d.letraCaixa = QString::fromLatin1(demo::kTerminalLetter);
    d.totalVenda = Decimal::fromInt(100);
    return d;
  }

  QTemporaryDir dir_;
  std::unique_ptr<fb::Database> db_;
  Counters counters_;
  ScriptedDialogs dialogs_;
  TestClock clock_;
  ErrorCapture erros_;
  GuardaContaCorrente guarda_;
  OptionsRow opcoes_;
  std::vector<LinhaLog> log;
  bool carne = false;
};

}  // namespace ventara::test
