// Supply and withdrawal typed into the real windows: the row and its log line,
// the refusals that keep the window open, the available cash of a withdrawal,
// the supervisor's authorisation through FrmAutoriza, and a row the database
// refuses.
#include "cash/ContextoCaixa.h"
#include "cash/ui/Entradas.h"
#include "cash/ui/FrmReforcoCaixa.h"
#include "support/Operador.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using cash::TipoMovimento;
using test::dec;
using test::Operador;

QString s(const char* t) { return QString::fromUtf8(t); }

struct Linha {
  QString cod, caixa, descricao, tipo, usuario, conta, venda, codVenda;
  QDate data;
  Decimal valor;
};

class Movimento : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::freshDatabase(test::demoTemplate());
    ctx = std::make_unique<test::ContextoCaixa>(*db);
  }

  // Opens the window of `tipo` and runs the operator's keys in it; answers
  // whether a movement was recorded.
  bool digitar(TipoMovimento tipo, const std::function<void(Operador&)>& teclas) {
    Operador op;
    op.esperarJanela(s("frmReforcoCaixa"));
    op.fazer([&] {
      auto* j = static_cast<cash::FrmReforcoCaixa*>(QApplication::activeModalWidget());
      janela = j;
      titulo = j->windowTitle();
      painel = j->painel()->text();
      EXPECT_EQ(QApplication::focusWidget(), j->historico());
    });
    teclas(op);
    op.esperarFechar();
    bool gravado = false;
    QTimer::singleShot(0, [&] { gravado = cash::abrirMovimento(nullptr, *ctx, tipo); });
    EXPECT_TRUE(op.executar()) << op.falha().toStdString() << "\n" << op.destinos().join(u'\n').toStdString();
    return gravado;
  }

  std::vector<Linha> linhas() {
    fb::Transaction tx(*db);
    fb::Statement st(tx, s("select * from TBCAIXA where VENDA = 'N' order by ID"));
    std::vector<Linha> r;
    for (const fb::Row& row : st.all())
      r.push_back({row.text("COD"), row.text("CAIXA"), row.text("DESCRICAO"), row.text("TIPO"), row.text("USER"),
                   row.text("CONTA"), row.text("VENDA"), row.text("CODVENDA"), row.date("DATA"), row.decimal("VALOR")});
    return r;
  }
  QStringList logs(QString* usuario = nullptr, Decimal* ax1 = nullptr) {
    fb::Transaction tx(*db);
    fb::Statement st(tx, s("select * from TBLOGPDV where DESCRICAO starting with 'S' order by COD"));
    QStringList r;
    for (const fb::Row& row : st.all()) {
      r << row.text("DESCRICAO");
      if (usuario) *usuario = row.text("USR");
      if (ax1) *ax1 = row.decimal("AX1");
    }
    return r;
  }

  std::unique_ptr<fb::Database> db;
  std::unique_ptr<test::ContextoCaixa> ctx;
  QPointer<cash::FrmReforcoCaixa> janela;
  QString titulo, painel;
};

TEST_F(Movimento, SuprimentoComCentavosGravaALinhaEOLogJuntos) {
  ctx->venda = s("A0000321");
  const bool ok = digitar(TipoMovimento::Suprimento, [](Operador& op) {
    op.digitar(s("TROCO INICIAL")).tecla(Qt::Key_Return).tecla(Qt::Key_Backspace).digitar(s("150.75"));
    op.tecla(Qt::Key_Return).tecla(Qt::Key_Return);  // to "&Gravar", and press it
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(titulo, s("Dorvali - Reforço de Caixa"));
  EXPECT_EQ(painel, s("Reforço de Caixa"));
  const auto l = linhas();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].descricao, s("TROCO INICIAL"));
  EXPECT_EQ(l[0].valor, dec("150.75"));
  EXPECT_EQ(l[0].conta, s("CREDITO"));
  EXPECT_EQ(l[0].tipo, s("DINHEIRO"));
  EXPECT_EQ(l[0].caixa, s("01"));
  EXPECT_EQ(l[0].usuario, s("CAIXA"));
  EXPECT_EQ(l[0].venda, s("N"));
  EXPECT_EQ(l[0].codVenda, s("A0000321"));
  EXPECT_EQ(l[0].data, QDate(2024, 3, 5));
  EXPECT_EQ(l[0].cod.size(), 8);
  Decimal ax1;
  EXPECT_EQ(logs(nullptr, &ax1), QStringList{s("SUPRIMENTO DE CAIXA ") + l[0].cod});
  EXPECT_EQ(ax1, dec("150.75"));
  EXPECT_TRUE(ctx->autorizador.titulos().isEmpty());  // a supply needs no supervisor
}

// "&Gravar" with what is typed: each refusal names the fault, keeps the window
// open with the focus where the correction goes, and records nothing.
TEST_F(Movimento, GravarRecusaHistoricoVazioEValorQueNaoEMaiorQueZero) {
  struct Caso {
    const char* historico;
    const char* valor;
    const char* mensagem;
    bool focoNoHistorico;
  } casos[] = {
      {"   ", "10", "Informe o histórico do caixa", true},
      {"REFORCO", "", "O valor do movimento dever ser maior que zero...", false},
      {"REFORCO", "0", "O valor do movimento dever ser maior que zero...", false},
      {"REFORCO", "0.00", "O valor do movimento dever ser maior que zero...", false},
      {"REFORCO", "-10", "O valor do movimento dever ser maior que zero...", false},
      {"REFORCO", "-0.50", "O valor do movimento dever ser maior que zero...", false},
  };
  for (TipoMovimento tipo : {TipoMovimento::Suprimento, TipoMovimento::Sangria}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.historico) + "|" + c.valor);
      ctx->dlg.clear();
      bool focoCerto = false;
      const bool ok = digitar(tipo, [&](Operador& op) {
        op.digitar(s(c.historico)).tecla(Qt::Key_Return).tecla(Qt::Key_Backspace).tecla(Qt::Key_Backspace);
        op.tecla(Qt::Key_Backspace).tecla(Qt::Key_Backspace).digitar(s(c.valor)).tecla(Qt::Key_Return);
        op.tecla(Qt::Key_Return);
        op.fazer([&] {
          EXPECT_TRUE(janela && janela->isVisible());
          focoCerto = QApplication::focusWidget() == (c.focoNoHistorico ? janela->historico() : janela->valor());
        });
        op.tecla(Qt::Key_Escape);
      });
      EXPECT_FALSE(ok);
      EXPECT_TRUE(focoCerto);
      EXPECT_EQ(ctx->dlg.firstLines(), QStringList{s(c.mensagem)});
    }
  }
  EXPECT_TRUE(linhas().empty());
  EXPECT_TRUE(logs().isEmpty());
  EXPECT_TRUE(ctx->autorizador.titulos().isEmpty());
}

TEST_F(Movimento, SangriaSoComSaldoEComAutorizacaoDoSupervisorNaJanela) {
  ctx->autorizarPelaJanela();
  // The day's cash: a supply of 100,00 and a sale paid 20,00 in cash and 15,00 by card.
  test::gravarCaixa(*db, {"01", "2024-03-05", "TROCO INICIAL", "DINHEIRO", "CREDITO", "100"});
  test::gravarVenda(*db, s("A9100001"), QDate(2024, 3, 5), s("01"), dec("35"),
                    {{s("DINHEIRO"), dec("20")}, {s("CARTAO CREDITO"), dec("15")}});
  // Cash of another terminal and of another day is not this drawer's.
  test::gravarCaixa(*db, {"02", "2024-03-05", "REFORCO", "DINHEIRO", "CREDITO", "500"});
  test::gravarCaixa(*db, {"01", "2024-03-04", "REFORCO", "DINHEIRO", "CREDITO", "500"});

  auto sangria = [&](const char* valor, const std::function<void(Operador&)>& autorizacao) {
    ctx->dlg.clear();
    return digitar(TipoMovimento::Sangria, [&](Operador& op) {
      op.digitar(s("RECOLHIMENTO")).tecla(Qt::Key_Return).tecla(Qt::Key_Backspace).tecla(Qt::Key_Backspace);
      op.tecla(Qt::Key_Backspace).tecla(Qt::Key_Backspace).digitar(s(valor)).tecla(Qt::Key_Return);
      op.tecla(Qt::Key_Return);
      autorizacao(op);
    });
  };
  // More than the 120,00 in the drawer: refused before any supervisor is asked.
  EXPECT_FALSE(sangria("120.01", [](Operador& op) { op.tecla(Qt::Key_Escape); }));
  EXPECT_EQ(ctx->dlg.firstLines(), QStringList{s("Saldo de caixa insuficiente para realizar essa sangria")});
  EXPECT_EQ(titulo, s("Dorvali - Sangria de Caixa"));
  EXPECT_EQ(painel, s("Sangria de Caixa"));

  // The supervisor's window: a password that may not authorise, then "&Cancelar".
  EXPECT_FALSE(sangria("120", [](Operador& op) {
    op.esperarJanela(s("frmAutoriza")).digitar(s("1234")).tecla(Qt::Key_Return);  // CAIXA may not authorise
    op.tecla(Qt::Key_Escape);                                                      // leaves FrmAutoriza
    op.esperarJanela(s("frmReforcoCaixa")).tecla(Qt::Key_Escape);
  }));
  EXPECT_EQ(ctx->dlg.firstLines(), (QStringList{s("Não autorizado"), s("Sangria não autorizada")}));
  EXPECT_EQ(linhas().size(), 3u);  // the three supplies, nothing more

  // Granted by GERENTE: exactly the cash in the drawer may leave.
  EXPECT_TRUE(sangria("120", [](Operador& op) {
    op.esperarJanela(s("frmAutoriza")).digitar(s("9999")).tecla(Qt::Key_Return);
  }));
  const auto l = linhas();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3].conta, s("DEBITO"));
  EXPECT_EQ(l[3].valor, dec("120"));
  EXPECT_EQ(l[3].usuario, s("CAIXA"));
  QString usuario;
  EXPECT_EQ(logs(&usuario), QStringList{s("SANGRIA DE CAIXA ") + l[3].cod});
  EXPECT_EQ(usuario, s("GERENTE"));  // the supervisor answers for the withdrawal

  // Nothing left in the drawer: not even a cent.
  EXPECT_FALSE(sangria("0.01", [](Operador& op) { op.tecla(Qt::Key_Escape); }));
  EXPECT_EQ(ctx->dlg.firstLines(), QStringList{s("Saldo de caixa insuficiente para realizar essa sangria")});
}

TEST_F(Movimento, LinhaRecusadaPeloBancoNaoGravaNemOLogEAvisa) {
  test::executar(*db, s("alter table TBCAIXA add constraint CK_TESTE_CAIXA check (VALOR < 1000)"));
  const bool ok = digitar(TipoMovimento::Suprimento, [](Operador& op) {
    op.digitar(s("REFORCO")).tecla(Qt::Key_Return).tecla(Qt::Key_Backspace).tecla(Qt::Key_Backspace);
    op.tecla(Qt::Key_Backspace).tecla(Qt::Key_Backspace).digitar(s("2500")).tecla(Qt::Key_Return).tecla(Qt::Key_Return);
    op.fazer([] {}).tecla(Qt::Key_Escape);  // the window stayed open with what was typed
  });
  EXPECT_FALSE(ok);
  ASSERT_NE(ctx->dlg.last(), nullptr);
  EXPECT_EQ(ctx->dlg.last()->linha1, s("O movimento de caixa não foi gravado"));
  EXPECT_EQ(ctx->dlg.last()->linha3, s("ERRO N°: 0007"));
  EXPECT_EQ(test::contar(*db, s("select count(*) from TBCAIXA where DATA = '2024-03-05'")), 0);
  EXPECT_TRUE(logs().isEmpty());  // the log line went back with the row
  QFile epdv(test::testDir().filePath(s("EPDV-caixa.log")));
  ASSERT_TRUE(epdv.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(epdv.readAll()).contains(s("Erro 0007 -     0,00 T: DINHEIRO C: CREDITO")));
}

}  // namespace
}  // namespace ventara
