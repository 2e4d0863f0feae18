#include "fiscal/cfe/SatRetorno.h"

#include "common/Text.h"
#include "fiscal/cfe/Chave.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace ventara {
namespace {

// Codes whose first own field is a base64 document.
bool temDocumento(int codigo) {
  return codigo == 6000 || codigo == 7000 || codigo == 9000 || codigo == 15000;
}

// Fields a well-formed answer of that code must carry after the header.
int camposMinimos(int codigo) {
  switch (codigo) {
    case 6000:
    case 7000: return 6;  // document, time stamp, key, total, CPF/CNPJ, QR-code signature
    case 9000: return 4;  // document, time stamp, number, key
    case 10000: return 23;
    case 15000: return 1;
  }
  return 0;
}

QString texto(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(bytes);
  // Some device libraries answer in the Windows code page.
  if (utf8.hasError()) s = QString::fromLatin1(bytes);
  return s;
}

QByteArray decodificarBase64(const QString& campo, bool* ok) {
  QByteArray b = campo.toLatin1();
  b.replace("\r", "").replace("\n", "").replace(" ", "");
  *ok = false;
  if (b.isEmpty()) return {};
  auto r = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return {};
  *ok = !r.decoded.isEmpty();
  return r.decoded;
}

// A whole XML document with an infCFe carrying its Id (a cut document is not well-formed).
bool documentoCompleto(const QByteArray& xml) {
  QXmlStreamReader x(xml);
  bool temId = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"infCFe" && !x.attributes().value(QLatin1String("Id")).isEmpty()) temId = true;
  }
  return !x.hasError() && temId;
}

QDateTime dataHora(const QString& s) {
  return QDateTime::fromString(s.trimmed(), QStringLiteral("yyyyMMddHHmmss"));
}

}  // namespace

bool SatRetorno::sucesso() const {
  if (!valido) return false;
  switch (codigo) {
    case 4000: case 4006: case 5000: case 6000: case 7000: case 8000: case 9000: case 10000:
    case 11000: case 12000: case 13000: case 14000: case 15000: case 16000: case 17000: case 18000:
      return true;
  }
  return false;
}

QString SatRetorno::timeStamp() const {
  return (codigo == 6000 || codigo == 7000 || codigo == 9000) ? campos.value(1) : QString();
}

QString SatRetorno::chaveConsulta() const {
  if (codigo == 6000 || codigo == 7000) return campos.value(2);
  if (codigo == 9000) return campos.value(3);
  return {};
}

QString SatRetorno::valorTotal() const {
  return (codigo == 6000 || codigo == 7000) ? campos.value(3) : QString();
}

QString SatRetorno::cpfCnpj() const {
  return (codigo == 6000 || codigo == 7000) ? campos.value(4) : QString();
}

QString SatRetorno::assinaturaQRCode() const {
  return (codigo == 6000 || codigo == 7000) ? campos.value(5) : QString();
}

QString SatRetorno::numeroDocumento() const { return codigo == 9000 ? campos.value(2) : QString(); }

SatRetorno parseRetorno(const QByteArray& linha) {
  SatRetorno r;
  r.bruto = texto(linha);
  // Line ends and the padding some libraries leave after the last field.
  QString s = r.bruto;
  while (!s.isEmpty() && (s.back() == u'\r' || s.back() == u'\n' || s.back() == u'\0' || s.back() == u' '))
    s.chop(1);
  if (s.trimmed().isEmpty()) {
    r.erro = QStringLiteral("O equipamento não respondeu (resposta vazia)");
    return r;
  }
  const QStringList f = s.split(u'|');
  if (f.size() < 2) {
    r.erro = QStringLiteral("Resposta sem separadores: %1").arg(s.left(80));
    return r;
  }
  const QString sessao = f[0].trimmed(), codigo = f[1].trimmed();
  if (!soDigitos(codigo) || codigo.size() > 6) {
    r.erro = QStringLiteral("Código de retorno ilegível: \"%1\"").arg(codigo.left(20));
    return r;
  }
  r.codigo = codigo.toInt();
  if (!sessao.isEmpty()) {
    if (!soDigitos(sessao) || sessao.size() > 9) {
      r.erro = QStringLiteral("Número de sessão ilegível: \"%1\"").arg(sessao.left(20));
      return r;
    }
    r.sessao = sessao.toInt();
  }
  qsizetype i = 2;
  if (f.size() > 2 && f[2].size() == 4 && soDigitos(f[2])) r.codigoAlerta = f[i++];
  // Every answer carries mensagem, cod and mensagemSEFAZ (empty or not) after the code.
  if (f.size() < i + 3) {
    r.erro = QStringLiteral("Resposta %1 cortada: %2 campos, esperados %3").arg(r.codigo).arg(f.size()).arg(i + 3);
    return r;
  }
  r.mensagem = f.value(i++).trimmed();
  r.codigoSefaz = f.value(i++).trimmed();
  r.mensagemSefaz = f.value(i++).trimmed();
  if (i < f.size()) r.campos = f.mid(i);

  if (r.campos.size() < camposMinimos(r.codigo)) {
    r.erro = QStringLiteral("Resposta %1 incompleta: %2 campos, esperados %3")
                 .arg(r.codigo)
                 .arg(r.campos.size())
                 .arg(camposMinimos(r.codigo));
    return r;
  }
  if (r.codigo == 6000 || r.codigo == 7000) {
    // The time stamp, key, total and signature are always filled; only the buyer may be empty.
    for (int c : {1, 2, 3, 5})
      if (r.campos[c].trimmed().isEmpty()) {
        r.erro = QStringLiteral("Resposta %1 incompleta: campo %2 vazio").arg(r.codigo).arg(c + 1);
        return r;
      }
  }
  if (temDocumento(r.codigo)) {
    bool ok = false;
    r.documento = decodificarBase64(r.campos.value(0), &ok);
    if (!ok || (r.codigo != 15000 && !documentoCompleto(r.documento))) {
      r.erro = QStringLiteral("Documento da resposta %1 ausente ou ilegível").arg(r.codigo);
      return r;
    }
  }
  r.valido = true;
  return r;
}

std::optional<StatusOperacional> parseStatusOperacional(const SatRetorno& r) {
  if (!r.valido || r.codigo != 10000 || r.campos.size() < 23) return std::nullopt;
  const QStringList& c = r.campos;
  auto t = [&](int i) { return c.value(i).trimmed(); };
  StatusOperacional s;
  s.numeroSerie = t(0);
  s.tipoLan = t(1);
  s.lanIp = t(2);
  s.lanMac = t(3);
  s.lanMascara = t(4);
  s.lanGateway = t(5);
  s.lanDns1 = t(6);
  s.lanDns2 = t(7);
  s.statusLan = t(8);
  s.nivelBateria = t(9);
  s.memoriaTotal = t(10);
  s.memoriaUsada = t(11);
  s.dataHoraAtual = dataHora(t(12));
  s.versaoSoftwareBasico = t(13);
  s.versaoLayout = t(14);
  s.ultimoCFe = chaveSemPrefixo(t(15));
  s.listaInicial = chaveSemPrefixo(t(16));
  s.listaFinal = chaveSemPrefixo(t(17));
  s.dataHoraCFe = dataHora(t(18));
  s.dataHoraUltimaComunicacao = dataHora(t(19));
  s.emissaoCertificado = QDate::fromString(t(20), QStringLiteral("yyyyMMdd"));
  s.vencimentoCertificado = QDate::fromString(t(21), QStringLiteral("yyyyMMdd"));
  static const char* const kEstados[] = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE",
                                         "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};
  const QString e = t(22);
  bool ok = false;
  const int n = e.toInt(&ok);
  s.estadoOperacao = (ok && n >= 0 && n <= 4) ? QString::fromLatin1(kEstados[n]) : e;
  return s;
}

// ---------------------------------------------------------------------------
// The status as lines

namespace {

QString textoDataHora(const QDateTime& dt) {
  return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}
QString textoData(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace

QStringList linhasStatusOperacional(const SatRetorno& r, std::optional<int> timeout, bool comIp) {
  const auto st = r.codigo == 10000 ? parseStatusOperacional(r) : std::nullopt;
  if (!st) return {r.bruto};
  QStringList l{
      QStringLiteral("NSERIE.........: ") + st->numeroSerie,
      QStringLiteral("LAN_MAC........: ") + st->lanMac,
      QStringLiteral("STATUS_LAN.....: ") + st->statusLan,
      QStringLiteral("NIVEL_BATERIA..: ") + st->nivelBateria,
      QStringLiteral("MT_TOTAL.......: ") + st->memoriaTotal,
      QStringLiteral("MT_USADA.......: ") + st->memoriaUsada,
      QStringLiteral("DH_ATUAL.......: ") + textoDataHora(st->dataHoraAtual),
      QStringLiteral("VER_SB.........: ") + st->versaoSoftwareBasico,
      QStringLiteral("VER_LAYOUT.....: ") + st->versaoLayout,
      QStringLiteral("ULTIMO_CFe.....: ") + st->ultimoCFe,
      QStringLiteral("LISTA_INICIAL..: ") + st->listaInicial,
      QStringLiteral("LISTA_FINAL....: ") + st->listaFinal,
      QStringLiteral("DH_CFe.........: ") + textoDataHora(st->dataHoraCFe),
      QStringLiteral("DH_ULTIMA......: ") + textoDataHora(st->dataHoraUltimaComunicacao),
      QStringLiteral("CERT_EMISSAO...: ") + textoData(st->emissaoCertificado),
      QStringLiteral("CERT_VENCIMENTO: ") + textoData(st->vencimentoCertificado),
      QStringLiteral("ESTADO_OPERACAO: ") + st->estadoOperacao,
  };
  if (timeout) l << QStringLiteral("TIMEOUT        : ") + QString::number(*timeout);
  if (comIp) l << QStringLiteral("IP.............: ") + st->lanIp.trimmed();
  return l;
}

}  // namespace ventara
