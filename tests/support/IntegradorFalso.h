#pragma once
// An Integrador inside the test process: hooked to the client's wait, it takes the
// request files of the input folder and writes answers in the output folder as a
// function of the test decides (or none, or garbage, or for another identifier).
// No thread and no real time: the client's wait calls it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "fiscal/integrador/IntegradorCliente.h"
#include "support/TestClock.h"

namespace ventara::test {

class IntegradorFalso {
 public:
  // What to answer to one request: the answer file's bytes (empty: no answer).
  using Atender = std::function<QByteArray(const integrador::RequisicaoLida&)>;

  IntegradorFalso() : relogio_(), espera_(&relogio_) {
    QDir(pasta_.path()).mkpath(QStringLiteral("in"));
    QDir(pasta_.path()).mkpath(QStringLiteral("out"));
    cliente_ = std::make_unique<integrador::Cliente>(entrada(), saida(), 5, relogio_, &espera_);
    cliente_->setAoEsperar([this] { atenderPendentes(); });
  }

  QString entrada() const { return pasta_.filePath(QStringLiteral("in")); }
  QString saida() const { return pasta_.filePath(QStringLiteral("out")); }
  integrador::Cliente& cliente() { return *cliente_; }
  RecordingWaiter& espera() { return espera_; }

  Atender atender;
  // Every request read (in order) and the raw files.
  std::vector<integrador::RequisicaoLida> recebidas;
  std::vector<QByteArray> arquivos;

  // An "AP" answer with the given fields.
  static QByteArray ap(const integrador::RequisicaoLida& r, const QList<std::pair<QString, QString>>& campos) {
    return integrador::montarResposta(r.identificador, QStringLiteral("AP"), QStringLiteral("Processado"), campos);
  }

  void atenderPendentes() {
    const QDir in(entrada());
    for (const QString& n : in.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
      QFile f(in.filePath(n));
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray conteudo = f.readAll();
      f.close();
      QFile::remove(in.filePath(n));
      arquivos.push_back(conteudo);
      recebidas.push_back(integrador::parseRequisicao(conteudo));
      const QByteArray resposta = atender ? atender(recebidas.back()) : QByteArray();
      if (resposta.isEmpty()) continue;
      QFile o(QDir(saida()).filePath(recebidas.back().identificador + QStringLiteral(".xml")));
      if (o.open(QIODevice::WriteOnly)) o.write(resposta);
    }
  }

 private:
  QTemporaryDir pasta_;
  TestClock relogio_;
  RecordingWaiter espera_;
  std::unique_ptr<integrador::Cliente> cliente_;
};

}  // namespace ventara::test
