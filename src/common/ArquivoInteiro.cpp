#include "common/ArquivoInteiro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ventara {

namespace {

QString reservaDe(const QFileInfo& info) {
  return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".reserva");
}

bool porQSaveFile(const QString& caminho, const QByteArray& dados) {
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) && !(QDir().mkpath(QFileInfo(caminho).absolutePath()) && f.open(QIODevice::WriteOnly)))
    return false;
  f.write(dados);
  return f.commit();
}

#ifdef Q_OS_LINUX

class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;

 private:
  int fd_;
};

// Writes `dados` over what the spare held (`tamanho` bytes), cuts what is left of
// it, and waits for the disk.
bool escreverTudo(int fd, const QByteArray& dados, off_t tamanho) {
  qsizetype feito = 0;
  while (feito < dados.size()) {
    const ssize_t n = ::pwrite(fd, dados.constData() + feito, size_t(dados.size() - feito), off_t(feito));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    feito += n;
  }
  return (tamanho <= off_t(dados.size()) || ::ftruncate(fd, off_t(dados.size())) == 0) && ::fdatasync(fd) == 0;
}

// The spare, opened and locked, with its state in `aberto`; -1 when it cannot be.
// Another writer of the same file may swap it in between open and lock: then the
// inode under the name has changed and the open is done again.
int abrirReserva(const QByteArray& reserva, struct stat& aberto) {
  for (int tentativa = 0; tentativa < 8; ++tentativa) {
    const int fd = ::open(reserva.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    struct stat nomeado {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &aberto) == 0 && ::stat(reserva.constData(), &nomeado) == 0 &&
        aberto.st_ino == nomeado.st_ino && aberto.st_dev == nomeado.st_dev)
      return fd;
    ::close(fd);
  }
  return -1;
}

#endif

}  // namespace

bool substituirArquivo(const QString& caminho, const QByteArray& dados) {
#ifdef Q_OS_LINUX
  const QFileInfo info(caminho);
  const QByteArray alvo = QFile::encodeName(info.absoluteFilePath());
  struct stat atual {};
  const bool existe = ::lstat(alvo.constData(), &atual) == 0;
  if (existe && S_ISLNK(atual.st_mode)) return porQSaveFile(caminho, dados);  // written through the link
  if (existe && !S_ISREG(atual.st_mode)) return false;                         // a folder, a device...
  const QByteArray reserva = QFile::encodeName(reservaDe(info));
  struct stat doReserva {};
  int fd = abrirReserva(reserva, doReserva);
  if (fd < 0 && errno == ENOENT && QDir().mkpath(info.absolutePath())) fd = abrirReserva(reserva, doReserva);
  if (fd < 0) return porQSaveFile(caminho, dados);
  const Descritor aberto(fd);
  // The file keeps its permissions, as with QSaveFile.
  if (existe && (atual.st_mode & 07777) != (doReserva.st_mode & 07777)) ::fchmod(fd, atual.st_mode & 07777);
  if (!escreverTudo(fd, dados, doReserva.st_size)) return false;
  if (::renameat2(AT_FDCWD, reserva.constData(), AT_FDCWD, alvo.constData(), RENAME_EXCHANGE) == 0) return true;
  // No file yet, or a file system that cannot swap: the spare becomes the file.
  return (errno == ENOENT || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) &&
         ::rename(reserva.constData(), alvo.constData()) == 0;
#else
  return porQSaveFile(caminho, dados);
#endif
}

bool removerArquivo(const QString& caminho) {
  QFile::remove(reservaDe(QFileInfo(caminho)));
  return QFile::remove(caminho);
}

}  // namespace ventara
