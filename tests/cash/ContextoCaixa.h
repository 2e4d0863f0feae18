#pragma once
// A cash context for tests: a copy of the demo shop with its real counters and
// error capture, terminal "01" on 05/03/2024, scripted dialogs, the supervisor
// authorisation either scripted or through the real window (FrmAutoriza), a
// receipt printer that keeps what it was given, and helpers that write the
// rows of a hand-made day.
#include "DemoData.h"
#include "DemoShop.h"
#include "cash/Contexto.h"
#include "common/Clock.h"
#include "payment/Pagamento.h"
#include "payment/ui/JanelaAutorizador.h"
#include "reports/EscPos.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/Options.h"
#include "support/DemoTemplate.h"
#include "support/ScriptedAutorizador.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <memory>
#include <vector>

namespace ventara::test {

inline Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

class ImpressoraFalsa : public cash::ImpressoraRecibo {
 public:
  bool imprimir(const PosDocument& documento, QString* erro) override {
    documentos.push_back(documento);
    if (!ok && erro) *erro = QStringLiteral("Porta COM1 indisponível");
    return ok;
  }
  std::vector<PosDocument> documentos;
  bool ok = true;
};

class ContextoCaixa : public cash::Contexto {
 public:
  explicit ContextoCaixa(fb::Database& db)
      : db_(db), counters_(db), erros_(testDir().filePath(QStringLiteral("EPDV-caixa.log")), relogio, &dlg) {}

  // The authorisation through FrmAutoriza over the demo's users (GERENTE/9999 may authorise).
  void autorizarPelaJanela() {
    operadores_ = std::make_unique<Operadores>(db_, relogio, SegurancaConfig{});
    janela_ = std::make_unique<JanelaAutorizador>(*operadores_, dlg, nullptr);
  }

  fb::Database& banco() override { return db_; }
  Counters& counters() override { return counters_; }
  const Clock& clock() override { return relogio; }
  Dialogs& dialogs() override { return dlg; }
  ErrorCapture& erros() override { return erros_; }
  QString caixa() override { return caixaAtual; }
  QString operador() override { return operadorAtual; }
  int nivelOperador() override { return nivel; }
  bool vendendo() override { return emVenda; }
  QString vendaAtual() override { return venda; }
  ResultadoAutorizacao autorizar(const QString& titulo) override {
    return janela_ ? janela_->Autorizar(titulo) : autorizador.Autorizar(titulo);
  }
  OptionsRow opcoesTerminal() override {
    fb::Transaction tx(db_);
    OptionsRow r = loadTerminalOptions(tx, caixaAtual);
    tx.commit();
    return r;
  }
  QImage logo() override { return {}; }
  QString pastaDados() override { return testDir().path(); }
  cash::ImpressoraRecibo* impressoraRecibo() override { return semImpressora ? nullptr : &impressora; }
  bool abrirMenuFiscal(QWidget*) override {
    ++menusFiscais;
    return menuFiscal;
  }

  ScriptedDialogs dlg;
  TestClock relogio{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0))};
  ScriptedAutorizador autorizador;
  ImpressoraFalsa impressora;
  bool semImpressora = false;
  QString caixaAtual = QString::fromLatin1(demo::kTerminal);
  QString operadorAtual = QString::fromLatin1(demo::kOperatorLogin);
  int nivel = 3;
  bool emVenda = false;
  QString venda;
  bool menuFiscal = false;
  int menusFiscais = 0;

 private:
  fb::Database& db_;
  Counters counters_;
  ErrorCapture erros_;
  std::unique_ptr<Operadores> operadores_;
  std::unique_ptr<JanelaAutorizador> janela_;
};

// ---- a hand-made day ----

inline void executar(fb::Database& db, const QString& sql) {
  fb::Transaction tx(db);
  tx.executeImmediate(sql);
  tx.commit();
}

// A cash row as another program (or an older terminal) left it.
struct LinhaCaixa {
  const char* caixa;
  const char* data;  // yyyy-MM-dd
  const char* descricao;
  const char* tipo;
  const char* conta;
  const char* valor;
  const char* venda = "N";
  const char* codVenda = "";
};

inline void gravarCaixa(fb::Database& db, const LinhaCaixa& l) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("insert into TBCAIXA (COD, CAIXA, DESCRICAO, DATA, HORA, TIPO, CONTA, VALOR, VENDA, "
                                      "CODVENDA) values ('X', :CAIXA, :DESCRICAO, :DATA, '09:00:00', :TIPO, :CONTA, :VALOR, "
                                      ":VENDA, :CODVENDA)"));
  st.set("CAIXA", l.caixa)
      .set("DESCRICAO", l.descricao)
      .set("DATA", QDate::fromString(QString::fromLatin1(l.data), Qt::ISODate))
      .set("TIPO", l.tipo)
      .set("CONTA", l.conta)
      .set("VALOR", dec(l.valor))
      .set("VENDA", l.venda)
      .set("CODVENDA", l.codVenda);
  st.execute();
  tx.commit();
}

// A sale header (net value, cancelled or not) and its payment rows as the
// payment window writes them (the amount applied to the sale).
inline void gravarVenda(fb::Database& db, const QString& cod, const QDate& data, const QString& caixa, Decimal liquido,
                        std::vector<std::pair<QString, Decimal>> pagamentos, bool cancelada = false) {
  fb::Transaction tx(db);
  fb::Statement v(tx, QStringLiteral("insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, VALORLIQUIDO, CANCELADA, "
                                     "CAIXA, DOC_TIPO) values (:COD, :DATA, '10:00:00', '00000001', :L, :L, :C, :CX, 'V')"));
  v.set("COD", cod).set("DATA", data).set("L", liquido).set("C", cancelada ? "S" : "N").set("CX", caixa);
  v.execute();
  auto insere = prepararInsercaoPagamento(tx);
  int n = 0;
  for (const auto& [forma, valor] : pagamentos) {
    LinhaPagamento l;
    l.cod = cod.left(7) + QString::number(n);
    l.codCaixa = QStringLiteral("P%1").arg(cod.right(5)) + QString::number(n++);
    l.quando = QDateTime(data, QTime(10, 0, n));
    l.forma = forma;
    l.venda = cod;
    l.valor = valor;
    l.cx = caixa;
    l.vendedor = QStringLiteral("00000000");
    gravarPagamento(*insere, l);
  }
  tx.commit();
}

inline int64_t contar(fb::Database& db, const QString& sql) {
  fb::Transaction tx(db);
  fb::Statement st(tx, sql);
  return st.first()->at(0).integer;
}

}  // namespace ventara::test
