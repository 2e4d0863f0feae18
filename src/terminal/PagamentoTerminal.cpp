#include "terminal/PagamentoTerminal.h"

#include "common/Paths.h"
#include "terminal/Fechamento.h"

#include "common/Format.h"
#include "store/Counters.h"
#include "store/OperationLog.h"
#include "terminal/Terminal.h"
#include "terminal/Venda.h"

namespace ventara {

PagamentoTerminal::PagamentoTerminal(Terminal& terminal, QWidget* parent) : terminal_(terminal), parent_(parent) {}

QString PagamentoTerminal::pastaDados() { return terminal_.dados().paths().dataDir(); }
GuardaContaCorrente& PagamentoTerminal::guardaConta() { return terminal_.fechamento().guardaConta(); }
void PagamentoTerminal::setCarne(bool carne) { terminal_.caixa().carne = carne; }

fb::Database& PagamentoTerminal::banco() { return terminal_.dados().bdGerente(); }
Counters& PagamentoTerminal::counters() { return terminal_.dados().counters(); }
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

}  // namespace ventara
