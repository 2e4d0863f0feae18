#include "paf/SpedSintegraComum.h"

#include "common/Documents.h"
#include "common/Text.h"
#include "paf/AssinaturaEad.h"

#include <QSaveFile>
#include <algorithm>

namespace ventara {

ErroArquivoPaf::ErroArquivoPaf(QString l1, QString l2, QString l3)
    : std::runtime_error((l1 + u' ' + l2 + u' ' + l3).toStdString()),
      linha1(std::move(l1)),
      linha2(std::move(l2)),
      linha3(std::move(l3)) {}

void acrescentarWin1252(QByteArray& out, QStringView texto) {
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const char16_t u = texto[i].unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) out += char(u);
    else out += toWin1252(texto.mid(i, 1));
  }
}

namespace {

// The digits of `v` (not negative), written backwards into the end of `buf`;
// answers where they begin.
char* digitos(char* fim, quint64 v) {
  do {
    *--fim = char('0' + v % 10);
    v /= 10;
  } while (v);
  return fim;
}

}  // namespace

void acrescentarInteiro(QByteArray& out, qint64 valor) {
  char buf[24];
  char* fim = buf + sizeof buf;
  const bool negativo = valor < 0;
  char* p = digitos(fim, negativo ? quint64(-(valor + 1)) + 1 : quint64(valor));
  if (negativo) *--p = '-';
  out.append(p, fim - p);
}

void acrescentarDecimal(QByteArray& out, Decimal valor, int casas, char separador) {
  const int usadas = std::min(casas, Decimal::kScale);
  const qint64 v = valor.toScaled(usadas);
  const bool negativo = v < 0;
  quint64 a = negativo ? quint64(-(v + 1)) + 1 : quint64(v);
  char buf[32];
  char* fim = buf + sizeof buf;
  char* p = fim;
  for (int i = 0; i < usadas; ++i) {
    *--p = char('0' + a % 10);
    a /= 10;
  }
  if (usadas > 0) *--p = separador;
  p = digitos(p, a);
  if (negativo) *--p = '-';
  out.append(p, fim - p);
  for (int i = usadas; i < casas; ++i) out += '0';
}

void acrescentarData(QByteArray& out, const QDate& data, bool anoPrimeiro) {
  if (!data.isValid()) return;
  int a = 0, m = 0, d = 0;
  data.getDate(&a, &m, &d);
  char buf[8];
  auto dois = [](char* p, int v) {
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
  };
  char* ano = anoPrimeiro ? buf : buf + 4;
  ano[0] = char('0' + a / 1000 % 10);
  ano[1] = char('0' + a / 100 % 10);
  dois(ano + 2, a % 100);
  if (anoPrimeiro) {
    dois(buf + 4, m);
    dois(buf + 6, d);
  } else {
    dois(buf, d);
    dois(buf + 2, m);
  }
  out.append(buf, 8);
}

namespace {

void preencher(QByteArray& out, qsizetype n, char c) {
  if (n > 0) out.append(n, c);
}

void numeroFixo(QByteArray& out, const char* registro, const CampoFixo& c, const ValorCampo& v) {
  qint64 n = 0;
  if (const Decimal* d = std::get_if<Decimal>(&v)) {
    n = d->toScaled(c.decimais);
  } else if (const qint64* i = std::get_if<qint64>(&v)) {
    n = *i;
    for (int k = 0; k < c.decimais; ++k) n *= 10;
  } else if (const QString* s = std::get_if<QString>(&v)) {
    // Identifiers (CNPJ, CPF, CEP, phone, COO as text): their digits.
    const QString dig = somenteDigitos(*s);
    if (dig.size() > c.largura)
      throw ErroArquivoPaf(QStringLiteral("Registro %1: o campo %2 não cabe em %3 dígitos")
                               .arg(QLatin1String(registro), QLatin1String(c.nome))
                               .arg(c.largura),
                           QStringLiteral("Valor: %1").arg(*s), QStringLiteral("Arquivo não gerado"));
    preencher(out, c.largura - dig.size(), '0');
    out += dig.toLatin1();
    return;
  } else if (!std::holds_alternative<std::monostate>(v)) {
    throw std::logic_error(std::string("valor de tipo errado no campo ") + c.nome);
  }
  char buf[24];
  char* fim = buf + sizeof buf;
  const char* p = digitos(fim, n < 0 ? quint64(-(n + 1)) + 1 : quint64(n));
  const qsizetype tamanho = fim - p;
  if (n < 0 || tamanho > c.largura) {
    const QString t = QString::fromLatin1(p, tamanho);
    throw ErroArquivoPaf(QStringLiteral("Registro %1: o campo %2 não cabe no arquivo")
                             .arg(QLatin1String(registro), QLatin1String(c.nome)),
                         QStringLiteral("Valor: %1").arg(n < 0 ? u'-' + t : t), QStringLiteral("Arquivo não gerado"));
  }
  preencher(out, c.largura - tamanho, '0');
  out.append(p, tamanho);
}

bool asciiVisivel(char16_t u) { return u >= 0x20 && u <= 0x7E; }

void textoFixo(QByteArray& out, const CampoFixo& c, const ValorCampo& v, TextoFixo modo) {
  QString s;
  if (const QString* t = std::get_if<QString>(&v)) s = *t;
  else if (const qint64* i = std::get_if<qint64>(&v)) s = QString::number(*i);
  else if (const Decimal* d = std::get_if<Decimal>(&v)) s = d->toString();
  else if (!std::holds_alternative<std::monostate>(v))
    throw std::logic_error(std::string("valor de tipo errado no campo ") + c.nome);
  QStringView t = s;
  if (modo == TextoFixo::AsciiAparado) {
    qsizetype b = 0, e = t.size();
    while (b < e && t[b].unicode() <= u' ') ++b;
    while (e > b && t[e - 1].unicode() <= u' ') --e;
    t = t.mid(b, e - b);
  }
  const qsizetype n = std::min<qsizetype>(t.size(), c.largura);
  bool simples = true;  // printable ASCII needs no cleaning
  for (qsizetype i = 0; i < n && simples; ++i) simples = asciiVisivel(t[i].unicode());
  if (simples) {
    for (qsizetype i = 0; i < n; ++i) out += char(t[i].unicode());
  } else {
    QString limpo = removerAcentos(t.left(n));
    for (QChar& ch : limpo) {
      const char16_t u = ch.unicode();
      if (modo == TextoFixo::AsciiAparado ? !asciiVisivel(u) : (u == u'\r' || u == u'\n')) ch = u' ';
    }
    acrescentarWin1252(out, limpo);
  }
  preencher(out, c.largura - n, ' ');
}

}  // namespace

void acrescentarCampoFixo(QByteArray& out, const char* registro, const CampoFixo& c, const ValorCampo& valor,
                          TextoFixo texto) {
  switch (c.tipo) {
    case TipoCampoFixo::Numero:
      numeroFixo(out, registro, c, valor);
      return;
    case TipoCampoFixo::Data: {
      const QDate* d = std::get_if<QDate>(&valor);
      if (d && d->isValid()) acrescentarData(out, *d, true);
      else preencher(out, 8, '0');
      return;
    }
    case TipoCampoFixo::Hora: {
      const QString* s = std::get_if<QString>(&valor);
      const QString h = s ? somenteDigitos(*s).left(6) : QString();
      out += h.toLatin1();
      preencher(out, 6 - h.size(), '0');
      return;
    }
    case TipoCampoFixo::Texto:
      textoFixo(out, c, valor, texto);
      return;
  }
}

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

void SaidaArquivoPaf::fecharLinha() {
  buffer_ += "\r\n";
  ++linhas_;
  if (buffer_.size() >= kBloco) descarregar();
}

void SaidaArquivoPaf::linhasProntas(QByteArrayView bytes, qint64 quantidade) {
  buffer_ += bytes;
  linhas_ += quantidade;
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
