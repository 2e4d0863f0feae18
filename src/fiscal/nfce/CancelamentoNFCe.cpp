#include "fiscal/nfce/CancelamentoNFCe.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <stdexcept>

#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/nfce/ConfigurarNFCe.h"
#include "fiscal/nfce/NFCeBuilder.h"

namespace ventara::nfce {

namespace {

const char kNs[] = "http://www.portalfiscal.inf.br/nfe";

QString escapar(const QString& t) { return t.toHtmlEscaped(); }

bool digitos(const QString& t, int min, int max) {
  if (t.size() < min || t.size() > max) return false;
  for (QChar c : t)
    if (!c.isDigit()) return false;
  return true;
}

// The raw text of the first element `nome` (with its tags) of `xml`; empty when none.
QByteArray elemento(const QByteArray& xml, const char* nome) {
  const QRegularExpression re(QStringLiteral("<(\\w+:)?%1[ >/]").arg(QLatin1String(nome)));
  const QString s = QString::fromUtf8(xml);
  const auto m = re.match(s);
  if (!m.hasMatch()) return {};
  const QByteArray pre = m.captured(1).toUtf8();
  const qsizetype ini = xml.indexOf('<' + pre + nome);
  const QByteArray fecha = "</" + pre + nome + ">";
  const qsizetype fim = xml.indexOf(fecha, ini);
  if (ini < 0 || fim < ini) return {};
  return xml.mid(ini, fim - ini + fecha.size());
}

}  // namespace

QString dataHoraEvento(const QDateTime& d) {
  const QDateTime q = d.isValid() ? d : QDateTime::currentDateTime();
  const int off = q.offsetFromUtc();
  const int a = off < 0 ? -off : off;
  return q.toOffsetFromUtc(off).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (off < 0 ? u'-' : u'+') +
         QStringLiteral("%1:%2").arg(a / 3600, 2, 10, QChar(u'0')).arg((a % 3600) / 60, 2, 10, QChar(u'0'));
}

QString conferirPedidoCancelamento(const PedidoCancelamentoNFCe& p) {
  if (!digitos(p.chave, 44, 44) || digitoChave(p.chave.left(43)) != p.chave.right(1).toInt())
    return QStringLiteral("Chave de acesso da NFC-e inválida");
  if (!digitos(p.protocolo.trimmed(), 15, 15)) return QStringLiteral("Protocolo de autorização da NFC-e inválido");
  const int n = int(p.justificativa.simplified().size());
  if (n < 15) return QStringLiteral("A justificativa deve ter ao menos 15 caracteres");
  if (n > 255) return QStringLiteral("A justificativa deve ter no máximo 255 caracteres");
  // The layout's text takes the Latin-1 characters only.
  for (QChar c : p.justificativa.simplified())
    if (c.unicode() > 0xFF) return QStringLiteral("A justificativa tem um caractere não aceito pela SEFAZ: ") + c;
  return {};
}

QByteArray montarEventoCancelamento(const PedidoCancelamentoNFCe& p, bool homologacao, int idLote) {
  const QString chave = p.chave.trimmed();
  const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
  const QString xml =
      QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>%2</idLote><evento versao=\"1.00\">"
                     "<infEvento Id=\"%3\"><cOrgao>%4</cOrgao><tpAmb>%5</tpAmb><CNPJ>%6</CNPJ><chNFe>%7</chNFe>"
                     "<dhEvento>%8</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                     "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                     "<nProt>%9</nProt><xJust>%10</xJust></detEvento></infEvento></evento></envEvento>")
          .arg(QLatin1String(kNs), QString::number(idLote), id, chave.left(2), homologacao ? u"2" : u"1",
               chave.mid(6, 14), chave, dataHoraEvento(p.quando), p.protocolo.trimmed())
          .arg(escapar(p.justificativa.simplified()));
  return xml.toUtf8();
}

RespostaCancelamentoNFCe lerRetornoEvento(const QByteArray& resposta, const QByteArray& eventoAssinado) {
  RespostaCancelamentoNFCe r;
  QXmlStreamReader x(resposta);
  QString cStatLote, motivoLote;
  bool achou = false, noEvento = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      const QStringView n = x.name();
      if (n == u"retEnvEvento") achou = true;
      else if (n == u"retEvento") noEvento = true;
      else if (n == u"cStat") (noEvento ? r.cStat : cStatLote) = x.readElementText().trimmed();
      else if (n == u"xMotivo") (noEvento ? r.motivo : motivoLote) = x.readElementText().trimmed();
      else if (n == u"nProt" && noEvento) r.protocolo = x.readElementText().trimmed();
    }
  }
  if (x.hasError() || !achou || cStatLote.isEmpty())
    throw std::runtime_error("Resposta inválida do serviço de eventos da SEFAZ");
  if (cStatLote != u"128" || r.cStat.isEmpty()) {
    // The batch itself was refused: its code and reason are the answer.
    r.cStat = cStatLote;
    r.motivo = motivoLote;
    r.protocolo.clear();
    return r;
  }
  r.registrado = r.cStat == u"135" || r.cStat == u"155";
  if (!r.registrado) {
    r.protocolo.clear();
    return r;
  }
  const QByteArray evento = elemento(eventoAssinado, "evento");
  const QByteArray ret = elemento(resposta, "retEvento");
  r.xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"") + kNs +
          "\" versao=\"1.00\">" + evento + ret + "</procEventoNFe>";
  return r;
}

CanceladorNFCeSefaz::CanceladorNFCeSefaz(TransporteNFCe& transporte, const CertificadoA1* certificado,
                                         bool homologacao, QString erroCertificado)
    : transporte_(transporte),
      certificado_(certificado),
      homologacao_(homologacao),
      erroCertificado_(std::move(erroCertificado)) {}

RespostaCancelamentoNFCe CanceladorNFCeSefaz::cancelar(const PedidoCancelamentoNFCe& pedido) {
  RespostaCancelamentoNFCe r;
  enviado_.clear();
  r.erro = conferirPedidoCancelamento(pedido);
  if (!r.erro.isEmpty()) return r;
  if (!certificado_) {
    r.erro = erroCertificado_.isEmpty() ? QStringLiteral("Certificado digital não carregado") : erroCertificado_;
    return r;
  }
  try {
    enviado_ = certificado_->assinarElemento(montarEventoCancelamento(pedido, homologacao_), "infEvento", "evento");
  } catch (const std::exception& e) {
    r.erro = QString::fromUtf8(e.what());
    return r;
  }
  try {
    return lerRetornoEvento(transporte_.enviarEvento(enviado_), enviado_);
  } catch (const std::exception& e) {
    r.erro = QString::fromUtf8(e.what());
    return r;
  }
}

namespace {

// The canceller with the transport and the certificate it owns.
class CanceladorProprio final : public CanceladorNFCe {
 public:
  explicit CanceladorProprio(PreparoNFCe p)
      : preparo_(std::move(p)),
        transporte_(preparo_.transporte),
        cancelador_(transporte_, preparo_.certificado ? &*preparo_.certificado : nullptr,
                    preparo_.transporte.homologacao, preparo_.erroCertificado) {}
  RespostaCancelamentoNFCe cancelar(const PedidoCancelamentoNFCe& pedido) override {
    return cancelador_.cancelar(pedido);
  }

 private:
  PreparoNFCe preparo_;
  TransporteCurl transporte_;
  CanceladorNFCeSefaz cancelador_;
};

}  // namespace

std::unique_ptr<CanceladorNFCe> criarCanceladorNFCe(PreparoNFCe preparo) {
  if (preparo.transporte.enderecos.evento.isEmpty())
    preparo.transporte.enderecos.evento = enderecosSefaz(preparo.transporte.homologacao).evento;
  return std::make_unique<CanceladorProprio>(std::move(preparo));
}

std::unique_ptr<CanceladorNFCe> criarCanceladorNFCe(const Paths& paths, const FiscalSettings& settings,
                                                    const QDate& hoje) {
  PreparoNFCe p = ConfigurarNFCe(paths, settings, hoje);
  const IniFile ini(paths.nfceCfgIni());
  const QString url = ini.readString(QStringLiteral("WebService"), QStringLiteral("URLEvento"), QString()).trimmed();
  if (!url.isEmpty()) p.transporte.enderecos.evento = url;
  return criarCanceladorNFCe(std::move(p));
}

}  // namespace ventara::nfce
