#include "payment/Autorizacao.h"
#include "payment/Operadores.h"
#include "payment/Seguranca.h"
#include "support/TestDatabase.h"
#include "support/TestClock.h"

#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

namespace ventara {
namespace {

struct Usuario {
  const char *cod, *nome, *senha;
  int acesso;
  const char *ecf, *limite;
};

// CAIXA: operator; GERENTE: supervisor with an upper-case password; FISCAL: supervisor
// with a lower-case password; AJUDANTE: may not authorise.
const Usuario kUsuarios[] = {
    {"000001", "CAIXA", "1234", 3, "N", "N"},
    {"000002", "GERENTE", "ABC9", 1, "S", "S"},
    {"000003", "FISCAL", "xyz7", 2, "N", "S"},
    {"000004", "AJUDANTE", "5555", 3, "N", "N"},
};

QString bancoUsuarios() {
  return test::templateDatabase(QStringLiteral("usuarios"), [](fb::Database& db) {
    fb::Transaction tx(db);
    fb::Statement st(tx, QStringLiteral(
                             "insert into TBUSER (COD, NOME, SENHA, ACESSO, ECF, LIMITE) "
                             "values (:COD, :NOME, :SENHA, :ACESSO, :ECF, :LIMITE)"));
    for (const Usuario& u : kUsuarios) {
      st.set("COD", u.cod).set("NOME", u.nome).set("SENHA", u.senha).set("ACESSO", u.acesso);
      st.set("ECF", u.ecf).set("LIMITE", u.limite).execute();
    }
    tx.commit();
  });
}

const QString kSegredo = QStringLiteral("segredo-da-loja");
const QString kSenhaServico = QStringLiteral("mfes2024");

class OperadoresTest : public ::testing::Test {
 protected:
  void SetUp() override { db = test::freshDatabase(bancoUsuarios()); }
  Operadores operadores(SegurancaConfig config) { return Operadores(*db, clock, std::move(config)); }
  static const QString& hashServico() {
    static const QString h = Operadores::hashSenhaServico(kSenhaServico);
    return h;
  }

  std::unique_ptr<fb::Database> db;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0))};
};

TEST_F(OperadoresTest, Login) {
  using S = ResultadoLogin::Status;
  struct Caso {
    const char *nome, *senha;
    S status;
    int nivel = 0;
    bool podeCancelar = false;
  } casos[] = {
      {"CAIXA", "1234", S::Ok, 3, false},
      {"GERENTE", "ABC9", S::Ok, 1, true},
      {"caixa", "1234", S::UsuarioNaoCadastrado},   // the name is matched exactly
      {"CAIXA ", "1234", S::UsuarioNaoCadastrado},  // ... trailing blanks included
      {"NINGUEM", "1234", S::UsuarioNaoCadastrado},
      {"", "", S::UsuarioNaoCadastrado},
      {"CAIXA", "4321", S::SenhaIncorreta},
      {"GERENTE", "abc9", S::SenhaIncorreta},  // compared as stored
      {"CAIXA", "1234 ", S::SenhaIncorreta},
      {"CAIXA", "", S::SenhaIncorreta},
  };
  Operadores ops = operadores({});
  for (const Caso& c : casos) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.nome, c.senha).toStdString());
    ResultadoLogin r = ops.login(c.nome, c.senha);
    EXPECT_EQ(r.status, c.status);
    if (c.status == S::Ok) {
      EXPECT_EQ(r.operador.nome, c.nome);
      EXPECT_EQ(r.operador.nivel, c.nivel);
      EXPECT_EQ(r.operador.podeCancelar, c.podeCancelar);
    }
  }
}

TEST_F(OperadoresTest, Autorizacao) {
  const QString hoje = Operadores::codigoDiario(QDate(2024, 3, 5), kSegredo);
  const QString amanha = Operadores::codigoDiario(QDate(2024, 3, 6), kSegredo);
  ASSERT_NE(hoje, amanha);
  const QString servico = QStringLiteral("Para alterar configurações do MFE, fale com o suporte");
  struct Caso {
    QString titulo, senha;
    bool autorizado = false;
    QString supervisor = {}, linha2 = {};
  } casos[] = {
      {"AUTORIZAR DESCONTO", "abc9", true, "GERENTE"},  // typed lower, stored upper
      {"AUTORIZAR DESCONTO", "ABC9", true, "GERENTE"},
      {"Autorizar venda sem limite", "xyz7", true, "FISCAL"},  // found as typed
      {"Autorizar venda sem limite", "XYZ7", false},
      {"Autorizar cancelamento da venda", "5555", false},  // LIMITE "N"
      {"Autorizar cancelamento da venda", "1234", false},
      {"Autorizar Exclusão do item", "0000", false},
      {"Autorizar Exclusão do item", "", false},
      {"AUTORIZAR DESCONTO", hoje, true, ""},  // the daily code names no user
      {"AUTORIZAR DESCONTO", amanha, false},
      {"Configurar", kSenhaServico, true, ""},
      {"Configurar", kSenhaServico.toUpper(), false, "", servico},
      {"Configurar", "abc9", false, "", servico},  // a supervisor does not configure the MFE
      {"Configurar", hoje, false, "", servico},
      {"Configurar", "", false, "", servico},
  };
  Operadores ops = operadores({hashServico(), kSegredo});
  for (const Caso& c : casos) {
    SCOPED_TRACE((c.titulo + u'/' + c.senha).toStdString());
    ResultadoAutorizacao r = ops.autorizar(c.titulo, c.senha);
    EXPECT_EQ(r.autorizado, c.autorizado);
    EXPECT_EQ(r.supervisor, c.supervisor);
    EXPECT_EQ(r.linha1, c.autorizado ? QString() : QStringLiteral("Não autorizado"));
    EXPECT_EQ(r.linha2, c.linha2);
  }
}

TEST_F(OperadoresTest, WithoutSettingsTheServicePasswordAndTheDailyCodeAreOff) {
  Operadores ops = operadores({});
  EXPECT_TRUE(Operadores::codigoDiario(clock.today(), "").isEmpty());
  EXPECT_FALSE(ops.autorizar("AUTORIZAR DESCONTO", Operadores::codigoDiario(clock.today(), kSegredo)).autorizado);
  EXPECT_FALSE(ops.autorizar("Configurar", "").autorizado);
  EXPECT_FALSE(ops.autorizar("Configurar", kSenhaServico).autorizado);
  EXPECT_TRUE(ops.autorizar("AUTORIZAR DESCONTO", "abc9").autorizado);
}

TEST_F(OperadoresTest, DailyCodeHoldsAllDayAndChangesAtMidnight) {
  Operadores ops = operadores({{}, kSegredo});
  const QString codigo = Operadores::codigoDiario(QDate(2024, 3, 5), kSegredo);
  clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)));
  EXPECT_TRUE(ops.autorizar("AUTORIZAR DESCONTO", codigo).autorizado);
  clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
  EXPECT_TRUE(ops.autorizar("AUTORIZAR DESCONTO", codigo).autorizado);
  clock.advance(1000);
  EXPECT_FALSE(ops.autorizar("AUTORIZAR DESCONTO", codigo).autorizado);
  EXPECT_TRUE(ops.autorizar("AUTORIZAR DESCONTO", Operadores::codigoDiario(clock.today(), kSegredo)).autorizado);
}

TEST(CodigoDiario, FourDigitsFromTheHmacOfTheDate) {
  // Every terminal derives the same code: HMAC-SHA256(secret, "yyyy-MM-dd"), dynamic
  // truncation, modulo 10 000.
  QSet<QString> vistos;
  for (QDate d(2024, 1, 1); d < QDate(2024, 3, 1); d = d.addDays(1)) {
    QByteArray mac = QMessageAuthenticationCode::hash(d.toString("yyyy-MM-dd").toLatin1(),
                                                      kSegredo.toUtf8(), QCryptographicHash::Sha256);
    int o = mac.back() & 0x0f;
    uint32_t v = (uint32_t(uchar(mac[o]) & 0x7f) << 24) | (uint32_t(uchar(mac[o + 1])) << 16) |
                 (uint32_t(uchar(mac[o + 2])) << 8) | uint32_t(uchar(mac[o + 3]));
    const QString codigo = Operadores::codigoDiario(d, kSegredo);
    EXPECT_EQ(codigo, QString::number(v % 10000).rightJustified(4, '0')) << d.toString().toStdString();
    EXPECT_EQ(Operadores::codigoDiario(d, "outro segredo").size(), 4);
    vistos.insert(codigo);
  }
  EXPECT_GT(vistos.size(), 50);  // it really changes from day to day
}

TEST(SenhaServico, SaltedPbkdf2Hash) {
  const QString h1 = Operadores::hashSenhaServico("abcd1234");
  const QString h2 = Operadores::hashSenhaServico("abcd1234");
  EXPECT_TRUE(h1.startsWith("pbkdf2-sha256$"));
  EXPECT_NE(h1, h2);  // salted
  EXPECT_FALSE(h1.contains("abcd1234"));
  EXPECT_TRUE(Operadores::confereSenhaServico(h1, "abcd1234"));
  EXPECT_TRUE(Operadores::confereSenhaServico(h2, "abcd1234"));
  EXPECT_FALSE(Operadores::confereSenhaServico(h1, "abcd1235"));
  EXPECT_FALSE(Operadores::confereSenhaServico(h1, ""));

  // Known answer: PBKDF2-HMAC-SHA256("password", "salt", 1 iteration, 32 bytes).
  const QString hashHex = "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
  EXPECT_TRUE(Operadores::confereSenhaServico("pbkdf2-sha256$1$73616c74$" + hashHex, "password"));
  for (const QString& bad : {QString(), QString("password"), "pbkdf2-sha1$1$73616c74$" + hashHex,
                            "pbkdf2-sha256$0$73616c74$" + hashHex,
                            "pbkdf2-sha256$999999999$73616c74$" + hashHex,
                            "pbkdf2-sha256$x$73616c74$" + hashHex, "pbkdf2-sha256$1$$" + hashHex,
                            "pbkdf2-sha256$1$73616c74$" + hashHex.left(60),
                            "pbkdf2-sha256$1$73616c74$" + hashHex + "$00"}) {
    EXPECT_FALSE(Operadores::confereSenhaServico(bad, "password")) << bad.toStdString();
  }
}

TEST(Seguranca, ReadsTheSettingsSection) {
  IniFile ini(QString{});
  EXPECT_TRUE(lerSeguranca(ini).senhaServicoHash.isEmpty());
  EXPECT_TRUE(lerSeguranca(ini).segredoCodigoDiario.isEmpty());
  ini.setText("[Outra]\nSenhaServico=nao\n[seguranca]\nSenhaServico=pbkdf2-sha256$1$aa$bb\n"
              "SegredoCodigoDiario=loja 1\n");
  SegurancaConfig c = lerSeguranca(ini);
  EXPECT_EQ(c.senhaServicoHash, "pbkdf2-sha256$1$aa$bb");
  EXPECT_EQ(c.segredoCodigoDiario, "loja 1");
}

TEST(OperadorTemporario, StandsInForTheOperatorAndPutsItBack) {
  QString operador = "CAIXA";
  {
    OperadorTemporario t(operador, "GERENTE");
    EXPECT_EQ(operador, "GERENTE");
  }
  EXPECT_EQ(operador, "CAIXA");
  {
    OperadorTemporario t(operador, "");  // daily code: no user to stand in
    EXPECT_EQ(operador, "CAIXA");
    operador = "OUTRO";
  }
  EXPECT_EQ(operador, "CAIXA");
}

}  // namespace
}  // namespace ventara
