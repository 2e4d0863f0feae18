// NFeConsultaProtocolo4 of the simulator: what it knows of a note by its access key.
// 100 with the protocol it gave, 217 for a key it never authorised, 215 for a request
// the schema refuses.
#include "SimuladorSefaz.h"

#include <QDateTime>
#include <QRegularExpression>

#include "fiscal/nfce/ValidacaoNFCe.h"

namespace sefazsim {

namespace {

QString texto(const QByteArray& xml, const char* nome) {
  const QRegularExpression re(QStringLiteral("<(\\w+:)?%1>([^<]*)<").arg(QLatin1String(nome)));
  return re.match(QString::fromUtf8(xml)).captured(2).trimmed();
}

}  // namespace

Resposta SimuladorSefaz::consultar(const QByteArray& dados) {
  const qsizetype ini = dados.indexOf("<consSitNFe");
  const qsizetype fim = dados.indexOf("</consSitNFe>");
  const QByteArray cons = ini >= 0 && fim > ini ? dados.mid(ini, fim - ini + 13) : QByteArray();
  const QString tpAmb = texto(cons, "tpAmb"), chave = texto(cons, "chNFe");
  QByteArray cStat = "217";
  QString xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
  QByteArray prot;
  if (cons.isEmpty() || !ventara::nfce::validarNFCe(cons, QStringLiteral("consSitNFe_v4.00.xsd"), schemas_)) {
    cStat = "215";
    xMotivo = QStringLiteral("Rejeição: Falha no schema XML");
  } else if (autorizadas_.contains(chave)) {
    cStat = "100";
    xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    prot = autorizadas_.value(chave);
  }
  const QByteArray agora = QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate).toLatin1();
  const QByteArray ret = "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                         tpAmb.toLatin1() + "</tpAmb><verAplic>SEFAZ-SIM-1.0</verAplic><cStat>" + cStat +
                         "</cStat><xMotivo>" + xMotivo.toUtf8() + "</xMotivo><cUF>" + chave.left(2).toLatin1() +
                         "</cUF><dhRecbto>" + agora + "</dhRecbto><chNFe>" + chave.toLatin1() + "</chNFe>" + prot +
                         "</retConsSitNFe>";
  return {200, QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                 "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
                                 "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">") +
                   ret + "</nfeResultMsg></soap:Body></soap:Envelope>"};
}

}  // namespace sefazsim
