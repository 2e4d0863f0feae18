#pragma once
// The simulated fiscal printer: answers the line protocol of
// src/devices/ProtocoloEcf.h. Its state lives in its own folder and survives a
// restart:
//   estado.ini          state code, grand total, counters (COO, CRZ, CRO), serial number
//   memoria-fiscal.txt  one line per Z reduction: CRZ;date;gross sales;grand total;COO
//   mfd.txt             one line per document: COO;date-time;kind;text (escaped)
//   impresso.txt        every text "printed", appended
// Faults on demand make it busy, ask for a Z reduction, stay silent or answer
// with an error.
#include "common/Decimal.h"
#include "devices/ImpressoraFiscal.h"
#include "devices/ImpressoraFiscalProtocolo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ventara::ecfsim {

enum class Falha { Nenhuma, Ocupada, RequerZ, Mudo, Erro };
std::optional<Falha> falhaDeNome(const QString& nome);  // nenhuma, ocupada, requerz, mudo, erro

class SimuladorEcf {
 public:
  explicit SimuladorEcf(QString pasta);

  // The answer line to a request line (without LF); nothing when the printer
  // stays silent (fault "mudo").
  std::optional<QByteArray> responder(const QByteArray& pedido);

  // ---- control (the simulator's commands, and the tests) ----
  void setFalha(Falha f) { falha_ = f; }
  Falha falha() const { return falha_; }
  void setEstado(EstadoEcf e);
  EstadoEcf estado() const { return estado_; }
  // A day of sales closed by a Z reduction: the grand total grows by `vendaBruta`.
  void reducaoZ(const QDateTime& quando, Decimal vendaBruta);
  // A long job under way (a long print) for `segundos` from now: on the line
  // (main.cpp) the commands wait for it to end, with a "TRABALHANDO" line every
  // second, and are then carried out.
  void trabalhar(int segundos) { trabalhoAte_ = agora().addMSecs(qint64(segundos) * 1000); }
  bool trabalhando() const { return trabalhoAte_.isValid() && agora() < trabalhoAte_; }
  // The printer's clock (the machine's by default).
  void setRelogio(std::function<QDateTime()> r) { relogio_ = std::move(r); }

  Decimal grandeTotal() const { return gt_; }
  int coo() const { return coo_; }
  int crz() const { return crz_; }
  QString serie() const { return serie_; }
  QString pasta() const { return pasta_; }
  // Everything printed so far.
  QString impresso() const;

 private:
  struct Reducao {
    int crz;
    QDate data;
    Decimal vendaBruta, gt;
    int coo = 0;  // of the reduction's own document
  };
  struct Documento {
    int coo;
    QDateTime quando;
    QString tipo, texto;
  };

  QStringList executar(const QStringList& c);
  void carregar();
  void salvar() const;
  QList<Reducao> reducoes() const;
  QList<Documento> documentos() const;
  // Prints `linhas` as a document of `tipo`: a new COO, a line in the MFD and in impresso.txt.
  void imprimir(const QString& tipo, const QStringList& linhas);
  QStringList cabecalho(const QString& titulo) const;
  QStringList leituraMf(const QList<Reducao>& rs, bool simplificada, const QString& faixa) const;
  QByteArray arquivoMf(const QList<Reducao>& rs, bool simplificada, bool cotepe, const QString& faixa) const;
  QByteArray arquivoMfd(const QList<Documento>& ds, bool cotepe, const QString& faixa) const;
  // The identification record of the Ato COTEPE 17/04 files.
  QString registroE01(int crzInicial, int crzFinal, const QDate& di, const QDate& df) const;
  QString caminho(const char* nome) const;
  QDateTime agora() const { return relogio_ ? relogio_() : QDateTime::currentDateTime(); }

  QString pasta_;
  Falha falha_ = Falha::Nenhuma;
  EstadoEcf estado_ = EstadoEcf::Livre;
  Decimal gt_;
  int coo_ = 0, crz_ = 0, cro_ = 1;
  QString serie_ = QStringLiteral("SIM0000000000000001");
  QString modelo_ = QStringLiteral("ECF SIMULADO");
  std::function<QDateTime()> relogio_;
  QDateTime trabalhoAte_;
};

// The simulator reached in-process by the real driver (tests): a silent printer
// is a time-out, and `cortar` loses the line before the request arrives.
class CanalSimulador final : public CanalEcf {
 public:
  explicit CanalSimulador(SimuladorEcf& sim) : sim_(sim) {}
  QByteArray trocar(const QByteArray& pedido) override {
    ++pedidos;
    if (cortar) throw ErroImpressoraFiscal(QStringLiteral("Impressora fiscal sem comunicação (porta simulada)"));
    if (std::optional<QByteArray> r = sim_.responder(pedido)) return *r;
    throw ErroImpressoraFiscal(QStringLiteral("A impressora fiscal não respondeu em 1 segundos"), true);
  }
  bool cortar = false;
  int pedidos = 0;

 private:
  SimuladorEcf& sim_;
};

}  // namespace ventara::ecfsim
