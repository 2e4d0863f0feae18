// serialsim: a shop scale or a fixed barcode reader on a pseudo-terminal, for
// the demo home and the tests. See README.md beside this file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;
using Instante = Relogio::time_point;

// Set by the signal handler and by the "sair" command, and checked by the main loop on each turn.
volatile sig_atomic_t g_sair = 0;
void aoSinal(int) { g_sair = 1; }

enum class Tipo { Balanca, Leitor };
enum class Modelo { Toledo, Urano, Filizola };
enum class Falha { Nenhuma, Instavel, Negativo, Sobrepeso, Mudo, Lixo };

// One timed write. For a scale, the bytes stay empty, because the frame is built when the write is
// due.
struct Envio {
  Instante quando;
  std::string bytes;
};

struct Sim {
  Tipo tipo = Tipo::Balanca;
  Modelo modelo = Modelo::Toledo;
  // The current weight in grams, so 1250 is 1.25 kg.
  long gramas = 1250;
  Falha falha = Falha::Nenhuma;
  // Delay between an ENQ from the program and the scale's answer.
  int atrasoMs = 0;
  int intervaloMs = 0;
  std::string prefixo = "F";
  std::string link, controle;
  // File descriptors of the pseudo-terminal's two sides, both -1 while the device is closed.
  int master = -1, escravo = -1;
  // Pending writes, kept in order of their due time.
  std::deque<Envio> envios;
  std::string entrada;  // stdin line being read
  // Bytes of the control file already handled, so each command runs only once.
  std::streamoff lidoControle = 0;
};

void uso() {
  std::fprintf(stderr,
               "uso: serialsim balanca [--modelo TOLEDO|URANO|FILIZOLA] [--peso KG] [--falha F] [--atraso MS]\n"
               "                       [--controle ARQUIVO] [--link CAMINHO]\n"
               "     serialsim leitor  [--prefixo P] [--intervalo MS] [--codigos A,B,...]\n"
               "                       [--controle ARQUIVO] [--link CAMINHO]\n"
               "comandos (entrada padrão ou linhas acrescentadas ao arquivo de controle):\n"
               "  balança: peso KG | falha nenhuma|instavel|negativo|sobrepeso|mudo|lixo | atraso MS\n"
               "  leitor:  codigo C | codigos A,B,... | intervalo MS | lixo\n"
               "  ambos:   fechar | abrir | sair\n");
}

// Accepts a comma or a point as the decimal mark, so "1,5" gives 1500 g and "-0.2" gives -200 g.
// On failure, g keeps its previous value.
bool lerGramas(std::string t, long& g) {
  for (char& c : t)
    if (c == ',') c = '.';
  char* fim = nullptr;
  const double kg = std::strtod(t.c_str(), &fim);
  // Rejects an empty or non-numeric text (nothing parsed), trailing characters, NaN or infinity,
  // and magnitudes above a million kg.
  if (fim == t.c_str() || *fim != '\0' || !std::isfinite(kg) || std::fabs(kg) > 1e6) return false;
  g = std::lround(kg * 1000.0);
  return true;
}

bool lerFalha(const std::string& t, Falha& f) {
  if (t == "nenhuma") f = Falha::Nenhuma;
  else if (t == "instavel") f = Falha::Instavel;
  else if (t == "negativo") f = Falha::Negativo;
  else if (t == "sobrepeso") f = Falha::Sobrepeso;
  else if (t == "mudo") f = Falha::Mudo;
  else if (t == "lixo") f = Falha::Lixo;
  else return false;
  return true;
}

bool lerModelo(const std::string& t, Modelo& m) {
  if (t == "TOLEDO") m = Modelo::Toledo;
  else if (t == "URANO") m = Modelo::Urano;
  else if (t == "FILIZOLA") m = Modelo::Filizola;
  else return false;
  return true;
}

void fechar(Sim& s) {
  // The port name goes with the device, as a USB adapter's does: left behind, it
  // would name a freed pseudo-terminal that another program may be given next.
  if (s.master >= 0 && !s.link.empty()) ::unlink(s.link.c_str());
  if (s.master >= 0) ::close(s.master);
  if (s.escravo >= 0) ::close(s.escravo);
  s.master = s.escravo = -1;
  // Pending writes are dropped, so output scheduled for the old device never reaches a reopened
  // one.
  s.envios.clear();
}

bool abrir(Sim& s) {
  // Closing first lets "abrir" replace an open device with a fresh one.
  fechar(s);
  // Non-blocking, so writing to the master while nobody reads the other side returns an error
  // instead of blocking the loop.
  const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
    std::perror("serialsim: posix_openpt");
    if (m >= 0) ::close(m);
    return false;
  }
  const std::string nome = ::ptsname(m);
  // The simulator keeps the device side open too: the line stays up while no
  // program has it open, as a device that is plugged in.
  const int e = ::open(nome.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (e < 0) {
    std::perror("serialsim: abrir o escravo");
    ::close(m);
    return false;
  }
  // Raw mode on the device side stops the line discipline from echoing, buffering lines or
  // translating carriage returns.
  termios t{};
  if (::tcgetattr(e, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(e, TCSANOW, &t);
  }
  s.master = m;
  s.escravo = e;
  if (!s.link.empty()) {
    // The link is created under a temporary name and then renamed over the real one. The rename
    // replaces it in one step, so the name never goes missing while it is being updated.
    const std::string tmp = s.link + ".novo";
    ::unlink(tmp.c_str());
    if (::symlink(nome.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), s.link.c_str()) != 0)
      std::perror("serialsim: link");
  }
  // The device name is printed on stdout at each opening.
  std::printf("%s\n", nome.c_str());
  std::fflush(stdout);
  return true;
}

// A frame is STX, a field of 5 (Toledo), 6 (Filizola) or 7 (Urano) characters, then ETX. For
// example, 1250 g on a Toledo gives "01250", and on an Urano gives "  1,250".
std::string quadroBalanca(const Sim& s) {
  const char STX = 0x02, ETX = 0x03;
  if (s.falha == Falha::Lixo) return std::string{STX} + "#?x!" + ETX + "\x7f\x15";
  const bool urano = s.modelo == Modelo::Urano;
  const int largura = urano ? 7 : (s.modelo == Modelo::Filizola ? 6 : 5);
  auto letras = [&](char c) { return std::string{STX} + std::string(size_t(largura), c) + ETX; };
  Falha f = s.falha;
  // With no fault set, a negative weight or a weight above the field's capacity produces the
  // matching fault frame. The capacity is 99999 g for Toledo and 999999 g for the wider models.
  if (f == Falha::Nenhuma && s.gramas < 0) f = Falha::Negativo;
  if (f == Falha::Nenhuma && s.gramas > (urano ? 999999 : (largura == 6 ? 999999 : 99999))) f = Falha::Sobrepeso;
  switch (f) {
    case Falha::Instavel: return letras('I');
    case Falha::Sobrepeso: return letras('S');
    case Falha::Negativo:
      // Urano has no letter frame for a negative reading, so the weight is printed with a minus
      // sign instead.
      if (!urano) return letras('N');
      break;
    default: break;
  }
  char corpo[32];
  if (urano) {
    const long g = std::labs(s.gramas ? s.gramas : 0);
    std::snprintf(corpo, sizeof corpo, "%s%ld,%03ld", f == Falha::Negativo ? "-" : "", g / 1000, g % 1000);
    std::string c = corpo;
    // Right-aligned with spaces to 7 characters.
    if (c.size() < 7) c = std::string(7 - c.size(), ' ') + c;
    return std::string{STX} + c + ETX;
  }
  // Zero-padded to the model's width, so 1250 g on a Filizola gives "001250".
  std::snprintf(corpo, sizeof corpo, "%0*ld", largura, s.gramas);
  return std::string{STX} + corpo + ETX;
}

// Each non-empty code is queued with the prefix in front and a CR after it, spaced by the
// interval. For example, with prefix "F" and 300 ms, "A,,B" sends "FA\r" now and "FB\r" 300 ms
// later.
void agendarCodigos(Sim& s, const std::string& lista) {
  Instante t = Relogio::now();
  // When earlier codes are still pending, the new list starts one interval after the last of them.
  if (!s.envios.empty() && s.envios.back().quando > t) t = s.envios.back().quando + std::chrono::milliseconds(s.intervaloMs);
  std::stringstream ss(lista);
  std::string c;
  bool primeiro = true;
  while (std::getline(ss, c, ',')) {
    if (c.empty()) continue;
    if (!primeiro) t += std::chrono::milliseconds(s.intervaloMs);
    primeiro = false;
    s.envios.push_back({t, s.prefixo + c + "\r"});
  }
}

// Trailing CRs and spaces are removed. The first word is the command and the rest, without leading
// spaces, is its argument. Empty lines and lines starting with '#' are ignored, and a command that
// does not belong to the simulated device is reported as unknown.
void comando(Sim& s, std::string linha) {
  while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
  std::stringstream ss(linha);
  std::string cmd, arg;
  ss >> cmd;
  std::getline(ss, arg);
  while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
  if (cmd.empty() || cmd[0] == '#') return;
  if (cmd == "sair") g_sair = 1;
  else if (cmd == "fechar") fechar(s);
  else if (cmd == "abrir") abrir(s);
  else if (s.tipo == Tipo::Balanca && cmd == "peso") {
    // A valid weight also clears any fault. An invalid weight leaves both the weight and the fault
    // unchanged.
    if (!lerGramas(arg, s.gramas)) std::fprintf(stderr, "serialsim: peso inválido: %s\n", arg.c_str());
    else s.falha = Falha::Nenhuma;
  } else if (s.tipo == Tipo::Balanca && cmd == "falha") {
    if (!lerFalha(arg, s.falha)) std::fprintf(stderr, "serialsim: falha desconhecida: %s\n", arg.c_str());
  } else if (cmd == "atraso" && s.tipo == Tipo::Balanca) {
    // A non-numeric argument reads as 0, and negative values are clamped to 0.
    s.atrasoMs = std::max(0, std::atoi(arg.c_str()));
  } else if (s.tipo == Tipo::Leitor && (cmd == "codigo" || cmd == "codigos")) {
    agendarCodigos(s, arg);
  } else if (s.tipo == Tipo::Leitor && cmd == "intervalo") {
    s.intervaloMs = std::max(0, std::atoi(arg.c_str()));
  } else if (s.tipo == Tipo::Leitor && cmd == "lixo") {
    // The garbage is queued for immediate sending, without the interval spacing.
    s.envios.push_back({Relogio::now(), std::string("\x01\xff\x02\n##\x7f", 7) + std::string(200, 'x')});
  } else {
    std::fprintf(stderr, "serialsim: comando desconhecido: %s\n", linha.c_str());
  }
}

void lerControle(Sim& s) {
  if (s.controle.empty()) return;
  std::ifstream f(s.controle, std::ios::binary);
  if (!f) return;
  f.seekg(0, std::ios::end);
  const std::streamoff tamanho = f.tellg();
  // A file smaller than the amount already read means it was rewritten, so it is read again from
  // the start.
  if (tamanho < s.lidoControle) s.lidoControle = 0;  // rewritten: read it again
  if (tamanho == s.lidoControle) return;
  f.seekg(s.lidoControle);
  std::string linha;
  std::streamoff pos = s.lidoControle;
  while (std::getline(f, linha)) {
    // A last line with no newline yet is not counted, so it is read again whole at the next call.
    if (f.eof()) break;  // a line still being written
    // The +1 accounts for the newline that getline consumed.
    pos += std::streamoff(linha.size() + 1);
    comando(s, linha);
  }
  s.lidoControle = pos;
}

void escrever(Sim& s, const std::string& bytes) {
  // Output for a closed device is discarded.
  if (s.master < 0) return;
  size_t feito = 0;
  while (feito < bytes.size()) {
    const ssize_t n = ::write(s.master, bytes.data() + feito, bytes.size() - feito);
    if (n > 0) feito += size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else break;  // nobody reads: the bytes are lost, as on a real line
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    uso();
    return 2;
  }
  Sim s;
  const std::string tipo = argv[1];
  if (tipo == "balanca") s.tipo = Tipo::Balanca;
  else if (tipo == "leitor") s.tipo = Tipo::Leitor;
  else {
    uso();
    return 2;
  }
  std::string codigosIniciais;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value. When no argument follows, the usage is
    // printed and the program exits with status 2.
    auto valor = [&]() -> std::string {
      if (i + 1 >= argc) {
        uso();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--modelo") {
      if (!lerModelo(valor(), s.modelo)) { uso(); return 2; }
    } else if (a == "--peso") {
      if (!lerGramas(valor(), s.gramas)) { uso(); return 2; }
    } else if (a == "--falha") {
      if (!lerFalha(valor(), s.falha)) { uso(); return 2; }
    } else if (a == "--atraso") {
      s.atrasoMs = std::max(0, std::atoi(valor().c_str()));
    } else if (a == "--intervalo") {
      s.intervaloMs = std::max(0, std::atoi(valor().c_str()));
    } else if (a == "--prefixo") {
      s.prefixo = valor();
    } else if (a == "--codigos") {
      codigosIniciais = valor();
    } else if (a == "--controle") {
      s.controle = valor();
    } else if (a == "--link") {
      s.link = valor();
    } else {
      uso();
      return 2;
    }
  }
  // SIGTERM and SIGINT only set the flag, so the loop ends normally and removes the link. SIGPIPE
  // is ignored.
  struct sigaction sa {};
  sa.sa_handler = aoSinal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // Reading of the control file starts at its current end.
  if (!s.controle.empty()) {
    // Commands already in the file when the simulator starts are history.
    struct stat st {};
    if (::stat(s.controle.c_str(), &st) == 0) s.lidoControle = st.st_size;
  }
  if (!abrir(s)) return 1;
  // Codes are scheduled after abrir because abrir, through fechar, empties the queue.
  if (!codigosIniciais.empty()) agendarCodigos(s, codigosIniciais);

  // Becomes false once stdin reaches end of file or fails, after which stdin is no longer polled.
  bool comEntrada = true;
  Instante proximoControle = Relogio::now();
  while (!g_sair) {
    pollfd fds[2];
    int n = 0;
    if (comEntrada) fds[n++] = {STDIN_FILENO, POLLIN, 0};
    const int iMaster = s.master >= 0 ? n : -1;
    if (s.master >= 0) fds[n++] = {s.master, POLLIN, 0};
    // The poll waits at most 20 ms, and less when a write is due sooner. For example, a write due
    // in 7 ms gives a 7 ms wait, and an overdue one gives 0.
    int espera = 20;
    if (!s.envios.empty()) {
      const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(s.envios.front().quando - Relogio::now()).count();
      espera = int(std::clamp<long long>(falta, 0, 20));
    }
    const int r = ::poll(fds, nfds_t(n), espera);
    if (r < 0 && errno != EINTR) break;
    if (r > 0) {
      // POLLHUP is checked too, so a closed stdin is read, returns 0 and stops being polled.
      if (comEntrada && (fds[0].revents & (POLLIN | POLLHUP))) {
        char buf[512];
        const ssize_t k = ::read(STDIN_FILENO, buf, sizeof buf);
        if (k <= 0) {
          comEntrada = false;
        } else {
          s.entrada.append(buf, size_t(k));
          size_t fim;
          // Only complete lines are run as commands, and a partial line waits in s.entrada.
          while ((fim = s.entrada.find('\n')) != std::string::npos) {
            const std::string linha = s.entrada.substr(0, fim);
            s.entrada.erase(0, fim + 1);
            comando(s, linha);
          }
        }
      }
      // s.master is checked again because a command just read from stdin may have closed the
      // device, leaving iMaster pointing at a stale entry.
      if (iMaster >= 0 && s.master >= 0 && (fds[iMaster].revents & POLLIN)) {
        char buf[256];
        const ssize_t k = ::read(s.master, buf, sizeof buf);
        // Each ENQ byte (0x05) schedules one answer after atrasoMs, except under the "mudo" fault.
        // A reader ignores whatever it receives.
        if (k > 0 && s.tipo == Tipo::Balanca) {
          for (ssize_t i = 0; i < k; ++i)
            if (buf[i] == 0x05 && s.falha != Falha::Mudo)
              s.envios.push_back({Relogio::now() + std::chrono::milliseconds(s.atrasoMs), std::string()});
        }
      }
    }
    const Instante agora = Relogio::now();
    while (!s.envios.empty() && s.envios.front().quando <= agora) {
      Envio e = s.envios.front();
      s.envios.pop_front();
      // A scale answers with its state at the moment of answering.
      escrever(s, s.tipo == Tipo::Balanca ? quadroBalanca(s) : e.bytes);
    }
    // The control file is checked at most every 50 ms.
    if (agora >= proximoControle) {
      lerControle(s);
      proximoControle = agora + std::chrono::milliseconds(50);
    }
  }
  fechar(s);
  // The link is removed here as well when the device was already closed at exit.
  if (!s.link.empty()) ::unlink(s.link.c_str());
  return 0;
}
