#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "store/dbf/Tb001.h"
#include "store/dbf/Tb002.h"
#include "store/dbf/Tb003.h"
#include "store/dbf/Tb005.h"

using namespace ventara;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// Every field with a value of its own, so a field mapped to the wrong member shows.
ItemVenda fullItem(int64_t cod, const char* total) {
  ItemVenda i;
  i.COD = cod;
  i.VENDA = "B0001234";
  i.PRODUTO = "00000042";
  i.DATA = QDate(2024, 5, 17);
  i.PRECO = dec("10.333");
  i.LIQUIDO = dec("8.1");
  i.TOTALBRUTO = dec("20.66");
  i.TOTAL = dec(total);
  i.DESCONTO = dec("4.02");
  i.ITEN = 3;
  i.CANCELADO = "X";
  i.ALICOTA = dec("18");
  i.CANCELADA = "N";
  i.DESCRICAO = "CAFÉ TORRADO E MOÍDO 500G";
  i.BARRAS = "7891234567895";
  i.SITUACAO = "Y";
  i.ALIC = "18";
  i.UND = "KG";
  i.PROMOCAO = "S";
  i.QUANTIDADE = dec("2.125");
  i.ATACADO = "S";
  i.CUSTO = dec("6.5");
  i.CANCEL = "N";
  i.CODGRADE = "00000007";
  i.DESCRAT = dec("0.33");
  return i;
}

void expectSame(const ItemVenda& a, const ItemVenda& b, bool withCancelAndDescrat = true) {
  EXPECT_EQ(a.COD, b.COD);
  EXPECT_EQ(a.VENDA, b.VENDA);
  EXPECT_EQ(a.PRODUTO, b.PRODUTO);
  EXPECT_EQ(a.DATA, b.DATA);
  EXPECT_EQ(a.PRECO, b.PRECO);
  EXPECT_EQ(a.LIQUIDO, b.LIQUIDO);
  EXPECT_EQ(a.TOTALBRUTO, b.TOTALBRUTO);
  EXPECT_EQ(a.TOTAL, b.TOTAL);
  EXPECT_EQ(a.DESCONTO, b.DESCONTO);
  EXPECT_EQ(a.ITEN, b.ITEN);
  EXPECT_EQ(a.CANCELADO, b.CANCELADO);
  EXPECT_EQ(a.ALICOTA, b.ALICOTA);
  EXPECT_EQ(a.CANCELADA, b.CANCELADA);
  EXPECT_EQ(a.DESCRICAO, b.DESCRICAO);
  EXPECT_EQ(a.BARRAS, b.BARRAS);
  EXPECT_EQ(a.SITUACAO, b.SITUACAO);
  EXPECT_EQ(a.ALIC, b.ALIC);
  EXPECT_EQ(a.UND, b.UND);
  EXPECT_EQ(a.PROMOCAO, b.PROMOCAO);
  EXPECT_EQ(a.QUANTIDADE, b.QUANTIDADE);
  EXPECT_EQ(a.ATACADO, b.ATACADO);
  EXPECT_EQ(a.CUSTO, b.CUSTO);
  EXPECT_EQ(a.CODGRADE, b.CODGRADE);
  if (withCancelAndDescrat) {
    EXPECT_EQ(a.CANCEL, b.CANCEL);
    EXPECT_EQ(a.DESCRAT, b.DESCRAT);
  }
}

std::vector<int64_t> cods(const std::vector<ItemVenda>& items) {
  std::vector<int64_t> out;
  for (const ItemVenda& i : items) out.push_back(i.COD);
  return out;
}

class WorkTablesTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString data() const { return tmp.filePath("data"); }
};

TEST_F(WorkTablesTest, CurrentItemsKeepEveryFieldAcrossAReopen) {
  ItemVenda in = fullItem(12345678, "16.98");
  {
    Tb001 t(data());
    EXPECT_EQ(t.append(in), 0);
    EXPECT_EQ(in.row, 0);
  }
  EXPECT_TRUE(QFile::exists(tmp.filePath("data/Tb001.DBF")));
  Tb001 t(data());
  EXPECT_EQ(t.table().openResult(), DbfTable::OpenResult::Opened);
  std::vector<ItemVenda> items = t.itemsByCod();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].row, 0);
  expectSame(items[0], in);

  // Texts longer than their field are cut, never refused.
  ItemVenda longText = fullItem(1, "1");
  longText.DESCRICAO = QString(70, u'Ç');
  longText.ALIC = "17,50S";
  t.append(longText);
  ItemVenda back = *t.findByCod(1);
  EXPECT_EQ(back.DESCRICAO, QString(60, u'Ç'));
  EXPECT_EQ(back.ALIC, "17,50");

  // A figure the field cannot hold is refused and nothing is written.
  ItemVenda huge = fullItem(2, "1");
  huge.TOTAL = Decimal::fromInt(1'000'000'000'000'000);
  EXPECT_THROW(t.append(huge), DbfError);
  EXPECT_EQ(t.count(), 2);
}

TEST_F(WorkTablesTest, CurrentItemsOrdersTotalsAndCancellation) {
  Tb001 t(data());
  // Appended out of code order; two equal totals.
  const std::pair<int64_t, const char*> data[] = {{103, "5.00"}, {101, "12.50"}, {104, "0.99"}, {102, "5.00"}};
  for (auto [cod, total] : data) {
    ItemVenda i = fullItem(cod, total);
    i.PRODUTO = cod == 104 ? "00000099" : "00000042";
    t.append(i);
  }
  EXPECT_EQ(cods(t.itemsByCod()), (std::vector<int64_t>{101, 102, 103, 104}));
  EXPECT_EQ(cods(t.itemsByTotal()), (std::vector<int64_t>{104, 103, 102, 101}));
  EXPECT_EQ(t.activeTotal(), dec("23.49"));
  EXPECT_EQ(t.productQuantity("00000042"), dec("6.375"));
  EXPECT_EQ(t.productQuantity("0000004"), Decimal());

  t.markCancelled(t.findByCod(101)->row);
  EXPECT_EQ(t.findByCod(101)->CANCEL, "S");
  EXPECT_EQ(t.activeTotal(), dec("10.99"));

  t.remove(t.findByCod(102)->row);
  EXPECT_EQ(cods(t.itemsByCod()), (std::vector<int64_t>{101, 103, 104}));
  EXPECT_EQ(cods(t.itemsByTotal()), (std::vector<int64_t>{104, 103, 101}));
  EXPECT_FALSE(t.findByCod(102).has_value());
  EXPECT_EQ(t.activeTotal(), dec("5.99"));

  // Spreading a sale discount rewrites DESCRAT in place.
  ItemVenda smallest = t.itemsByTotal().front();
  smallest.DESCRAT = dec("0.34");
  t.update(smallest);
  EXPECT_EQ(t.findByCod(104)->DESCRAT, dec("0.34"));
  EXPECT_EQ(t.count(), 3);

  t.clear();
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.activeTotal(), Decimal());
}

TEST_F(WorkTablesTest, RestoreTableHasNoCancelNorDescrat) {
  const DbfLayout& l = Tb002::layout();
  EXPECT_EQ(l.indexOf(u"CANCEL"), -1);
  EXPECT_EQ(l.indexOf(u"DESCRAT"), -1);
  EXPECT_EQ(l.indexOf(u"QUANTIDADE"), l.indexOf(u"LIQUIDO") + 1);
  EXPECT_EQ(l.size(), Tb001::layout().size() - 2);

  ItemVenda in = fullItem(7, "3.10");
  ItemVenda other = fullItem(5, "1");
  {
    Tb002 t(data());
    t.append(in);
    t.append(other);
  }
  EXPECT_TRUE(QFile::exists(tmp.filePath("data/Tb002.dbf")));
  Tb002 t(data());
  std::vector<ItemVenda> items = t.itemsByCod();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].COD, 5);
  expectSame(items[1], in, false);
  t.clear();
  EXPECT_EQ(t.count(), 0);
}

TEST_F(WorkTablesTest, InstallmentTableHoldsTheOneAccountBeingSplit) {
  ContaParcelada conta{-1, "00000020", "MARIA CONCEIÇÃO", dec("250.75"), "COMPRA PARCELADA ", 0, "", 31,
                       QDate(2024, 1, 31)};
  {
    Tb003 t(data());
    ContaParcelada first{-1, "00000010", "JOSÉ DA SILVA", dec("100"), "COMPRA PARCELADA ", 0, "", 31, QDate()};
    t.start(first);
    t.start(conta);
    EXPECT_EQ(t.count(), 1);
    conta.PARCELAS = 3;
    conta.TIPO = "CARNE";
    conta.PERIODO = 30;
    t.update(conta);
  }

  Tb003 again(data());
  auto read = again.current();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->row, 0);
  EXPECT_EQ(read->CLIENTE, "00000020");
  EXPECT_EQ(read->NOME, "MARIA CONCEIÇÃO");
  EXPECT_EQ(read->VALOR, dec("250.75"));
  EXPECT_EQ(read->HISTORICO, "COMPRA PARCELADA");  // trailing blank is padding in dBase
  EXPECT_EQ(read->PARCELAS, 3);
  EXPECT_EQ(read->TIPO, "CARNE");
  EXPECT_EQ(read->PERIODO, 30);
  EXPECT_EQ(read->LANCA, QDate(2024, 1, 31));

  // A value too large for its field leaves the account in place.
  ContaParcelada bad = conta;
  bad.PARCELAS = 1'000'000;
  EXPECT_THROW(again.start(bad), DbfError);
  EXPECT_EQ(again.current()->PARCELAS, 3);
  again.clear();
  EXPECT_FALSE(again.current().has_value());
}

TEST_F(WorkTablesTest, CashReportTotalsAreReplacedOnEachReport) {
  {
    Tb005 t(data());
    EXPECT_FALSE(t.read().has_value());
    t.write({dec("150.5"), dec("-20.25"), dec("0"), dec("89.9"), dec("1200"), dec("30.1")});
    t.write({dec("1"), dec("2"), dec("3"), dec("4"), dec("5"), dec("6")});
    EXPECT_EQ(t.table().count(), 1);
    // Totals too large for the report leave the last ones in place.
    EXPECT_THROW(t.write({Decimal::fromInt(1'000'000'000'000'000), {}, {}, {}, {}, {}}), DbfError);
  }
  EXPECT_TRUE(QFile::exists(tmp.filePath("data/Tb005.DBF")));

  Tb005 again(data());
  auto read = again.read();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->DINHEIRO, dec("1"));
  EXPECT_EQ(read->SALDO, dec("2"));
  EXPECT_EQ(read->CHEQUE, dec("3"));
  EXPECT_EQ(read->CARTAO, dec("4"));
  EXPECT_EQ(read->CREDITO, dec("5"));
  EXPECT_EQ(read->DEBITO, dec("6"));
}

}  // namespace
