#pragma once
// The driver of a fiscal printer that speaks the line protocol of ProtocoloEcf.h
// (the simulated printer of tools/ecfsim), over a channel: a serial port in the
// terminal, the simulator itself in the tests. And the printer the settings ask
// for, built at start-up.
#include "devices/ImpressoraFiscal.h"
#include "devices/PortaSerial.h"

#include <memory>

class QSerialPort;

namespace ventara {

class Dialogs;
class IniFile;

// Who shows the wait while the printer has not answered yet: `aguardando` is
// called about every 50 ms with the wait text of textoEsperaEcf ("" before it
// is due), `fim` once when the answer or the time-out came after any
// `aguardando` with a text.
class EsperaEcf {
 public:
  virtual ~EsperaEcf() = default;
  virtual void aguardando(const QString& texto) = 0;
  virtual void fim() = 0;
};

// The wait in the program's windows: the wait window (Dialogs::waitShow) with
// the text, renewed every second, and the window messages handled meanwhile so
// that nothing freezes; keys and clicks are kept for afterwards, so that no
// other command reaches the printer in the middle of this one.
class EsperaEcfDialogs final : public EsperaEcf {
 public:
  explicit EsperaEcfDialogs(Dialogs& dialogs) : dialogs_(dialogs) {}
  void aguardando(const QString& texto) override;
  void fim() override;

 private:
  Dialogs& dialogs_;
  QString mostrado_;
  qint64 mostradoEm_ = 0;
  bool aberta_ = false;
};

// One request line out, one answer line back (both without LF). Throws
// ErroImpressoraFiscal when the printer cannot be reached or does not answer.
class CanalEcf {
 public:
  virtual ~CanalEcf() = default;
  virtual QByteArray trocar(const QByteArray& pedido) = 0;
};

// The serial line: opened on first use (again after a failure), 8N1, no flow
// control. The time-out runs from the request and again from each byte received,
// so a long file keeps coming as long as the printer keeps sending; a printer
// busy with a long command says so with "TRABALHANDO" lines before its answer.
// With an `espera`, the wait is shown through it (see EsperaEcf).
class CanalEcfSerial final : public CanalEcf {
 public:
  CanalEcfSerial(QString porta, int baud, int timeoutMs, MapaDePortas mapa = {},
                 std::unique_ptr<EsperaEcf> espera = nullptr, TextosEsperaEcf textos = {});
  ~CanalEcfSerial() override;
  QByteArray trocar(const QByteArray& pedido) override;

 private:
  QString porta_;
  int baud_, timeoutMs_;
  MapaDePortas mapa_;
  std::unique_ptr<EsperaEcf> espera_;
  TextosEsperaEcf textos_;
  std::unique_ptr<QSerialPort> sp_;
  bool emUso_ = false;
};

class ImpressoraFiscalProtocolo final : public ImpressoraFiscal {
 public:
  explicit ImpressoraFiscalProtocolo(std::unique_ptr<CanalEcf> canal);
  ~ImpressoraFiscalProtocolo() override;

  // Desconhecido when the printer does not answer.
  EstadoEcf Estado() override;
  void LeituraX() override;
  void TestaPodeAbrirCupom() override;
  Decimal GrandeTotal() override;
  // The local time when the printer does not answer.
  QDateTime DataHora() override;
  void LeituraMemoriaFiscal(const QDate& di, const QDate& df, bool simplificada) override;
  void LeituraMemoriaFiscal(int reducaoInicial, int reducaoFinal, bool simplificada) override;
  void LeituraMemoriaFiscalArquivo(const QDate& di, const QDate& df, bool simplificada, FormatoArquivoEcf formato,
                                   const QString& arquivo) override;
  void LeituraMemoriaFiscalArquivo(int reducaoInicial, int reducaoFinal, bool simplificada,
                                   FormatoArquivoEcf formato, const QString& arquivo) override;
  void Mfd(const QDate& di, const QDate& df, FormatoArquivoEcf formato, const QString& arquivo) override;
  void Mfd(int cooInicial, int cooFinal, FormatoArquivoEcf formato, const QString& arquivo) override;
  void RelatorioMeiosPagamento(const QList<EntradaMeioPagamento>& entradas, const QString& titulo,
                               int indice) override;
  void RelatorioDavEmitidos(const QList<EntradaDavEmitido>& entradas, const QString& titulo, int indice) override;
  void RelatorioGerencial(const QStringList& linhas, int indice) override;

  // Sends one command; the fields after "OK". Throws ErroImpressoraFiscal with
  // the printer's message for "ERRO", or for an answer it cannot read.
  QStringList comando(const QStringList& campos);

 private:
  void arquivo(const QStringList& campos, const QString& caminho);
  std::unique_ptr<CanalEcf> canal_;
};

// The printer settings, section [ECF] of the settings INI: Modelo ("" = no
// printer), Porta ("COM1", a device path or a link), Baud (115200), TimeOut
// (seconds, 10), and the wait texts: TempoInicioMsg (seconds, 7), MsgAguarde,
// MsgTrabalhando.
inline constexpr const char* kSecaoEcf = "ECF";
inline constexpr const char* kModeloEcfSimulador = "SIMULADOR";

struct ConfiguracaoEcf {
  QString modelo, porta;
  int baud = 115200;
  int timeoutSegundos = 10;
  TextosEsperaEcf textos;
  MapaDePortas mapa;
  static ConfiguracaoEcf deConfiguracao(const IniFile& ini);
};

// The printer of the settings: ImpressoraFiscalAusente with no model,
// ImpressoraFiscalProtocolo on the serial port for the model "SIMULADOR", and
// for any other model a printer that refuses every command with
// "Modelo de impressora fiscal não suportado: " + the model. With `dialogs` the
// waits for the printer are shown in the windows (EsperaEcfDialogs).
std::unique_ptr<ImpressoraFiscal> criarImpressoraFiscal(const ConfiguracaoEcf& c, Dialogs* dialogs = nullptr);

}  // namespace ventara
