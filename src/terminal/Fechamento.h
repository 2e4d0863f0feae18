#pragma once
// Closing the sale on screen (key F): the checks before payment, the payment
// window, then the recording: the stored items with their digests, the sale
// header with the common columns, the fiscal document and the commits, and the
// terminal back to "CAIXA LIVRE".
//
// A sale is recorded whole or not at all. The payment rows are committed by the
// payment window; the parked copy taken before payment, the stored items, the
// log line of the closing and the header go into the sale's transaction and are
// committed together, once, after the device answered: every commit waits for
// the disk. A sale that is not recorded then has its parked copy committed on
// its own. A record file names the
// sale while its closing runs, and holds the header's columns and the stored
// items before the document is sent. A terminal that stopped in the middle
// finds the record at start-up (recuperarFechamento): a sale the device never
// documented is deleted; a CF-e the device issued is a fact, and its sale is
// recorded from the record, the returned document and the rows already
// committed.
//
// The sale is committed as soon as the device has answered, before the extract
// is printed; the extract is printed from what was committed. When the commit
// fails it is tried again; when it keeps failing, everything needed stays on
// disk, the operator is told which document was issued, and no other document
// is issued until that sale is recorded or the operator decides to go on.
#include "common/Decimal.h"
#include "fiscal/EnvioCFe.h"
#include "payment/ContextoPagamento.h"
#include "payment/credito/Crediario.h"
#include "terminal/ColunasItem.h"
#include "terminal/PostoVenda.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

namespace ventara {

class Paths;
class DispositivoFiscal;
class Venda;
struct ItemVenda;

// The header columns of a sale as the closing stores them (TBVENDAS).
struct ColunasCabecalho {
  QString COD, CAIXA, CLIENTE, VENDEDOR, TIPO, CANCELADA, COMISSAOPAGA, CONTACORRENTE, VENCIDA;
  QDate DATA;
  QTime HORA;
  Decimal VALORBRUTO, DESCONTO, COMISSAO, ENTRADA, VALORLIQUIDO;
};

// The parked copy of the sale a closing is recording (VENDASA and its items):
// written in the sale's transaction, so that it is committed with the sale,
// and kept in the closing's record until then.
struct CopiaEstacionada {
  Decimal valor;
  QDateTime quando;
  std::vector<ItemVenda> itens;
};

// A CF-e the device issued, as the sale row keeps it.
struct DocumentoEmitido {
  QString chave, nCFe, arquivoXml;
  QByteArray xml;
};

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
  // Prints the DANFE of an authorised NFC-e (the note's XML with its protocol).
  virtual void imprimirDanfe(const QByteArray& xml) {}
};

// Named moments of a closing, for the recovery tests (a child process is killed
// at one of them).
inline constexpr const char* kEtapaAntesDoPagamento = "antes-do-pagamento";
inline constexpr const char* kEtapaItensGravados = "itens-gravados";
inline constexpr const char* kEtapaAntesDoEnvio = "antes-do-envio";
inline constexpr const char* kEtapaEmitida = "emitida";         // the device answered; before the commit
inline constexpr const char* kEtapaRegistro = "registro";       // before each new try to record an issued sale
inline constexpr const char* kEtapaConfirmada = "confirmada";   // committed; before the extract
inline constexpr const char* kEtapaExtrato = "extrato";         // while the extract is printed (preview open)

// The record of a closing under way: data/FechamentoEmCurso.txt, an INI file
// with the sale code ([Fechamento] Venda), the parked copy not committed yet
// ([Andamento]) and, from right before the document is sent, the header's
// columns ([Cabecalho]) and the stored items ([Itens]).
QString arquivoFechamentoEmCurso(const Paths& paths);

class CapturaDocumento;
namespace nfce {
class NumeracaoNFCe;
struct PendenciaNFCe;
}

class FechamentoVenda : public Finalizacao {
 public:
  // `venda` is the sale on screen; `fiscal` the device that documents it.
  // `captura` holds a captured pre-sale's finalisation until the sale is paid.
  FechamentoVenda(PecasVenda pecas, Venda& venda, DispositivoFiscal& fiscal, CapturaDocumento* captura = nullptr);
  ~FechamentoVenda() override;

  void setJanelas(JanelasFechamento* janelas) { janelas_ = janelas; }
  // Called with each named moment (tests).
  void setEtapa(std::function<void(const char*)> f) { etapa_ = std::move(f); }

  // Key F / "Finalizar documento": the finishing sequence. Acts only while the
  // heading of the product field reads "PRODUTO".
  void FinalizarVenda() override;
  // Payment and recording; false = the payment window was left without completing.
  bool Fechamento();
  // The seller window; true when a seller was chosen (vendedorVenda, nomeVendedor set).
  bool pesquisarvendedor();

  // Runs PC_EXCLUIR_DADOS_VENDA for `codVenda` in a transaction of its own and
  // commits it. False when the database refused (logged).
  bool excluirDadosVenda(const QString& codVenda);

  // At start-up: a closing that did not finish leaves its record. A CF-e the
  // device issued (pending record with its key, or the device's answer for the
  // session) gets its sale recorded; a sale with no document and no header has
  // what was recorded for it deleted. Each case is logged and done once.
  // Answers the sale code that was cleaned ("" when none).
  QString recuperarFechamento();

  // An issued CF-e whose sale is not recorded yet: tries to record it again.
  // True when there is none (any more) or the operator decided to go on; false
  // stops the closing of another sale.
  bool resolverDocumentoPendente();

  // The guard against a double current-account posting (kept for the program's life).
  GuardaContaCorrente& guardaConta() { return guarda_; }

  // The fiscal branch outcome of the last closing (tests, benchmarks).
  const std::optional<ResultadoFecharVenda>& ultimoResultado() const { return resultado_; }

 private:
  bool FecharVenda(Decimal total);
  // At start-up: an NFC-e a closing sent and did not record (NFCePendente.ini). True
  // when its sale is recorded now (or was already); otherwise the operator was told
  // what to check, or the state never had it.
  bool recuperarNFCe(const nfce::PendenciaNFCe& p, const std::optional<ColunasCabecalho>& cab,
                     const std::vector<ItemGravado>& itens);
  // The sale's NFC-e sent to the state (the sale row in the sale's transaction).
  ResultadoFecharVenda emitirNFCe(const QString& cod, const std::vector<ItemVenda>& itens,
                                  const CFeContexto& contexto, Waiter& espera, const QString& pendencia);
  void inserirItens(fb::Transaction& tx, const std::vector<ItemGravado>& itens);
  void inserirItens(fb::Statement& st, const std::vector<ItemGravado>& itens);
  ColunasCabecalho colunasCabecalho(Decimal total);
  bool gravarCabecalho(const ColunasCabecalho& h);
  // Records the sale of an issued document in a transaction of its own: the
  // header with its fiscal and document columns, the stored items when none were
  // committed (`itens`, else the parked copy) and the log line of the closing
  // when it is missing. True when the sale is (or already was) recorded. Throws
  // on a database failure.
  bool registrarEmitida(const QString& cod, const std::optional<ColunasCabecalho>& cab, const DocumentoEmitido& doc,
                        const std::vector<ItemGravado>& itens);
  // The same, tried a few times (reconnecting between tries).
  bool registrarComTentativas(const QString& cod, const std::optional<ColunasCabecalho>& cab,
                              const DocumentoEmitido& doc, const std::vector<ItemGravado>& itens = {});
  // The document of a pending record: the returned file, or the device's answer for the session.
  enum class EstadoDocumento { Emitido, NaoEmitido, Desconhecido };
  EstadoDocumento documentoPendente(const PendenciaCFe& p, DocumentoEmitido& doc);
  void imprimirExtrato(const QString& cod);
  // Tries to record every issued sale kept in the unrecorded folder; answers
  // those that still are not recorded.
  struct NaoGravadaAinda {
    QString cod;
    DocumentoEmitido doc;
  };
  std::vector<NaoGravadaAinda> gravarNaoGravadas();
  // Writes the record of the closing under way; false when it could not be written (captured).
  bool gravarRegistro(const QString& codVenda, const ColunasCabecalho* cab,
                      const std::vector<ItemGravado>* itens = nullptr);
  // The log line "VENDA FINALIZADA" of the sale, on the sale's transaction.
  void logFinalizada(const fb::Preparador& preparar, const QString& cod, Decimal total, Decimal liquido);
  void depoisDaFalha(const ResultadoFecharVenda& r, Decimal total);
  void limparTela();
  void reconectar();
  void marcar(const QString& codVenda) { gravarRegistro(codVenda, nullptr); }
  // Before payment: the parked copy into the sale's transaction (and the record).
  void estacionar();
  // The sale is not recorded now: what the closing wrote after the parked copy
  // is taken back and the copy is committed on its own (the sale's transaction
  // is rolled back whole when there is no copy pending).
  void confirmarCopia();
  // At start-up: the parked copy a stopped closing kept in its record, when the
  // database does not have it.
  void restaurarCopia(const QString& cod, const CopiaEstacionada& copia);
  void desmarcar();
  void etapa(const char* nome) {
    if (etapa_) etapa_(nome);
  }
  JanelasFechamento& janelas();

  DataModule& dados_;
  Caixa& caixa_;
  Dialogs& dialogs_;
  const Clock& clock_;
  PostoVenda& posto_;
  Venda& venda_;
  DispositivoFiscal& fiscal_;
  CapturaDocumento* captura_ = nullptr;
  std::unique_ptr<nfce::NumeracaoNFCe> numeracao_;  // built at the first NFC-e
  JanelasFechamento* janelas_ = nullptr;
  std::function<void(const char*)> etapa_;
  std::optional<ResultadoFecharVenda> resultado_;
  DadosClienteVenda clienteDados_;
  GuardaContaCorrente guarda_;
  QString codVendaEmitida_;
  DocumentoEmitido documento_;
  // The keys of issued, unrecorded documents the operator chose to go on past.
  QStringList liberadas_;
  // The parked copy written in the sale's transaction and not committed yet.
  std::optional<CopiaEstacionada> copia_;
  bool emitida_ = false;
  bool reconstruida_ = false;
  // The payment window recorded an electronic card payment, and its POS's acquirer code.
  bool cartaoRegistrado_ = false;
  int codigoCredenciadora_ = 999;
  QHash<QString, int> credenciadoras_;  // each card's acquirer by payment id
};

}  // namespace ventara
