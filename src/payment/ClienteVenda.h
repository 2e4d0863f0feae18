#pragma once
// The customer of the sale: attaching a registered customer (AbrirCliente) with
// the credit-eligibility rules and the figures of the customer panel, the
// lighter attach of the payment window, the CPF check of the panel, and the
// unregistered buyer identified by name, address and CPF/CNPJ (F9).
//
// Nothing here touches a window: the functions answer what the main window
// must show and which customer the sale keeps; the caller copies that into its
// values (clienteVenda, the panels) and shows it.
#include "common/Decimal.h"
#include "common/Dialogs.h"
#include "store/firebird/Firebird.h"

#include <QString>

namespace ventara {

inline constexpr const char* kAnonimo = "00000001";

// The figures of the customer panel ("Informações do Cliente"), from pcsaldos.
struct PainelCliente {
  QString cod;             // "Cod"
  QString nome;            // "Nome"
  QString endereco;        // "Endereço"
  QString bairro, cidade;
  QString desde;           // "Cliente desde" (dd/MM/yyyy, "" when null)
  QString saldoDevedor;    // "Saldo Devedor" (#0.00)
  QString rotuloUltCred;   // "Ult. Crédito" or "Ult. Compra"
  QString ultCred;         // dd/MM/yyyy, "" when null
  QString rotuloLimite = QStringLiteral("Limite Disponível");  // or "Limite Ultrapassado"
  QString limite;          // #0.00 ("" when the limit cannot be read)
  QString vencidos;        // #0.00, beside the limit
  bool vencidosVermelho = false;  // VENCIDOS > 0
  QString cpfCnpj;         // "CPF / CNPJ:" with its mask
  QString tipo;            // TIPO of the balance row
  QString vip;             // VIP of the balance row
  Decimal total;           // open debt
  Decimal limiteDisponivel;
  bool limiteLido = false;  // LIMITE was not null
};

// The account summary (pnResumo).
struct ResumoConta {
  QString saldoAntes, valorCompra, saldoAtual;  // "Saldo antes:", "Valor da compra:", "Saldo Atual:"
};

// What the sale keeps of its customer: code, name and address of the panel
// ("00" each when none).
struct DadosClienteVenda {
  QString codigo = QStringLiteral("00");
  QString nome = QStringLiteral("00");
  QString endereco = QStringLiteral("00");
  QString tipo = QStringLiteral("00");
};

struct OpcoesAnexo {
  bool limiteLiberado = false;  // F10 unlimited credit in force
  QString mensagemCredito;      // TBOPCOESGERAIS.MENSGAEM: third line of a refusal
};

struct ResultadoAnexo {
  bool anexado = false;                            // the customer stays on the sale
  QString clienteVenda = QString::fromLatin1(kAnonimo);  // the sale's customer now
  bool painelVisivel = false;                      // Panel6 shown
  PainelCliente painel;
  DadosClienteVenda dados;                         // "00" each when refused
  ResumoConta resumo;                              // fields cleared on attach
  Decimal saldoAntes;                              // "Saldo antes:" (0 when unreadable)
  Decimal descontoCliente;                         // TBCLIENTES.DESCONTO
  QString situacao;                                // TBCLIENTES.SITUACAO (trimmed, upper)
};

// True when a customer whose VIP is "N" has an available limit below `totalVenda`
// (the credit-limit watch of item entry; `acimaLimite` := "S").
bool acimaDoLimite(const ResultadoAnexo& cliente, Decimal totalVenda);

// Attaches customer `codigo` to the sale (main window F3, a reopened parked
// sale, a captured pre-sale or DAV). Shows the messages of the eligibility
// rules and of the CPF check through `dialogs`. Never throws: a database
// failure shows "Erro ao abrir tabela de clientes" and answers the anonymous
// customer. The anonymous customer "00000001" answers the anonymous result
// silently. `tx`: the data module's default transaction.
ResultadoAnexo AbrirCliente(fb::Transaction& tx, Dialogs& dialogs, const QString& codigo,
                            const OpcoesAnexo& opcoes = {});

// The payment window's attach (its F3): only "INADIMPLENTE" of a non-VIP
// customer refuses ("Cliente não habilitado para operações de crédito"); a
// customer without balance row shows "Cliente não encontrado". The panel
// figures are filled as in AbrirCliente, without the CPF check.
ResultadoAnexo AbrirClientePagamento(fb::Transaction& tx, Dialogs& dialogs, const QString& codigo);

// The CPF check of the panel, run once per attach, given the panel's CPF (or,
// for a customer without CPF, CNPJ) value. Shows at most one message; the
// customer stays attached in every case. Answers the text to show with its mask.
// `lido` false: the value could not be read ("O número do CPF não foi cadastrado").
QString verificarCpfPainel(Dialogs& dialogs, const QString& valor, bool lido = true);

// ---- unregistered buyer (F9, panel "Identificar Cliente") ----

// The three fields of the panel: edNome, edEnd, edDoc.
class ClienteNaoCadastrado {
 public:
  static constexpr int kNomeMax = 60, kEnderecoMax = 60, kDocumentoMax = 14;

  // F9 and the button "X": the fields are cleared.
  void limpar();
  void setNome(const QString& nome);          // cut to kNomeMax
  void setEndereco(const QString& endereco);  // cut to kEnderecoMax
  // The document field takes digits only (anything else typed is dropped),
  // at most kDocumentoMax.
  void setDocumento(const QString& texto);
  const QString& nome() const { return nome_; }
  const QString& endereco() const { return endereco_; }
  const QString& documento() const { return documento_; }
  // Leaving the document field: empty is fine; otherwise 11 digits must be a
  // valid CPF and 14 a valid CNPJ, else "Numéro do documento inválido" is
  // shown and the answer is false (the focus goes back to the field).
  bool validarDocumento(Dialogs& dialogs) const;
  // The buyer's data is given (a name or a document).
  bool informado() const { return !nome_.trimmed().isEmpty() || !documento_.isEmpty(); }

  // Pure rules.
  static QString somenteDigitos(const QString& texto);
  static bool documentoValido(const QString& digitos);

 private:
  QString nome_, endereco_, documento_;
};

}  // namespace ventara
