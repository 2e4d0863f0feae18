#pragma once
// The fiscal settings window "Ventara - Configurar MFE": every setting of the
// fiscal INI beside the program and of "NFCeCFG.ini" on its pages, "Salvar"
// writing both files and reading them back, and the device menu a technician uses
// ("Venda", "Consultas", "Diversos"), whose commands are OperacoesSAT's against the
// SatDevice given to the window.
//
// The fields are made from the one list of keys (FiscalSettings::chaves(): page,
// group, label and kind of each); every field carries the object name "Section/Key"
// of its INI key ("SAT/NomeDLL", "Certificado/Senha"); secrets are password-echo
// fields. Reading and writing the files is FiscalSettings'. Device
// answers, timings and errors go to the page "Log de Comandos"; the generated
// application XML to "XML Gerado", the document returned by the device to
// "XML Recebido". The log lines also go to the daily file "SatLog" + yyyyMMdd +
// ".log" in the log folder, shown in "Arq.Log:". Secrets never reach the log.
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
class QShowEvent;
class QSpinBox;
class QStatusBar;
class QTabWidget;

namespace ventara {

class Clock;
class Dialogs;
class IniFile;
class LogSat;
class OperacoesSAT;
class PaginaNFCe;
class SatDevice;
class SessaoCFe;

class FrmSAT : public QDialog {
 public:
  // Reads the settings of `paths` at once, applies them (AjustarSAT) and, with the
  // NFC-e switch off, requires a device: `sat` null is then an error, logged and shown
  // (the window still opens; the device commands log "Dispositivo SAT não
  // configurado"). `dialogs` shows the messages (null: plain message boxes).
  // `opcaoCX` is the terminal's option CX for the session numbers.
  // `sessao`: the terminal's session numbers, shared with the sale path; null: the
  // window keeps its own on the settings INI. `dadosEmpresa`: run last at creation
  // (the shop's row of TB_SPEDF_EMPRESA into the main window's status bar and
  // `crtEmitente`); its failure is ignored.
  FrmSAT(Paths paths, SatDevice* sat, Dialogs* dialogs, const Clock& clock, QWidget* parent = nullptr,
         QString opcaoCX = {}, SessaoCFe* sessao = nullptr, std::function<void()> dadosEmpresa = {});
  ~FrmSAT() override;

  // ---- settings ----
  // The fields as settings (Sesvenda/Sessao as last read).
  FiscalSettings configuracao() const;
  // Shows `s` in the fields.
  void mostrarConfiguracao(const FiscalSettings& s);
  // Reads both files into the fields (missing keys: defaults).
  void lerConfiguracao();
  // "Salvar": writes every key of the fields into the settings INI, then reads both
  // files back. A number field holding letters or a value out of its range is refused
  // (a message names the field, which takes the focus; nothing is written). False
  // (and a message) when refused or when the file cannot be written.
  bool Salvar();
  // "Gravar" of the group "Certificado": writes the certificate record when
  // "Vencimento" is a date (else "Informe a data de vencimento do certificado"),
  // then "Salvar". Answers whether the certificate record was written.
  bool GravarCertificado();
  // AjustarSAT: "Arq.Log:" := the daily log path. The device itself comes loaded
  // from the terminal; the other settings are read at each command.
  void AjustarSAT();
  // NomeArqLogSAT: "SatLog" + yyyyMMdd + ".log" (the log folder created when missing).
  QString NomeArqLogSAT() const;
  // The daily log path: the log folder ("C:\Dorvali\Log\") + NomeArqLogSAT.
  QString caminhoLogSAT() const;
  // "Cadastrar Chave de Acesso": the page "Dados Emitente" in front.
  void mostrarDadosEmitente();

  // ---- for the program and the tests ----
  // The device menu's commands ("Venda", "Consultas", "Diversos") and their state.
  OperacoesSAT& operacoes() const { return *ops_; }
  // The session numbers the window uses (the shared ones when given).
  SessaoCFe& sessao() const { return *sessao_; }
  const Paths& paths() const { return paths_; }
  QTabWidget* paginas() const { return paginas_; }
  QTabWidget* paginasLog() const { return paginasLog_; }
  QMenuBar* menu() const { return menu_; }
  QPlainTextEdit* logComandos() const { return mLog_; }
  QPlainTextEdit* xmlGerado() const { return mXmlGerado_; }
  QPlainTextEdit* xmlRecebido() const { return mXmlRecebido_; }
  QStringList linhasLog() const;
  QLabel* labelInicializacao() const { return lblInicializacao_; }
  QStatusBar* barraStatus() const { return status_; }
  // The field of an INI key, or null.
  QWidget* campo(const QString& secaoChave) const { return campos_.value(secaoChave); }
  QSpinBox* itensAVender() const { return seItens_; }
  int sessaoVenda() const;
  // Values of the window for the other fiscal paths (set at creation).
  int codigoCredenciadora() const { return codigoCredenciadora_; }
  int numeroNFCe() const { return numeroNFCe_; }
  QString mensagemNFCe() const { return mensagemNFCe_; }
  // The page "NFCe": certificate checks and the status service.
  PaginaNFCe* paginaNFCe() const { return paginaNFCe_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  struct Ligacao;
  void montarPaginas();
  QWidget* montarCampo(const ChaveFiscal& c);
  void ligarCampos();
  void montarMenu();
  void ligarOperacoes();
  void criar(const std::function<void()>& dadosEmpresa);
  void aviso(const QString& texto);
  void atualizarInicializacao();
  void atualizarRede(const StatusOperacional& st);
  void atualizarRede();
  void escolherArquivo(QLineEdit* campo, const ChaveFiscal& c);
  void escolherImpressora();
  void portaSerial();

  Paths paths_;
  SatDevice* sat_;
  std::unique_ptr<Dialogs> dialogosPadrao_;  // plain message boxes when none is given
  Dialogs* dialogs_;
  const Clock& clock_;
  QString opcaoCX_;
  std::unique_ptr<IniFile> iniSessao_;       // the window's own session numbers
  std::unique_ptr<SessaoCFe> sessaoPropria_;
  SessaoCFe* sessao_;
  std::unique_ptr<LogSat> log_;
  std::unique_ptr<OperacoesSAT> ops_;
  FiscalSettings lido_;
  std::vector<std::unique_ptr<Ligacao>> ligacoes_;
  QHash<QString, QWidget*> campos_;
  int codigoCredenciadora_ = 999;
  int numeroNFCe_ = -1;
  QString mensagemNFCe_ = QStringLiteral("OK");

  QTabWidget* paginas_ = nullptr;
  QTabWidget* paginasLog_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QPlainTextEdit* mLog_ = nullptr;
  QPlainTextEdit* mXmlGerado_ = nullptr;
  QPlainTextEdit* mXmlRecebido_ = nullptr;
  QPlainTextEdit* mXmlCancelamento_ = nullptr;
  QLabel* lblInicializacao_ = nullptr;
  QSpinBox* seItens_ = nullptr;
  QStatusBar* status_ = nullptr;
  QLabel* painel_[3] = {nullptr, nullptr, nullptr};
  PaginaNFCe* paginaNFCe_ = nullptr;
};

}  // namespace ventara
