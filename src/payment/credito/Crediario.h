#pragma once
// Customer credit of a sale, without windows: the single installment, the
// current-account debit with its guard against double postings, the account
// summary, and the model of the installment window (LancaConta), which splits
// an amount into installments inside one transaction (tsCrediario) committed
// only by "&Gravar".
//
// What the terminal gives: ContextoCrediario (database, counters, options in
// force, dialogs, clock, error capture, operation log, data folder, the
// current-account guard and the booklet flag) and DadosCrediario (the sale).
#include "common/Clock.h"
#include "common/Decimal.h"
#include "payment/ClienteVenda.h"
#include "payment/ContextoPagamento.h"
#include "store/Options.h"
#include "store/dbf/Tb003.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace ventara {

class Counters;
class Dialogs;
class ErrorCapture;

// The one-shot guard of the current-account debit: armed at program start; a
// posting disarms it and it re-arms itself 5 000 ms later (tmlancaconta). One
// object for the life of the program.
class GuardaContaCorrente {
 public:
  static constexpr uint32_t kRearmeMs = 5000;
  explicit GuardaContaCorrente(const Clock& clock) : clock_(clock) {}
  bool armada() const;
  // Armed: disarms it and answers true. Not armed: false.
  bool consumir();

 private:
  const Clock& clock_;
  bool usada_ = false;
  uint32_t ultimo_ = 0;
};

// What the main window gives the credit postings.
class ContextoCrediario {
 public:
  virtual ~ContextoCrediario() = default;
  virtual fb::Database& banco() = 0;
  virtual Counters& counters() = 0;
  virtual const OptionsRow& opcoesGerais() = 0;  // TBOPCOESGERAIS in force
  virtual Dialogs& dialogs() = 0;
  virtual const Clock& clock() = 0;
  virtual ErrorCapture& erros() = 0;
  virtual bool addLog(const QString& texto, Decimal ax1 = {}, Decimal ax2 = {}) = 0;
  // The "data" folder beside the program (work table "Tb003.dbf").
  virtual QString pastaDados() = 0;
  virtual GuardaContaCorrente& guardaConta() = 0;
  // The booklet flag of the main window (document kind "CARNE" chosen).
  virtual void setCarne(bool carne) = 0;
};

// The sale as the credit postings need it.
struct DadosCrediario {
  QString codVenda;     // TBVENDAS.COD
  QString cliente;      // customer code (clienteVenda)
  QString nomeCliente;
  QString tipoCliente;  // TBCLIENTES.TIPO: "CONTA CORRENTE" or any other (credit account)
  QString vendedor;     // vendedorVenda
  QString letraCaixa;   // terminal option CX
  Decimal totalVenda;   // logged with a refused double posting

  static DadosCrediario de(const EntradaPagamento& e);
};

inline constexpr int kTentativasCrediario = 6;

// "CONTA CORRENTE" (trimmed, any case).
bool contaCorrente(const QString& tipoCliente);

// Single installment: one TBCREDIARIO row due today + PERIODOPARCELA days (30
// when unreadable) and its history line "COMPRA REALIZADA", both in one
// transaction, up to 6 attempts; each failure is logged silently under
// "untFechaVenda - Linha 334" and rolled back. Answers whether it was stored
// (the caller shows "ATENÇÃO" / "Erro ao lançar no CREDIÁRIO").
bool lancarParcelaUnica(ContextoCrediario& ctx, const DadosCrediario& venda, Decimal valor);

enum class ResultadoConta { Lancado, Repetido, Erro };

// Current-account debit (LancarNaConta): when the guard is armed, one TBCCHISTORICO
// movement (code of counter "MOVCC"); a failure is logged silently as "Erro 008"
// and answers Erro. When the guard is not armed nothing is posted, the log gets
// "TENTOU LANÇAR OUTRA VEZ " + sale + " CLI " + customer with the sale total, and
// the answer is Repetido.
ResultadoConta LancarNaConta(ContextoCrediario& ctx, const DadosCrediario& venda, const QString& historico,
                             Decimal saldoAntes, const QString& tipo, Decimal valor);

// TBCLIENTES.SALDOCC of the customer (0 when null); nullopt when there is no row.
std::optional<Decimal> saldoContaCorrente(fb::Transaction& tx, const QString& cliente);

// The account summary after a credit sale: "Saldo Atual:" from the account the
// customer uses: pcsaldoscc for a "CONTA CORRENTE" customer, pcsaldos for any
// other; `tipoCrediario` (TIPOCREDIARIO: "CREDIARIO", trimmed, upper case, or
// the current account) decides only for a code without customer row.
// "Valor da compra:" = atual − antes. Throws fb::Error when the balance cannot be read.
struct FigurasResumo {
  Decimal saldoAntes, valorCompra, saldoAtual;
  ResumoConta textos() const;  // "#0.00"
};
FigurasResumo resumoConta(fb::Transaction& tx, const QString& tipoCrediario, const QString& cliente,
                          Decimal saldoAntes);
inline constexpr int kResumoMs = 10000;  // tmResumo

// The summary the closing shows after a recorded sale: only when RESMO is "S"
// and the customer is not the anonymous "00000001"; nullopt otherwise and when
// the balance cannot be read (the closing then only goes on). Reads through a
// short transaction of its own. The caller shows the panel "Resumo da conta"
// for kResumoMs and returns clienteVenda to "00000001".
std::optional<FigurasResumo> resumoAposVenda(fb::Database& db, const OptionsRow& gerais, const OptionsRow& terminal,
                                             const QString& cliente, Decimal saldoAntes);

// Deletes what was recorded for a sale that did not complete (payments,
// installments, history, current-account movements...) and gives back the
// exchange vouchers it took, through PC_EXCLUIR_DADOS_VENDA, in one transaction
// committed at once. Throws fb::Error.
void ExcluirDadosVenda(fb::Database& db, const QString& codVenda);

// ---- the installment window's model ----

struct ParcelaConta {
  QString cod;         // "Num. do Documento"
  QDate vencimento;    // "Vencimento"
  Decimal valor;       // "Valor"
  QString historico;
};

class LancaConta {
 public:
  enum class Fim { Continua, Sim, Nao };

  LancaConta(ContextoCrediario& ctx, DadosCrediario venda, Decimal valor);
  ~LancaConta();  // rolls back what was not saved and empties the work table

  // Opening: the work table emptied and given the account; the account date is
  // today, the period PERIODOPARCELA (31 when unreadable). False after a message
  // when the work table cannot be written (the window then does not open).
  bool abrir();
  bool aberta() const { return tb003_ != nullptr; }

  const ContaParcelada& conta() const { return conta_; }
  Decimal valor() const { return valor_; }
  const QString& codVenda() const { return venda_.codVenda; }
  const QDate& dataConta() const { return dataConta_; }
  int periodo() const { return conta_.PERIODO; }
  const QString& documento() const { return conta_.TIPO; }
  const std::vector<ParcelaConta>& parcelas() const { return parcelas_; }
  bool gerado() const { return !parcelas_.empty(); }
  Decimal soma() const;

  // "Data da conta" typed (dd/MM/yyyy): false after "Data inválida".
  bool setDataConta(const QString& texto);
  bool setDataConta(const QDate& data);
  // Leaving the document kind: the booklet flag follows "CARNE".
  void setDocumento(const QString& tipo);

  // Leaving "Período": the checks (messages in order), then the installments
  // generated. Continua: checks failed (nothing generated) or generated; Nao: the
  // generation failed and the window must end (messages shown, all rolled back).
  Fim sairPeriodo(int parcelas, int periodo);

  // Before an edited row is posted: an account date later than the due date asks
  // "O Vencimento é anterior a data da compra" / "Deseja continuar?"; false = discard.
  bool confirmarVencimento(const QDate& vencimento);
  // An edited value: the other installments share the rest. False (after a
  // message, nothing changed) when the value cannot be spread or was discarded.
  bool editarValor(int linha, Decimal novo);
  // An edited due date; the first row's moves the following ones by the period.
  bool editarVencimento(int linha, const QDate& vencimento);

  // "&Gravar": the history line, then everything committed. Sim, or Nao after the
  // messages (rolled back). Continua when nothing was generated yet.
  Fim gravar();
  // "&Cancelar": "Tem certeza que deseja cancelar"; Yes -> Nao (rolled back).
  Fim cancelar();

  bool terminado() const { return fim_ != Fim::Continua; }
  Fim fim() const { return fim_; }

 private:
  void gerar(int parcelas);
  void apagarGeradas();
  void gravarParcela(const ParcelaConta& p, bool nova);
  void encerrar(bool salvo);
  void falha(const QString& linha1, const QString& erro);

  ContextoCrediario& ctx_;
  DadosCrediario venda_;
  Decimal valor_;
  ContaParcelada conta_;
  QDate dataConta_;
  std::unique_ptr<Tb003> tb003_;
  std::unique_ptr<fb::Transaction> tx_;  // tsCrediario
  std::vector<ParcelaConta> parcelas_;
  Fim fim_ = Fim::Continua;
};

}  // namespace ventara
