#pragma once
// What the payment window asks of the main window, answered by the terminal:
// the sale database and its services, the authorisations, the limit flag and
// the status panel, the discount spread over the items, the change caption,
// the cancellation of the sale on screen and the customer attach of its F3.
#include "payment/ContextoPagamento.h"
#include "payment/credito/Crediario.h"
#include "payment/credito/LancarCrediario.h"

#include <functional>

class QWidget;

namespace ventara {

class Terminal;
class DispositivoFiscal;
class ProgressoCFe;
class Paths;

// After a sale with an electronic card payment is recorded with its document: the
// fiscal responses of its card payments still pending, through the Integrador, with
// the document's key and number and the extract's receipt text (from `xml`, the
// returned document). The progress window gets "Enviardo resposta fiscal", and
// `falha` once when one or more were refused (they stay pending for the list).
// Answers how many failed.
int enviarRespostasFiscaisDaVenda(DispositivoFiscal& fiscal, const Paths& paths, fb::Database& banco,
                                  ProgressoCFe& progresso, const QString& codVenda, const QString& chave,
                                  const QString& numero, const QByteArray& xml, const QString& falha);

// Before a sale without a document is deleted: the operator is told which approved
// card payments of it must be reversed on the POS (none: nothing shown). A failure
// to read them is only logged by the caller's capture.
void avisarCartoesDaVendaExcluida(fb::Database& banco, Dialogs& dialogs, const QString& codVenda);

class PagamentoTerminal : public ContextoPagamento, public ContextoCrediario {
 public:
  // `parent`: the window the credit windows open over.
  explicit PagamentoTerminal(Terminal& terminal, QWidget* parent = nullptr);

  // F3 of the payment window: the customer search; answers the chosen code.
  void setProcurarCliente(std::function<std::optional<QString>()> f) { procurar_ = std::move(f); }
  // The installment window of a "CREDIARIO" amount (the windows give FrmLancaConta).
  void setJanelaParcelas(JanelaParcelas janela) { janelaParcelas_ = std::move(janela); }

  fb::Database& banco() override;
  Counters& counters() override;
  const OptionsRow& opcoesGerais() override;
  Dialogs& dialogs() override;
  const Clock& clock() override;
  ErrorCapture& erros() override;
  fb::Preparador leituras() override;
  fb::Preparados* pagamentos() override;
  ResultadoAutorizacao autorizar(const QString& titulo) override;
  bool addLog(const QString& texto, Decimal ax1 = {}, Decimal ax2 = {}) override;
  QString pastaDados() override;
  GuardaContaCorrente& guardaConta() override;
  void setCarne(bool carne) override;
  bool operadorPodeCancelar() override;
  bool limiteLiberado() override;
  void setLimiteLiberado(bool liberado) override;
  void setPainelCredito(const QString& texto) override;
  bool ratearDesconto(Decimal desconto, Decimal bruto) override;
  void mostrarTroco(const QString& legenda) override;
  void zerarTotal() override;
  void CancelaCupom() override;
  std::optional<ResultadoAnexo> procurarCliente() override;
  bool lancarCrediario(const EntradaPagamento& venda, Decimal valor) override;
  std::optional<Decimal> pagarComCartao(const EntradaPagamento& venda, const QString& forma,
                                       Decimal restante) override;
  // The POS choice, the payment request through the Integrador and the waiting window.
  std::optional<PagamentoCartao> pagarCartao(const EntradaPagamento& venda, const QString& forma, Decimal liquido,
                                             Decimal restante) override;

 private:
  Terminal& terminal_;
  QWidget* parent_;
  std::function<std::optional<QString>()> procurar_;
  JanelaParcelas janelaParcelas_;
};

}  // namespace ventara
