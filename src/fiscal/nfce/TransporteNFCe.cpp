#include "fiscal/nfce/TransporteNFCe.h"

#include <curl/curl.h>

#include <QXmlStreamReader>
#include <stdexcept>

namespace ventara::nfce {

namespace {

const char kWsdl[] = "http://www.portalfiscal.inf.br/nfe/wsdl/";

size_t juntar(char* dados, size_t tam, size_t n, void* destino) {
  static_cast<QByteArray*>(destino)->append(dados, qsizetype(tam * n));
  return tam * n;
}

QByteArray envelope(const char* servico, const QByteArray& dados) {
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                           "<nfeDadosMsg xmlns=\"") +
         kWsdl + servico + "\">" + dados + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

QByteArray semDeclaracao(const QByteArray& xml) {
  QByteArray x = xml.trimmed();
  if (x.startsWith("<?xml")) x = x.mid(x.indexOf("?>") + 2).trimmed();
  return x;
}

}  // namespace

EnderecosSefaz enderecosSefaz(bool homologacao) {
  static const EnderecosSefaz tabela[] = {
      // Homologation: Amazonas.
      {QStringLiteral("https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeAutorizacao4"),
       QStringLiteral("https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeStatusServico4"),
       QStringLiteral("https://homnfce.sefaz.am.gov.br/nfce-services/services/RecepcaoEvento4")},
      // Production: Ceará.
      {QStringLiteral("https://nfce.sefaz.ce.gov.br/nfce4/services/NFeAutorizacao4"),
       QStringLiteral("https://nfce.sefaz.ce.gov.br/nfce4/services/NFeStatusServico4"),
       QStringLiteral("https://nfce.sefaz.ce.gov.br/nfce4/services/NFeRecepcaoEvento4")},
  };
  return tabela[homologacao ? 0 : 1];
}

TransporteCurl::TransporteCurl(ConfigTransporte config) : c_(std::move(config)) {
  static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)iniciado;
}

QByteArray TransporteCurl::envelopeAutorizacao(const QByteArray& nfeAssinada, int idLote) {
  const QByteArray envi = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>" +
                          QByteArray::number(idLote) + "</idLote><indSinc>1</indSinc>" + semDeclaracao(nfeAssinada) +
                          "</enviNFe>";
  return envelope("NFeAutorizacao4", envi);
}

QByteArray TransporteCurl::envelopeStatus(bool homologacao, int cUF) {
  const QByteArray cons = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                          QByteArray(homologacao ? "2" : "1") + "</tpAmb><cUF>" + QByteArray::number(cUF) +
                          "</cUF><xServ>STATUS</xServ></consStatServ>";
  return envelope("NFeStatusServico4", cons);
}

RetornoSefaz TransporteCurl::lerRetorno(const QByteArray& resposta) {
  RetornoSefaz r;
  r.resposta = resposta;
  QXmlStreamReader x(resposta);
  bool noProt = false, achou = false;
  qint64 inicioProt = -1;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      const QStringView n = x.name();
      if (n == u"retEnviNFe" || n == u"retConsStatServ" || n == u"retConsSitNFe") achou = true;
      if (n == u"protNFe") inicioProt = x.characterOffset();
      if (n == u"infProt") noProt = true;
      QString* campo = nullptr;
      if (n == u"tpAmb" && !noProt) campo = &r.tpAmb;
      else if (n == u"verAplic" && !noProt) campo = &r.verAplic;
      else if (n == u"cStat") campo = &r.cStat;     // protNFe's, when present, comes last and wins
      else if (n == u"xMotivo") campo = &r.xMotivo;
      else if (n == u"cUF") campo = &r.cUF;
      else if (n == u"cMsg") campo = &r.cMsg;
      else if (n == u"xMsg") campo = &r.xMsg;
      else if (n == u"nRec") campo = &r.nRec;
      else if (n == u"nProt") campo = &r.nProt;
      else if (n == u"dhRecbto" && !noProt) campo = &r.dhRecbto;
      else if (n == u"dhRetorno") campo = &r.dhRecbto;
      else if (n == u"xObs") campo = &r.xObs;
      if (campo) *campo = x.readElementText().trimmed();
    } else if (x.isEndElement() && x.name() == u"protNFe" && inicioProt >= 0) {
      // The element as received: it goes into the authorised note's file.
      const qsizetype ini = resposta.lastIndexOf("<", inicioProt - 1);
      const qsizetype fim = resposta.indexOf("</protNFe>", ini);
      if (ini >= 0 && fim > ini) r.protNFe = resposta.mid(ini, fim - ini + 10);
    }
  }
  if (x.hasError() || !achou || r.cStat.isEmpty())
    throw std::runtime_error("Resposta inválida do serviço da SEFAZ");
  return r;
}

QByteArray TransporteCurl::post(const QString& url, const QString& acao, const QByteArray& corpo) {
  CURL* h = curl_easy_init();
  if (!h) throw std::runtime_error("Falha ao iniciar a comunicação");
  QByteArray resposta;
  char erro[CURL_ERROR_SIZE] = {};
  const QByteArray u = url.toUtf8(), pfx = c_.certificadoPfx.toUtf8(), ca = c_.caBundle.toUtf8();
  QByteArray senha = c_.senha.toUtf8();
  const QByteArray tipo = "Content-Type: application/soap+xml; charset=utf-8; action=\"" + acao.toUtf8() + "\"";
  curl_slist* cab = curl_slist_append(nullptr, tipo.constData());
  curl_easy_setopt(h, CURLOPT_URL, u.constData());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, corpo.constData());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(corpo.size()));
  curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);  // always: there is no setting that turns it off
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
  curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "P12");
  curl_easy_setopt(h, CURLOPT_SSLCERT, pfx.constData());
  curl_easy_setopt(h, CURLOPT_KEYPASSWD, senha.constData());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(c_.timeoutMs));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(c_.timeoutMs));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, juntar);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
  const CURLcode rc = curl_easy_perform(h);
  long http = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &http);
  curl_slist_free_all(cab);
  curl_easy_cleanup(h);
  senha.fill('\0');
  if (rc == CURLE_OPERATION_TIMEDOUT) throw std::runtime_error("Tempo esgotado na comunicação com a SEFAZ");
  if (rc != CURLE_OK)
    throw std::runtime_error(std::string("Falha na comunicação com a SEFAZ: ") +
                             (erro[0] ? erro : curl_easy_strerror(rc)));
  if (http != 200) throw std::runtime_error("A SEFAZ respondeu com erro HTTP " + std::to_string(http));
  return resposta;
}

RetornoSefaz TransporteCurl::autorizar(const QByteArray& nfeAssinada, int idLote) {
  return lerRetorno(post(c_.enderecos.autorizacao, QString::fromLatin1(kWsdl) + QStringLiteral("NFeAutorizacao4/nfeAutorizacaoLote"),
                         envelopeAutorizacao(nfeAssinada, idLote)));
}

RetornoSefaz TransporteCurl::status() {
  return lerRetorno(post(c_.enderecos.status, QString::fromLatin1(kWsdl) + QStringLiteral("NFeStatusServico4/nfeStatusServicoNF"),
                         envelopeStatus(c_.homologacao, c_.cUF)));
}

}  // namespace ventara::nfce

namespace ventara::nfce {

QByteArray TransporteNFCe::enviarEvento(const QByteArray&) {
  throw std::runtime_error("Serviço de eventos da SEFAZ não disponível");
}

QByteArray TransporteCurl::envelopeEvento(const QByteArray& envEvento) {
  return envelope("NFeRecepcaoEvento4", semDeclaracao(envEvento));
}

QByteArray TransporteCurl::enviarEvento(const QByteArray& envEvento) {
  if (c_.enderecos.evento.isEmpty()) throw std::runtime_error("Endereço do serviço de eventos da SEFAZ não configurado");
  return post(c_.enderecos.evento, QString::fromLatin1(kWsdl) + QStringLiteral("NFeRecepcaoEvento4/nfeRecepcaoEvento"),
              envelopeEvento(envEvento));
}

}  // namespace ventara::nfce
