// The fiscal Integrador of the demo and the tests (see README.md beside this file).
//   integrador-sim [--estado DIR] [--entrada DIR] [--saida DIR]   run until SIGTERM/SIGINT
//   integrador-sim pos   [--estado DIR] CHAVE=VALOR ...               script the POS
//   integrador-sim falha [--estado DIR] "TIPO [S] [N] [Metodo]"       an Integrador fault
#include <csignal>
#include <cstdio>
#include <ctime>
#include <signal.h>

#include <QDir>
#include <QStringList>

#include "Simulador.h"

namespace {
volatile std::sig_atomic_t fim = 0;
void parar(int) { fim = 1; }

int uso() {
  std::fputs(
      "uso: integrador-sim [--estado DIR] [--entrada DIR] [--saida DIR]\n"
      "     integrador-sim pos [--estado DIR] Resultado=aprovar|recusar|nunca|erro AprovarApos=S\n"
      "                        Valor=exato|menor|maior|12.34 Bandeira=.. Instituicao=.. Parcelas=..\n"
      "     integrador-sim falha [--estado DIR] \"sem-resposta|lenta S|malformada|outro-identificador [N] "
      "[Metodo]\"\n",
      stderr);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QString comando;
  if (!args.isEmpty() && !args.first().startsWith(QStringLiteral("--"))) comando = args.takeFirst();

  QString estado = qEnvironmentVariable("INTEGRADOR_SIM_HOME");
  if (estado.isEmpty()) estado = QDir::homePath() + QStringLiteral("/.local/share/integrador-sim");
  QString entrada, saida;
  QStringList resto;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool temValor = i + 1 < args.size();
    if (a == QLatin1String("--estado") && temValor) estado = args[++i];
    else if (a == QLatin1String("--entrada") && temValor) entrada = args[++i];
    else if (a == QLatin1String("--saida") && temValor) saida = args[++i];
    else if (a.startsWith(QStringLiteral("--"))) return uso();
    else resto << a;
  }
  QString erro;
  if (comando == QLatin1String("pos")) {
    if (resto.isEmpty()) return uso();
    if (!integradorsim::ajustarPos(estado, resto, &erro)) {
      std::fprintf(stderr, "integrador-sim: %s\n", qPrintable(erro));
      return 1;
    }
    return 0;
  }
  if (comando == QLatin1String("falha")) {
    if (resto.size() != 1) return uso();
    if (!integradorsim::ajustarFalha(estado, resto.first(), &erro)) {
      std::fprintf(stderr, "integrador-sim: %s\n", qPrintable(erro));
      return 1;
    }
    return 0;
  }
  if (!comando.isEmpty() || !resto.isEmpty()) return uso();
  if (entrada.isEmpty()) entrada = estado + QStringLiteral("/Input");
  if (saida.isEmpty()) saida = estado + QStringLiteral("/Output");

  struct sigaction sa {};
  sa.sa_handler = parar;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  integradorsim::Simulador sim(entrada, saida, estado);
  while (!fim) {
    if (sim.passo() == 0) {
      const timespec pausa{0, 10 * 1000 * 1000};
      nanosleep(&pausa, nullptr);  // a signal ends it early
    }
  }
  return 0;
}
