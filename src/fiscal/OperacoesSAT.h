#pragma once
// The device menu of the fiscal settings window ("Venda", "Consultas", "Diversos"),
// headless: the sample sale, its send, the extracts of the CF-e held, the schema
// validations, loading a document, the consultations, the end-to-end test and the
// log extraction, against the SatDevice given.
//
// State: the application XML ("XML Gerado", which the operator may edit) and the
// CF-e held (returned by the device or loaded). Every command logs through the
// LogSat given (the page "Log de Comandos" and the daily file "SatLog" + yyyyMMdd +
// ".log" in the log folder); no secret is logged. What the window shows (the page in
// front, the status-bar panels, the network page) is told through Vista.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/SatRetorno.h"

class QWidget;

namespace ventara {

class Clock;
class Dialogs;
class LogSat;
class Paths;
class SatDevice;
class SessaoCFe;

class OperacoesSAT {
 public:
  // The log pages of the window.
  enum class Pagina { LogComandos, XmlGerado, XmlRecebido };

  // An input query (caption, prompt, initial text): the text, or nullopt when cancelled.
  using Perguntar = std::function<std::optional<QString>(const QString&, const QString&, const QString&)>;

  // What the window shows; every member may be left empty.
  struct Vista {
    std::function<void()> ajustarSAT;                 // AjustarSAT, run by "Gerar Venda"
    std::function<void(Pagina)> pagina;               // bring this page to the front
    std::function<void(const QString&)> xmlGerado;    // the application XML changed
    std::function<void(const QByteArray&)> cfeAtual;  // the CF-e held changed
    std::function<void(int)> sessao;                  // panel 0: the session of the last command
    std::function<void(int)> codigo;                  // panel 1: the code of the last answer
    std::function<void(const StatusOperacional&)> rede;  // the network page refilled from a status
  };

  // `sat` may be null (no device: the commands log "Dispositivo SAT não configurado").
  // `configuracao` gives the settings in force at each command (the window's fields).
  OperacoesSAT(const Paths& paths, SatDevice* sat, SessaoCFe& sessao, Dialogs& dialogs, const Clock& clock,
               LogSat& log, std::function<FiscalSettings()> configuracao);

  void setVista(Vista v) { vista_ = std::move(v); }
  void setPerguntar(Perguntar p) { perguntar_ = std::move(p); }
  // The extract goes to this PDF file instead of the preview or the printer.
  void setArquivoPdf(const QString& arquivo) { arquivoPdf_ = arquivo; }
  // "Itens a Vender:" (3 ... 999).
  void setItensAVender(int n) { itensAVender_ = n; }
  int itensAVender() const { return itensAVender_; }

  const QString& xmlGerado() const { return xmlGerado_; }
  void setXmlGerado(const QString& xml) { xmlGerado_ = xml; }  // typed on the page (no Vista call)
  const QByteArray& cfeAtual() const { return cfe_; }
  SatDevice* sat() const { return sat_; }
  int ultimaSessao() const { return ultimaSessao_; }

  // ---- "Venda"
  // The sample sale (groups of three items, itensAVender / 3 groups) into "XML Gerado".
  bool GerarVenda();
  SatRetorno EnviarVenda();
  bool ImprimirExtratoVenda(QWidget* parent = nullptr);
  bool ImprimirExtratoVendaResumido(QWidget* parent = nullptr);
  bool GerarTextoExtrato();
  bool ValidarXmlGerado();
  bool ValidarXmlRecebido();
  bool CarregarXML(const QString& arquivo);
  // ---- "Consultas"
  SatRetorno ConsultarStatusOperacional();
  SatRetorno ConsultarSAT();
  // Asks the number (through perguntar); nullopt when cancelled or invalid.
  std::optional<SatRetorno> ConsultarNumeroSessao();
  // ---- "Diversos"
  SatRetorno TesteFimAFim();
  // Asks the file name; nullopt when cancelled.
  std::optional<SatRetorno> ExtrairLogs();

  // The window's error handler: logs the error's type, " - " and its message
  // (trimmed), and shows the message.
  void registrarErro(const std::exception& e);
  void log(const QStringList& linhas);
  void log(const QString& linha) { log(QStringList{linha}); }

  // NomeArqLogSAT: "SatLog" + yyyyMMdd + ".log", creating the log folder when missing.
  QString NomeArqLogSAT() const;
  // The daily log file in the log folder (the "Arq.Log:" field), native separators.
  QString caminhoLogSAT() const;

 private:
  bool dispositivo();
  int proximaSessao();
  void registrarRetorno(const QString& comando, const SatRetorno& r);
  void pagina(Pagina p);
  void mudarXmlGerado(const QString& xml);
  void mudarCfe(const QByteArray& cfe);
  void aviso(const QString& texto);
  bool imprimir(bool resumido, QWidget* parent);
  void linhasTempo(const QDateTime& inicio, const QDateTime& fim);
  bool validar(const QByteArray& xml, const QString& schema, const QString& ok, const QString& erro);

  const Paths& paths_;
  SatDevice* sat_;
  SessaoCFe& sessao_;
  Dialogs& dialogs_;
  const Clock& clock_;
  LogSat& log_;
  std::function<FiscalSettings()> configuracao_;
  Vista vista_;
  Perguntar perguntar_;
  QString arquivoPdf_;
  int itensAVender_ = 3;
  QString xmlGerado_;
  QByteArray cfe_;
  int ultimaSessao_ = 0;
};

}  // namespace ventara
