// ventara-db chaves-ead INI [--bits N]: makes the RSA key pair that signs the
// fiscal files (the EAD line). The files are those named by [PAF] ChavePrivada and
// [PAF] ChavePublica of the settings INI (relative names beside the INI; the
// defaults are written into it when missing). An existing key file is never
// replaced: a shop's registered key must not change by accident. The private key
// is readable by its owner only and never printed.
#include "ChavesEad.h"

#include "common/Ini.h"
#include "common/Paths.h"
#include "paf/AssinaturaEad.h"

#include <QFileInfo>
#include <QTextStream>

namespace ventara {

int comandoChavesEad(const QStringList& args) {
  QTextStream out(stdout), err(stderr);
  if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--bits"))) {
    err << "uso: ventara-db chaves-ead ARQUIVO.ini [--bits N]\n";
    return 2;
  }
  bool ok = true;
  const int bits = args.size() == 4 ? args[3].toInt(&ok) : 1024;
  if (!ok || bits < 1024 || bits > 8192) {
    err << "ventara-db: --bits pede um número entre 1024 e 8192\n";
    return 2;
  }
  const QString iniPath = QFileInfo(args[1]).absoluteFilePath();
  IniFile ini(iniPath);
  if (QFileInfo::exists(iniPath) && !ini.load()) {
    err << "ventara-db: não foi possível ler " << iniPath << "\n";
    return 1;
  }
  const QString secao = QString::fromLatin1(kSecaoPaf);
  const Paths paths(QFileInfo(iniPath).absolutePath());
  const ArquivosChaveEad arquivos = ArquivosChaveEad::deConfiguracao(paths, ini);
  QString erro;
  if (!gerarParDeChavesEad(arquivos.privada, arquivos.publica, bits, &erro)) {
    err << "ventara-db: " << erro << "\n";
    return 1;
  }
  bool mudou = false;
  for (const auto& [chave, padrao] : {std::pair{"ChavePrivada", kChavePrivadaPadrao}, std::pair{"ChavePublica", kChavePublicaPadrao}}) {
    if (!ini.valueExists(secao, QString::fromLatin1(chave))) {
      ini.writeString(secao, QString::fromLatin1(chave), QString::fromLatin1(padrao));
      mudou = true;
    }
  }
  if (mudou && !ini.save()) {
    err << "ventara-db: chaves gravadas, mas não foi possível gravar " << iniPath << "\n";
    return 1;
  }
  out << "Par de chaves de " << bits << " bits gravado:\n  privada: " << arquivos.privada
      << " (somente o dono lê)\n  pública: " << arquivos.publica << "\n";
  return 0;
}

}  // namespace ventara
