#include "fiscal/integrador/VerificacaoIntegrador.h"

#include "common/Ini.h"
#include "fiscal/integrador/PagamentoIntegrador.h"

#include <memory>

namespace ventara::integrador {

namespace {

struct Teste {
  std::unique_ptr<Cliente> cliente;
  std::unique_ptr<PagamentoIntegrador> pag;
  QString chaveRequisicao;
};

Teste preparar(const Paths& paths, const FiscalSettings& cfg) {
  const IniFile ini(paths.fiscalIni());
  const QString validador = ini.readString(QStringLiteral("MFE"), QStringLiteral("ChaveValidadorTeste"),
                                           QString::fromLatin1(kChaveValidadorTeste));
  Teste t;
  t.chaveRequisicao = ini.readString(QStringLiteral("MFE"), QStringLiteral("ChaveRequisicaoTeste"),
                                     QString::fromLatin1(kChaveRequisicaoTeste));
  t.cliente = std::make_unique<Cliente>(cfg.pastaEntradaIntegrador(paths), cfg.pastaSaidaIntegrador(paths),
                                        cfg.mfe.Timeout);
  t.pag = std::make_unique<PagamentoIntegrador>(*t.cliente, validador, cfg.emitente.CNPJ);
  return t;
}

// The answer as the Integrador gave it: its code and message, then the method's fields.
QString bruta(const Resposta& r) {
  if (!r.recebida) return r.erro;
  QStringList l{r.codigo + QStringLiteral(" - ") + r.mensagem};
  for (const auto& [nome, valor] : r.campos) l << nome + QStringLiteral(": ") + valor;
  for (const auto& [codigo, valor] : r.erros) l << codigo + QStringLiteral(" - ") + valor;
  if (!r.texto.isEmpty() && r.campos.isEmpty()) l << r.texto;
  return l.join(u'\n');
}

}  // namespace

VerificacaoIntegrador::VerificacaoIntegrador(Paths paths, std::function<FiscalSettings()> config)
    : paths_(std::move(paths)), config_(std::move(config)) {}

RespostaVerificacao VerificacaoIntegrador::enviarPagamento(const QString& serial) {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("EnviarPagamento");
  r.param(QStringLiteral("ChaveRequisicao"), t.chaveRequisicao, false, true)
      .param(QStringLiteral("Estabelecimento"), QStringLiteral("10"))
      .param(QStringLiteral("SerialPos"), serial.trimmed())
      .param(QStringLiteral("Cnpj"), config_().emitente.CNPJ)
      .param(QStringLiteral("IcmsBase"), QStringLiteral("3.04"))
      .param(QStringLiteral("ValorTotalVenda"), QStringLiteral("3.04"))
      .param(QStringLiteral("HabilitarMultiplosPagamentos"), booleano(true))
      .param(QStringLiteral("HabilitarControleAntiFraude"), booleano(false))
      .param(QStringLiteral("CodigoMoeda"), QStringLiteral("BRL"))
      .param(QStringLiteral("EmitirCupomNFCE"), booleano(false))
      .param(QStringLiteral("OrigemPagamento"), QStringLiteral("Mesa 1234"));
  const Resposta a = t.pag->enviar(r);
  const QString id = a.campo(QStringLiteral("IdPagamento")).trimmed();
  if (a.aprovada() && !id.isEmpty()) idPagamento_ = id;
  return {QStringLiteral("MFE Enviar Pagamento"), bruta(a)};
}

RespostaVerificacao VerificacaoIntegrador::verificarStatus() {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("VerificarStatusValidador");
  r.param(QStringLiteral("idFila"), QString::number(idFila(idPagamento_)))
      .param(QStringLiteral("cnpj"), config_().emitente.CNPJ);
  const Resposta a = t.pag->enviar(r);
  return {a.aprovada() ? QStringLiteral("ok") : QStringLiteral("Verificar Status Validador"), bruta(a)};
}

RespostaVerificacao VerificacaoIntegrador::enviarStatusPagamento() {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("EnviarStatusPagamento");
  r.param(QStringLiteral("CodigoAutorizacao"), QStringLiteral("20551"))
      .param(QStringLiteral("Bin"), QStringLiteral("123456"))
      .param(QStringLiteral("DonoCartao"), QStringLiteral("TESTE"))
      .param(QStringLiteral("DataExpiracao"), QStringLiteral("01/01"))
      .param(QStringLiteral("InstituicaoFinanceira"), QStringLiteral("STONE"))
      .param(QStringLiteral("Parcelas"), QStringLiteral("1"))
      .param(QStringLiteral("CodigoPagamento"), QStringLiteral("12846"))
      .param(QStringLiteral("ValorPagamento"), QStringLiteral("3.04"))
      .param(QStringLiteral("IdFila"), QString::number(idFila(idPagamento_)))
      .param(QStringLiteral("Tipo"), QStringLiteral("1"))
      .param(QStringLiteral("UltimosQuatroDigitos"), QStringLiteral("1234"));
  return {QStringLiteral("Enviar Status Pagamento"), bruta(t.pag->enviar(r))};
}

RespostaVerificacao VerificacaoIntegrador::respostaFiscal() {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("RespostaFiscal");
  r.param(QStringLiteral("idFila"), QString::number(idFila(idPagamento_)))
      .param(QStringLiteral("ChaveAcesso"), QStringLiteral("35170408723218000186599000113100000279731880"))
      .param(QStringLiteral("Nsu"), QStringLiteral("123456"))
      .param(QStringLiteral("NumerodeAprovacao"), QStringLiteral("20551"))
      .param(QStringLiteral("Bandeira"), QStringLiteral("VISA"))
      .param(QStringLiteral("Adquirente"), QStringLiteral("STONE"))
      .param(QStringLiteral("ImpressaoFiscal"), QStringLiteral("ImpressaoFiscal"))
      .param(QStringLiteral("NumeroDocumento"), QStringLiteral("1234"))
      .param(QStringLiteral("CNPJ"), config_().emitente.CNPJ);
  return {QStringLiteral("Resposta Fiscal"), bruta(t.pag->enviar(r))};
}

}  // namespace ventara::integrador
