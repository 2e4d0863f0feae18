#pragma once
// A terminal killed at one step of its work, then started again: the test runs
// one disabled test of this same program as a child process on a home of its
// own; the child kills itself (SIGKILL, nothing cleaned up) at the step it is
// told, after noting in the home what the test needs to know (the sale's code).
#include "terminal/Casa.h"
#include "terminal/FechamentoFalso.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace ventara::test {

// The child's home and the step it dies at, as the test hands them over.
inline constexpr const char* kVarFilhoHome = "VENTARA_TESTE_FILHO_HOME";
inline constexpr const char* kVarFilhoEtapa = "VENTARA_TESTE_FILHO_ETAPA";

// ---- in the child ----

inline QString casaDoFilho() { return qEnvironmentVariable(kVarFilhoHome); }
inline QString etapaDoFilho() { return qEnvironmentVariable(kVarFilhoEtapa); }

// A step callback that kills the process at the step the test named.
inline std::function<void(const char*)> morrerNaEtapa() {
  return [alvo = etapaDoFilho()](const char* etapa) {
    if (alvo == QLatin1String(etapa)) ::raise(SIGKILL);
  };
}

// Notes `texto` in the home for the test to read after the kill.
inline void anotarParaOTeste(const QString& texto) {
  QFile f(casaDoFilho() + QStringLiteral("/venda.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto.toUtf8());
}

// The child's terminal on the test's home: "CAIXA" at the register, the payment
// window's double (`Pagamento`, a PagamentoFalso) paying, the closing dying at
// the test's step.
template <class Pagamento = PagamentoFalso>
struct TerminalFilho {
  Pagamento pagamento;  // outlives the terminal that holds it
  std::unique_ptr<Montagem> m;

  // `antes`: what must be set before the terminal starts (the clock).
  void iniciar(const std::function<void(Montagem&)>& antes = {}) {
    const QString home = casaDoFilho();
    ASSERT_FALSE(home.isEmpty());
    m = std::make_unique<Montagem>(home);
    if (antes) antes(*m);
    ASSERT_EQ(m->iniciar(), Terminal::Inicio::Continuar);
    m->caixa.operadorAtual = QStringLiteral("CAIXA");
    pagamento.banco = &m->dados.bdGerente();
    m->terminal.fechamento().setJanelas(&pagamento);
    m->terminal.fechamento().setEtapa(morrerNaEtapa());
  }
};

// ---- in the test ----

// Runs `teste` ("Suite.DISABLED_Name" of this program) on the offscreen platform
// with the home `home`, the step `etapa` and the variables of `ambiente`; the
// child must end killed. `anotado`: what it noted before.
inline void executarFilhoMorto(const QString& teste, const QString& home, const QString& etapa,
                               const std::vector<std::pair<QString, QString>>& ambiente, QString& anotado) {
  QProcess filho;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kVarFilhoHome), home);
  env.insert(QString::fromLatin1(kVarFilhoEtapa), etapa);
  for (const auto& [nome, valor] : ambiente) env.insert(nome, valor);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  filho.setProcessEnvironment(env);
  filho.setProcessChannelMode(QProcess::MergedChannels);
  filho.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + teste});
  ASSERT_TRUE(filho.waitForFinished(120000));
  ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAll().toStdString();
  QFile f(home + QStringLiteral("/venda.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  anotado = QString::fromUtf8(f.readAll());
}

}  // namespace ventara::test
