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

class IniFile;

// One request line out, one answer line back (both without LF). Throws
// ErroImpressoraFiscal when the printer cannot be reached or does not answer.
class CanalEcf {
 public:
  virtual ~CanalEcf() = default;
  virtual QByteArray trocar(const QByteArray& pedido) = 0;
};

// The serial line: opened on first use (again after a failure), 8N1, no flow
// control. The time-out runs from the request and again from each byte received,
// so a long file keeps coming as long as the printer keeps sending.
class CanalEcfSerial final : public CanalEcf {
 public:
  CanalEcfSerial(QString porta, int baud, int timeoutMs, MapaDePortas mapa = {});
  ~CanalEcfSerial() override;
  QByteArray trocar(const QByteArray& pedido) override;

 private:
  QString porta_;
  int baud_, timeoutMs_;
  MapaDePortas mapa_;
  std::unique_ptr<QSerialPort> sp_;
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
// (seconds, 10).
inline constexpr const char* kSecaoEcf = "ECF";
inline constexpr const char* kModeloEcfSimulador = "SIMULADOR";

struct ConfiguracaoEcf {
  QString modelo, porta;
  int baud = 115200;
  int timeoutSegundos = 10;
  MapaDePortas mapa;
  static ConfiguracaoEcf deConfiguracao(const IniFile& ini);
};

// The printer of the settings: ImpressoraFiscalAusente with no model,
// ImpressoraFiscalProtocolo on the serial port for the model "SIMULADOR", and
// for any other model a printer that refuses every command with
// "Modelo de impressora fiscal não suportado: " + the model.
std::unique_ptr<ImpressoraFiscal> criarImpressoraFiscal(const ConfiguracaoEcf& c);

}  // namespace ventara
