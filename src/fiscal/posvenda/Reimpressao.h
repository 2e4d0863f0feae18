#pragma once
// Printing again the document of a sale from its stored file ("Dorvali -
// Reimpressão de vendas"): the extract of a CF-e or the DANFE of an NFC-e; and the
// small after-sale commands of the main window's menus ("Ajustar Sessão de Venda",
// "Enviar XMLs ao contador").
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "fiscal/posvenda/CancelamentoVenda.h"

class QWidget;

namespace ventara {

class LogSat;
struct FiscalSettings;

// The printing of a stored document; false with the reason in *erro.
using ImprimirDocumento = std::function<bool(const QString& arquivo, QString* erro)>;

class ReimpressaoVendas {
 public:
  ReimpressaoVendas(fb::Database& db, ImprimirDocumento reimprimirCFe, ImprimirDocumento reimprimirNFCe);

  // The sales from `desde` on, not cancelled, of model "59" or "60", newest first.
  std::vector<VendaListada> listar(const QDate& desde) const;

  // "&Reimprimir Cupom" on `v` (null: nothing selected). Answers the message for the
  // operator, or "" when the document was printed.
  QString reimprimir(const VendaListada* v) const;

 private:
  fb::Database& db_;
  ImprimirDocumento cfe_, nfce_;
};

// ReimprimirCFe / ReimprimirNFCe through the printers of the settings; with a log,
// the three timing lines ("Inciado em: ", "Finalizado em: ", "Diferença: ").
bool ReimprimirCFe(const QString& arquivo, const FiscalSettings& cfg, const Paths& paths, const Clock& clock,
                   LogSat* log, QWidget* parent, QString* erro);
bool ReimprimirNFCe(const QString& arquivo, const FiscalSettings& cfg, const Paths& paths, const Clock& clock,
                    LogSat* log, QString* erro);
// The cancellation extract through the printers of the settings.
bool imprimirExtratoCancelamento(const QByteArray& cancelamento, const QByteArray& venda, const FiscalSettings& cfg,
                                 const Paths& paths, QWidget* parent, QString* erro);

// "Ajustar Sessão de Venda": the session kept for reuse := 0, written to the INI.
// Answers the message ("Concluído", or why it could not be written).
QString AjustarSessaoVenda(SessaoCFe& sessao);

// "Enviar XMLs ao contador": the program of [SwH] EnviarXmls, its path mapped by
// `paths`. `programa` is empty when `mensagem` says why it cannot be started.
struct EnvioXmls {
  QString programa;
  QString mensagem;
};
EnvioXmls localizarEnvioXmls(const QString& configurado, const Paths& paths);

}  // namespace ventara
