#pragma once
// Whether the state Integrador runs beside the terminal. On this platform the
// look is the process list: a process whose program has the name of the settings'
// [Integrador] Processo ("Integrador.exe" by default; the demo home names the
// simulator "integrador-sim"). The terminal looks only when it uses the Integrador:
// the device is the MFE through it (model 3) or card terminals are registered.
#include <QString>
#include <functional>

namespace ventara {

class Dialogs;

// "Verificar Integrador": up to three looks, the operator asked to start the
// Integrador between them. True ("Integrador está presente") when found; false
// after the third failed look ("O Programa será fechaodo"): the program must end.
bool VerificarIntegrador(const std::function<bool()>& localizar, Dialogs& dialogs);

}  // namespace ventara
