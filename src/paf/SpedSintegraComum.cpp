#include "paf/SpedSintegraComum.h"

#include "common/Documents.h"
#include "common/Text.h"
#include "paf/AssinaturaEad.h"

#include <QSaveFile>

namespace ventara {

ErroArquivoPaf::ErroArquivoPaf(QString l1, QString l2, QString l3)
    : std::runtime_error((l1 + u' ' + l2 + u' ' + l3).toStdString()),
      linha1(std::move(l1)),
      linha2(std::move(l2)),
      linha3(std::move(l3)) {}

QString codigoUnidade(QStringView unidade) {
  const QString u = delphiTrim(unidade);
  static const char* const kCodigos[][2] = {{"CX", "0001"}, {"DZ", "0002"}, {"LT", "0003"},
                                            {"PC", "0004"}, {"PT", "0005"}, {"KG", "0006"}};
  for (const auto& c : kCodigos)
    if (u == QLatin1String(c[0])) return QString::fromLatin1(c[1]);
  return QStringLiteral("0007");
}

QString cnpjParticipante(QStringView cnpj) {
  const QString d = somenteDigitos(cnpj);
  return d.size() == 14 && ValidaCNPJ(d) ? d : QString();
}

QString nomeArquivoPeriodo(const QString& numeroLaudo, const QDateTime& agora) {
  QString laudo = delphiTrim(numeroLaudo);
  if (laudo.isEmpty()) laudo = QString::fromLatin1(kLaudoAusente);
  return laudo + agora.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".txt");
}

namespace {
constexpr qsizetype kBloco = 1 << 16;
}

SaidaArquivoPaf::SaidaArquivoPaf(const QString& caminho, AssinaturaEad* assinatura)
    : arquivo_(std::make_unique<QSaveFile>(caminho)), assinatura_(assinatura), caminho_(caminho) {
  if (!arquivo_->open(QIODevice::WriteOnly))
    throw ErroArquivoPaf(QStringLiteral("Não foi possível criar o arquivo"), caminho,
                         arquivo_->errorString());
  buffer_.reserve(kBloco + 1024);
  if (assinatura_) assinatura_->iniciar();
}

SaidaArquivoPaf::~SaidaArquivoPaf() {
  if (arquivo_ && arquivo_->isOpen()) arquivo_->cancelWriting();
}

void SaidaArquivoPaf::linha(QStringView texto) {
  buffer_ += toWin1252(texto);
  buffer_ += "\r\n";
  ++linhas_;
  if (buffer_.size() >= kBloco) descarregar();
}

void SaidaArquivoPaf::descarregar() {
  if (buffer_.isEmpty()) return;
  if (assinatura_) assinatura_->atualizar(buffer_);
  if (arquivo_->write(buffer_) != buffer_.size())
    throw ErroArquivoPaf(QStringLiteral("Falha ao gravar o arquivo"), caminho_, arquivo_->errorString());
  buffer_.clear();
}

void SaidaArquivoPaf::concluir() {
  descarregar();
  if (assinatura_) {
    const QByteArray ead = assinatura_->linhaEad();
    if (arquivo_->write(ead) != ead.size())
      throw ErroArquivoPaf(QStringLiteral("Falha ao gravar o arquivo"), caminho_, arquivo_->errorString());
  }
  if (!arquivo_->commit())
    throw ErroArquivoPaf(QStringLiteral("Falha ao gravar o arquivo"), caminho_, arquivo_->errorString());
}

}  // namespace ventara
