#pragma once
// The program's file signature checked by openssl itself, with the public key.
#include "paf/AssinaturaEad.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ventara::test {

// openssl dgst -md5 -verify on the content and the signature of the EAD line:
// "Verified OK" when they match, else openssl's answer ("sem arquivo" / "sem EAD"
// when there is no file or no signature line).
inline QString verificarComOpenssl(const QString& arquivo, const QString& publica) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("sem arquivo");
  QByteArray conteudo, assinatura;
  if (!separarEad(f.readAll(), &conteudo, &assinatura)) return QStringLiteral("sem EAD");
  QTemporaryDir dir;
  QFile c(dir.filePath(QStringLiteral("conteudo"))), s(dir.filePath(QStringLiteral("assinatura")));
  c.open(QIODevice::WriteOnly);
  c.write(conteudo);
  c.close();
  s.open(QIODevice::WriteOnly);
  s.write(assinatura);
  s.close();
  QProcess p;
  p.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-md5"), QStringLiteral("-verify"), publica,
                                      QStringLiteral("-signature"), s.fileName(), c.fileName()});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

}  // namespace ventara::test
