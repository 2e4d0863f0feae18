#include "fiscal/integrador/IntegradorCliente.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace ventara::integrador {
namespace {

Resposta semResposta(const QString& detalhe) {
  Resposta r;
  r.erro = QString::fromUtf8(kSemResposta);
  r.detalhe = detalhe;
  return r;
}

QByteArray lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(64 * 1024 * 1024);
}

}  // namespace

Cliente::Cliente(QString entrada, QString saida, int tempoLimiteSeg, const Clock& relogio, Waiter* espera)
    : entrada_(std::move(entrada)), saida_(std::move(saida)), tempoLimiteSeg_(qMax(1, tempoLimiteSeg)),
      relogio_(relogio), espera_(espera) {
  if (!espera_) {
    esperaPropria_ = std::make_unique<SystemWaiter>(relogio_);
    espera_ = esperaPropria_.get();
  }
}

QString Cliente::novoIdentificador() {
  if (gerador_) return gerador_();
  // Milliseconds of the clock and a counter: unique per machine, one terminal per machine.
  const qint64 base = relogio_.now().toMSecsSinceEpoch() * 1000;
  static qint64 ultimo = 0;
  ultimo = qMax(ultimo + 1, base + (contador_++ % 1000));
  return QString::number(ultimo);
}

bool Cliente::gravarRequisicao(const QString& id, const QByteArray& conteudo, QString* arquivo, QString* erro) {
  if (entrada_.isEmpty() || !QFileInfo(entrada_).isDir()) {
    *erro = QStringLiteral("pasta de entrada não encontrada: ") + entrada_;
    return false;
  }
  *arquivo = QDir(entrada_).filePath(id + QStringLiteral(".xml"));
  // Written under a temporary name beside the target and renamed: the Integrador
  // (which reads *.xml) never sees half a request.
  QSaveFile f(*arquivo);
  if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size() || !f.commit()) {
    *erro = QStringLiteral("não foi possível gravar a requisição: ") + f.errorString();
    return false;
  }
  return true;
}

QByteArray Cliente::buscarResposta(const QString& id) {
  const QDir dir(saida_);
  const QStringList nomes = dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
  // Files named after the identifier first: the Integrador usually names its answers so.
  QStringList ordem;
  for (const QString& n : nomes)
    if (n.contains(id)) ordem << n;
  for (const QString& n : nomes)
    if (!n.contains(id)) ordem << n;
  for (const QString& n : ordem) {
    const QString caminho = dir.filePath(n);
    const QFileInfo info(caminho);
    const QString marca = n + u'|' + QString::number(info.size()) + u'|' +
                          QString::number(info.lastModified().toMSecsSinceEpoch());
    if (alheios_.contains(marca)) continue;
    const QByteArray conteudo = lerArquivo(caminho);
    const QString dono = identificadorDe(conteudo);
    if (dono == id) {
      QFile::remove(caminho);
      return conteudo;
    }
    if (!dono.isEmpty()) {
      alheios_.insert(marca);
      continue;
    }
    // Unreadable. Named after this request: ours, unless it is still being written;
    // taken as it is when it has not changed since the last look.
    if (n.contains(id)) {
      if (ilegiveis_.value(n) == marca) {
        QFile::remove(caminho);
        return conteudo.isEmpty() ? QByteArray(" ") : conteudo;
      }
      ilegiveis_.insert(n, marca);
    }
  }
  return {};
}

Resposta Cliente::enviar(const Requisicao& r) {
  const QString id = novoIdentificador();
  ultimoId_ = id;
  ultimaEsperaMs_ = 0;
  alheios_.clear();
  ilegiveis_.clear();
  QString arquivo, erro;
  if (!gravarRequisicao(id, montarRequisicao(id, r), &arquivo, &erro)) return semResposta(erro);

  const uint32_t inicio = relogio_.tickCount();
  const qint64 limiteMs = qint64(tempoLimiteSeg_) * 1000;
  QElapsedTimer esperando;
  esperando.start();
  for (;;) {
    const QByteArray conteudo = buscarResposta(id);
    if (!conteudo.isEmpty()) {
      esperaNs_ += esperando.nsecsElapsed();
      ultimaEsperaMs_ = qint64(relogio_.tickCount() - inicio);
      Resposta resp = parseResposta(conteudo);
      if (resp.recebida && resp.identificador != id) {  // cannot happen: matched by identifier
        resp.recebida = false;
        resp.erro = QString::fromUtf8(kRespostaInvalida);
      }
      return resp;
    }
    const qint64 passou = qint64(uint32_t(relogio_.tickCount() - inicio));
    if (passou >= limiteMs) break;
    ++olhadas_;
    if (aoEsperar_) aoEsperar_();
    espera_->Aguardar(int(qMin<qint64>(kIntervaloMs, limiteMs - passou)));
  }
  esperaNs_ += esperando.nsecsElapsed();
  ultimaEsperaMs_ = qint64(uint32_t(relogio_.tickCount() - inicio));
  // Taken back when the Integrador has not read it, so it is never carried out late.
  const bool retirada = QFile::remove(arquivo);
  return semResposta(QStringLiteral("nenhuma resposta em %1 s%2")
                         .arg(tempoLimiteSeg_)
                         .arg(retirada ? QStringLiteral(" (requisição retirada)") : QString()));
}

}  // namespace ventara::integrador
