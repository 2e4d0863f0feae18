#pragma once
// Closing the sale on screen (key F): the checks before payment, the payment
// window, then the recording: the stored items with their digests, the sale
// header with the common columns, the fiscal document and the commits, and the
// terminal back to "CAIXA LIVRE".
//
// A sale is recorded whole or not at all. The payment rows and the stored items
// are committed before the header (each in its own transaction), so a marker
// file names the sale while its closing runs; a terminal that stopped in the
// middle finds the marker at start-up and deletes what was recorded for a sale
// that has no header (recuperarFechamento).
#include "common/Decimal.h"
#include "fiscal/EnvioCFe.h"
#include "payment/ContextoPagamento.h"
#include "payment/credito/Crediario.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ventara {

class Paths;
class Terminal;
struct ItemVenda;

// A seller chosen in the seller window.
struct VendedorEscolhido {
  QString cod, nome;
};

// The windows the closing opens. FrmPrincipal gives the real ones; tests give
// their own answers.
class JanelasFechamento {
 public:
  virtual ~JanelasFechamento() = default;
  // The payment window; true only when it closed with "OK" (the whole net
  // amount received and recorded). `valores` holds what it left either way.
  virtual bool pagamento(const EntradaPagamento& entrada, ValoresPagamento& valores) = 0;
  // The seller window "Dorvali - Selecione o Vendedor"; nullopt = cancelled.
  virtual std::optional<VendedorEscolhido> escolherVendedor() = 0;
  // The progress window of the fiscal document.
  virtual ProgressoCFe& progresso() = 0;
  // Prints the extract of an issued CF-e.
  virtual void imprimirExtrato(const SatRetorno& venda) = 0;
  // The credit-sale documents of the sale just recorded (formaVenda "CREDIARIO").
  virtual void imprimirCrediario(const QString& codVenda) {}
};

// Named moments of a closing, for the recovery tests (a child process is killed
// at one of them).
inline constexpr const char* kEtapaAntesDoPagamento = "antes-do-pagamento";
inline constexpr const char* kEtapaItensGravados = "itens-gravados";
inline constexpr const char* kEtapaAntesDoEnvio = "antes-do-envio";
inline constexpr const char* kEtapaEmitida = "emitida";
inline constexpr const char* kEtapaConfirmada = "confirmada";

// The marker of a closing under way: data/FechamentoEmCurso.txt holding the sale code.
QString arquivoFechamentoEmCurso(const Paths& paths);

class FechamentoVenda {
 public:
  explicit FechamentoVenda(Terminal& terminal);
  ~FechamentoVenda();

  void setJanelas(JanelasFechamento* janelas) { janelas_ = janelas; }
  // Called with each named moment (tests).
  void setEtapa(std::function<void(const char*)> f) { etapa_ = std::move(f); }

  // Key F / "Finalizar documento": the finishing sequence. Acts only while the
  // heading of the product field reads "PRODUTO".
  void FinalizarVenda();
  // Payment and recording; false = the payment window was left without completing.
  bool Fechamento();
  // The seller window; true when a seller was chosen (vendedorVenda, nomeVendedor set).
  bool pesquisarvendedor();

  // Runs PC_EXCLUIR_DADOS_VENDA for `codVenda` in a transaction of its own and
  // commits it. False when the database refused (logged).
  bool excluirDadosVenda(const QString& codVenda);

  // At start-up: a closing that did not finish leaves its marker. When the sale
  // has no header, what was recorded for it is deleted. Answers the sale code
  // that was cleaned ("" when none).
  QString recuperarFechamento();

  // The guard against a double current-account posting (kept for the program's life).
  GuardaContaCorrente& guardaConta() { return guarda_; }

  // The fiscal branch outcome of the last closing (tests, benchmarks).
  const std::optional<ResultadoFecharVenda>& ultimoResultado() const { return resultado_; }

 private:
  bool FecharVenda(Decimal total);
  void gravarItens(const std::vector<ItemVenda>& itens);
  bool gravarCabecalho(Decimal total);
  void depoisDaFalha(const ResultadoFecharVenda& r);
  void limparTela();
  void reconectar();
  void marcar(const QString& codVenda);
  void desmarcar();
  void etapa(const char* nome) {
    if (etapa_) etapa_(nome);
  }
  JanelasFechamento& janelas();

  Terminal& terminal_;
  JanelasFechamento* janelas_ = nullptr;
  std::function<void(const char*)> etapa_;
  std::optional<ResultadoFecharVenda> resultado_;
  DadosClienteVenda clienteDados_;
  GuardaContaCorrente guarda_;
  QString codVendaEmitida_;
  bool emitida_ = false;
  bool reconstruida_ = false;
};

}  // namespace ventara
