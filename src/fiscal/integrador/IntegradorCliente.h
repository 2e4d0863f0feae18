#pragma once
// The state Integrador reached by files: one request file per call moved, complete,
// into the input folder; the answer with the same identifier read from the output
// folder within the time-out, then removed. Answers for other identifiers are left
// alone. Blocks the calling thread while waiting (polling the output folder through
// the injected wait, so tests never wait for real).
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <functional>

#include "common/Clock.h"
#include "fiscal/integrador/IntegradorXml.h"

namespace ventara::integrador {

class Cliente {
 public:
  static constexpr int kIntervaloMs = 25;  // polling of the output folder

  // `entrada`, `saida`: the folders; `tempoLimiteSeg`: [MFE] Timeout (seconds, at least 1).
  Cliente(QString entrada, QString saida, int tempoLimiteSeg, const Clock& relogio = systemClock(),
          Waiter* espera = nullptr);

  const QString& pastaEntrada() const { return entrada_; }
  const QString& pastaSaida() const { return saida_; }
  int tempoLimiteSeg() const { return tempoLimiteSeg_; }
  void setTempoLimiteSeg(int s) { tempoLimiteSeg_ = qMax(1, s); }

  // Sends `r` and waits for its answer. Never throws: no answer within the time-out
  // gives recebida = false with "Sem Resposta do Integrador" (the request file, when
  // still unread, is taken back so that it is never carried out later); an answer
  // that cannot be read gives "Resposta do Integrador inválida".
  Resposta enviar(const Requisicao& r);

  // The identifier of the last request sent.
  QString ultimoIdentificador() const { return ultimoId_; }
  // Makes the identifiers (tests): the default one is unique per machine and call.
  void setGeradorIdentificador(std::function<QString()> g) { gerador_ = std::move(g); }
  // Called after each unsuccessful look at the output folder (tests, benchmarks).
  void setAoEsperar(std::function<void()> f) { aoEsperar_ = std::move(f); }
  // Milliseconds spent waiting for the last answer (benchmarks: the Integrador's share).
  qint64 ultimaEsperaMs() const { return ultimaEsperaMs_; }
  // Nanoseconds spent waiting for answers since the start (from the request in the
  // input folder to its answer read: the Integrador's work and the folder polling),
  // and the looks at the output folder that found nothing (benchmarks).
  qint64 esperaAcumuladaNs() const { return esperaNs_; }
  qint64 olhadasVazias() const { return olhadas_; }

 private:
  QString novoIdentificador();
  bool gravarRequisicao(const QString& id, const QByteArray& conteudo, QString* arquivo, QString* erro);
  // The answer for `id` in the output folder, read and removed; empty when none yet.
  QByteArray buscarResposta(const QString& id);

  QString entrada_, saida_;
  int tempoLimiteSeg_;
  const Clock& relogio_;
  Waiter* espera_;
  std::unique_ptr<Waiter> esperaPropria_;
  std::function<QString()> gerador_;
  std::function<void()> aoEsperar_;
  QSet<QString> alheios_;            // answers of other requests seen (name|size|time)
  QHash<QString, QString> ilegiveis_;  // unreadable files named after this request
  QString ultimoId_;
  qint64 ultimaEsperaMs_ = 0;
  qint64 esperaNs_ = 0, olhadas_ = 0;
  quint32 contador_ = 0;
};

}  // namespace ventara::integrador
