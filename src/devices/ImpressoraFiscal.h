#pragma once
// The fiscal printer (ECF) as this terminal uses it: sales are documented by CF-e
// or NFC-e, so the printer only answers the fiscal menu's readings and reports,
// its state for the main window's caption and the grand total.
//
// Every command either does its work or throws ErroImpressoraFiscal with the
// printer's own text. With no printer configured the terminal holds an
// ImpressoraFiscalAusente: value reads answer zero, commands fail.
#include "common/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>
#include <stdexcept>

namespace ventara {

// The printer's state codes 0 to 9.
enum class EstadoEcf {
  NaoInicializada = 0,
  Desconhecido = 1,
  Livre = 2,
  Venda = 3,
  Pagamento = 4,
  Relatorio = 5,
  Bloqueada = 6,
  RequerZ = 7,
  RequerX = 8,
  NaoFiscal = 9,
};

// "Não Inicializada", "Desconhecido", "Livre", "Venda", "Pagamento", "Relatório",
// "Bloqueada", "Requer Z", "Requer X", "Nao Fiscal".
QString nomeEstadoEcf(EstadoEcf estado);
// The state code as the printer answers it; Desconhecido for a code outside 0 to 9.
EstadoEcf estadoEcfDeCodigo(int codigo);

// The idle caption of the main window's item caption.
inline constexpr const char* kLegendaCaixaLivre = "C A I X A   L I V R E";
// The item caption for a printer state: the idle caption when the state is
// "Livre", otherwise "ECF BLOQUEADA - " and the state name in capitals.
QString legendaEstadoEcf(EstadoEcf estado);

class ErroImpressoraFiscal : public std::runtime_error {
 public:
  explicit ErroImpressoraFiscal(const QString& mensagem, bool semResposta = false)
      : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem), semResposta_(semResposta) {}
  const QString& mensagem() const { return mensagem_; }
  // The printer gave no answer within the time-out (it may be off or silent):
  // asking it something else now would only wait as long again.
  bool semResposta() const { return semResposta_; }

 private:
  QString mensagem_;
  bool semResposta_ = false;
};

// What the operator reads while the printer is slow to answer: nothing for the
// first `tempoInicioMsgSegundos`; then `msgTrabalhando` when the printer said it
// is working on the command, otherwise `msgAguarde` with "%d" replaced by the
// seconds left before the time-out.
struct TextosEsperaEcf {
  int tempoInicioMsgSegundos = 7;
  QString msgAguarde = QStringLiteral("Aguardando a resposta da Impressora: %d segundos");
  QString msgTrabalhando = QStringLiteral("Impressora está trabalhando");
};
// The wait text `msDesdePedido` after the request went out, with `msRestantes`
// left before the time-out; "" while nothing is to be shown yet.
QString textoEsperaEcf(const TextosEsperaEcf& t, qint64 msDesdePedido, qint64 msRestantes, bool trabalhando);

// The layout of a fiscal-memory or MFD file written by the printer.
enum class FormatoArquivoEcf { Espelho, AtoCotepe1704 };

// One line of the payment-means report: per day and payment form.
struct EntradaMeioPagamento {
  QString forma;
  QDate data;
  Decimal valor;
  QString tipoDocumento;  // "CUPOM FISCAL"
};

// One line of the DAVs-issued report.
struct EntradaDavEmitido {
  QString numero;
  int coo = 0;
  QString titulo;
  QDate data;
  Decimal valor;
};

class ImpressoraFiscal {
 public:
  virtual ~ImpressoraFiscal() = default;

  virtual EstadoEcf Estado() = 0;
  virtual void LeituraX() = 0;
  // Throws when a coupon could not be opened now.
  virtual void TestaPodeAbrirCupom() = 0;
  virtual Decimal GrandeTotal() = 0;
  virtual QDateTime DataHora() = 0;

  // Fiscal-memory readings (complete or simplified), printed or written to
  // `arquivo` (the caller signs the file afterwards).
  virtual void LeituraMemoriaFiscal(const QDate& di, const QDate& df, bool simplificada) = 0;
  virtual void LeituraMemoriaFiscal(int reducaoInicial, int reducaoFinal, bool simplificada) = 0;
  virtual void LeituraMemoriaFiscalArquivo(const QDate& di, const QDate& df, bool simplificada,
                                           FormatoArquivoEcf formato, const QString& arquivo) = 0;
  virtual void LeituraMemoriaFiscalArquivo(int reducaoInicial, int reducaoFinal, bool simplificada,
                                           FormatoArquivoEcf formato, const QString& arquivo) = 0;
  // The MFD mirror (Espelho) or the MFD file (AtoCotepe1704), by dates or by COO.
  virtual void Mfd(const QDate& di, const QDate& df, FormatoArquivoEcf formato, const QString& arquivo) = 0;
  virtual void Mfd(int cooInicial, int cooFinal, FormatoArquivoEcf formato, const QString& arquivo) = 0;

  // The fiscal menu's reports (non-fiscal management reports of the printer).
  virtual void RelatorioMeiosPagamento(const QList<EntradaMeioPagamento>& entradas, const QString& titulo,
                                       int indice) = 0;
  virtual void RelatorioDavEmitidos(const QList<EntradaDavEmitido>& entradas, const QString& titulo,
                                    int indice) = 0;
  // A free-text management report (program identification, configuration
  // parameters): the lines as printed.
  virtual void RelatorioGerencial(const QStringList& linhas, int indice) = 0;
};

// A printer this program cannot drive (none configured, an unknown model): state
// "Não Inicializada", zero values, every command refused with the reason.
class ImpressoraFiscalIndisponivel : public ImpressoraFiscal {
 public:
  explicit ImpressoraFiscalIndisponivel(QString motivo) : motivo_(std::move(motivo)) {}
  EstadoEcf Estado() override { return EstadoEcf::NaoInicializada; }
  void LeituraX() override { recusar(); }
  void TestaPodeAbrirCupom() override { recusar(); }
  Decimal GrandeTotal() override { return Decimal(); }
  QDateTime DataHora() override { return QDateTime::currentDateTime(); }
  void LeituraMemoriaFiscal(const QDate&, const QDate&, bool) override { recusar(); }
  void LeituraMemoriaFiscal(int, int, bool) override { recusar(); }
  void LeituraMemoriaFiscalArquivo(const QDate&, const QDate&, bool, FormatoArquivoEcf, const QString&) override {
    recusar();
  }
  void LeituraMemoriaFiscalArquivo(int, int, bool, FormatoArquivoEcf, const QString&) override { recusar(); }
  void Mfd(const QDate&, const QDate&, FormatoArquivoEcf, const QString&) override { recusar(); }
  void Mfd(int, int, FormatoArquivoEcf, const QString&) override { recusar(); }
  void RelatorioMeiosPagamento(const QList<EntradaMeioPagamento>&, const QString&, int) override { recusar(); }
  void RelatorioDavEmitidos(const QList<EntradaDavEmitido>&, const QString&, int) override { recusar(); }
  void RelatorioGerencial(const QStringList&, int) override { recusar(); }

 private:
  [[noreturn]] void recusar() const { throw ErroImpressoraFiscal(motivo_); }
  QString motivo_;
};

// No printer configured: every command refused with "Impressora fiscal não configurada".
class ImpressoraFiscalAusente final : public ImpressoraFiscalIndisponivel {
 public:
  ImpressoraFiscalAusente() : ImpressoraFiscalIndisponivel(QStringLiteral("Impressora fiscal não configurada")) {}
};

}  // namespace ventara
