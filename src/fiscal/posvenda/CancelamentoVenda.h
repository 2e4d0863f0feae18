#pragma once
// Cancelling a sale already documented: the list of the sales still in the
// cancellation time ("Dorvali - Lista de Vendas em prazo de cancelamento") and the
// cancellation of the one chosen.
//
// A CF-e (MODELO "59") is cancelled by the SAT/MFE device with the cancellation
// request derived from the stored CF-e (CancelarUltimaVenda); an NFC-e (MODELO
// "60") by the state's cancellation event, through the CanceladorNFCe given, with
// the justification the operator typed. An accepted cancellation writes on the
// sale row XML_C_PATH, XML_CANCEL, CHAVE_CANCEL, CANCELADA "S", DT_CANCELA and
// HR_CANCELA; the customer's installments of the sale are listed in
// TBPARCELAS_VENDA_CANCELADA for the back office. Stock, payments and cash rows of
// the sale stay as they are: the back office settles them.
//
// A cancellation accepted is a fact: the record data/CancelamentoEmCurso.ini names
// the sale from before the request until the row is committed. A terminal that
// stopped in between finds it at start-up (recuperar): the device's answer for
// the session (or the cancellation document already saved) is recorded; a request
// the device never accepted leaves nothing.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

#include "common/Decimal.h"

namespace ventara {

class CanceladorNFCe;
class Clock;
class Dialogs;
class LogSat;
class Paths;
class SatDevice;
class SessaoCFe;
namespace fb {
class Database;
class Row;
class Transaction;
}

// A sale as both after-sale lists show it.
struct VendaListada {
  QString cod;
  QDate data;
  QTime hora;
  QString cliente;  // the customer's name
  Decimal valorBruto, desconto, valorLiquido;
  QString modelo;   // "59" CF-e, "60" NFC-e (trimmed)
  QString xmlPath;
  QString chaveDoc;
};

// The columns of a sale row as the lists read them (TBVENDAS V, TBCLIENTES C).
VendaListada lerVendaListada(const fb::Row& r);
// The select of both lists, up to the where clause.
QString selectVendasListadas();

// What a cancellation needs besides the sale.
struct AmbienteCancelamento {
  AmbienteCancelamento(fb::Database& d, const Paths& p, const Clock& c, Dialogs& dl)
      : db(d), paths(p), clock(c), dialogs(dl) {}
  fb::Database& db;
  const Paths& paths;
  const Clock& clock;
  Dialogs& dialogs;
  SatDevice* sat = nullptr;          // null: no device loaded
  SessaoCFe* sessao = nullptr;       // the session numbers of the device commands
  QString codigoAtivacao;
  LogSat* log = nullptr;             // the device's command log (may be null)
  CanceladorNFCe* nfce = nullptr;    // null: this terminal cannot cancel an NFC-e
  int prazoNFCeMinutos = 30;         // the state's time limit for an NFC-e cancellation
  // Prints the cancellation extract (the cancellation CF-e and the cancelled one).
  // False with the reason in *erro when it could not print.
  std::function<bool(const QByteArray& cancelamento, const QByteArray& venda, QString* erro)> imprimirExtrato;
  // Named moments, for the recovery tests: "aceito" (the answer is saved, the row
  // not yet written), "gravado" (committed, before the extract).
  std::function<void(const char*)> etapa;
};

inline constexpr const char* kEtapaCancelamentoAceito = "aceito";
inline constexpr const char* kEtapaCancelamentoGravado = "gravado";

inline constexpr int kJustificativaMinima = 15;
inline constexpr int kJustificativaMaxima = 255;
inline constexpr int kPrazoCancelamentoMinutos = 30;

QString arquivoCancelamentoEmCurso(const Paths& paths);
// The state's time limit for an NFC-e cancellation, in minutes: [NFCE]
// PrazoCancelamento of the settings INI (1 to 10080), 30 when unset or invalid.
int lerPrazoCancelamentoNFCe(const Paths& paths);

class CancelamentoVenda {
 public:
  explicit CancelamentoVenda(AmbienteCancelamento ambiente);

  // Today's sales not cancelled whose HORA is later than now minus 30 minutes,
  // newest first (all models).
  std::vector<VendaListada> listar() const;

  enum class Resultado {
    Cancelada,   // accepted and recorded
    Recusada,    // the device or the state refused; nothing changed (mensagem() says why)
    Invalida,    // refused here before asking anyone (mensagem() says why)
    NaoGravada   // accepted, but the row could not be written yet: recuperar() records it
  };

  // True when `v` needs the operator's justification (an NFC-e).
  static bool pedeJustificativa(const VendaListada& v) { return v.modelo.trimmed() == QLatin1String("60"); }
  // "" when the justification can be sent, else the message for the operator.
  static QString validarJustificativa(const QString& justificativa);

  // Cancels the sale `v` (a row of listar()). The justification counts only for an NFC-e.
  Resultado cancelar(const VendaListada& v, const QString& justificativa = {});
  // The message of the last refusal ("" after a success).
  const QString& mensagem() const { return mensagem_; }
  // The cancellation document of the last accepted CF-e cancellation (or the event of an NFC-e).
  const QByteArray& documentoCancelamento() const { return documento_; }

  // At start-up: settles a cancellation that did not finish. Answers the sale code
  // whose cancellation was recorded now ("" when none). Never throws.
  QString recuperar();

 private:
  Resultado cancelarCFe(const VendaListada& v);
  Resultado cancelarNFCe(const VendaListada& v, const QString& justificativa);
  // Writes the cancellation on the row and flags the installments, in one transaction.
  void gravar(const QString& cod, const QString& arquivo, const QByteArray& xml, const QString& chave,
              const QDate& data, const QTime& hora);
  bool gravarComTentativas(const QString& cod, const QString& arquivo, const QByteArray& xml,
                           const QString& chave, const QDate& data, const QTime& hora);
  bool cancelada(const QString& cod);
  void etapa(const char* nome) const;
  Resultado recusar(const QString& msg, Resultado r = Resultado::Recusada);

  AmbienteCancelamento a_;
  QString mensagem_;
  QByteArray documento_;
};

// The start-up step: CancelamentoVenda::recuperar on these.
QString recuperarCancelamento(fb::Database& db, const Paths& paths, const Clock& clock, Dialogs& dialogs,
                              SatDevice* sat, SessaoCFe& sessao, const QString& codigoAtivacao);

}  // namespace ventara
