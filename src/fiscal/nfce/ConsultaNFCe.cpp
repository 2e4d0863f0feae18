// NFeConsultaProtocolo4: the state's answer about one note, asked by its access key
// (consSitNFe 4.00), for a note whose authorisation answer never came.
#include "fiscal/nfce/TransporteNFCe.h"

#include <stdexcept>

namespace ventara::nfce {

namespace {

const char kServico[] = "NFeConsultaProtocolo4";

// The consultation address beside the authorisation one: the known services of the
// table have their own; any other (a training server) names it by the service.
QString enderecoConsulta(const QString& autorizacao) {
  if (autorizacao == enderecosSefaz(true).autorizacao)
    return QStringLiteral("https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeConsulta4");
  if (autorizacao == enderecosSefaz(false).autorizacao)
    return QStringLiteral("https://nfce.sefaz.ce.gov.br/nfce4/services/NFeConsultaProtocolo4");
  const qsizetype barra = autorizacao.lastIndexOf(u'/');
  return autorizacao.left(barra + 1) + QLatin1String(kServico);
}

}  // namespace

RetornoSefaz TransporteNFCe::consultar(const QString&) {
  throw std::runtime_error("Consulta da NFC-e não disponível");
}

QByteArray TransporteCurl::envelopeConsulta(bool homologacao, const QString& chave) {
  const QByteArray cons = "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                          QByteArray(homologacao ? "2" : "1") + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                          chave.toLatin1() + "</chNFe></consSitNFe>";
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                           "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/") +
         kServico + "\">" + cons + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

RetornoSefaz TransporteCurl::consultar(const QString& chave) {
  if (chave.size() != 44) throw std::runtime_error("Chave de acesso inválida para a consulta");
  return lerRetorno(post(enderecoConsulta(c_.enderecos.autorizacao),
                         QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF"),
                         envelopeConsulta(c_.homologacao, chave)));
}

}  // namespace ventara::nfce
