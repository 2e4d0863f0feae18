#pragma once
// Card payments through the Integrador, without their windows: the choice of the
// card terminal (FrmPesCartao), the waiting window's rules (FrmAguardapag), the
// fiscal responses after the document and the pending list (FrmVendasResp), and
// the approved card payments a failed sale must not lose.
#include "common/Decimal.h"
#include "common/Dialogs.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "payment/ContextoPagamento.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

namespace ventara {

// ---------------------------------------------------------------- the POS choice

// A card terminal of TB_MFE_POS.
struct PosCartao {
  int64_t id = 0;
  QString descricao, serial, chaveRequisicao, idLoja, adaptada;
  std::optional<int64_t> idCred;
  // A row of TB_MFE_POS (texts trimmed; IDCRED unset when null).
  static PosCartao de(const fb::Row& r);
};

// What a confirmed choice hands on.
struct EscolhaPos {
  QString descricao;
  QString serial;           // "RANDOM" already replaced by a generated one
  QString chaveRequisicao;  // secret: never shown nor logged
  QString idLoja;
  QString adaptada;         // "S" or "N"
  int codigoCredenciadora = 999;
};

// The card terminals ordered by name and the typed search of the choice window.
class PesquisaPos {
 public:
  PesquisaPos(fb::Transaction& tx, Dialogs& dialogs) : tx_(tx), dialogs_(dialogs) {}
  bool listar();  // false with "Erro ao abrir tabela de POS" when unreadable
  const std::vector<PosCartao>& linhas() const { return linhas_; }
  int atual() const { return atual_; }
  void setAtual(int linha);
  std::optional<PosCartao> selecionado() const;
  // A letter or digit: the box "Busca de Vendedor" / "Informe o Nome / Codigo"
  // pre-filled with it; then localizar().
  void tecla(QChar c);
  // The first terminal whose name starts with `texto` (case-insensitive); none:
  // "Vendedor Não Encontrado" and the first row.
  bool localizar(const QString& texto);

 private:
  fb::Transaction& tx_;
  Dialogs& dialogs_;
  std::vector<PosCartao> linhas_;
  int atual_ = -1;
};

// "&OK" on a terminal: its values, the serial made anew for "RANDOM", 999 after
// "Aviso" / "Cadastre o código da credenciadora" when IDCRED is missing, ADAPTADA
// other than "S"/"N" taken as "N".
EscolhaPos confirmarPos(const PosCartao& pos, Dialogs& dialogs);

// ---------------------------------------------------------------- the waiting window

inline constexpr const char* kResultadoOk = "OK";
inline constexpr const char* kRejeitado = "REJEITADO";
inline constexpr const char* kRecusado = "RECUSADO";

inline constexpr const char* kCabecalhoPos = "Aguardando pagamento: CARTÃO - POS";
inline constexpr const char* kCabecalhoCreditoOff = "PAGAMENTO EM CARTÃO DE CRÉDITO - OFF LINE";
inline constexpr const char* kCabecalhoDebitoOff = "PAGAMENTO EM CARTÃO DE DÉBITO - OFF LINE";
inline constexpr const char* kCabecalhoOff = "PAGAMENTO EM CARTÃO - OFF LINE";
inline constexpr const char* kCabecalhoAprovado = "Valor do pagamento aprovado!";
inline constexpr const char* kCabecalhoInvalido = "Valor do pagamento inválido!";

// What the payment window sets before the waiting window opens.
struct EntradaAguarda {
  QString idPagamento;       // lblid
  QString valorTexto;        // lblvalor: the sale's net amount as text
  Decimal valorEsperado;     // net - already paid
  QString serial;            // lblserial
  QString tipoCartao;        // "CREDITO" or "DEBITO"
  QString chaveRequisicaoPOS;
  QString posAdaptada;       // "S" or "N"
};

// The "Bandeira" field after a key: the whole text replaced when it is a shortcut
// ("V" -> "VISA", "M" -> "MASTERCARD" ...); otherwise as typed.
QString atalhoBandeira(const QString& texto);

class AguardaPagamento {
 public:
  static constexpr int kContagem = 60;
  static constexpr int kIntervaloMs = 950;
  enum class Campo { Nenhum, Instituicao, Bin, Titular, Autorizacao, Valor, Bandeira, Parcelas, Validade };

  AguardaPagamento(fb::Transaction& tx, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                   EntradaAguarda entrada);

  // Opening: the integrated mode (countdown) or the typed one.
  void abrir();
  // One tick of the timer: the countdown, and the status query at 0.
  void tique();
  // F5 / "Consultar": the status query, or the switch to typing at the third press.
  void consultar();
  // F10 / "Gravar": true when the window closes.
  bool gravar();

  // The fields (the window shows and edits them).
  QString instituicao, bin, titular, autorizacao, valorPago, bandeira, parcelas, validade;
  void setBandeira(const QString& texto) { bandeira = atalhoBandeira(texto); }

  const EntradaAguarda& entrada() const { return entrada_; }
  const QStringList& instituicoes() const { return instituicoes_; }
  const QString& cabecalho() const { return cabecalho_; }
  const QString& resultado() const { return resultado_; }
  bool pagamentoLocal() const { return local_; }
  bool timerAtivo() const { return timer_; }
  int contagem() const { return contagem_; }
  int consultas() const { return consultas_; }
  QString textoConsultar() const;
  bool consultarHabilitado() const { return consultarHabilitado_; }
  bool gravarHabilitado() const { return gravarHabilitado_; }
  bool camposAbertos() const { return abertos_; }
  bool parcelasAbertas() const { return abertos_ && parcelasAbertas_; }
  bool instituicaoAberta() const { return abertos_ && instituicaoAberta_; }
  Campo foco() const { return foco_; }

  // The approved payment ("OK" only).
  std::optional<PagamentoCartao> pagamento() const;

 private:
  void digitar(const QString& cabecalho);
  bool digitado() const;

  fb::Transaction& tx_;
  Dialogs& dialogs_;
  integrador::PagamentoIntegrador& pag_;
  EntradaAguarda entrada_;
  QStringList instituicoes_;
  QString cabecalho_;
  QString resultado_ = QString::fromLatin1(kRejeitado);
  bool local_ = false, timer_ = false, consultarHabilitado_ = true, gravarHabilitado_ = false;
  bool abertos_ = false, parcelasAbertas_ = true, instituicaoAberta_ = false;
  int contagem_ = kContagem, consultas_ = 0;
  Campo foco_ = Campo::Nenhum;
};

// ---------------------------------------------------------------- after the document

// The fiscal responses of a sale's card payments still pending (SAT_RESP_FISCAL 0):
// each sent with the document's key and number; an answer stored in SAT_RESP_FISCAL
// at once (committed per row, so none is sent twice). Returns the number that failed
// (they stay pending for the list "Enviar respostas fiscais pendentes").
int enviarRespostasFiscais(fb::Database& banco, integrador::PagamentoIntegrador& pagamentos, const QString& codVenda,
                           const QString& chaveAcesso, const QString& numeroDocumento,
                           const QString& impressaoFiscal);

// A row of the pending list.
struct RespostaPendente {
  int64_t id = 0;  // TBVENDASPAG.ID
  QString venda;
  QDate data;
  QTime hora;
  QString idPagamento, bin, autorizacao, bandeira, adquirente, respFiscal;
  Decimal valor;
};
std::vector<RespostaPendente> respostasPendentes(fb::Database& banco);

// "&Enviar Resposta Fiscal" on one pending row: with the sale's document, the
// response (stored, "Resposta enviada"); without a document, the row closed with -1
// ("Resposta enviada!"); a refusal leaves it pending ("Erro ao enviar resposta
// fiscal"). True when the row left the list.
bool enviarRespostaPendente(fb::Database& banco, integrador::PagamentoIntegrador& pagamentos, Dialogs& dialogs,
                            const RespostaPendente& linha);
// "Consultar status do pagamento".
void consultarPagamentoPendente(integrador::PagamentoIntegrador& pagamentos, Dialogs& dialogs,
                                const RespostaPendente& linha);

// ---------------------------------------------------------------- nothing lost

// The approved card payments recorded for a sale (rows with SAT_IDPAG), read
// before the sale's data are deleted.
std::vector<RespostaPendente> cartoesDaVenda(fb::Database& banco, const QString& codVenda);
// Tells the operator which card payments must be reversed on the POS because their
// sale was not completed (payment id, amount, authorisation); nothing when none.
void avisarEstornoCartoes(Dialogs& dialogs, const std::vector<RespostaPendente>& cartoes);

}  // namespace ventara
