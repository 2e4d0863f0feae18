#pragma once
// Issuing the CF-e of a sale through the SAT/MFE: the session numbers, the send
// with its retries driven by the device's answer codes, the readiness check, and
// FecharVendaCFe, the fiscal branch of the closing that builds, sends, writes the
// fiscal columns on the sale row and saves the returned document.
//
// Headless: the device, the clock, the busy wait, the dialogs and the progress
// window are injected. Nothing here commits: the closing commits the whole sale
// (header, items, payments and the document) once FecharVenda answered success,
// and then removes the pending-document record (removerPendencia).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "fiscal/cfe/CFeSale.h"
#include "fiscal/cfe/SatRetorno.h"

namespace ventara {

class Clock;
class Dialogs;
class IniFile;
class Paths;
class SatDevice;
class Waiter;
struct FiscalSettings;
struct ItemVenda;
namespace fb {
class Transaction;
}

// The progress window of the fiscal document (FrmMFEstatus), as the sender sees it.
class ProgressoCFe {
 public:
  virtual ~ProgressoCFe() = default;
  virtual void mostrar() = 0;                              // emptied and shown
  virtual void adicionar(const QString& linha) = 0;        // appends a line
  virtual void substituirUltima(const QString& linha) = 0; // replaces the last line
  virtual void fechar() = 0;
};

// The session numbers of the device commands, kept in the settings INI ([MFE]).
class SessaoCFe {
 public:
  static constexpr int kSequenciaMaxima = 99998;

  // Reads Sesvenda and Sessao (read errors give 0). `opcaoCX` is the terminal's
  // option CX ("1" -> numbers 100000 + sequence).
  SessaoCFe(IniFile& ini, QString opcaoCX);

  int sessaoVenda() const { return sessaoVenda_; }
  int sessaoSequencia() const { return sessaoSequencia_; }
  int NumeroGerenciadoPelaAplicacao() const { return sessaoVenda_; }
  // The number of the last command (shown in the status bar of the settings window).
  int numeroAtual() const { return numeroAtual_; }

  // The number of the next command: sessaoVenda when at least 1; otherwise the
  // sequence moves on (back to 0 past 99998), is written to Sessao and the number is
  // CX followed by "00000", plus the sequence.
  int GetNumeroSessao();

  void setSessaoVenda(int n) { sessaoVenda_ = n; }
  // Writes sessaoVenda to [MFE] Sesvenda. False when the file cannot be written.
  bool SalvarSessaoVenda();

  // Each value is written into the file as it is on disk at that moment (the other
  // keys as another writer, e.g. "Salvar" of the settings window, left them) and into
  // the IniFile given, so a long-lived session never writes back stale settings.

 private:
  bool gravar(void (*escrever)(IniFile&, int), int valor);

  IniFile& ini_;
  QString opcaoCX_;
  int sessaoVenda_ = 0;
  int sessaoSequencia_ = 0;
  int numeroAtual_ = 0;
};

// The command log of the device ("Log de Comandos"), in memory and appended to the
// daily file "SatLog" + yyyyMMdd + ".log" in the log folder. No secret goes in.
class LogSat {
 public:
  // `pasta` empty: memory only.
  LogSat(QString pasta, const Clock& clock);
  void registrar(const QStringList& linhas);
  void registrar(const QString& linha) { registrar(QStringList{linha}); }
  const QStringList& linhas() const { return linhas_; }
  QString arquivo() const;  // the file of today, or "" for memory only
  QString pasta() const { return pasta_; }
  // Called with the lines of every registrar (the page "Log de Comandos" shows them).
  void setAoRegistrar(std::function<void(const QStringList&)> f) { aoRegistrar_ = std::move(f); }

 private:
  QString pasta_;
  const Clock& clock_;
  QStringList linhas_;
  std::function<void(const QStringList&)> aoRegistrar_;
};

// A device answer as the command log keeps it: the command and its session, the
// answer line as received (the reason when it could not be read). A message of the
// tax authority in the answer is shown as a warning ("code - message"). The
// activation code is never part of either.
void registrarRetornoSat(LogSat& log, Dialogs& dialogs, const QString& comando, int sessao, const SatRetorno& r);

// Sends the CF-e and answers for the device's readiness.
class EnviadorCFe {
 public:
  static constexpr int kEnviosMaximos = 4;
  // A unit that answers 6099 ("unknown error") every time would hold the sale
  // and the window for ever: after this many repeats the send is given up.
  static constexpr int kRepeticoes6099Maximas = 10;

  EnviadorCFe(SatDevice& sat, SessaoCFe& sessao, QString codigoAtivacao, const Clock& clock, Waiter& waiter,
              ProgressoCFe& progresso, Dialogs& dialogs, LogSat& log);

  // True when the NFC-e switch is on; otherwise ConsultarSAT must answer 8000.
  bool VerificarSATEmOperacao(bool nfceHabilitada);

  // Sends `xml` with EnviarDadosVenda, retrying by answer code. True when the sale
  // was accepted (answer 6000, or the session consultation found it).
  bool EnviarCFe(const QByteArray& xml);

  // The answer of the last device command.
  const SatRetorno& ultimoRetorno() const { return ultimo_; }
  // The answer of the last EnviarDadosVenda.
  const SatRetorno& retornoEnvio() const { return envio_; }
  // The answer that carries the issued document (the send's, or the consultation's
  // when the send was not answered in time); valid after EnviarCFe answered true.
  const SatRetorno& retornoVenda() const { return venda_; }
  int envios() const { return envios_; }
  // After EnviarCFe answered false: the unit answered 6000 but its document could not
  // be read, nor found by consulting the session. It may be issued; nothing was resent.
  bool incerto() const { return incerto_; }
  int sessaoEnvio() const { return sessaoEnvio_; }

  // Called with the session number right before each EnviarDadosVenda.
  void setAntesDeEnviar(std::function<void(int sessao)> f) { antesDeEnviar_ = std::move(f); }

 private:
  void contagem(int de, const QString& prefixo, const QString& sufixo, int ms, bool substituir);

  SatDevice& sat_;
  SessaoCFe& sessao_;
  QString codigoAtivacao_;
  const Clock& clock_;
  Waiter& waiter_;
  ProgressoCFe& progresso_;
  Dialogs& dialogs_;
  LogSat& log_;
  SatRetorno ultimo_, envio_, venda_;
  int envios_ = 0;
  int sessaoEnvio_ = 0;
  bool incerto_ = false;
  std::function<void(int)> antesDeEnviar_;
};

// The record of a document under way, kept in the data folder from before the send
// until the closing has committed the sale. Found at start-up, it means the program
// stopped between the device and the database: the operator checks that session
// (and document) on the device.
struct PendenciaCFe {
  QString codVenda;
  int sessao = 0;
  QDateTime inicio;
  QString chave;   // 44 digits, once the device accepted the sale
  QString nCFe;

  // The warning for the operator (three lines).
  QStringList aviso() const;
};

QString arquivoPendencia(const Paths& paths);
// Writes (replaces) the record. False when it cannot be written.
bool gravarPendencia(const Paths& paths, const PendenciaCFe& p);
std::optional<PendenciaCFe> verificarPendencia(const Paths& paths);
// The closing calls it once the sale is committed.
void removerPendencia(const Paths& paths);

// The outcome of the fiscal branch of the closing.
struct ResultadoFecharVenda {
  enum class Situacao {
    Emitida,         // issued and written on the sale row: the caller commits
    ErroGravacao,    // the sale row could not be written ("ERRO N°: 0003")
    NaoGerada,       // device not in operation or the build failed
    Recusada,        // the device refused the sale (the session stays for reuse)
    SemResposta,     // the device did not answer ("Timeout: M"): the caller puts the items back
    EmitidaSemGravar // the device issued it (or answered 6000 unreadably) but the row could not be completed
  };
  Situacao situacao = Situacao::NaoGerada;
  bool ok() const { return situacao == Situacao::Emitida; }
  // True when the caller deletes what was recorded for the sale
  // (PC_EXCLUIR_DADOS_VENDA) and rolls the sale back.
  bool excluirVenda() const {
    return situacao == Situacao::NaoGerada || situacao == Situacao::Recusada ||
           situacao == Situacao::SemResposta;
  }

  SatRetorno retorno;     // the device answer the outcome stands on
  int sessao = 0;         // the session of the send
  int envios = 0;
  QByteArray xmlEnviado;
  QByteArray xml;         // the returned CF-e
  QString chave, nCFe, arquivoXml;
};

// Everything FecharVendaCFe uses besides the sale.
struct AmbienteCFe {
  const Paths& paths;
  const FiscalSettings& settings;
  SatDevice& sat;
  SessaoCFe& sessao;
  const Clock& clock;
  Waiter& waiter;
  ProgressoCFe& progresso;
  Dialogs& dialogs;
  LogSat& log;
  // ImprimirExtratoCFe: prints the extract of the issued document; may be empty.
  std::function<void(const SatRetorno& venda)> imprimirExtrato;
  // Statements on the sale's transaction kept by the caller from sale to sale;
  // empty: prepared for this sale only.
  fb::Preparador preparar = {};
};

class FecharVendaCFe {
 public:
  explicit FecharVendaCFe(AmbienteCFe ambiente);

  // The fiscal branch of the closing for the sale `codVenda`, whose TBVENDAS row is
  // in `tx` (not committed). Writes the fiscal columns, builds the document from the
  // items and the context, sends it, prints the extract, writes the document columns
  // and saves the returned XML in the sales folder. Does not commit; on any outcome
  // other than Emitida what it wrote in `tx` is undone (savepoint).
  ResultadoFecharVenda FecharVenda(fb::Transaction& tx, const QString& codVenda,
                                   const std::vector<ItemVenda>& itens, const CFeContexto& contexto);

  // The last build, for the extract and the settings window.
  const QString& xmlGerado() const { return xmlGerado_; }

  // ide/nCFe and the access key (Id of infCFe without "CFe") of a returned CF-e, by
  // the CF-e reader (lerCamposCFe); empty when the document does not carry them.
  static QString numeroCFe(const QByteArray& xml);
  static QString chaveCFe(const QByteArray& xml);

 private:
  void abandonar(fb::Transaction& tx, bool savepoint);

  AmbienteCFe a_;
  QString xmlGerado_;
};

}  // namespace ventara
