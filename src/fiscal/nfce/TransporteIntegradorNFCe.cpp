#include "fiscal/nfce/TransporteIntegradorNFCe.h"

#include <stdexcept>

#include "fiscal/integrador/IntegradorCliente.h"

namespace ventara::nfce {

namespace {

// The service's message inside the SOAP envelope the web service would get.
QByteArray mensagem(const QByteArray& envelope) {
  const qsizetype abre = envelope.indexOf("<nfeDadosMsg");
  const qsizetype ini = envelope.indexOf('>', abre) + 1;
  const qsizetype fim = envelope.lastIndexOf("</nfeDadosMsg>");
  if (abre < 0 || ini <= 0 || fim < ini) throw std::logic_error("envelope without nfeDadosMsg");
  return envelope.mid(ini, fim - ini);
}

}  // namespace

RetornoSefaz TransporteIntegrador::pedir(const char* metodo, const QByteArray& envelope) {
  integrador::Requisicao r;
  r.componente = QString::fromLatin1(kComponenteNFCe);
  r.metodo = QString::fromLatin1(metodo);
  r.param(QStringLiteral("versaoDados"), QStringLiteral("4.00"));
  r.param(QStringLiteral("dados"), QString::fromUtf8(mensagem(envelope)), true);
  const integrador::Resposta resp = cliente_.enviar(r);
  if (!resp.recebida) throw std::runtime_error(resp.erro.toStdString());
  if (!resp.aprovada())
    throw std::runtime_error(("Integrador: " + (resp.mensagem.isEmpty() ? resp.codigo : resp.mensagem)).toStdString());
  const QString retorno = resp.campo(QStringLiteral("retorno"));
  if (retorno.trimmed().isEmpty()) throw std::runtime_error("Resposta inválida do serviço da SEFAZ");
  return TransporteCurl::lerRetorno(retorno.toUtf8());
}

RetornoSefaz TransporteIntegrador::autorizar(const QByteArray& nfeAssinada, int idLote) {
  return pedir("NFeAutorizacao4", TransporteCurl::envelopeAutorizacao(nfeAssinada, idLote));
}

RetornoSefaz TransporteIntegrador::status() {
  return pedir("NFeStatusServico4", TransporteCurl::envelopeStatus(homologacao_, cUF_));
}

RetornoSefaz TransporteIntegrador::consultar(const QString& chave) {
  if (chave.size() != 44) throw std::runtime_error("Chave de acesso inválida para a consulta");
  return pedir("NFeConsultaProtocolo4", TransporteCurl::envelopeConsulta(homologacao_, chave));
}

namespace {
EnvoltorioTransporteNFCe& envoltorio() {
  static EnvoltorioTransporteNFCe e;
  return e;
}
}  // namespace

void setEnvoltorioTransporteNFCe(EnvoltorioTransporteNFCe e) { envoltorio() = std::move(e); }

std::unique_ptr<TransporteNFCe> criarTransporteNFCe(const ConfigTransporte& config, integrador::Cliente* integrador) {
  std::unique_ptr<TransporteNFCe> t;
  if (!config.homologacao && integrador)
    t = std::make_unique<TransporteIntegrador>(*integrador, config.homologacao, config.cUF);
  else
    t = std::make_unique<TransporteCurl>(config);
  return envoltorio() ? envoltorio()(std::move(t)) : std::move(t);
}

}  // namespace ventara::nfce
