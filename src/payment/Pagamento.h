#pragma once
// The payment of a sale (FrmFechaVenda without its window): the discount rules,
// the choice of the payment form, receiving each amount, recording it as a
// payment row (LancarPagamento), the change, and what closing the window means
// before, during and after the payment. The window shows the state kept here,
// forwards each event and puts the focus where `foco()` says.
#include "payment/ContextoPagamento.h"
#include "payment/Trocas.h"
#include "payment/Vendedores.h"
#include "store/firebird/Firebird.h"
#include "store/firebird/Preparados.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ventara {

// One payment row of a sale (TBVENDASPAG), as the payment window records it.
struct LinhaPagamento {
  QString cod, codCaixa;
  QDateTime quando;  // DATA and HORA (whole seconds)
  QString forma;     // cut to 15 characters
  QString venda, cx, vendedor;
  Decimal valor;     // rounded to cents
  Decimal comissao;
  // A card paid through the Integrador: the SAT_* columns (SAT_RESP_FISCAL "0":
  // the fiscal response is pending). Absent: those columns stay null.
  std::optional<PagamentoCartao> cartao;
};
// The insert of one payment row (TBVENDASPAG), as text and prepared on `tx`; run
// per row by gravarPagamento.
const QString& sqlInsercaoPagamento();
std::unique_ptr<fb::Statement> prepararInsercaoPagamento(fb::Transaction& tx);
void gravarPagamento(fb::Statement& insere, const LinhaPagamento& linha);

// The six payment forms in the order of the form list.
inline constexpr const char* kDinheiro = "DINHEIRO";
inline constexpr const char* kCartaoCredito = "CARTAO CREDITO";
inline constexpr const char* kCartaoDebito = "CARTAO DEBITO";
inline constexpr const char* kCheque = "CHEQUE";
inline constexpr const char* kCrediario = "CREDIARIO";
inline constexpr const char* kTroca = "TROCA";
const QStringList& formasPagamento();
bool formaCartao(const QString& forma);

// The markers that decide what closing the window means.
inline constexpr const char* kSim = "SIM";
inline constexpr const char* kNao = "NÃO";

// The control that should have the focus after an event.
enum class Campo { Nenhum, Desconto, Liquido, Forma, Valor, Receber };

// What "Receber" ended in.
enum class Recebimento {
  Parado,     // a check stopped it; the focus goes to foco()
  Parcial,    // recorded; more to receive (form cleared, value 0, focus to the form)
  Concluido,  // recorded; the whole net amount received: the window closes with "OK"
  Falhou      // the payment row could not be recorded: the window closes, not "OK"
};

class FechaVenda {
 public:
  // `valores` receives the sale values as they change (the caller keeps it).
  FechaVenda(ContextoPagamento& ctx, const EntradaPagamento& entrada, ValoresPagamento& valores);
  ~FechaVenda();
  FechaVenda(const FechaVenda&) = delete;
  FechaVenda& operator=(const FechaVenda&) = delete;

  // The voucher search (TROCA): the window opens FrmPesTroca; tests answer
  // directly. Unset: no voucher is chosen.
  std::function<std::optional<Troca>(fb::Transaction&)> pesquisarTroca;

  // ---- opening ----
  void abrir();

  // ---- state shown by the window ----
  const EntradaPagamento& venda() const { return venda_; }  // customer as F3 left it
  Decimal bruto() const { return venda_.bruto; }
  Decimal desconto() const { return desconto_; }
  Decimal liquido() const { return liquido_; }
  Decimal valor() const { return valor_; }
  Decimal pago() const { return pago_; }
  // ceRestante: net - paid, the change after completion or its preview.
  Decimal restante() const { return restante_; }
  // "Restante", "TROCO" (change of a completed payment) or "Troco" (preview).
  const QString& rotuloRestante() const { return rotuloRestante_; }
  const QString& forma() const { return forma_; }
  bool descontoEditavel() const { return descontoEditavel_; }
  bool liquidoEditavel() const { return liquidoEditavel_; }
  bool valorEditavel() const { return valorEditavel_; }
  bool receberHabilitado() const { return receberHabilitado_; }
  bool okHabilitado() const { return okHabilitado_; }
  bool descontoRateado() const { return rateado_.has_value(); }
  bool descontoAutorizado() const { return descontoAutorizado_; }
  bool pagamentoIniciado() const { return valores_.pagamentoIniciado; }
  const QString& podeFechar() const { return podeFechar_; }
  const QString& cancelamentoPedido() const { return cancelar_; }
  const QString& formaCartaoAprovada() const { return cartao_; }
  // The card payments approved and recorded by this window (in order).
  const std::vector<PagamentoCartao>& cartoesRegistrados() const { return cartoes_; }
  bool concluida() const { return concluida_; }
  Campo foco() const { return foco_; }
  const ValoresPagamento& valores() const { return valores_; }
  // The read transaction of the window (seller and voucher lists).
  fb::Transaction& consulta() { return *consulta_; }

  // ---- events ----
  // Leaving the discount field with the value typed. False: refused, the focus
  // stays in the field (the typed value is not taken).
  bool sairDesconto(Decimal desconto);
  // Leaving the net field: discount := gross - net, then as sairDesconto.
  bool sairLiquido(Decimal liquido);
  // The text of an amount field (discount, net, value) as typed: its value, or
  // nullopt after the message that says what is wrong (the focus goes to `campo`;
  // nothing else changes).
  std::optional<Decimal> lerDigitado(Campo campo, const QString& texto);
  // "&Desconto" answered with a percentage: the discount the field receives
  // (gross × percent / 100, to cents); the field is left later as usual.
  Decimal descontoDoPercentual(Decimal percentual) const;
  // Leaving the form list with its text. False: the focus goes back to the form.
  bool sairForma(const QString& texto);
  // The value field as typed (the window calls this on every change).
  void setValor(Decimal valor) { valor_ = valor; }
  // Leaving the value field: the change preview of a cash amount.
  void sairValor(Decimal valor);
  // "Receber".
  Recebimento receber();
  // F10 / F11: true when authorised.
  bool autorizarLimite();
  bool autorizarDesconto();
  // F3: the customer search and attach.
  void pesquisarCliente();
  // F5: the seller chosen in FrmPesVendedor.
  void setVendedor(const Vendedor& vendedor);

  // ---- closing ----
  // Esc / "Cancelar": true when the window closes (not "OK"). After a payment
  // started this asks for the sale's cancellation.
  bool cancelar();
  // The window is being closed (system close, or after cancelar()): true when
  // it may close.
  bool podeFecharJanela();

  // One payment row of the sale: TBVENDASPAG in the window's own transaction,
  // committed at once; retried up to 6 times on database errors. False after
  // "ERRO N°: 9027".
  bool LancarPagamento(const QString& forma, Decimal valor);
  static constexpr int kTentativas = 6;

 private:
  bool confereDesconto(Decimal desconto);
  bool formaCadastrada(const QString& forma, bool& cadastrada);
  fb::Statement& leitura(const QString& sql);
  fb::Preparados& pagamentos();
  void devolverTrocas();
  Recebimento concluir();

  ContextoPagamento& ctx_;
  EntradaPagamento venda_;
  ValoresPagamento& valores_;
  std::unique_ptr<fb::Transaction> consulta_;
  std::unique_ptr<fb::Transaction> tsPagamentos_;
  std::unique_ptr<fb::Preparados> consultas_, pagamentos_;  // without the terminal's

  Decimal desconto_, liquido_, valor_, pago_, restante_;
  QString rotuloRestante_ = QStringLiteral("Restante");
  QString forma_;
  QString cartao_;
  std::optional<PagamentoCartao> cartaoAtual_;  // approved, to be recorded with the amount
  std::vector<PagamentoCartao> cartoes_;
  QString podeFechar_ = QString::fromUtf8(kSim);
  QString cancelar_ = QString::fromUtf8(kNao);
  std::optional<Decimal> rateado_;  // the discount spread over the items
  std::optional<Troca> troca_;      // the voucher chosen for the amount on screen
  std::vector<int64_t> trocasUsadas_;  // vouchers recorded by this window
  bool descontoAutorizado_ = false;
  bool descontoEditavel_ = true;
  bool liquidoEditavel_ = true;
  bool valorEditavel_ = true;
  bool receberHabilitado_ = false;
  bool okHabilitado_ = false;
  bool concluida_ = false;
  Campo foco_ = Campo::Nenhum;
};

}  // namespace ventara
