// The Integrador's "NFCe" component: the production road of the NFC-e in Ceará. The
// message is put in the SOAP envelope of its service and handed to the same checks as
// tools/sefaz-sim (schemas, signature, QR code hash, numbers per series, protocols);
// its state lives in <estado>/sefaz.txt. CSCs: the test one (id 1) and
// SEFAZ_SIM_CSC="ID=CSC" for a shop's own.
#include "Simulador.h"

#include <QDir>

#include "SimuladorSefaz.h"

namespace integradorsim {

QByteArray Simulador::nfce(const ventara::integrador::RequisicaoLida& r) {
  using ventara::integrador::montarResposta;
  const QString metodo = r.requisicao.metodo;
  if (metodo != u"NFeAutorizacao4" && metodo != u"NFeStatusServico4" && metodo != u"NFeConsultaProtocolo4")
    return montarResposta(r.identificador, QStringLiteral("ER"), QStringLiteral("Método desconhecido: NFCe/") + metodo, {});
  const QString dados = r.valor(QStringLiteral("dados")).trimmed();
  if (dados.isEmpty())
    return montarResposta(r.identificador, QStringLiteral("ER"), QStringLiteral("Parâmetro dados não informado"), {});
  QMap<QString, QString> cscs{{QStringLiteral("1"), QStringLiteral("0123456789")}};
  const QString proprio = qEnvironmentVariable("SEFAZ_SIM_CSC");
  if (proprio.contains(u'='))  // the id without its leading zeros, as the QR code names it
    cscs.insert(QString::number(proprio.section(u'=', 0, 0).toInt()), proprio.section(u'=', 1));
  sefazsim::SimuladorSefaz sefaz(QDir(estado_).filePath(QStringLiteral("sefaz.txt")), cscs);
  const QByteArray envelope =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
      metodo.toLatin1() + "\">" + dados.toUtf8() + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
  const sefazsim::Resposta resp = sefaz.atender(QStringLiteral("/ws/") + metodo, envelope);
  if (resp.http != 200)
    return montarResposta(r.identificador, QStringLiteral("ER"),
                          QStringLiteral("SEFAZ respondeu HTTP %1").arg(resp.http), {});
  log(QStringLiteral("NFCe/") + metodo);
  return montarResposta(r.identificador, QStringLiteral("AP"), QStringLiteral("Processado"),
                        {{QStringLiteral("retorno"), QString::fromUtf8(resp.corpo)}});
}

}  // namespace integradorsim
