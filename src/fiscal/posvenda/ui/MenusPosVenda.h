#pragma once
// The after-sale commands of the main window's menus, each one call:
// "MFE" -> "Cancelamento de Vendas" (Ctrl+C), "MFE" -> "Reimpressão de cupons" (F5),
// "Ajuda" -> "Ajustar Sessão de Venda", "Documentos" -> "Enviar XMLs ao contador".
#include <QString>
#include <functional>

class QWidget;

namespace ventara {

class CanceladorNFCe;
class Clock;
class Dialogs;
class Paths;
class SatDevice;
class SessaoCFe;
struct FiscalSettings;
namespace fb {
class Database;
}

struct ContextoPosVenda {
  fb::Database& db;
  const Paths& paths;
  const Clock& clock;
  Dialogs& dialogs;
  SatDevice* sat;            // null: no device loaded
  SessaoCFe& sessao;
  const FiscalSettings& config;
  CanceladorNFCe* nfce;      // null: "Cancelamento de NFC-e indisponível neste terminal"
  int prazoNFCeMinutos = 30;
};

// The cancellation list, modal; freed on closing.
void abrirCancelamentoVendas(QWidget* parent, const ContextoPosVenda& c);
// The reprint list, modal; freed on closing.
void abrirReimpressaoVendas(QWidget* parent, const ContextoPosVenda& c);
// "Ajustar Sessão de Venda": Sesvenda := 0 and "Concluído".
void ajustarSessaoVenda(SessaoCFe& sessao, Dialogs& dialogs);
// "Enviar XMLs ao contador": starts the program of [SwH] EnviarXmls through
// `iniciar` (no parameters, not waited for), or says why it cannot.
void enviarXmlsAoContador(const QString& configurado, const Paths& paths, Dialogs& dialogs,
                          const std::function<bool(const QString&)>& iniciar);

}  // namespace ventara
