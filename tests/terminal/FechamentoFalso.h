#pragma once
// Doubles for the closing of a sale: a payment window that pays the net amount with the given rows, each recorded as
// the real window records it (one committed TBVENDASPAG row). Shared by the
// closing tests and benchmark.
#include "fiscal/EnvioCFe.h"
#include "payment/Pagamento.h"
#include "store/firebird/Firebird.h"
#include "terminal/Fechamento.h"
#include "terminal/JanelasVenda.h"
#include "terminal/PagamentoTerminal.h"
#include "terminal/Terminal.h"
#include "support/ProgressoEmMemoria.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ventara::test {

// The payment window's double: pays the net amount with the given rows, each
// recorded as the window records it (one committed TBVENDASPAG row).
struct PagamentoFalso : JanelasFechamento {
  fb::Database* banco = nullptr;
  std::vector<std::pair<QString, Decimal>> formas{{QStringLiteral("DINHEIRO"), Decimal()}};  // 0 = the rest
  bool concluir = true;
  std::optional<VendedorEscolhido> vendedor;
  int pagamentos = 0, vendedores = 0, extratos = 0, crediarios = 0;
  EntradaPagamento ultima;
  ProgressoEmMemoria progressoCFe;
  std::function<void()> aoPagar, aoImprimir;  // run as the window closes with "OK" / while the extract prints

  bool pagamento(const EntradaPagamento& e, ValoresPagamento& v) override {
    ++pagamentos;
    ultima = e;
    const Decimal liquido = e.bruto - e.desconto;
    Decimal pago;
    fb::Transaction tx(*banco);
    int n = 0;
    const auto insere = prepararInsercaoPagamento(tx);
    for (const auto& [forma, valor] : formas) {
      const Decimal x = valor.isZero() ? liquido - pago : valor;
      LinhaPagamento l;
      l.cod = QString::number(++n + 1000 * pagamentos).rightJustified(8, u'0');
      l.codCaixa = l.cod;
      l.quando = QDateTime::currentDateTime();
      l.forma = forma;
      l.venda = e.codVenda;
      l.valor = x;
      l.cx = QStringLiteral("A");
      l.vendedor = e.vendedor;
      gravarPagamento(*insere, l);
      pago += x;
      v.ultimaFormaRecebida = forma;
      if (forma != QLatin1String("DINHEIRO")) v.formaVenda = forma;
    }
    tx.commit();
    v.descontoVenda = e.desconto;
    v.trocoVenda = pago > liquido ? pago - liquido : Decimal();
    v.pagamentoIniciado = true;
    if (concluir && aoPagar) aoPagar();
    return concluir;
  }
  std::optional<VendedorEscolhido> escolherVendedor() override {
    ++vendedores;
    return vendedor;
  }
  ProgressoCFe& progresso() override { return progressoCFe; }
  void imprimirExtrato(const SatRetorno& venda) override {
    ++extratos;
    extrato = venda.documento;
    if (aoImprimir) aoImprimir();
  }
  QByteArray extrato;  // the document the last extract was printed from
  void imprimirCrediario(const QString&) override { ++crediarios; }
};

// The payment window's session itself, without its window, as the terminal runs
// it: cash for the net amount, received and concluded (the operator's Enter on
// "DINHEIRO"). `aoPagar` runs as the session ends concluded.
struct PagamentoEmDinheiro : PagamentoFalso {
  Terminal* terminal = nullptr;
  bool pagamento(const EntradaPagamento& e, ValoresPagamento& v) override {
    ++pagamentos;
    PagamentoTerminal contexto(*terminal);
    FechaVenda sessao(contexto, e, v);
    sessao.abrir();
    const bool pago = sessao.sairForma(QStringLiteral("DINHEIRO")) &&
                      sessao.receber() == Recebimento::Concluido && sessao.concluida();
    if (pago && aoPagar) aoPagar();
    return pago;
  }
};

}  // namespace ventara::test
