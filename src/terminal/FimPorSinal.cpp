#include "terminal/FimPorSinal.h"

#include "terminal/Terminal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ventara {
namespace {

int tubo[2] = {-1, -1};
struct sigaction anterior {};

extern "C" void aoSinal(int) {
  const int salvo = errno;
  const char c = 1;
  if (tubo[1] >= 0) {
    const ssize_t n = ::write(tubo[1], &c, 1);
    (void)n;
  }
  errno = salvo;
}

}  // namespace

FimPorSinal::FimPorSinal(Terminal& terminal, QObject* parent) : QObject(parent), terminal_(terminal) {
  if (tubo[0] < 0 && ::pipe(tubo) == 0) {
    for (int fd : tubo) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  if (tubo[0] < 0) return;
  notificador_ = new QSocketNotifier(tubo[0], QSocketNotifier::Read, this);
  connect(notificador_, &QSocketNotifier::activated, this, [this] { sinal(); });
  struct sigaction sa {};
  sa.sa_handler = aoSinal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, &anterior);
  nova_.setInterval(250);
  connect(&nova_, &QTimer::timeout, this, [this] { tentar(); });
}

FimPorSinal::~FimPorSinal() {
  if (notificador_) ::sigaction(SIGTERM, &anterior, nullptr);
}

void FimPorSinal::sinal() {
  char lixo[64];
  while (::read(tubo[0], lixo, sizeof lixo) > 0) {
  }
  if (pedido_) return;
  pedido_ = true;
  tentar();
}

void FimPorSinal::tentar() {
  if (!pedido_ || terminal_.finalizado()) {
    nova_.stop();
    return;
  }
  if (ocupado && ocupado()) {
    if (fecharJanelas) fecharJanelas();
    if (!nova_.isActive()) nova_.start();
    return;
  }
  nova_.stop();
  terminal_.encerrarPorSinal();
}

}  // namespace ventara
