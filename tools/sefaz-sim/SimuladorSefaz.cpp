#include "SimuladorSefaz.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/NFCeBuilder.h"
#include "fiscal/nfce/ValidacaoNFCe.h"

namespace sefazsim {

namespace {

const char kVerAplic[] = "SEFAZ-SIM-1.0";

QByteArray soap(const char* servico, const QByteArray& ret) {
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/") +
         servico + "\">" + ret + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

QByteArray agora() { return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toLatin1(); }

// The text of the first element `nome`.
QString campo(const QByteArray& xml, const char* nome) {
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == QLatin1String(nome)) return r.readElementText().trimmed();
  }
  return {};
}

// The content of the element `nome` of the SOAP body (its first child element, as sent).
QByteArray filho(const QByteArray& corpo, const char* nome) {
  const QRegularExpression re(QStringLiteral("<(\\w+:)?%1[ >]").arg(QLatin1String(nome)));
  const auto m = re.match(QString::fromUtf8(corpo));
  if (!m.hasMatch()) return {};
  const QByteArray pre = m.captured(1).toUtf8();
  const qsizetype ini = corpo.indexOf('<' + pre + nome);
  const qsizetype fim = corpo.lastIndexOf("</" + pre + nome + ">");
  if (ini < 0 || fim < ini) return {};
  return corpo.mid(ini, fim - ini + pre.size() + qstrlen(nome) + 3);
}

QByteArray retEnvi(const QString& tpAmb, const QString& cUF, const char* cStat, const QString& xMotivo,
                   const QByteArray& prot = {}) {
  return "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" + tpAmb.toLatin1() +
         "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" + cStat + "</cStat><xMotivo>" +
         xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo><cUF>" + cUF.toLatin1() + "</cUF><dhRecbto>" + agora() +
         "</dhRecbto>" + prot + "</retEnviNFe>";
}

}  // namespace

SimuladorSefaz::SimuladorSefaz(QString estado, QMap<QString, QString> cscs, QString schemas)
    : estado_(std::move(estado)), cscs_(std::move(cscs)), schemas_(std::move(schemas)) {
  carregar();
}

void SimuladorSefaz::carregar() {
  if (estado_.isEmpty()) return;
  QFile f(estado_);
  if (!f.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& l : f.readAll().split('\n')) {
    if (l.startsWith("protocolo=")) protocolo_ = l.mid(10).toInt();
    else if (l.startsWith("nfe=")) autorizadas_.insert(QString::fromLatin1(l.mid(4, 44)), QByteArray::fromBase64(l.mid(49).trimmed()));
    else if (!l.trimmed().isEmpty()) vistos_.insert(QString::fromLatin1(l.trimmed()));
  }
}

void SimuladorSefaz::gravar() const {
  if (estado_.isEmpty()) return;
  QSaveFile f(estado_);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write("protocolo=" + QByteArray::number(protocolo_) + '\n');
  for (const QString& v : vistos_) f.write(v.toLatin1() + '\n');
  for (auto i = autorizadas_.cbegin(); i != autorizadas_.cend(); ++i)
    f.write("nfe=" + i.key().toLatin1() + '|' + i.value().toBase64() + '\n');
  f.commit();
}

Resposta SimuladorSefaz::atender(const QString& caminho, const QByteArray& corpo) {
  // SOAP 1.2 envelope with nfeDadosMsg of the service.
  if (!corpo.contains("http://www.w3.org/2003/05/soap-envelope") || filho(corpo, "Envelope").isEmpty())
    return {500, soap("Erro", "<erro>Envelope SOAP 1.2 esperado</erro>")};
  const QByteArray dados = filho(corpo, "nfeDadosMsg");
  if (dados.isEmpty()) return {500, soap("Erro", "<erro>nfeDadosMsg ausente</erro>")};
  if (caminho.endsWith(QLatin1String("NFeAutorizacao4"), Qt::CaseInsensitive)) return autorizar(dados);
  if (caminho.endsWith(QLatin1String("NFeStatusServico4"), Qt::CaseInsensitive)) return status(dados);
  if (caminho.endsWith(QLatin1String("NFeConsultaProtocolo4"), Qt::CaseInsensitive)) return consultar(dados);
  return {404, "servico desconhecido"};
}

Resposta SimuladorSefaz::status(const QByteArray& dados) {
  const QByteArray cons = filho(dados, "consStatServ");
  const QString tpAmb = campo(cons, "tpAmb"), cUF = campo(cons, "cUF");
  const char* cStat = "107";
  QString xMotivo = QStringLiteral("Serviço em Operação");
  if (!ventara::nfce::validarNFCe(cons, QStringLiteral("consStatServ_v4.00.xsd"), schemas_)) {
    cStat = "215";
    xMotivo = QStringLiteral("Rejeição: Falha no schema XML");
  }
  return {200, soap("NFeStatusServico4",
                    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                        tpAmb.toLatin1() + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" + cStat +
                        "</cStat><xMotivo>" + xMotivo.toUtf8() + "</xMotivo><cUF>" + cUF.toLatin1() +
                        "</cUF><dhRecbto>" + agora() + "</dhRecbto><tMed>1</tMed></retConsStatServ>")};
}

Resposta SimuladorSefaz::autorizar(const QByteArray& dados) {
  const QByteArray envi = filho(dados, "enviNFe");
  const QByteArray nfe = filho(envi, "NFe");
  const QString tpAmb = campo(nfe, "tpAmb"), cUF = campo(nfe, "cUF");
  auto responder = [&](const char* cStat, const QString& xMotivo, const QByteArray& prot = {}) {
    return Resposta{200, soap("NFeAutorizacao4", retEnvi(tpAmb, cUF, cStat, xMotivo, prot))};
  };
  if (envi.isEmpty() || nfe.isEmpty()) return responder("215", QStringLiteral("Rejeição: Falha no schema XML"));
  const ventara::nfce::ResultadoValidacao v =
      ventara::nfce::validarNFCe(envi, QStringLiteral("enviNFe_v4.00.xsd"), schemas_);
  if (!v) return responder("225", QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe [") + v.campo + u']');
  if (campo(envi, "indSinc") != u"1") return responder("452", QStringLiteral("Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e"));

  if (!ventara::nfce::verificarAssinaturaNFCe(nfe).isEmpty())
    return responder("297", QStringLiteral("Rejeição: Assinatura difere do calculado"));

  // The key of the Id against the fields, and its check digit.
  QString chave;
  {
    const qsizetype i = nfe.indexOf("Id=\"NFe");
    chave = QString::fromLatin1(nfe.mid(i + 7, 44));
  }
  if (ventara::nfce::digitoChave(chave.left(43)) != chave.right(1).toInt())
    return responder("502", QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"));

  // QR code: the hash with the CSC of the id it names.
  const QString qr = campo(nfe, "qrCode");
  const qsizetype p = qr.indexOf(QLatin1String("?p="));
  const QStringList partes = p < 0 ? QStringList() : qr.mid(p + 3).split(u'|');
  if (partes.size() != 5 || partes[0] != chave)
    return responder("395", QStringLiteral("Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto"));
  const QString csc = cscs_.value(partes[3]);
  const QString dadosQr = partes[0] + u'|' + partes[1] + u'|' + partes[2] + u'|' + partes[3];
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash((dadosQr + csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
  if (csc.isEmpty() || hash != partes[4].toUpper())
    return responder("464", QStringLiteral("Rejeição: Código de Hash no QR-Code difere do calculado"));

  const QString numero = campo(nfe, "CNPJ") + u'/' + campo(nfe, "serie") + u'/' + campo(nfe, "nNF");
  if (vistos_.contains(numero))
    return responder("539", QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe: ") +
                                chave + u']');
  vistos_.insert(numero);
  ++protocolo_;
  gravar();
  const QByteArray nProt = QByteArray::number(cUF.toInt()) + "3" + QByteArray::number(protocolo_).rightJustified(12, '0');
  const QByteArray digVal = QCryptographicHash::hash(nfe, QCryptographicHash::Sha1).toBase64();
  const QByteArray prot = "<protNFe versao=\"4.00\"><infProt><tpAmb>" + tpAmb.toLatin1() + "</tpAmb><verAplic>" +
                          kVerAplic + "</verAplic><chNFe>" + chave.toLatin1() + "</chNFe><dhRecbto>" + agora() +
                          "</dhRecbto><nProt>" + nProt + "</nProt><digVal>" + digVal +
                          "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
  autorizadas_.insert(chave, prot);
  gravar();
  return responder("104", QStringLiteral("Lote processado"), prot);
}

}  // namespace sefazsim
