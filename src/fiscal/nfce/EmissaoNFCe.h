#pragma once
// Issuing the NFC-e of a sale: FecharVendaNFCe, the fiscal branch of the closing when
// the NFC-e switch is on, and EmitirNFCe, one note (number, build, validation,
// signature, saved XML, send). Headless: the web service, the certificate, the
// clock, the busy wait, the dialogs and the progress window are injected. Nothing
// here commits: the closing commits the sale once the note is authorised, then calls
// ConfirmarNumeroNFCe.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "fiscal/EnvioCFe.h"
#include "fiscal/nfce/NFCeBuilder.h"
#include "fiscal/nfce/NumeracaoNFCe.h"
#include "fiscal/nfce/TransporteNFCe.h"

namespace ventara {
class Clock;
class Dialogs;
class Waiter;
}  // namespace ventara

namespace ventara::nfce {

class CertificadoA1;

struct AmbienteNFCe {
  const FiscalSettings& settings;
  NumeracaoNFCe& numeracao;
  TransporteNFCe& transporte;
  const CertificadoA1* certificado;  // nullptr: not loaded (the note fails with the reason below)
  QString erroCertificado;           // why it could not be loaded
  const Clock& clock;
  Waiter& waiter;
  ProgressoCFe& progresso;
  Dialogs& dialogs;
  QString pastaXml;                  // where the notes' XML are saved
  std::function<int(int max)> sorteio;  // 0 … max; empty: a random draw
  QString verProc = QStringLiteral("Ventara " VENTARA_VERSION);
  // The record of a note under way (NFCePendente.ini in the data folder); empty: none.
  QString arquivoPendencia;
};

// A note sent whose sale was not committed: written before the send, removed when the
// state answered a rejection, and by the closing once the sale is committed. Found
// later, the program stopped between the state and the database.
struct PendenciaNFCe {
  QString codVenda, chave, numero, arquivoXml;
  bool autorizada = false;  // the saved XML carries the authorisation protocol
  // The operator's warning (three lines): what to check or undo at the state.
  QStringList aviso() const;
};
QString arquivoPendenciaNFCe(const QString& pastaDados);
std::optional<PendenciaNFCe> verificarPendenciaNFCe(const QString& arquivo);
void removerPendenciaNFCe(const QString& arquivo);

// The error text as the operator reads it: runs of blanks reduced to one, trimmed, and
// every character outside the kept set removed.
QString limparErroNFCe(const QString& texto);

class FecharVendaNFCe {
 public:
  static constexpr int kTentativas = 3;

  explicit FecharVendaNFCe(AmbienteNFCe ambiente);

  // The closing as NFC-e for the sale `codVenda` whose TBVENDAS row is in `tx` (not
  // committed): the fiscal columns before, the note with its retries on "Duplicidade de
  // NF-e", the columns after. Emitida: the caller commits and calls
  // ConfirmarNumeroNFCe. Any other outcome: what was written in `tx` is undone and the
  // operator was told ("Erro na venda" …); excluirVenda() says the sale is deleted.
  ResultadoFecharVenda FecharVenda(fb::Transaction& tx, const QString& codVenda, const std::vector<ItemVenda>& itens,
                                   const CFeContexto& contexto);

  // One note of `venda` (number, cNF and date are filled here). True when authorised.
  bool EmitirNFCe(NFCeVenda& venda);

  const QString& mensagemNFCe() const { return mensagem_; }
  const RetornoSefaz& retorno() const { return retorno_; }
  const QByteArray& xmlAutorizado() const { return xmlAutorizado_; }
  const QString& arquivoXml() const { return arquivo_; }
  const QString& chave() const { return chave_; }

 private:
  void linhasRetorno(const QString& titulo);
  AmbienteNFCe a_;
  QString mensagem_ = QStringLiteral("OK");
  RetornoSefaz retorno_;
  QByteArray xmlAutorizado_;
  QString arquivo_, chave_;
};

}  // namespace ventara::nfce
