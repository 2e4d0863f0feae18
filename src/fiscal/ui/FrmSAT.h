#pragma once
// The fiscal settings window "Ventara - Configurar MFE": every setting of the
// fiscal INI beside the program and of "NFCeCFG.ini" on its pages, "Salvar"
// writing both files and reading them back, and the device menu a technician uses
// ("Venda", "Consultas", "Diversos") against the SatDevice given to the window.
//
// Every settings field carries the object name "Section/Key" of its INI key
// ("SAT/NomeDLL", "Certificado/Senha"); secrets are password-echo fields. Device
// answers, timings and errors go to the page "Log de Comandos"; the generated
// application XML to "XML Gerado", the document returned by the device to
// "XML Recebido". Secrets never reach the log.
#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/SatRetorno.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QSpinBox;
class QStatusBar;
class QTabWidget;

namespace ventara {

class Clock;
class Dialogs;
class IniFile;
class SatDevice;
class SessaoCFe;

class FrmSAT : public QDialog {
 public:
  // An input query (caption, prompt, initial text): the text, or nullopt when cancelled.
  using Perguntar = std::function<std::optional<QString>(const QString&, const QString&, const QString&)>;

  // Reads the settings of `paths` at once. `sat` may be null (no device: the device
  // commands log "Dispositivo SAT não configurado"). `dialogs` shows the messages
  // (null: plain message boxes). `opcaoCX` is the terminal's option CX for the
  // session numbers.
  FrmSAT(Paths paths, SatDevice* sat, Dialogs* dialogs, const Clock& clock, QWidget* parent = nullptr,
         QString opcaoCX = {});
  ~FrmSAT() override;

  // ---- settings ----
  // The fields as settings (Sesvenda/Sessao as last read).
  FiscalSettings configuracao() const;
  // Shows `s` in the fields.
  void mostrarConfiguracao(const FiscalSettings& s);
  // Reads both files into the fields (missing keys: defaults).
  void lerConfiguracao();
  // "Salvar": writes every key of the fields into both files, then reads them back.
  // False (and a message) when a file cannot be written.
  bool Salvar();
  // "Gravar" of the group "Certificado": writes the certificate record when
  // "Vencimento" is a date (else "Informe a data de vencimento do certificado"),
  // then "Salvar". Answers whether the certificate record was written.
  bool GravarCertificado();
  // AjustarSAT: "Arq.Log:" := the daily log path.
  void AjustarSAT();
  // The daily log path: "C:\Dorvali\Log\" + "SatLog" + yyyyMMdd + ".log".
  QString caminhoLogSAT() const;
  // "Cadastrar Chave de Acesso": the page "Dados Emitente" in front.
  void mostrarDadosEmitente();

  // ---- device menu ----
  void GerarVenda();
  SatRetorno EnviarVenda();
  void ImprimirExtratoVenda();
  void ImprimirExtratoVendaResumido();
  void GerarTextoExtrato();
  bool ValidarXmlGerado();
  bool ValidarXmlRecebido();
  // "Carregar XML" with a chosen file.
  bool CarregarXML(const QString& arquivo);
  SatRetorno ConsultarStatusOperacional();
  SatRetorno ConsultarSAT();
  // Asks the number (through perguntar); nullopt when cancelled or invalid.
  std::optional<SatRetorno> ConsultarNumeroSessao();
  SatRetorno TesteFimAFim();
  // Asks the file name; nullopt when cancelled.
  std::optional<SatRetorno> ExtrairLogs();

  // ---- for the program and the tests ----
  void setPerguntar(Perguntar p) { perguntar_ = std::move(p); }
  // The extract goes to this PDF file instead of the preview or the printer.
  void setArquivoPdf(const QString& arquivo) { arquivoPdf_ = arquivo; }
  const Paths& paths() const { return paths_; }
  QTabWidget* paginas() const { return paginas_; }
  QTabWidget* paginasLog() const { return paginasLog_; }
  QMenuBar* menu() const { return menu_; }
  QPlainTextEdit* logComandos() const { return mLog_; }
  QPlainTextEdit* xmlGerado() const { return mXmlGerado_; }
  QPlainTextEdit* xmlRecebido() const { return mXmlRecebido_; }
  QStringList linhasLog() const;
  QByteArray cfeAtual() const { return cfe_; }  // the CF-e held (returned or loaded)
  QLabel* labelInicializacao() const { return lblInicializacao_; }
  QStatusBar* barraStatus() const { return status_; }
  // The field of an INI key, or null.
  QWidget* campo(const QString& secaoChave) const { return campos_.value(secaoChave); }
  QSpinBox* itensAVender() const { return seItens_; }
  int sessaoVenda() const;

 private:
  struct Ligacao;
  void montarPaginas();
  void montarMenu();
  void log(const QStringList& linhas);
  void log(const QString& linha) { log(QStringList{linha}); }
  bool dispositivo();
  int proximaSessao();
  void registrarRetorno(const QString& comando, const SatRetorno& r);
  void mostrarPagina(QPlainTextEdit* pagina);
  void aviso(const QString& texto);
  void atualizarInicializacao();
  void atualizarRede();
  void escolherArquivo(QLineEdit* campo, const QString& filtro, const QString& inicio);
  void portaSerial();
  bool validar(const QByteArray& xml, const QString& schema, const QString& ok, const QString& erro);
  bool imprimir(bool resumido);

  Paths paths_;
  SatDevice* sat_;
  Dialogs* dialogs_;
  const Clock& clock_;
  QString opcaoCX_;
  Perguntar perguntar_;
  QString arquivoPdf_;
  FiscalSettings lido_;
  std::vector<std::unique_ptr<Ligacao>> ligacoes_;
  QHash<QString, QWidget*> campos_;
  QByteArray cfe_;

  QTabWidget* paginas_ = nullptr;
  QTabWidget* paginasLog_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QPlainTextEdit* mLog_ = nullptr;
  QPlainTextEdit* mXmlGerado_ = nullptr;
  QPlainTextEdit* mXmlRecebido_ = nullptr;
  QPlainTextEdit* mXmlCancelamento_ = nullptr;
  QLabel* lblInicializacao_ = nullptr;
  QLabel* lblImpressora_ = nullptr;
  QSpinBox* seItens_ = nullptr;
  QStatusBar* status_ = nullptr;
  QLabel* painel_[3] = {nullptr, nullptr, nullptr};
  int ultimaSessao_ = 0;
};

}  // namespace ventara
