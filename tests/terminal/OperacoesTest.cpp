// The operations of the program itself on a started terminal: ending it, the
// programs it starts, the operator and the authorisation entry point.
#include "Casa.h"
#include "support/ScriptedAutorizador.h"
#include "store/dbf/Tb001.h"
#include "support/Valores.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

struct Iniciado : ::testing::Test {
  Casa casa;
  Montagem m{casa};
  void SetUp() override {
    ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
    m.dialogs.clear();
  }
  void umItemNaVenda() {
    ItemVenda item;
    item.VENDA = s("A0000001");
    item.PRODUTO = s(demo::kProductNormal);
    m.terminal.itens()->append(item);
    m.caixa.setEstado(EstadoCaixa::Vendendo);
  }
  QString arquivoExecutavel(const QString& nome) {
    QString caminho = casa.home() + u'/' + nome;
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    return caminho;
  }
};

// "Finalizar" (Ctrl+Q) and closing the window: a question outside a sale, nothing during one.
TEST(Finalizacao, EndingAsksOnlyOutsideASale) {
  struct Caso {
    const char* nome;
    EstadoCaixa estado;
    bool comItem;
    int resposta;
    bool pergunta;
    bool encerra;
  } casos[] = {
      {"livre, sim", EstadoCaixa::Livre, false, kMrYes, true, true},
      {"livre, não", EstadoCaixa::Livre, false, kMrNo, true, false},
      {"vendendo com itens", EstadoCaixa::Vendendo, true, kMrYes, false, false},
      {"vendendo sem itens na tabela", EstadoCaixa::Vendendo, false, kMrYes, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Casa casa2;
    Montagem t(casa2);
    ASSERT_EQ(t.iniciar(), Terminal::Inicio::Continuar);
    t.dialogs.clear();
    if (c.comItem) {
      ItemVenda item;
      item.VENDA = s("A0000001");
      t.terminal.itens()->append(item);
    }
    t.caixa.setEstado(c.estado);
    t.dialogs.answerMessage(c.resposta);
    t.terminal.pedirFinalizacao();
    if (c.pergunta) {
      ASSERT_EQ(t.dialogs.messages().size(), 1u);
      EXPECT_EQ(t.dialogs.last()->text(), s("FINALIZANDO O SISTEMA...|Sair do Ventara?|"));
      EXPECT_EQ(t.dialogs.last()->tipo, s("?"));
    } else {
      EXPECT_TRUE(t.dialogs.messages().empty());
    }
    EXPECT_EQ(t.terminal.finalizado(), c.encerra);
    EXPECT_EQ(t.saidas, c.encerra ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(t.dados.bdGerente().isAttached(), !c.encerra);
    if (!c.comItem) {
      EXPECT_EQ(t.caixa.estado(), EstadoCaixa::Livre);
    }
  }
}

TEST_F(Iniciado, KeyQEndsEvenDuringASale) {
  umItemNaVenda();
  m.dialogs.answerMessage(kMrNo);
  m.terminal.teclaQ();
  EXPECT_EQ(m.dialogs.last()->text(), s("Finalizar o sistema?||"));
  EXPECT_FALSE(m.terminal.finalizado());

  m.dialogs.answerMessage(kMrYes);
  m.terminal.teclaQ();
  EXPECT_TRUE(m.terminal.finalizado());
  EXPECT_EQ(m.saidas, std::vector<int>{0});
}

TEST_F(Iniciado, FinalizarOSistemaCommitsDisconnectsAndEndsEvenWhenAStepFails) {
  // Work of the default transaction not yet committed.
  fb::Statement(m.dados.transacao(), s("update TBOPCOES set DESCRICAO = 'FIM' where CAIXA = '01'")).execute();
  std::vector<QString> passos;
  m.terminal.passosFinalizacao().liberarJanelas = [&] {
    passos.push_back(s("janelas"));
    throw std::runtime_error("falhou");
  };
  m.terminal.passosFinalizacao().pararTimers = [&] { passos.push_back(s("timers")); };
  m.terminal.passosFinalizacao().soltarCaptura = [&] { passos.push_back(s("captura")); };

  m.terminal.FinalizarOSistema();
  EXPECT_EQ(passos, (std::vector<QString>{s("janelas"), s("timers"), s("captura")}));
  EXPECT_FALSE(m.dados.bdGerente().isAttached());
  EXPECT_FALSE(m.dados.bdServer().isAttached());
  EXPECT_EQ(m.saidas, std::vector<int>{0});
  m.terminal.FinalizarOSistema();  // once only
  EXPECT_EQ(m.saidas, std::vector<int>{0});

  fb::Database db;
  db.attach(casa.venda());
  fb::Transaction tx(db);
  auto r = fb::Statement(tx, s("select DESCRICAO from TBOPCOES where CAIXA = '01'")).first();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(s("DESCRICAO")), s("FIM"));
}

TEST_F(Iniciado, UpdateAsksWithNoAsDefaultThenStartsTheUpdaterAndEnds) {
  arquivoExecutavel(s("Renovix.exe"));
  m.dialogs.answerMessage(kMrNo);
  m.terminal.Atualizar();
  ASSERT_EQ(m.dialogs.messages().size(), 1u);
  EXPECT_EQ(m.dialogs.last()->text(), s("O PDV será finalizado para a atualização|Deseja realmente fazer isso agora?|"));
  EXPECT_EQ(m.dialogs.last()->padrao, s("2"));
  EXPECT_TRUE(m.programas.iniciados.empty());
  EXPECT_FALSE(m.terminal.finalizado());

  m.dialogs.answerMessage(kMrYes);
  m.terminal.Atualizar();
  ASSERT_EQ(m.programas.iniciados.size(), 1u);
  EXPECT_EQ(m.programas.iniciados[0].first, casa.home() + s("/Renovix.exe"));
  EXPECT_EQ(m.programas.iniciados[0].second, QStringList({s("up"), s("5")}));
  EXPECT_TRUE(m.terminal.finalizado());
}

TEST_F(Iniciado, RemoteSupportAndXmlSenderAreTheProgramsOfTheSettings) {
  m.terminal.IniciarSuporteRemoto();
  EXPECT_EQ(m.dialogs.last()->linha1, s("Suporte remoto não está configurado"));

  casa.ajuste(s("SwH"), s("Suporte"), s(".\\suporte\\acesso.exe"));
  m.terminal.IniciarSuporteRemoto();
  EXPECT_EQ(m.dialogs.last()->linha1, s("Suporte remoto não encontrado"));
  EXPECT_TRUE(m.programas.iniciados.empty());

  QString suporte = arquivoExecutavel(s("acesso.exe"));
  casa.ajuste(s("SwH"), s("Suporte"), s(".\\acesso.exe"));
  m.terminal.IniciarSuporteRemoto();
  ASSERT_EQ(m.programas.iniciados.size(), 1u);
  EXPECT_EQ(m.programas.iniciados[0].first, suporte);
  EXPECT_TRUE(m.programas.iniciados[0].second.isEmpty());

  // The XML sender after the first login: only when set and present.
  m.programas.iniciados.clear();
  m.terminal.aposPrimeiroLogin();
  casa.ajuste(s("SwH"), s("EnviarXmls"), s("C:\\Dorvali\\EnviaXML.exe"));
  m.terminal.aposPrimeiroLogin();
  EXPECT_TRUE(m.programas.iniciados.empty());
  QDir(casa.home()).mkpath(s("Dorvali"));
  QString envio = arquivoExecutavel(s("Dorvali/EnviaXML.exe"));
  m.terminal.aposPrimeiroLogin();
  ASSERT_EQ(m.programas.iniciados.size(), 1u);
  EXPECT_EQ(m.programas.iniciados[0].first, envio);
}

TEST_F(Iniciado, TheLoginTakesTheOperatorAndTheLogRowsCarryIt) {
  m.clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 20, 7)));
  m.terminal.aplicarLogin({s("CAIXA"), 3, false});
  EXPECT_EQ(m.caixa.operadorAtual, s("CAIXA"));
  EXPECT_EQ(m.caixa.nivelOperador, 3);
  EXPECT_FALSE(m.caixa.podeCancelar);
  EXPECT_EQ(m.caixa.sessao(0), s("OPERADOR: CAIXA"));
  EXPECT_EQ(m.caixa.sessao(1), s("05/03/2024"));
  EXPECT_EQ(m.caixa.sessao(2), s("09:20:07"));
  EXPECT_EQ(m.caixa.sessao(3), s("ACESSO: 3"));

  ASSERT_TRUE(m.terminal.addLog(s("VENDA INICIADA A0000001")));
  fb::Transaction tx(m.dados.bdGerente());
  auto r = fb::Statement(tx, s("select USR from TBLOGPDV where DESCRICAO = 'VENDA INICIADA A0000001'")).first();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(s("USR")), s("CAIXA"));

  // The clock panel and the state.
  m.clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 21, 0)));
  m.caixa.setEstado(EstadoCaixa::Vendendo);
  m.terminal.relogio();
  EXPECT_EQ(m.caixa.sessao(2), s("09:21:00"));
  EXPECT_FALSE(m.terminal.podeMudarUsuario());
}

TEST_F(Iniciado, AnAuthorisingSupervisorStandsInUntilTheOperatorIsRestored) {
  ScriptedAutorizador autorizador;
  m.terminal.setAutorizador(&autorizador);
  m.terminal.aplicarLogin({s("CAIXA"), 3, false});

  autorizador.recusar();
  EXPECT_FALSE(m.terminal.Autorizar(s("Autorizar Exclusão do item")).autorizado);
  EXPECT_EQ(m.caixa.operadorAtual, s("CAIXA"));

  autorizador.conceder(s("GERENTE"));
  ASSERT_TRUE(m.terminal.Autorizar(s("Autorizar cancelamento da venda")).autorizado);
  EXPECT_EQ(m.caixa.operadorAtual, s("GERENTE"));
  ASSERT_TRUE(m.terminal.addLog(s("CANC. VENDA A0000002")));
  m.terminal.restaurarOperador();
  EXPECT_EQ(m.caixa.operadorAtual, s("CAIXA"));
  EXPECT_EQ(autorizador.titulos(), QStringList({s("Autorizar Exclusão do item"), s("Autorizar cancelamento da venda")}));

  fb::Transaction tx(m.dados.bdGerente());
  auto r = fb::Statement(tx, s("select USR from TBLOGPDV where DESCRICAO = 'CANC. VENDA A0000002'")).first();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(s("USR")), s("GERENTE"));
}

}  // namespace
