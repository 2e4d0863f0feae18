/*
 * Checks and records a supply or a withdrawal. gravar validates the history and the amount and,
 * for a withdrawal, the cash in the drawer and a supervisor's authorisation, in that order. It
 * stops at the first failure with the field for the focus saved through parar. When every check
 * passes, LancarNoCaixa writes the TBCAIXA row and its log line in one transaction, and codigo_
 * keeps the code of the row recorded.
 */
#include "cash/ReforcoCaixa.h"

#include "cash/Apuracao.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"
#include "store/firebird/Firebird.h"

namespace ventara::cash {

// Any type other than Sangria gets the supply texts.
QString legendaMovimento(TipoMovimento tipo) {
  return tipo == TipoMovimento::Sangria ? QStringLiteral("Dorvali - Sangria de Caixa")
                                        : QStringLiteral("Dorvali - Reforço de Caixa");
}

QString tituloMovimento(TipoMovimento tipo) {
  return tipo == TipoMovimento::Sangria ? QStringLiteral("Sangria de Caixa") : QStringLiteral("Reforço de Caixa");
}

ReforcoCaixa::ReforcoCaixa(Contexto& ctx, TipoMovimento tipo) : ctx_(ctx), tipo_(tipo) {}

// Every stop returns through parar, so foco() names the field for the window to focus. A
// withdrawal reads the database and asks for an authorisation before anything is written.
ReforcoCaixa::Resultado ReforcoCaixa::gravar(const QString& historico, const QString& valorDigitado) {
  Dialogs& dlg = ctx_.dialogs();
  // 1. The history.
  if (historico.trimmed().isEmpty()) {
    dlg.aviso(QStringLiteral("Informe o histórico do caixa"));
    return parar(Campo::Historico);
  }
  // 2. The amount: greater than zero (a minus sign is a negative amount, not a typing mistake).
  const QString texto = valorDigitado.trimmed();
  const QString naoPositivo = QStringLiteral("O valor do movimento dever ser maior que zero...");
  // The minus sign is caught before parsing, so "-5" gets the same "greater than zero" message as
  // "0" instead of a parse message.
  if (texto.startsWith(u'-')) {
    dlg.aviso(naoPositivo);
    return parar(Campo::Valor);
  }
  const ValorDigitado lido = lerValorDigitado(texto);
  // A text that cannot be read shows the two reasons lerValorDigitado gives.
  if (!lido) {
    dlg.aviso(lido.motivo1, lido.motivo2);
    return parar(Campo::Valor);
  }
  const Decimal valor = *lido.valor;
  // Zero is refused too, e.g. "0,00", with the same message as a negative amount.
  if (valor <= Decimal()) {
    dlg.aviso(naoPositivo);
    return parar(Campo::Valor);
  }
  const QString operador = ctx_.operador();
  // The log line is written under the operator, or under the supervisor who authorised a
  // withdrawal when one is named.
  QString usuarioLog = operador;
  if (tipo_ == TipoMovimento::Sangria) {
    // 3. The cash in the drawer, counted as the cash window counts it.
    Decimal disponivel;
    try {
      fb::Transaction tx(ctx_.banco(), fb::TxParams{.readOnly = true});
      // The balance is read for this terminal and today only, whichever date the consult window
      // shows.
      disponivel = dinheiroEmCaixa(tx, ctx_.caixa(), ctx_.clock().today());
      tx.commit();
    } catch (const fb::Error& e) {
      ctx_.erros().captureSilently(QStringLiteral("Saldo do caixa na sangria"), e.message());
      dlg.aviso(QStringLiteral("Não foi possível ler o saldo do caixa"), e.message().left(120));
      return parar(Campo::Valor);
    }
    // Withdrawing exactly what is in the drawer passes: 100 out of 100 is allowed.
    if (valor > disponivel) {
      dlg.aviso(QStringLiteral("Saldo de caixa insuficiente para realizar essa sangria"));
      return parar(Campo::Valor);
    }
    // 4. Money leaves the drawer only with a supervisor's word.
    const ResultadoAutorizacao aut = ctx_.autorizar(QString::fromLatin1(kAutorizarSangria));
    if (!aut.autorizado) {
      dlg.aviso(QStringLiteral("Sangria não autorizada"), QStringLiteral("Nada foi registrado no caixa"));
      return parar(Campo::Valor);
    }
    if (!aut.supervisor.isEmpty()) usuarioLog = aut.supervisor;
  }
  LancamentoCaixa l;
  l.historico = historico.trimmed();
  // The account follows the type; tipo and venda keep their defaults, "DINHEIRO" and "N".
  l.conta = QString::fromLatin1(tipo_ == TipoMovimento::Sangria ? kDebito : kCredito);
  l.valor = valor;
  // The failure was already captured inside LancarNoCaixa; here the operator only gets the error
  // number, and the focus goes back to the amount.
  if (!LancarNoCaixa(l, usuarioLog)) {
    dlg.aviso(QStringLiteral("O movimento de caixa não foi gravado"), QStringLiteral("Tente novamente ou informe o código abaixo ao suporte"),
              QStringLiteral("ERRO N°: 0007"));
    return parar(Campo::Valor);
  }
  return Resultado::Gravado;
}

// codigo_ is cleared first and set only after the commit, so after a failure codigoGravado() is
// empty. The time is read once, so DATA and HORA agree.
bool ReforcoCaixa::LancarNoCaixa(const LancamentoCaixa& l, const QString& usuarioLog) {
  codigo_.clear();
  const QDateTime agora = ctx_.clock().now();
  // The current sale code is read once and used both for CODVENDA and for the error text.
  const QString venda = ctx_.vendaAtual().trimmed();
  try {
    fb::Transaction tx(ctx_.banco());
    // Any exception rolls the transaction back before it is rethrown to the outer handler, so no
    // half-written row or log line stays open.
    try {
      const QString cod = ctx_.counters().ProximoCodigo(QStringLiteral("caixa"), 8);
      ctx_.erros().setFormAtual(placeText(QStringLiteral("frmPrincipal"), QStringLiteral(" - Gravar  qrCaixa em LancarNoCaixa()")));
      fb::Statement st(tx, QStringLiteral(
                               "insert into TBCAIXA (COD, CAIXA, DESCRICAO, DATA, HORA, TIPO, \"USER\", CONTA, CODVENDA, "
                               "VALOR, VENDA) values (:COD, :CAIXA, :DESCRICAO, :DATA, :HORA, :TIPO, :USR, :CONTA, "
                               ":CODVENDA, :VALOR, :VENDA)"));
      // Texts are cut to their column widths: terminal 8, description 40, type 15, user 8, sale
      // flag 1. The time loses its milliseconds and the amount is rounded to 2 decimals. USER is
      // quoted in the SQL but bound as USR.
      st.set(QStringLiteral("COD"), cod)
          .set(QStringLiteral("CAIXA"), ctx_.caixa().left(8))
          .set(QStringLiteral("DESCRICAO"), l.historico.left(40))
          .set(QStringLiteral("DATA"), agora.date())
          .set(QStringLiteral("HORA"), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()))
          .set(QStringLiteral("TIPO"), l.tipo.left(15))
          .set(QStringLiteral("USR"), ctx_.operador().left(8))
          .set(QStringLiteral("CONTA"), l.conta)
          .set(QStringLiteral("VALOR"), l.valor.rounded(2))
          .set(QStringLiteral("VENDA"), l.venda.left(1));
      // Without a current sale, CODVENDA is written as null instead of an empty string.
      if (venda.isEmpty()) st.setNull(QStringLiteral("CODVENDA"));
      else st.set(QStringLiteral("CODVENDA"), venda.left(8));
      st.execute();
      // The log text follows the account: DEBITO logs a withdrawal and any other account logs a
      // supply, each followed by the new code.
      const bool debito = l.conta == QLatin1String(kDebito);
      OperationLog::addLog(tx, ctx_.counters(), ctx_.clock(), usuarioLog,
                           (debito ? QStringLiteral("SANGRIA DE CAIXA ") : QStringLiteral("SUPRIMENTO DE CAIXA ")) + cod,
                           l.valor.rounded(2));
      tx.commit();
      codigo_ = cod;
      return true;
    } catch (...) {
      tx.rollbackNoThrow();
      throw;
    }
  } catch (const std::exception& e) {
    // The sale code read as a number (a code that is not one reads 0).
    const Decimal numero = Decimal::parse(venda).value_or(Decimal());
    ctx_.erros().captureSilently(QStringLiteral("Erro 0007 - ") + formatPrintf(u"%8.2f", numero) + QStringLiteral(" T: ") +
                                     l.tipo + QStringLiteral(" C: ") + l.conta,
                                 QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace ventara::cash
