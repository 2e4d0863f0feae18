#include "common/Clock.h"
#include "common/Dialogs.h"
#include "store/Carga.h"
#include "support/TestDatabase.h"
#include "DemoData.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/DemoTemplate.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ventara {
namespace {

using ventara::test::demoTemplate;

int64_t solicita(fb::Database& db) {
  fb::Transaction tx(db);
  return fb::Statement(tx, "select SOLICITA from TBOPCOESGERAIS").first()->integer("SOLICITA", -1);
}

TEST(SolicitarCarga, SomaOTipoEIgnoraErros) {
  auto db = test::freshDatabase(demoTemplate());
  {
    fb::Transaction tx(*db);
    fb::Statement(tx, "update TBOPCOESGERAIS set SOLICITA = 0").execute();
    tx.commit();
  }
  EXPECT_TRUE(solicitarcarga(*db, kCargaEstoque));
  EXPECT_EQ(solicita(*db), 1);
  EXPECT_TRUE(solicitarcarga(*db, kCargaDavPv));
  EXPECT_EQ(solicita(*db), 5);
  EXPECT_FALSE(solicitarcarga(*db, 3));  // not a kind of load
  EXPECT_FALSE(solicitarcarga(*db, -1));
  EXPECT_EQ(solicita(*db), 5);
  {
    fb::Transaction tx(*db);
    fb::Statement(tx, "update TBOPCOESGERAIS set SOLICITA = null").execute();
    tx.commit();
  }
  EXPECT_TRUE(solicitarcarga(*db, kCargaCrediario));
  EXPECT_EQ(solicita(*db), 2);

  // Another transaction holds the row: the request is not made, nothing is thrown.
  {
    fb::Transaction outro(*db);
    fb::Statement(outro, "update TBOPCOESGERAIS set SOLICITA = 40").execute();
    EXPECT_FALSE(solicitarcarga(*db, kCargaEstoque));
    outro.rollback();
  }
  EXPECT_EQ(solicita(*db), 2);

  fb::Database desligado;
  EXPECT_FALSE(solicitarcarga(desligado, kCargaEstoque));
}

TEST(IndicadorCarga, PainelQuatro) {
  auto db = test::freshDatabase(demoTemplate());
  struct Caso {
    const char* carga;
    const char* rcarga;
    const char* esperado;
  };
  const Caso casos[] = {
      {"S", "S", "CARGA PENDENTE"},
      {"S", "N", ""},
      {"s", "S", "CARGA PENDENTE"},
      {"N", "S", "ANTES"},
      {"N", "N", "ANTES"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.carga) + c.rcarga);
    fb::Transaction tx(*db);
    fb::Statement(tx, "update TBOPCOESGERAIS set CARGA = :C").set("C", c.carga).execute();
    fb::Statement(tx, "update TBOPCOES set RCARGA = :R where CAIXA = '01'").set("R", c.rcarga).execute();
    const OptionsRow geral = loadGeneralOptions(tx);
    const OptionsRow terminal = loadTerminalOptions(tx, "01");
    ASSERT_TRUE(terminal.exists());
    EXPECT_EQ(indicadorCarga(geral, terminal, "ANTES"), c.esperado);
  }
}

class Contagem : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::freshDatabase(demoTemplate());
    {
      fb::Transaction tx(*db);
      fb::Statement ins(tx, "insert into TBPRODCARGA (CAIXA, COD, DESCRICAO, QUANT, ATACADO) values (:CX, :COD, :D, 0, 0)");
      ins.set("CX", "01").set("COD", "00000001").set("D", "ARROZ").execute();
      ins.set("CX", "02").set("COD", "00000001").set("D", "ARROZ").execute();
      tx.commit();
    }
    log = test::testDir().filePath(QStringLiteral("EPDV-%1.log").arg(qintptr(this)));
    QFile::remove(log);
    erros = std::make_unique<ErrorCapture>(log, clock, &dialogs);
    vendas = std::make_unique<fb::Transaction>(*db);
    contagem = std::make_unique<ContagemCarga>(*vendas, *erros, "01");
  }
  void TearDown() override {
    contagem.reset();
    vendas.reset();
  }
  // QUANT and ATACADO of a terminal's row, as the back office sees them (committed).
  std::pair<Decimal, Decimal> linha(const char* caixa, const char* cod) {
    fb::Transaction tx(*db);
    fb::Statement q(tx, "select sum(QUANT) Q, sum(ATACADO) A, count(*) N from TBPRODCARGA where CAIXA = :CX and COD = :COD");
    q.set("CX", caixa).set("COD", cod);
    auto r = q.first();
    if (r->integer("N") == 0) return {Decimal::fromInt(-1), Decimal::fromInt(-1)};
    return {r->decimal("Q"), r->decimal("A")};
  }

  std::unique_ptr<fb::Database> db;
  TestClock clock;
  ScriptedDialogs dialogs;
  QString log;
  std::unique_ptr<ErrorCapture> erros;
  std::unique_ptr<fb::Transaction> vendas;
  std::unique_ptr<ContagemCarga> contagem;
};

TEST_F(Contagem, VarejoEAtacadoNaLinhaDoTerminal) {
  EXPECT_TRUE(contagem->contar(true, "00000001", "ARROZ", "NAO", false, Decimal::fromInt(2)));
  EXPECT_TRUE(contagem->contar(true, "00000001", "ARROZ", "", true, Decimal::fromInt(1)));
  EXPECT_TRUE(contagem->contar(true, "00000001", "ARROZ", "", false, Decimal::fromRaw(2500)));  // 0,250
  // Composite products and the shop without loads are not counted.
  EXPECT_TRUE(contagem->contar(true, "00000001", "ARROZ", "SIM", false, Decimal::fromInt(7)));
  EXPECT_TRUE(contagem->contar(false, "00000001", "ARROZ", "", false, Decimal::fromInt(7)));
  // Not visible before the sale is recorded.
  EXPECT_EQ(linha("01", "00000001").first, Decimal());
  vendas->commit();
  EXPECT_EQ(linha("01", "00000001"), std::make_pair(Decimal::fromRaw(22500), Decimal::fromInt(1)));
  EXPECT_EQ(linha("02", "00000001"), std::make_pair(Decimal(), Decimal()));  // another terminal's row
  EXPECT_FALSE(QFile::exists(log));
}

TEST_F(Contagem, VendaDesfeitaDesfazAContagemELinhaNovaECriada) {
  EXPECT_TRUE(contagem->contar(true, "00000001", "ARROZ", "", false, Decimal::fromInt(3)));
  vendas->rollback();  // cancelled sale
  EXPECT_EQ(linha("01", "00000001").first, Decimal());

  // A product of the load without a row for this terminal gets one.
  EXPECT_TRUE(contagem->contar(true, "00000002", QString(80, u'R'), "", true, Decimal::fromInt(4)));
  EXPECT_TRUE(contagem->contar(true, "00000002", "REFRI", "", false, Decimal::fromInt(1)));
  vendas->commit();
  EXPECT_EQ(linha("01", "00000002"), std::make_pair(Decimal::fromInt(1), Decimal::fromInt(4)));
}

TEST_F(Contagem, FalhaVaiAoLogSemJanelaEAVendaSegue) {
  EXPECT_FALSE(contagem->contar(true, "000000011", "X", "", false, Decimal::fromInt(1)));  // no such code width
  EXPECT_TRUE(dialogs.messages().empty());
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(texto.contains("Erro 001")) << texto.toStdString();
  // The next item counts as usual.
  EXPECT_TRUE(contagem->contar(true, "00000001", "ARROZ", "", false, Decimal::fromInt(1)));
  vendas->commit();
  EXPECT_EQ(linha("01", "00000001").first, Decimal::fromInt(1));

  // A database error (a read-only sales transaction cannot write) is caught the same way.
  fb::TxParams ro;
  ro.readOnly = true;
  fb::Transaction leitura(*db, ro);
  ContagemCarga soLeitura(leitura, *erros, "01");
  EXPECT_FALSE(soLeitura.contar(true, "00000001", "ARROZ", "", false, Decimal::fromInt(1)));
  EXPECT_TRUE(dialogs.messages().empty());
}

}  // namespace
}  // namespace ventara
