/*
 * Opens the after-sale windows and runs the small menu commands from one ContextoPosVenda. Each
 * window function builds its log, its worker and its window on the stack and runs the window
 * modally. That way every reference the workers keep lives exactly as long as the window.
 */
#include "fiscal/posvenda/ui/MenusPosVenda.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/posvenda/Reimpressao.h"
#include "fiscal/posvenda/ui/FrmVendasHoje.h"
#include "fiscal/posvenda/ui/FrmVendasReimprimir.h"

namespace ventara {

void abrirCancelamentoVendas(QWidget* parent, const ContextoPosVenda& c) {
  // The log and the references captured below must outlive exec(). They are locals of this call,
  // and the modal window ends before the call returns.
  LogSat log(c.paths.logDir(), c.clock);
  AmbienteCancelamento a(c.db, c.paths, c.clock, c.dialogs);
  a.sat = c.sat;
  a.sessao = &c.sessao;
  a.codigoAtivacao = c.config.sat.CodigoAtivacao;
  a.log = &log;
  a.nfce = c.nfce;
  a.prazoNFCeMinutos = c.prazoNFCeMinutos;
  const FiscalSettings& cfg = c.config;
  const Paths& paths = c.paths;
  a.imprimirExtrato = [&cfg, &paths, parent](const QByteArray& canc, const QByteArray& venda, QString* erro) {
    return imprimirExtratoCancelamento(canc, venda, cfg, paths, parent, erro);
  };
  // The environment is moved into the worker; etapa stays unset here.
  CancelamentoVenda cancelamento(std::move(a));
  FrmVendasHoje janela(cancelamento, c.db, c.dialogs, parent);
  janela.exec();
}

void abrirReimpressaoVendas(QWidget* parent, const ContextoPosVenda& c) {
  LogSat log(c.paths.logDir(), c.clock);
  const FiscalSettings& cfg = c.config;
  const Paths& paths = c.paths;
  const Clock& clock = c.clock;
  ReimpressaoVendas reimpressao(
      c.db,
      [&, parent](const QString& arquivo, QString* erro) {
        return ReimprimirCFe(arquivo, cfg, paths, clock, &log, parent, erro);
      },
      [&](const QString& arquivo, QString* erro) { return ReimprimirNFCe(arquivo, cfg, paths, clock, &log, erro); });
  // The list starts at the clock's current date.
  FrmVendasReimprimir janela(reimpressao, c.clock.today(), c.db, c.dialogs, parent);
  janela.exec();
}

void ajustarSessaoVenda(SessaoCFe& sessao, Dialogs& dialogs) { dialogs.aviso(AjustarSessaoVenda(sessao)); }

void enviarXmlsAoContador(const QString& configurado, const Paths& paths, Dialogs& dialogs,
                          const std::function<bool(const QString&)>& iniciar) {
  const EnvioXmls e = localizarEnvioXmls(configurado, paths);
  if (e.programa.isEmpty()) {
    dialogs.aviso(e.mensagem);
    return;
  }
  // An unset launcher counts as a failure, and the message names the mapped program path.
  if (!iniciar || !iniciar(e.programa)) dialogs.aviso(QStringLiteral("Não foi possível iniciar ") + e.programa);
}

}  // namespace ventara
