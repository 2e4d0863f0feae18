// The fiscal Integrador of the demo and the tests. For now it only runs: the
// terminal requires an Integrador process beside it. It writes nothing and ends
// on SIGTERM or SIGINT.
#include <csignal>
#include <signal.h>

namespace {
volatile std::sig_atomic_t fim = 0;
void parar(int) { fim = 1; }
}  // namespace

int main() {
  struct sigaction sa {};
  sa.sa_handler = parar;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // The signals stay blocked except while waiting, so none is lost between the
  // test and the wait.
  sigset_t bloqueados, antes;
  sigemptyset(&bloqueados);
  sigaddset(&bloqueados, SIGTERM);
  sigaddset(&bloqueados, SIGINT);
  sigprocmask(SIG_BLOCK, &bloqueados, &antes);
  while (!fim) sigsuspend(&antes);
  return 0;
}
