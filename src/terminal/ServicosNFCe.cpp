#include "terminal/ServicosNFCe.h"

#include "fiscal/nfce/CancelamentoNFCe.h"
#include "fiscal/nfce/ConfigurarNFCe.h"
#include "fiscal/nfce/ServicoNFCe.h"
#include "fiscal/nfce/TransporteIntegradorNFCe.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/Terminal.h"

namespace ventara {

namespace {

// Builds the terminal's canceller on its first cancellation.
class CanceladorSobDemanda final : public CanceladorNFCe {
 public:
  explicit CanceladorSobDemanda(Terminal& t) : t_(t) {}

  RespostaCancelamentoNFCe cancelar(const PedidoCancelamentoNFCe& pedido) override {
    if (!real_) {
      try {
        real_ = nfce::criarCanceladorNFCe(t_.dados().paths(), t_.fiscal().configuracao(), t_.clock().today());
      } catch (const std::exception& e) {
        t_.dados().erros().captureSilently(QStringLiteral("Cancelamento de NFC-e"), QString::fromUtf8(e.what()));
        RespostaCancelamentoNFCe r;
        r.erro = QStringLiteral("Cancelamento de NFC-e indisponível neste terminal");
        return r;
      }
    }
    return real_->cancelar(pedido);
  }

 private:
  Terminal& t_;
  std::unique_ptr<CanceladorNFCe> real_;
};

}  // namespace

ServicosNFCe::ServicosNFCe(Terminal& terminal) : terminal_(terminal) {}
ServicosNFCe::~ServicosNFCe() = default;

CanceladorNFCe* ServicosNFCe::cancelador() {
  cancelador_ = std::make_unique<CanceladorSobDemanda>(terminal_);
  return cancelador_.get();
}

bool ServicosNFCe::habilitada() const { return terminal_.fiscal().configuracao().nfce.Habilitar; }

QStringList ServicosNFCe::consultarStatus(ProgressoCFe& progresso) {
  DispositivoFiscal& f = terminal_.fiscal();
  const nfce::PreparoNFCe prep = nfce::ConfigurarNFCe(terminal_.dados().paths(), f.configuracao(), terminal_.clock().today());
  const nfce::ServicoNFCe servico(
      [&f](const nfce::ConfigTransporte& c) { return nfce::criarTransporteNFCe(c, f.integrador()); });
  return servico.status(prep.transporte, progresso);
}

}  // namespace ventara
