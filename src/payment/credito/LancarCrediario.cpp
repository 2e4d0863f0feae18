#include "payment/credito/LancarCrediario.h"

#include "common/Dialogs.h"
#include "common/Text.h"
#include "store/ErrorCapture.h"

namespace ventara {

namespace {

bool lancarNaContaCorrente(ContextoCrediario& ctx, const DadosCrediario& venda, Decimal valor) {
  Dialogs& d = ctx.dialogs();
  std::optional<Decimal> saldo;
  try {
    fb::Transaction tx(ctx.banco());
    saldo = saldoContaCorrente(tx, venda.cliente);
    tx.commit();
  } catch (const fb::Error& e) {
    ctx.erros().captureSilently(QStringLiteral("Conta corrente"), QString::fromUtf8(e.what()));
    saldo.reset();  // told to the operator below
  }
  if (!saldo) {
    d.aviso(QStringLiteral("Erro ao abrir tabela de clientes"));
    return false;
  }
  switch (LancarNaConta(ctx, venda, QStringLiteral("COMPRA REALIZADA"), *saldo, QStringLiteral("DEBITO"), valor)) {
    case ResultadoConta::Lancado:
      return true;
    case ResultadoConta::Repetido:
      // The debit of a moment ago is not posted twice; this amount is not taken
      // either, so the payment never records an amount the account did not get.
      d.aviso(QStringLiteral("ATENÇÃO"), QStringLiteral("Lançamento na CONTA CORRENTE já realizado"),
              QStringLiteral("Aguarde 5 segundos e tente novamente"));
      return false;
    case ResultadoConta::Erro:
      break;
  }
  d.aviso(QStringLiteral("ATENÇÃO"), QStringLiteral("Erro ao lançar na CONTA CORRENTE"));
  return false;
}

}  // namespace

bool lancarCrediario(ContextoCrediario& ctx, const DadosCrediario& venda, Decimal valor,
                     const JanelaParcelas& janela) {
  Dialogs& d = ctx.dialogs();
  ctx.setCarne(false);  // the booklet is only for installments of kind "CARNE" of this amount
  if (valor <= Decimal()) {
    d.aviso(QStringLiteral("Atenção!"), QStringLiteral("Valor inválido no recebimento"));
    return false;
  }
  if (contaCorrente(venda.tipoCliente)) return lancarNaContaCorrente(ctx, venda, valor);

  const QString unica = upperCase(ctx.opcoesGerais().text(QStringLiteral("PARCELAUNICA")).trimmed());
  if (unica != QLatin1String("N")) {
    if (lancarParcelaUnica(ctx, venda, valor)) return true;
    d.aviso(QStringLiteral("ATENÇÃO"), QStringLiteral("Erro ao lançar no CREDIÁRIO"));
    return false;
  }

  if (!janela) {
    // A program without the installment window cannot take this amount.
    d.aviso(QStringLiteral("ATENÇÃO"), QStringLiteral("Erro ao lançar no CREDIÁRIO"),
            QStringLiteral("Parcelamento indisponível neste terminal"));
    return false;
  }
  LancaConta conta(ctx, venda, valor);
  if (!conta.abrir()) return false;
  return janela(conta);
}

}  // namespace ventara
