#pragma once
// A payment context for tests: the real sale database, counters, operation log
// and error capture of a demo shop copy; scripted dialogs and authorisations;
// the main-window answers (credit, card, customer search) set by the test, and
// every call the window made recorded.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "support/ScriptedAutorizador.h"
#include "payment/ContextoPagamento.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"
#include "store/Options.h"
#include "support/TestDatabase.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/DemoTemplate.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace ventara::test {


class ContextoFalso : public ContextoPagamento {
 public:
  explicit ContextoFalso(fb::Database& db)
      : db_(db),
        counters_(db),
        erros_(testDir().filePath(QStringLiteral("EPDV.log")), relogio, &dlg),
        log_(db, counters_, relogio, erros_, dlg) {
    log_.setOperador(QStringLiteral("CAIXA"));
    recarregarOpcoes();
    logsAntes_ = todosOsLogs().size();
  }

  // The log lines (TBLOGPDV descriptions) written since this context was made.
  QStringList novosLogs() { return todosOsLogs().mid(logsAntes_); }

  // Sets a column of TBOPCOESGERAIS (`sqlValor` is an SQL literal written by the test).
  void opcao(const QString& coluna, const QString& sqlValor) {
    fb::Transaction tx(db_);
    tx.executeImmediate(QStringLiteral("update TBOPCOESGERAIS set %1 = %2").arg(coluna, sqlValor));
    tx.commit();
    recarregarOpcoes();
  }
  void recarregarOpcoes() {
    fb::Transaction tx(db_);
    opcoes_ = loadGeneralOptions(tx);
    tx.commit();
  }

  // The sale a test pays: terminal "01" (letter "A"), the anonymous customer.
  static EntradaPagamento venda(Decimal bruto, Decimal desconto = {}) {
    EntradaPagamento e;
    e.codVenda = QStringLiteral("A9000077");
    e.vendedor = QStringLiteral("00000000");
    e.nomeVendedor = QString();
    e.bruto = bruto;
    e.desconto = desconto;
    e.caixa = QString::fromLatin1(demo::kTerminal);
    e.letraCaixa = QString::fromLatin1(demo::kTerminalLetter);
    return e;
  }

  // ---- ContextoPagamento ----
  fb::Database& banco() override { return db_; }
  Counters& counters() override { return counters_; }
  const OptionsRow& opcoesGerais() override { return opcoes_; }
  Dialogs& dialogs() override { return dlg; }
  const Clock& clock() override { return relogio; }
  ErrorCapture& erros() override { return erros_; }
  ResultadoAutorizacao autorizar(const QString& titulo) override { return autorizador.Autorizar(titulo); }
  bool addLog(const QString& texto, Decimal ax1, Decimal ax2) override { return log_.addLog(texto, ax1, ax2); }
  bool operadorPodeCancelar() override { return podeCancelar; }
  bool limiteLiberado() override { return limite; }
  void setLimiteLiberado(bool liberado) override { limite = liberado; }
  void setPainelCredito(const QString& texto) override { paineis << texto; }
  bool ratearDesconto(Decimal desconto, Decimal bruto) override {
    rateios.push_back({desconto, bruto});
    return rateioOk;
  }
  void mostrarTroco(const QString& legenda) override { legendas << legenda; }
  void zerarTotal() override { ++zerados; }
  void CancelaCupom() override { ++cancelados; }
  std::optional<ResultadoAnexo> procurarCliente() override { return clienteEscolhido; }
  bool lancarCrediario(const EntradaPagamento&, Decimal valor) override {
    crediarios.push_back(valor);
    return crediarioOk;
  }
  std::optional<Decimal> pagarComCartao(const EntradaPagamento&, const QString& forma, Decimal restante) override {
    cartoes << forma;
    restantesCartao.push_back(restante);
    return cartaoAprovado;
  }

  std::optional<PagamentoCartao> pagarCartao(const EntradaPagamento& venda, const QString& forma, Decimal liquido,
                                            Decimal restante) override {
    if (!cartaoIntegrador) return ContextoPagamento::pagarCartao(venda, forma, liquido, restante);
    cartoes << forma;
    restantesCartao.push_back(restante);
    return cartaoIntegrador(venda, forma, liquido, restante);
  }

  // ---- what the test sets and reads ----
  // The card branch through the Integrador (unset: pagarComCartao's amount).
  std::function<std::optional<PagamentoCartao>(const EntradaPagamento&, const QString&, Decimal, Decimal)>
      cartaoIntegrador;
  ScriptedDialogs dlg;
  TestClock relogio{QDateTime(QDate(2024, 3, 5), QTime(10, 30, 15))};
  ScriptedAutorizador autorizador;
  bool podeCancelar = false;
  bool limite = false;
  QStringList paineis;
  struct Rateio {
    Decimal desconto, bruto;
  };
  std::vector<Rateio> rateios;
  bool rateioOk = true;
  QStringList legendas;
  int zerados = 0;
  int cancelados = 0;
  std::optional<ResultadoAnexo> clienteEscolhido;
  bool crediarioOk = true;
  std::vector<Decimal> crediarios;
  std::optional<Decimal> cartaoAprovado;
  QStringList cartoes;
  std::vector<Decimal> restantesCartao;

 private:
  fb::Database& db_;
  Counters counters_;
  ErrorCapture erros_;
  OperationLog log_;
  OptionsRow opcoes_;
  qsizetype logsAntes_ = 0;

  QStringList todosOsLogs() {
    fb::Transaction tx(db_);
    fb::Statement st(tx, QStringLiteral("select DESCRICAO from TBLOGPDV order by COD"));
    QStringList r;
    for (const fb::Row& row : st.all()) r << row.text(QStringLiteral("DESCRICAO"));
    return r;
  }
};

// Payment rows of a sale, in the order recorded.
struct LinhaPagamento {
  QString forma;
  Decimal valor;
  QString cod, codCaixa, cx, cancelada, vendedor;
  Decimal comissao;
  QDate data;
  QTime hora;
};

inline std::vector<LinhaPagamento> pagamentos(fb::Database& db, const QString& venda = QStringLiteral("A9000077")) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("select * from TBVENDASPAG where venda = :COD order by ID"));
  st.set(QStringLiteral("COD"), venda);
  std::vector<LinhaPagamento> r;
  for (const fb::Row& row : st.all()) {
    LinhaPagamento l;
    l.forma = row.text(QStringLiteral("FORMA"));
    l.valor = row.decimal(QStringLiteral("VALOR"));
    l.cod = row.text(QStringLiteral("COD"));
    l.codCaixa = row.text(QStringLiteral("CODCAIXA"));
    l.cx = row.text(QStringLiteral("CX"));
    l.cancelada = row.text(QStringLiteral("CANCELADA"));
    l.vendedor = row.text(QStringLiteral("VENDEDOR"));
    l.comissao = row.decimal(QStringLiteral("COMISSAO"));
    l.data = row.date(QStringLiteral("DATA"));
    l.hora = row.time(QStringLiteral("HORA"));
    r.push_back(l);
  }
  return r;
}

inline QString pendente(fb::Database& db, const QString& coo) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("select PENDENTE from TBTROCAS where COO = :COO"));
  st.set(QStringLiteral("COO"), coo);
  auto r = st.first();
  return r ? r->text(QStringLiteral("PENDENTE")) : QString();
}

// Makes the next `vezes` payment rows fail inside the database (a trigger
// raising an exception while a sequence is below `vezes`).
inline void falharPagamentos(fb::Database& db, int vezes) {
  fb::Transaction tx(db);
  tx.executeImmediate(QStringLiteral("create exception EX_TESTE_PAG 'falha de teste'"));
  tx.executeImmediate(QStringLiteral("create sequence GEN_TESTE_PAG"));
  tx.commit();
  fb::Transaction tx2(db);
  tx2.executeImmediate(QStringLiteral(
      "create trigger TBVENDASPAG_TESTE for TBVENDASPAG active before insert position 10 as "
      "begin if (gen_id(GEN_TESTE_PAG, 1) <= %1) then exception EX_TESTE_PAG; end").arg(vezes));
  tx2.commit();
}

}  // namespace ventara::test
