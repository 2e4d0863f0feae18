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
    if (l.startsWith("protocolo=")) {
      protocolo_ = l.mid(10).toInt();
    } else if (l.startsWith("nota=")) {
      // nota=key;protocol;authorised at (epoch seconds);C when cancelled
      const QList<QByteArray> c = l.mid(5).trimmed().split(';');
      if (c.size() >= 3)
        notas_.insert(QString::fromLatin1(c[0]), Nota{QString::fromLatin1(c[1]), c[2].toLongLong(),
                                                      c.size() > 3 && c[3] == "C"});
    } else if (l.startsWith("nfe=")) {
      autorizadas_.insert(QString::fromLatin1(l.mid(4, 44)), QByteArray::fromBase64(l.mid(49).trimmed()));
    } else if (!l.trimmed().isEmpty()) vistos_.insert(QString::fromLatin1(l.trimmed()));
  }
}

void SimuladorSefaz::gravar() const {
  if (estado_.isEmpty()) return;
  QSaveFile f(estado_);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write("protocolo=" + QByteArray::number(protocolo_) + '\n');
  for (const QString& v : vistos_) f.write(v.toLatin1() + '\n');
  for (auto i = notas_.cbegin(); i != notas_.cend(); ++i)
    f.write("nota=" + i.key().toLatin1() + ';' + i->nProt.toLatin1() + ';' + QByteArray::number(i->autorizadaEm) +
            (i->cancelada ? ";C" : "") + '\n');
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
  if (caminho.endsWith(QLatin1String("RecepcaoEvento4"), Qt::CaseInsensitive)) return evento(dados);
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
  const QByteArray nProt = proximoProtocolo(cUF).toLatin1();
  notas_.insert(chave, Nota{QString::fromLatin1(nProt), QDateTime::currentSecsSinceEpoch(), false});
  gravar();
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

namespace sefazsim {

namespace {

const char kNsNFe[] = "http://www.portalfiscal.inf.br/nfe";

// What an event batch carries, read element by element; `erro` names the first field
// out of the event layout (envEvento 1.00, cancellation 110111).
struct EventoLido {
  QString idLote, id, cOrgao, tpAmb, CNPJ, chNFe, dhEvento, tpEvento, nSeqEvento, verEvento, descEvento, nProt,
      xJust;
  QString erro;
};

EventoLido lerEvento(const QByteArray& env) {
  EventoLido e;
  QXmlStreamReader r(env);
  QStringList caminho;
  QStringList filhosInf, filhosDet, filhosEvento, filhosEnv;
  int eventos = 0;
  auto falha = [&e](const QString& campo) {
    if (e.erro.isEmpty()) e.erro = campo;
  };
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const QString n = r.name().toString();
      const QString pai = caminho.isEmpty() ? QString() : caminho.last();
      const bool dsig = r.namespaceUri() == u"http://www.w3.org/2000/09/xmldsig#";
      if (!dsig && r.namespaceUri() != QLatin1String(kNsNFe)) falha(n);
      if (caminho.isEmpty()) {
        if (n != u"envEvento" || r.attributes().value(QStringLiteral("versao")) != u"1.00") falha(QStringLiteral("envEvento"));
      } else if (pai == u"envEvento") {
        filhosEnv << n;
        if (n == u"evento") {
          ++eventos;
          if (r.attributes().value(QStringLiteral("versao")) != u"1.00") falha(QStringLiteral("evento"));
        }
      } else if (pai == u"evento") {
        filhosEvento << n;
        if (n == u"infEvento") e.id = r.attributes().value(QStringLiteral("Id")).toString();
      } else if (pai == u"infEvento") {
        filhosInf << n;
        if (n == u"detEvento" && r.attributes().value(QStringLiteral("versao")) != u"1.00") falha(QStringLiteral("detEvento"));
      } else if (pai == u"detEvento") {
        filhosDet << n;
      }
      caminho << n;
      if (pai == u"infEvento" || pai == u"detEvento" || (pai == u"envEvento" && n == u"idLote")) {
        if (n == u"detEvento") continue;
        const QString t = r.readElementText(QXmlStreamReader::IncludeChildElements);
        caminho.removeLast();
        QString* alvo = n == u"idLote" ? &e.idLote : n == u"cOrgao" ? &e.cOrgao : n == u"tpAmb" ? &e.tpAmb
                      : n == u"CNPJ" ? &e.CNPJ : n == u"chNFe" ? &e.chNFe : n == u"dhEvento" ? &e.dhEvento
                      : n == u"tpEvento" ? &e.tpEvento : n == u"nSeqEvento" ? &e.nSeqEvento
                      : n == u"verEvento" ? &e.verEvento : n == u"descEvento" ? &e.descEvento
                      : n == u"nProt" ? &e.nProt : n == u"xJust" ? &e.xJust : nullptr;
        if (alvo) *alvo = t;
      } else if (dsig && n == u"Signature") {
        r.skipCurrentElement();
        caminho.removeLast();
      }
    } else if (r.isEndElement()) {
      if (!caminho.isEmpty()) caminho.removeLast();
    }
  }
  if (r.hasError()) falha(QStringLiteral("XML mal formado"));
  auto confere = [&](const QString& campo, const QString& valor, const char* padrao) {
    if (!QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(padrao))).match(valor).hasMatch())
      falha(campo);
  };
  if (filhosEnv != QStringList{QStringLiteral("idLote"), QStringLiteral("evento")} || eventos != 1)
    falha(QStringLiteral("envEvento"));
  if (filhosEvento != QStringList{QStringLiteral("infEvento"), QStringLiteral("Signature")}) falha(QStringLiteral("evento"));
  const QStringList inf{QStringLiteral("cOrgao"),   QStringLiteral("tpAmb"),      QStringLiteral("CNPJ"),
                        QStringLiteral("chNFe"),    QStringLiteral("dhEvento"),   QStringLiteral("tpEvento"),
                        QStringLiteral("nSeqEvento"), QStringLiteral("verEvento"), QStringLiteral("detEvento")};
  if (filhosInf != inf) falha(QStringLiteral("infEvento"));
  if (filhosDet != QStringList{QStringLiteral("descEvento"), QStringLiteral("nProt"), QStringLiteral("xJust")})
    falha(QStringLiteral("detEvento"));
  confere(QStringLiteral("idLote"), e.idLote, "[0-9]{1,15}");
  confere(QStringLiteral("cOrgao"), e.cOrgao, "[0-9]{2}");
  confere(QStringLiteral("tpAmb"), e.tpAmb, "1|2");
  confere(QStringLiteral("CNPJ"), e.CNPJ, "[0-9]{14}");
  confere(QStringLiteral("chNFe"), e.chNFe, "[0-9]{44}");
  confere(QStringLiteral("dhEvento"), e.dhEvento,
          "(20[0-9]{2})-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9][-+]"
          "(0[0-9]|1[0-4]):00");
  confere(QStringLiteral("tpEvento"), e.tpEvento, "110111");
  confere(QStringLiteral("nSeqEvento"), e.nSeqEvento, "[1-9][0-9]?");
  confere(QStringLiteral("verEvento"), e.verEvento, "1\\.00");
  confere(QStringLiteral("descEvento"), e.descEvento, "Cancelamento");
  confere(QStringLiteral("nProt"), e.nProt, "[0-9]{15}");
  // xJust: 15 to 255 characters, no blank at either end.
  confere(QStringLiteral("xJust"), e.xJust, "[!-\\x{FF}][ -\\x{FF}]{13,253}[!-\\x{FF}]");
  confere(QStringLiteral("Id"), e.id,
          QStringLiteral("ID%1%2%3").arg(e.tpEvento, e.chNFe, e.nSeqEvento.rightJustified(2, u'0')).toLatin1().constData());
  return e;
}

QByteArray retEnvEvento(const QString& tpAmb, const QString& cOrgao, const char* cStat, const QString& xMotivo,
                        const QByteArray& retEvento = {}) {
  return "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><tpAmb>" +
         tpAmb.toHtmlEscaped().toLatin1() + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" +
         cOrgao.toHtmlEscaped().toLatin1() + "</cOrgao><cStat>" + cStat + "</cStat><xMotivo>" +
         xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo>" + retEvento + "</retEnvEvento>";
}

}  // namespace

QString SimuladorSefaz::proximoProtocolo(const QString& cUF) {
  ++protocolo_;
  return QString::number(cUF.toInt()) + u'3' + QString::number(protocolo_).rightJustified(12, u'0');
}

Resposta SimuladorSefaz::evento(const QByteArray& dados) {
  const QByteArray env = filho(dados, "envEvento");
  if (env.isEmpty())
    return {200, soap("NFeRecepcaoEvento4", retEnvEvento({}, {}, "215", QStringLiteral("Rejeição: Falha no schema XML")))};
  const EventoLido e = lerEvento(env);
  const QString tpAmb = e.tpAmb, cOrgao = e.cOrgao;
  auto lote = [&](const char* cStat, const QString& xMotivo) {
    return Resposta{200, soap("NFeRecepcaoEvento4", retEnvEvento(tpAmb, cOrgao, cStat, xMotivo))};
  };
  if (!e.erro.isEmpty())
    return lote("225", QStringLiteral("Rejeição: Falha no Schema XML do lote de eventos [") + e.erro + u']');

  auto ret = [&](const char* cStat, const QString& xMotivo, const QString& nProt = {}) {
    QByteArray r = "<retEvento versao=\"1.00\"><infEvento><tpAmb>" + tpAmb.toLatin1() + "</tpAmb><verAplic>" +
                   kVerAplic + "</verAplic><cOrgao>" + cOrgao.toLatin1() + "</cOrgao><cStat>" + cStat +
                   "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo><chNFe>" +
                   e.chNFe.toLatin1() + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
                   "<nSeqEvento>" + e.nSeqEvento.toLatin1() + "</nSeqEvento><dhRegEvento>" + agora() + "</dhRegEvento>";
    if (!nProt.isEmpty()) r += "<nProt>" + nProt.toLatin1() + "</nProt>";
    r += "</infEvento></retEvento>";
    return Resposta{200, soap("NFeRecepcaoEvento4",
                              retEnvEvento(tpAmb, cOrgao, "128", QStringLiteral("Lote de Evento Processado"), r))};
  };

  if (!ventara::nfce::verificarAssinaturaElemento(env, "infEvento", "evento").isEmpty())
    return ret("297", QStringLiteral("Rejeição: Assinatura difere do calculado"));
  if (ventara::nfce::digitoChave(e.chNFe.left(43)) != e.chNFe.right(1).toInt())
    return ret("236", QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido"));
  if (e.CNPJ != e.chNFe.mid(6, 14))
    return ret("489", QStringLiteral("Rejeição: CNPJ informado inválido (DV ou zeros)"));
  auto nota = notas_.find(e.chNFe);
  if (nota == notas_.end()) return ret("217", QStringLiteral("Rejeição: NF-e inexistente na base de dados da SEFAZ"));
  if (nota->cancelada) return ret("573", QStringLiteral("Rejeição: Duplicidade de Evento"));
  if (nota->nProt != e.nProt)
    return ret("222", QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado"));
  if (QDateTime::currentSecsSinceEpoch() - nota->autorizadaEm >= prazoCancelamento_)
    return ret("501", QStringLiteral("Rejeição: Prazo de cancelamento superior ao previsto na Legislação"));
  nota->cancelada = true;
  const QString nProt = proximoProtocolo(e.cOrgao);
  gravar();
  return ret("135", QStringLiteral("Evento registrado e vinculado a NF-e"), nProt);
}

}  // namespace sefazsim
