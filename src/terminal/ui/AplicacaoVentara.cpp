#include "terminal/ui/AplicacaoVentara.h"

#include "terminal/CapturaDeErros.h"

namespace ventara {

AplicacaoVentara::AplicacaoVentara(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Ventara"));
  setApplicationVersion(QStringLiteral(VENTARA_VERSION));
}

bool AplicacaoVentara::notify(QObject* receiver, QEvent* event) {
  return entregarComCaptura(erros_.load(), [&] { return QApplication::notify(receiver, event); });
}

}  // namespace ventara
