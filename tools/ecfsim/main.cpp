// ecfsim: a simulated fiscal printer (ECF) on a pseudo-terminal, for the demo
// home and the tests. See README.md beside this file.
#include "SimuladorEcf.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

using namespace ventara;
using namespace ventara::ecfsim;

namespace {

volatile sig_atomic_t g_sair = 0;
void aoSinal(int) { g_sair = 1; }

void uso() {
  std::fprintf(stderr,
               "uso: ecfsim --pasta PASTA [--link CAMINHO] [--controle ARQUIVO] [--falha F]\n"
               "comandos (entrada padrão ou linhas acrescentadas ao arquivo de controle):\n"
               "  falha nenhuma|ocupada|requerz|mudo|erro\n"
               "  estado N            (0 a 9: o código de estado do ECF)\n"
               "  z VALOR [AAAAMMDD]  (redução Z do dia com essa venda bruta)\n"
               "  trabalho N          (ocupada N segundos num trabalho longo: avisa TRABALHANDO e depois responde)\n"
               "  sair\n");
}

struct Servidor {
  SimuladorEcf& sim;
  std::string link;
  int master = -1, escravo = -1;
  std::string recebido;
  std::deque<QByteArray> pendentes;  // requests waiting for a long job to end
  QElapsedTimer avisoTrabalho;
  bool sair = false;

  bool abrir() {
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
      std::perror("ecfsim: posix_openpt");
      return false;
    }
    const std::string nome = ::ptsname(m);
    // The device side stays open too: the line is up while no program has it.
    const int e = ::open(nome.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (e < 0) {
      std::perror("ecfsim: escravo");
      ::close(m);
      return false;
    }
    termios t{};
    if (::tcgetattr(e, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(e, TCSANOW, &t);
    }
    master = m;
    escravo = e;
    if (!link.empty()) {
      const std::string tmp = link + ".novo";
      ::unlink(tmp.c_str());
      if (::symlink(nome.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), link.c_str()) != 0)
        std::perror("ecfsim: link");
    }
    std::printf("%s\n", nome.c_str());
    std::fflush(stdout);
    return true;
  }

  void enviar(const QByteArray& b) {
    qsizetype feito = 0;
    while (feito < b.size()) {
      const ssize_t k = ::write(master, b.constData() + feito, size_t(b.size() - feito));
      if (k > 0) {
        feito += k;
      } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{master, POLLOUT, 0};
        ::poll(&p, 1, 100);
      } else {
        return;
      }
    }
  }

  void comandoControle(const std::string& linha) {
    const QStringList c = QString::fromStdString(linha).trimmed().split(u' ', Qt::SkipEmptyParts);
    if (c.isEmpty()) return;
    const QString cmd = c[0].toLower();
    if (cmd == QLatin1String("sair")) {
      sair = true;
    } else if (cmd == QLatin1String("falha")) {
      if (auto f = falhaDeNome(c.value(1))) sim.setFalha(*f);
      else std::fprintf(stderr, "ecfsim: falha desconhecida\n");
    } else if (cmd == QLatin1String("estado")) {
      bool ok = false;
      const int n = c.value(1).toInt(&ok);
      if (ok) sim.setEstado(estadoEcfDeCodigo(n));
    } else if (cmd == QLatin1String("trabalho")) {
      bool ok = false;
      const int n = c.value(1).toInt(&ok);
      if (ok && n >= 0) sim.trabalhar(n);
      else std::fprintf(stderr, "ecfsim: uso: trabalho SEGUNDOS\n");
    } else if (cmd == QLatin1String("z")) {
      const std::optional<Decimal> v = Decimal::parse(QString(c.value(1)).replace(u',', u'.'));
      QDate d = c.size() > 2 ? QDate::fromString(c[2], QStringLiteral("yyyyMMdd")) : QDate::currentDate();
      if (v && d.isValid()) sim.reducaoZ(QDateTime(d, QTime(23, 0)), *v);
      else std::fprintf(stderr, "ecfsim: uso: z VALOR [AAAAMMDD]\n");
    } else {
      std::fprintf(stderr, "ecfsim: comando desconhecido\n");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string pasta, link, controle, falha;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto valor = [&]() -> std::string {
      if (i + 1 >= argc) {
        uso();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--pasta") pasta = valor();
    else if (a == "--link") link = valor();
    else if (a == "--controle") controle = valor();
    else if (a == "--falha") falha = valor();
    else {
      uso();
      return 2;
    }
  }
  if (pasta.empty()) {
    uso();
    return 2;
  }
  SimuladorEcf sim(QString::fromStdString(pasta));
  if (!falha.empty()) {
    auto f = falhaDeNome(QString::fromStdString(falha));
    if (!f) {
      uso();
      return 2;
    }
    sim.setFalha(*f);
  }
  ::signal(SIGTERM, aoSinal);
  ::signal(SIGINT, aoSinal);
  ::signal(SIGPIPE, SIG_IGN);
  Servidor s{sim, link, -1, -1, {}, {}, {}, false};
  if (!s.abrir()) return 1;

  std::streamoff lidoControle = 0;
  if (!controle.empty()) {
    std::ifstream f(controle, std::ios::binary | std::ios::ate);
    if (f) lidoControle = f.tellg();
  }
  std::string entrada;
  bool comEntrada = true;
  while (!g_sair && !s.sair) {
    pollfd fds[2] = {{s.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int r = ::poll(fds, comEntrada ? 2 : 1, 50);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (fds[0].revents & POLLIN)) {
      char buf[4096];
      const ssize_t k = ::read(s.master, buf, sizeof buf);
      if (k > 0) s.recebido.append(buf, size_t(k));
      size_t fim;
      while ((fim = s.recebido.find('\n')) != std::string::npos) {
        s.pendentes.push_back(QByteArray::fromStdString(s.recebido.substr(0, fim)));
        s.recebido.erase(0, fim + 1);
      }
    }
    if (!s.pendentes.empty() && sim.trabalhando()) {
      // Busy with a long job: the waiting commands hear that it goes on.
      if (!s.avisoTrabalho.isValid() || s.avisoTrabalho.elapsed() >= 1000) {
        s.enviar(QByteArrayLiteral("TRABALHANDO\n"));
        s.avisoTrabalho.start();
      }
    } else {
      s.avisoTrabalho.invalidate();
      while (!s.pendentes.empty()) {
        const QByteArray pedido = s.pendentes.front();
        s.pendentes.pop_front();
        if (const std::optional<QByteArray> resposta = sim.responder(pedido)) s.enviar(*resposta + '\n');
      }
    }
    if (comEntrada && r > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buf[512];
      const ssize_t k = ::read(STDIN_FILENO, buf, sizeof buf);
      if (k <= 0) {
        comEntrada = false;
      } else {
        entrada.append(buf, size_t(k));
        size_t fim;
        while ((fim = entrada.find('\n')) != std::string::npos) {
          s.comandoControle(entrada.substr(0, fim));
          entrada.erase(0, fim + 1);
        }
      }
    }
    if (!controle.empty()) {
      std::ifstream f(controle, std::ios::binary);
      if (f) {
        f.seekg(lidoControle);
        std::string linha;
        while (std::getline(f, linha)) {
          if (f.eof()) break;  // a line still being written
          s.comandoControle(linha);
          lidoControle = f.tellg();
        }
      }
    }
  }
  if (!link.empty()) ::unlink(link.c_str());
  return 0;
}
