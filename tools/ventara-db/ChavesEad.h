#pragma once
#include <QStringList>

namespace ventara {
// ventara-db chaves-ead INI: makes the program's key pair for signing its fiscal files.
int comandoChavesEad(const QStringList& args);
// ventara-db arquivo-auxiliar INI: the demo auxiliary control file (ax.txt) beside the INI.
int comandoArquivoAuxiliar(const QStringList& args);
}  // namespace ventara
