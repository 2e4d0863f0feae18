#pragma once
// Replacing a small file whole, as the terminal does several times per sale (the
// settings INI's session counter, the closing in progress, the pending document).
//
// A reader sees the old bytes or the new ones, never a mix, and the new bytes are on
// disk before the name points at them (as QSaveFile). Where the system can swap two
// names in one step (Linux), the replaced copy is kept beside the file as a hidden
// spare (".<name>.reserva") and written over the next time: no file is created or
// deleted per save, which on a busy disk costs more than the write itself.
#include <QByteArray>
#include <QString>

namespace ventara {

// Creates the folder when missing. False on failure; the file is then unchanged.
bool substituirArquivo(const QString& caminho, const QByteArray& dados);

// Removes a file whose name will not be written again (one per sale, say) with its
// spare. A file that comes back under the same name is better removed alone: its
// spare serves the next save.
bool removerArquivo(const QString& caminho);

}  // namespace ventara
