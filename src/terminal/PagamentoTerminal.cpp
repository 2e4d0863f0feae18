#include "terminal/PagamentoTerminal.h"

#include "common/Paths.h"
#include "terminal/Fechamento.h"

#include "fiscal/EnvioCFe.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/nfce/ImpressaoFiscalNFCe.h"
#include "fiscal/FiscalSettings.h"
#include "payment/Cartoes.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "terminal/DispositivoFiscal.h"

#include "common/Format.h"
#include "store/Counters.h"
#include "store/OperationLog.h"
#include "terminal/Terminal.h"
#include "terminal/Venda.h"

#include <stdexcept>

namespace ventara {

PagamentoTerminal::PagamentoTerminal(Terminal& terminal, QWidget* parent) : terminal_(terminal), parent_(parent) {}

QString PagamentoTerminal::pastaDados() { return terminal_.dados().paths().dataDir(); }
GuardaContaCorrente& PagamentoTerminal::guardaConta() { return terminal_.fechamento().guardaConta(); }
void PagamentoTerminal::setCarne(bool carne) { terminal_.caixa().carne = carne; }

fb::Database& PagamentoTerminal::banco() { return terminal_.dados().bdGerente(); }
Counters& PagamentoTerminal::counters() { return terminal_.dados().counters(); }
fb::Preparador PagamentoTerminal::leituras() {
  DataModule& dados = terminal_.dados();
  return [&dados](const QString& sql) -> fb::Statement& { return dados.preparado(sql); };
}
fb::Preparados* PagamentoTerminal::pagamentos() { return &terminal_.dados().pagamentos(); }
const OptionsRow& PagamentoTerminal::opcoesGerais() { return terminal_.opcoesGerais(); }
Dialogs& PagamentoTerminal::dialogs() { return terminal_.dialogs(); }
const Clock& PagamentoTerminal::clock() { return terminal_.clock(); }
ErrorCapture& PagamentoTerminal::erros() { return terminal_.dados().erros(); }

ResultadoAutorizacao PagamentoTerminal::autorizar(const QString& titulo) {
  ResultadoAutorizacao r = terminal_.Autorizar(titulo);
  terminal_.restaurarOperador();
  return r;
}

bool PagamentoTerminal::addLog(const QString& texto, Decimal ax1, Decimal ax2) {
  return terminal_.addLog(texto, ax1, ax2);
}

bool PagamentoTerminal::operadorPodeCancelar() { return terminal_.caixa().podeCancelar; }
bool PagamentoTerminal::limiteLiberado() { return terminal_.caixa().limiteLiberado; }
void PagamentoTerminal::setLimiteLiberado(bool liberado) { terminal_.caixa().limiteLiberado = liberado; }

void PagamentoTerminal::setPainelCredito(const QString& texto) {
  Caixa& c = terminal_.caixa();
  c.setIndicador(Caixa::kPainelCredito, texto);
}

bool PagamentoTerminal::ratearDesconto(Decimal desconto, Decimal bruto) {
  return terminal_.venda().RatearDesconto(desconto, bruto);
}

void PagamentoTerminal::mostrarTroco(const QString& legenda) { terminal_.caixa().mostrarTroco(legenda); }

void PagamentoTerminal::zerarTotal() {
  Caixa& c = terminal_.caixa();
  c.setTotalVenda(Decimal());
}

void PagamentoTerminal::CancelaCupom() { terminal_.venda().CancelaCupom(); }

std::optional<ResultadoAnexo> PagamentoTerminal::procurarCliente() {
  if (!procurar_) return std::nullopt;
  const std::optional<QString> codigo = procurar_();
  if (!codigo || codigo->isEmpty()) return std::nullopt;
  ResultadoAnexo r = AbrirClientePagamento(terminal_.dados().transacao(), terminal_.dialogs(), *codigo);
  terminal_.caixa().aplicarCliente(r);
  return r;
}

bool PagamentoTerminal::lancarCrediario(const EntradaPagamento& venda, Decimal valor) {
  return ventara::lancarCrediario(static_cast<ContextoCrediario&>(*this), venda, valor, janelaParcelas_);
}

std::optional<Decimal> PagamentoTerminal::pagarComCartao(const EntradaPagamento&, const QString&, Decimal) {
  terminal_.dialogs().aviso(QStringLiteral("Pagamento com cartão não disponível neste terminal"),
                            QStringLiteral("Escolha outra forma de pagamento"));
  return std::nullopt;
}

std::optional<PagamentoCartao> PagamentoTerminal::pagarCartao(const EntradaPagamento& venda, const QString& forma,
                                                              Decimal liquido, Decimal restante) {
  DispositivoFiscal& fiscal = terminal_.fiscal();
  integrador::Cliente* cliente = fiscal.integrador();
  if (!cliente || !janelaCartao()) return ContextoPagamento::pagarCartao(venda, forma, liquido, restante);
  const FiscalSettings& cfg = fiscal.configuracao();
  integrador::PagamentoIntegrador pag(*cliente, cfg.emitente.CA, cfg.emitente.CNPJ);
  return janelaCartao()(banco(), dialogs(), pag, forma, venda.bruto, liquido, restante);
}

int enviarRespostasFiscaisDaVenda(DispositivoFiscal& fiscal, const Paths& paths, fb::Database& banco,
                                  ProgressoCFe& progresso, const QString& codVenda, const QString& chave,
                                  const QString& numero, const QByteArray& xml, const QString& falha) {
  integrador::Cliente* cliente = fiscal.integrador();
  progresso.adicionar(QStringLiteral("Enviardo resposta fiscal"));
  int falhas = 0;
  try {
    if (!cliente) throw std::runtime_error("no Integrador");
    QString impressao;
    if (const std::optional<DocumentoCFe> d = lerDocumentoCFe(xml)) {
      const ExtratoCFe extrato(ExtratoConfig::from(fiscal.configuracao(), &paths), &paths);
      impressao = extrato.texto(*d).join(QLatin1Char('\n'));
    } else if (const std::optional<QString> t = nfce::impressaoFiscalNFCe(
                   xml, ExtratoConfig::from(fiscal.configuracao(), &paths))) {
      impressao = *t;  // an NFC-e: its DANFE
    }
    const FiscalSettings& cfg = fiscal.configuracao();
    integrador::PagamentoIntegrador pag(*cliente, cfg.emitente.CA, cfg.emitente.CNPJ);
    falhas = enviarRespostasFiscais(banco, pag, codVenda, chave, numero, impressao);
  } catch (const std::exception&) {
    falhas = 1;  // what was not sent stays pending for the list
  }
  if (falhas > 0) progresso.adicionar(falha);
  return falhas;
}

void avisarCartoesDaVendaExcluida(fb::Database& banco, Dialogs& dialogs, const QString& codVenda) {
  std::vector<RespostaPendente> cartoes;
  try {
    cartoes = cartoesDaVenda(banco, codVenda);
  } catch (const std::exception&) {
    return;  // unreadable: the deletion that follows fails the same way and keeps the rows
  }
  avisarEstornoCartoes(dialogs, cartoes);
}

}  // namespace ventara
