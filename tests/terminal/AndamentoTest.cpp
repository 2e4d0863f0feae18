// The list of parked sales: the rows listed from a date, their items, deleting
// one, and the window that shows them.
#include "support/Modal.h"
#include "terminal/Andamento.h"
#include "terminal/Casa.h"
#include "terminal/ui/FrmAndamento.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"

#include <QDateEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ventara {
namespace {

const QDate kHoje(2024, 3, 5);

class Andamentos : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = test::freshDatabase(test::demoTemplate());
    fb::Transaction tx(*db_);
    fb::Statement v(tx, QStringLiteral("insert into VENDASA (ID, COD, DATA, NOME, CLIENTE, VALOR, CANCELADA) "
                                       "values (:ID, :COD, :DATA, 'CLEINTE AVULSO', :CLI, :VALOR, :CANC)"));
    // 901: 10 days old with two items; 902: yesterday without items; 903: 181 days
    // old with an item; 904: deleted.
    const struct {
      int id;
      const char* cod;
      int dias;
      const char* cliente;
      const char* valor;
      const char* canc;
    } vendas[] = {{901, "A0000010", 10, "00000000", "19.47", "F"},
                  {902, "A0000012", 1, "00000002", "0", "F"},
                  {903, "A0000003", 181, "00000000", "6.49", "F"},
                  {904, "A0000011", 0, "00000000", "6.49", "S"}};
    for (const auto& r : vendas)
      v.set(QStringLiteral("ID"), r.id)
          .set(QStringLiteral("COD"), r.cod)
          .set(QStringLiteral("DATA"), kHoje.addDays(-r.dias))
          .set(QStringLiteral("CLI"), r.cliente)
          .set(QStringLiteral("VALOR"), *Decimal::parse(QString::fromLatin1(r.valor)))
          .set(QStringLiteral("CANC"), r.canc)
          .execute();
    fb::Statement i(tx, QStringLiteral(
                            "insert into TBVENDASADET (ID_VENDA_ABT, VENDA, PRODUTO, PRECO, QUANTIDADE, "
                            "TOTALBRUTO, TOTAL, UND, PROMOCAO, ITEN) values (:ABT, :VENDA, :PROD, :PRECO, :QTD, "
                            ":TOT, :TOT, :UND, :PROMO, :ITEN)"));
    const struct {
      int abt;
      const char* produto;
      const char* preco;
      const char* qtd;
      const char* total;
      const char* promo;
    } itens[] = {{901, "00000001", "6.49", "2", "12.98", "N"},
                 {901, "99999999", "6.49", "1", "6.49", "S"},
                 {903, "00000001", "6.49", "1", "6.49", "N"},
                 {904, "00000001", "6.49", "1", "6.49", "N"}};
    int n = 0;
    for (const auto& r : itens)
      i.set(QStringLiteral("ABT"), r.abt)
          .set(QStringLiteral("VENDA"), QStringLiteral("X"))
          .set(QStringLiteral("PROD"), r.produto)
          .set(QStringLiteral("PRECO"), *Decimal::parse(QString::fromLatin1(r.preco)))
          .set(QStringLiteral("QTD"), *Decimal::parse(QString::fromLatin1(r.qtd)))
          .set(QStringLiteral("TOT"), *Decimal::parse(QString::fromLatin1(r.total)))
          .set(QStringLiteral("UND"), QStringLiteral("PC"))
          .set(QStringLiteral("PROMO"), r.promo)
          .set(QStringLiteral("ITEN"), ++n)
          .execute();
    tx.commit();
  }

  static QStringList codigos(const std::vector<VendaAndamento>& l) {
    QStringList c;
    for (const auto& v : l) c << v.cod;
    return c;
  }

  std::unique_ptr<fb::Database> db_;
};

TEST_F(Andamentos, ListaDesdeADataComOsItens) {
  Andamento a(*db_);
  EXPECT_EQ(Andamento::dataInicial(kHoje), kHoje.addDays(-180));
  const auto lista = a.listar(Andamento::dataInicial(kHoje));
  EXPECT_EQ(codigos(lista), (QStringList{"A0000012", "A0000010"}));
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1].id, 901);
  EXPECT_EQ(lista[1].valor, Decimal::fromRaw(194700));
  EXPECT_EQ(lista[0].cliente, QStringLiteral("00000002"));
  EXPECT_EQ(codigos(a.listar(kHoje.addDays(-181))), (QStringList{"A0000012", "A0000010", "A0000003"}));
  EXPECT_EQ(a.comItens(Andamento::dataInicial(kHoje)), std::vector<int64_t>{901});

  const auto itens = a.itens(901);
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[0].produto, QStringLiteral("00000001"));
  EXPECT_EQ(itens[0].descricao, QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRAO 1KG"));
  EXPECT_EQ(itens[0].quantidade, Decimal::fromInt(2));
  EXPECT_EQ(itens[0].totalBruto, Decimal::fromRaw(129800));
  EXPECT_EQ(itens[1].descricao, QString());  // product gone
  EXPECT_EQ(itens[1].promocao, QStringLiteral("S"));
  EXPECT_TRUE(a.itens(902).empty());
  EXPECT_TRUE(a.itens(-1).empty());
}

TEST_F(Andamentos, ApagarTiraDaListaEFicaGravado) {
  Andamento a(*db_);
  EXPECT_TRUE(a.apagar(901));
  EXPECT_EQ(codigos(a.listar(Andamento::dataInicial(kHoje))), QStringList{"A0000012"});
  // Committed: another connection sees the mark.
  fb::Database outro;
  outro.attach(db_->path());
  fb::Transaction tx(outro);
  auto r = fb::Statement(tx, QStringLiteral("select CANCELADA from VENDASA where ID = 901")).first();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(QStringLiteral("CANCELADA")), QStringLiteral("S"));
}

TEST_F(Andamentos, BancoPerdidoNaoQuebra) {
  Andamento a(*db_);
  db_->detach();
  EXPECT_FALSE(a.apagar(901));
  EXPECT_THROW(a.listar(kHoje), fb::Error);
}

TEST_F(Andamentos, JanelaMostraEAbreAVendaComItens) {
  ScriptedDialogs dialogs;
  TestClock clock(QDateTime(kHoje, QTime(10, 0)));
  FrmAndamento f(*db_, dialogs, clock);
  f.show();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Ventara - Abrir vendas em andamento"));
  EXPECT_EQ(f.dataInicial()->date(), kHoje.addDays(-180));
  ASSERT_EQ(f.vendas()->rowCount(), 2);
  EXPECT_EQ(f.vendas()->item(0, 0)->text(), QStringLiteral("A0000012"));
  EXPECT_EQ(f.vendas()->item(1, 3)->text(), QStringLiteral("R$ 19,47"));
  EXPECT_EQ(f.vendas()->item(1, 1)->text(), QStringLiteral("24/02/2024"));
  EXPECT_TRUE(f.vendas()->alternatingRowColors());
  EXPECT_EQ(f.vendas()->palette().color(QPalette::AlternateBase), QColor(233, 231, 191));
  // The first (newest) has no items: "&Abrir " disabled.
  EXPECT_EQ(f.itens()->rowCount(), 0);
  EXPECT_FALSE(f.botaoAbrir()->isEnabled());
  f.vendas()->setFocus();
  QTest::keyClick(f.vendas(), Qt::Key_Down);
  EXPECT_TRUE(f.botaoAbrir()->isEnabled());
  ASSERT_EQ(f.itens()->rowCount(), 2);
  EXPECT_EQ(f.itens()->item(0, 1)->text(), QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRAO 1KG"));
  EXPECT_EQ(f.itens()->item(0, 2)->text(), QStringLiteral("R$ 6,49"));
  EXPECT_EQ(f.itens()->item(0, 3)->text(), QStringLiteral("2,000"));
  EXPECT_EQ(f.itens()->item(0, 5)->text(), QStringLiteral("R$ 12,98"));
  // An older date lists the sale of 181 days ago.
  f.dataInicial()->setDate(kHoje.addDays(-200));
  QTest::keyClick(f.dataInicial(), Qt::Key_Return);
  EXPECT_EQ(f.vendas()->rowCount(), 3);
  EXPECT_EQ(f.vendas()->currentRow(), 1);  // the selection stays on the same sale
}

TEST_F(Andamentos, JanelaApagaComConfirmacao) {
  ScriptedDialogs dialogs;
  TestClock clock(QDateTime(kHoje, QTime(10, 0)));
  FrmAndamento f(*db_, dialogs, clock);
  f.vendas()->setCurrentCell(1, 0);
  dialogs.answerMessage(kMrNo);
  f.apagarSelecionada();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].linha1, QStringLiteral("Apagar o Registo?"));
  EXPECT_EQ(dialogs.messages()[0].tipo, QStringLiteral("?"));
  EXPECT_EQ(f.vendas()->rowCount(), 2);
  dialogs.answerMessage(kMrYes);
  f.apagarSelecionada();
  ASSERT_EQ(f.vendas()->rowCount(), 1);
  EXPECT_EQ(f.vendas()->item(0, 0)->text(), QStringLiteral("A0000012"));
}

TEST_F(Andamentos, JanelaEnterAbreEscCancela) {
  ScriptedDialogs dialogs;
  TestClock clock(QDateTime(kHoje, QTime(10, 0)));
  test::quandoModal([](QWidget* w) {
    auto* f = static_cast<FrmAndamento*>(w);
    EXPECT_EQ(f->status()->currentMessage(), QStringLiteral("Selecione o Orçamento desejado e pressione ENTER..."));
    test::tecla(w, Qt::Key_Return);  // no items: nothing
    EXPECT_TRUE(w->isVisible());
    test::tecla(w, Qt::Key_Down);
    test::tecla(w, Qt::Key_Return);
  });
  auto escolhida = FrmAndamento::escolher(*db_, dialogs, clock, nullptr);
  ASSERT_TRUE(escolhida);
  EXPECT_EQ(escolhida->id, 901);
  EXPECT_EQ(escolhida->cod, QStringLiteral("A0000010"));

  test::quandoModal([](QWidget* w) { test::tecla(w, Qt::Key_Escape); });
  EXPECT_FALSE(FrmAndamento::escolher(*db_, dialogs, clock, nullptr));
}

}  // namespace
}  // namespace ventara
