#pragma once
// The payment window's contract with the main window: what the closing puts in
// (EntradaPagamento), what the window leaves for the closing (ValoresPagamento)
// and what the window asks of the main window while it is open
// (ContextoPagamento). The terminal implements the context; tests give a fake.
#include "common/Decimal.h"
#include "payment/ClienteVenda.h"
#include "payment/Operadores.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace ventara {

class Clock;
class Counters;
class Dialogs;
class ErrorCapture;
class OptionsRow;
namespace fb {
class Database;
class Preparados;
class Statement;
using Preparador = std::function<Statement&(const QString& sql)>;
}
namespace integrador {
class PagamentoIntegrador;
}

// Values the closing puts into the window before showing it.
struct EntradaPagamento {
  QString codVenda;                                     // TBVENDAS.COD of the sale
  QString cliente = QString::fromLatin1(kAnonimo);      // Edit1
  QString nomeCliente = QStringLiteral("CLIENTE A VULSO");  // Edit2
  QString vendedor, nomeVendedor;                       // Edit4, Edit3
  Decimal bruto;                                        // ceBruto: the sale total
  Decimal desconto;                                     // ceDesconto: the proposal
  QString caixa;       // terminal identifier (TBFINALIZADORA where caixa = :caixa; TBVENDASPAG.CX)
  QString letraCaixa;  // TBOPCOES.CX of the terminal
  // The attached customer as the credit checks need it (balance row of the sale's
  // customer): VIP, available limit, TIPO ("CONTA CORRENTE" or other).
  QString vip;
  Decimal limite;
  QString tipoCliente;
};

// What the window leaves for the closing (the main window's sale values).
struct ValoresPagamento {
  Decimal descontoVenda, entradaVenda, trocoVenda;
  QString formaVenda, ultimaFormaRecebida;
  QString vendedorVenda, nomeVendedor;
  QString clienteVenda;  // changed by F3 in the window
  bool pagamentoIniciado = false;
  bool cartaoRegistrado = false;  // an electronic card payment was recorded
  int codigoCredenciadora = 999;  // the acquirer of the last card recorded (cAdmC of the CF-e)
  QHash<QString, int> credenciadoras;  // the acquirer of each card recorded, by its payment id (SAT_IDPAG)
};

// A card amount approved through the Integrador (or typed by hand from the POS
// slip): the amount and what the payment row keeps in its SAT_* columns.
struct PagamentoCartao {
  Decimal valor;          // the amount received (SAT_VALOR)
  QString idPagamento;    // SAT_IDPAG
  QString bin;            // SAT_BIN ("NSU (BIN)")
  QString autorizacao;    // SAT_AUTORIZACAO
  QString parcelas;       // SAT_PARCELAS (a whole number, else left empty)
  QString bandeira;       // SAT_BANDEIRA
  QString adquirente;     // SAT_ADQUERENTE ("Instituição")
  bool local = false;     // SAT_PAG_LOCAL "S": the card data were typed by hand
  int codigoCredenciadora = 999;  // the chosen POS's acquirer (cAdmC of the CF-e)
};

// The card windows (the POS choice, the payment request and the waiting window)
// over the given Integrador payments: the approved payment, or nullopt.
using JanelaCartao = std::function<std::optional<PagamentoCartao>(
    fb::Database& banco, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos, const QString& forma,
    Decimal bruto, Decimal liquido, Decimal restante)>;

// What the window asks of the main window.
class ContextoPagamento {
 public:
  virtual ~ContextoPagamento() = default;

  // Set by the payment window while it is open (the card windows open over it);
  // empty without windows.
  void setJanelaCartao(JanelaCartao janela) { janelaCartao_ = std::move(janela); }
  const JanelaCartao& janelaCartao() const { return janelaCartao_; }

  // The sale database (the window opens its own transaction tsPagamentos on it),
  // its counters, the general options in force, the operator dialogs, the clock
  // and the error capture.
  virtual fb::Database& banco() = 0;
  virtual Counters& counters() = 0;
  virtual const OptionsRow& opcoesGerais() = 0;
  virtual Dialogs& dialogs() = 0;
  virtual const Clock& clock() = 0;
  virtual ErrorCapture& erros() = 0;
  // Statements the terminal keeps prepared from one window to the next: the
  // window's reads, on a read-only transaction that sees every commit, and the
  // payment rows with the transaction they are committed in. Empty / null: the
  // window prepares them on transactions of its own.
  virtual fb::Preparador leituras() { return {}; }
  virtual fb::Preparados* pagamentos() { return nullptr; }

  // A supervisor authorisation under `titulo`; the operator is saved before and
  // restored after by the main window.
  virtual ResultadoAutorizacao autorizar(const QString& titulo) = 0;
  // A line of the operation log under the current operator.
  virtual bool addLog(const QString& texto, Decimal ax1 = {}, Decimal ax2 = {}) = 0;
  // The operator may cancel a sale himself (TBUSER.ECF = "S").
  virtual bool operadorPodeCancelar() = 0;

  // The program's credit-limit authorisation (F10) and the seventh panel of the
  // main window's lower status bar.
  virtual bool limiteLiberado() = 0;
  virtual void setLimiteLiberado(bool liberado) = 0;
  virtual void setPainelCredito(const QString& texto) = 0;

  // Spreads the sale discount over the items; false after its own message.
  virtual bool ratearDesconto(Decimal desconto, Decimal bruto) = 0;
  // MSG_TROCO: the big caption shows the change and the change timer starts.
  virtual void mostrarTroco(const QString& legenda) = 0;
  // The main window's total display back to "0,00" (a failed payment row).
  virtual void zerarTotal() = 0;
  // The sale on screen is cancelled (confirmed or authorised by the window).
  virtual void CancelaCupom() = 0;
  // F3: the customer search and the window's lighter attach; nullopt = nothing chosen.
  virtual std::optional<ResultadoAnexo> procurarCliente() = 0;

  // "CREDIARIO" amount (customer credit): posts the installments (single, or the
  // installment window) or the current-account debit for `valor`. False = the
  // attempt stops (its messages shown). Until customer credit is available the
  // terminal answers false after saying so.
  virtual bool lancarCrediario(const EntradaPagamento& venda, Decimal valor) = 0;
  // Card amount: until the card terminal is available the terminal says so and
  // answers nullopt; otherwise the approved amount.
  virtual std::optional<Decimal> pagarComCartao(const EntradaPagamento& venda, const QString& forma,
                                               Decimal restante) = 0;
  // Card amount through the Integrador (the POS choice, the payment request and the
  // waiting window: payment::pagarComCartaoIntegrador): the approved payment with its
  // card data, or nullopt when it ended without one. `liquido`: the sale's net
  // amount; `restante`: what is still to pay. By default the amount of
  // pagarComCartao() without card data.
  virtual std::optional<PagamentoCartao> pagarCartao(const EntradaPagamento& venda, const QString& forma,
                                                    Decimal liquido, Decimal restante) {
    (void)liquido;
    const std::optional<Decimal> v = pagarComCartao(venda, forma, restante);
    if (!v) return std::nullopt;
    PagamentoCartao p;
    p.valor = *v;
    return p;
  }

 private:
  JanelaCartao janelaCartao_;
};

}  // namespace ventara
