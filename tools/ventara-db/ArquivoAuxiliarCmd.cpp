// ventara-db arquivo-auxiliar INI: writes the auxiliary control file (ax.txt
// beside the INI) with the demo identification data, scrambled with the key of
// [PAF] ChaveArquivoAuxiliar. When the INI has no key, a random four-digit key
// is made and written into it. An existing ax.txt is replaced (it is prepared
// outside the terminal; the demo's is this one). The key is never printed.
#include "common/Ini.h"
#include "paf/ArquivoAuxiliar.h"
#include "paf/AssinaturaEad.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

namespace ventara {

int comandoArquivoAuxiliar(const QStringList& args) {
  QTextStream out(stdout), err(stderr);
  if (args.size() != 2) {
    err << "uso: ventara-db arquivo-auxiliar ARQUIVO.ini\n";
    return 2;
  }
  const QString iniPath = QFileInfo(args[1]).absoluteFilePath();
  IniFile ini(iniPath);
  if (QFileInfo::exists(iniPath) && !ini.load()) {
    err << "ventara-db: não foi possível ler " << iniPath << "\n";
    return 1;
  }
  const QString secao = QString::fromLatin1(kSecaoPaf), nome = QStringLiteral("ChaveArquivoAuxiliar");
  QString chave = ini.readString(secao, nome, QString()).trimmed();
  if (chave.isEmpty()) {
    chave = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
    ini.writeString(secao, nome, chave);
    if (!ini.save()) {
      err << "ventara-db: não foi possível gravar " << iniPath << "\n";
      return 1;
    }
  } else if (!chaveAuxiliarValida(chave)) {
    err << "ventara-db: [PAF] ChaveArquivoAuxiliar deve ter 4 dígitos\n";
    return 1;
  }
  const QString destino = QFileInfo(iniPath).dir().filePath(QString::fromLatin1(kArquivoAuxiliarPadrao));
  QString erro;
  if (!gravarArquivoAuxiliar(destino, ArquivoAuxiliar::demonstracao(), chave, &erro)) {
    err << "ventara-db: " << erro << "\n";
    return 1;
  }
  out << "arquivo auxiliar: " << destino << "\n";
  return 0;
}

}  // namespace ventara
