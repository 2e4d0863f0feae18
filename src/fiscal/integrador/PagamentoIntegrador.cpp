/*
 * Sends card-payment requests to the "VFP-e" component. Every request starts from requisicao(),
 * which puts the validator key, marked secret, in the constructor. enviar keeps each answer in
 * ultima_, and ConsultarPagamentoMFE keeps the card data in dados_. Results come back as text: an
 * id, or one of kErro, kOk and kRejeicao.
 */
#include "fiscal/integrador/PagamentoIntegrador.h"

#include <QRandomGenerator>

namespace ventara::integrador {

namespace {
// Each letter is 'A' plus 0 to quantas-1 from the system generator: 25 gives A to Y, 26 gives A to
// Z.
QString letras(int n, int quantas) {
  QString s;
  for (int i = 0; i < n; ++i) s += QChar(u'A' + int(QRandomGenerator::system()->bounded(quantas)));
  return s;
}
// Only a whole number that fits in 64 bits counts: " 12 " passes, while "", "12.5" and "abc" fail.
bool inteiro(const QString& s) {
  bool ok = false;
  s.trimmed().toLongLong(&ok);
  return ok;
}
}  // namespace

QString GerarSerialPOS() { return QStringLiteral("PDV-") + letras(4, 25); }
QString propostaSerialTeste() { return QStringLiteral("POS-") + letras(8, 26); }

// " 42 " gives 42; text that is not a number, or one too large for an int, gives 0.
int idFila(const QString& idPagamento) {
  bool ok = false;
  const int v = idPagamento.trimmed().toInt(&ok);
  return ok ? v : 0;
}

Requisicao PagamentoIntegrador::requisicao(const char* metodo) const {
  Requisicao r;
  r.componente = QString::fromLatin1(kComponentePagamento);
  r.metodo = QString::fromLatin1(metodo);
  r.construtor.append({QStringLiteral("chaveAcessoValidador"), chaveValidador_, false, true});
  return r;
}

// ultima_ is overwritten on every exchange, failed ones included.
Resposta PagamentoIntegrador::enviar(Requisicao r) {
  ultima_ = cliente_.enviar(r);
  return ultima_;
}

QString PagamentoIntegrador::EnviarPagamentoMFE(const QString& chaveRequisicao, const QString& estabelecimento,
                                                const QString& serialPos, Decimal icmsBase, Decimal valorTotal,
                                                QString* mensagem) {
  Requisicao r = requisicao("EnviarPagamento");
  // Only ChaveRequisicao is secret. Both amounts carry two decimals, and the remaining flags are
  // fixed.
  r.param(QStringLiteral("ChaveRequisicao"), chaveRequisicao, false, true)
      .param(QStringLiteral("Estabelecimento"), estabelecimento)
      .param(QStringLiteral("SerialPos"), serialPos)
      .param(QStringLiteral("Cnpj"), cnpj_)
      .param(QStringLiteral("IcmsBase"), icmsBase.toString(2))
      .param(QStringLiteral("ValorTotalVenda"), valorTotal.toString(2))
      .param(QStringLiteral("HabilitarMultiplosPagamentos"), booleano(true))
      .param(QStringLiteral("HabilitarControleAntiFraude"), booleano(false))
      .param(QStringLiteral("CodigoMoeda"), QStringLiteral("BRL"))
      .param(QStringLiteral("EmitirCupomNFCE"), booleano(false))
      .param(QStringLiteral("OrigemPagamento"), QStringLiteral("Venda"));
  const Resposta a = enviar(r);
  const QString id = a.campo(QString::fromLatin1(campo::kIdPagamento)).trimmed();
  // Success needs both approval and a non-empty IdPagamento.
  if (a.aprovada() && !id.isEmpty()) return id;
  if (mensagem) {
    QString m = a.mensagemOperador();
    // If the answer was approved but carried no id, the Mensagem field explains it better than
    // mensagemOperador. A null mensagem skips all of this.
    if (a.aprovada()) m = a.campo(QString::fromLatin1(campo::kMensagem)).trimmed();
    *mensagem = QStringLiteral("Erro pagamento: ") + m;
  }
  return QString::fromLatin1(kErro);
}

QString PagamentoIntegrador::ConsultarPagamentoMFE(const QString& idPagamento) {
  Requisicao r = requisicao("VerificarStatusValidador");
  // An id that is not a number goes out as idFila 0.
  r.param(QStringLiteral("idFila"), QString::number(idFila(idPagamento)))
      .param(QStringLiteral("cnpj"), cnpj_);
  const Resposta a = enviar(r);
  const QString autorizacao = a.campo(QString::fromLatin1(campo::kCodigoAutorizacao)).trimmed();
  // Approval is not checked: any received answer with a whole-number CodigoAutorizacao gives "OK".
  // On "Rejeicao", dados_ keeps the previous payment's data.
  if (!a.recebida || !inteiro(autorizacao)) return QString::fromLatin1(kRejeicao);
  auto c = [&](const char* n) { return a.campo(QString::fromLatin1(n)).trimmed(); };
  // The order follows DadosCartao: titular comes from DonoCartao, validade from DataExpiracao, and
  // valor from ValorPagamento.
  dados_ = {autorizacao, c(campo::kBin), c(campo::kDonoCartao), c(campo::kDataExpiracao),
            c(campo::kInstituicaoFinanceira), c(campo::kParcelas), c(campo::kValorPagamento), c(campo::kTipo)};
  return QString::fromLatin1(kOk);
}

QString PagamentoIntegrador::EnviarRespostaFiscal(const QString& idPagamento, const QString& chaveAcesso,
                                                  const QString& numeroDocumento, const QString& adquirente,
                                                  const QString& bandeira, const QString& autorizacao,
                                                  const QString& bin, const QString& impressaoFiscal) {
  Requisicao r = requisicao("RespostaFiscal");
  r.param(QStringLiteral("idFila"), QString::number(idFila(idPagamento)))
      .param(QStringLiteral("ChaveAcesso"), chaveAcesso)
      .param(QStringLiteral("Nsu"), bin)
      .param(QStringLiteral("NumerodeAprovacao"), autorizacao)
      .param(QStringLiteral("Bandeira"), bandeira)
      .param(QStringLiteral("Adquirente"), adquirente)
      .param(QStringLiteral("ImpressaoFiscal"), impressaoFiscal, true)
      .param(QStringLiteral("NumeroDocumento"), numeroDocumento)
      .param(QStringLiteral("CNPJ"), cnpj_);
  const Resposta a = enviar(r);
  if (!a.aprovada()) return QString::fromLatin1(kErro);
  QString id = a.campo(QString::fromLatin1(campo::kIdRespostaFiscal)).trimmed();
  // Falls back to Resposta's bare text when there is no IdRespostaFiscal field.
  if (id.isEmpty()) id = a.texto;
  bool ok = false;
  const qint64 v = id.toLongLong(&ok);
  // "17" and "017" give "17", while "0", "-3" and "abc" give "ERRO".
  return ok && v > 0 ? QString::number(v) : QString::fromLatin1(kErro);
}

QString PagamentoIntegrador::EnviarRespostaFiscalPendente(const QString& idPagamento, const QString& chaveAcesso,
                                                          const QString& numeroDocumento, const QString& adquirente,
                                                          const QString& bandeira, const QString& autorizacao,
                                                          const QString& bin) {
  // Sends the literal text "ImpressaoFiscal" in CDATA where the printed receipt would go.
  return EnviarRespostaFiscal(idPagamento, chaveAcesso, numeroDocumento, adquirente, bandeira, autorizacao, bin,
                              QStringLiteral("ImpressaoFiscal"));
}

}  // namespace ventara::integrador
