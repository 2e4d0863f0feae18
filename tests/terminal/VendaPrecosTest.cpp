// Pricing of one item without a database: the five price rules, the item
// total, the tax code, the barcode of the row, the typed quantity and the line
// of the item list.
#include "common/Format.h"
#include "terminal/Precos.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

using namespace ventara;

namespace {

using ventara::test::d;

ProdutoVenda produto(const char* preco) {
  ProdutoVenda p;
  p.COD = QStringLiteral("00000001");
  p.DESCRICAO = QStringLiteral("ARROZ");
  p.PRECO = d(preco);
  p.PRECO_C = d("4.00");
  p.PRECOPOM = d("3.50");
  p.PROMOCAO = QStringLiteral("N");
  p.icmsVazio = false;
  return p;
}

const QDate kHoje(2024, 3, 5);

struct CasoPreco {
  const char* nome;
  const char* preco;
  const char* quantidade;
  const char* desejado;
  bool atacado;
  const char* promocao;  // "S" valid until kHoje, "V" expired yesterday, "N"
  const char* trucar;
  bool leitor;
  // expected
  const char* valor;
  const char* desconto;
  const char* total;
  const char* desejadoDepois;
  bool acima;
};

class Precos : public ::testing::TestWithParam<CasoPreco> {};

TEST_P(Precos, RegrasDoPreco) {
  const CasoPreco& c = GetParam();
  ProdutoVenda p = produto(c.preco);
  if (QLatin1String(c.promocao) != QLatin1String("N")) {
    p.PROMOCAO = QStringLiteral("S");
    p.VALIPROM = QLatin1String(c.promocao) == QLatin1String("S") ? kHoje : kHoje.addDays(-1);
  }
  const PrecoItem r = calcularPreco(p, d(c.quantidade), d(c.desejado), c.atacado, kHoje,
                                    QString::fromLatin1(c.trucar), c.leitor);
  EXPECT_EQ(r.precoDesejadoAcima, c.acima);
  if (c.acima) return;
  EXPECT_EQ(r.valor, d(c.valor));
  EXPECT_EQ(r.desconto, d(c.desconto));
  EXPECT_EQ(r.total, d(c.total));
  EXPECT_EQ(r.precoDesejado, d(c.desejadoDepois));
  EXPECT_EQ(r.atacado, c.atacado && !c.leitor);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Precos,
    ::testing::Values(
        CasoPreco{"normal", "10.00", "2", "0", false, "N", "S", false, "10", "0", "20", "0", false},
        CasoPreco{"truncaPreco", "2.999", "1", "0", false, "N", "S", false, "2.99", "0", "2.99", "0", false},
        CasoPreco{"arredondaPreco", "2.999", "1", "0", false, "N", "N", false, "3", "0", "3", "0", false},
        CasoPreco{"tercos", "0.333", "3", "0", false, "N", "S", false, "0.33", "0", "0.99", "0", false},
        CasoPreco{"pesoABNT", "5.98", "0.125", "0", false, "N", "S", false, "5.98", "0", "0.75", "0", false},
        CasoPreco{"desejado", "10.00", "2", "8", false, "N", "S", false, "10", "4", "16", "0", false},
        CasoPreco{"desejadoIgual", "10.00", "1", "10", false, "N", "S", false, "10", "0", "10", "0", false},
        CasoPreco{"desejadoAcima", "10.00", "1", "12", false, "N", "S", false, "", "", "", "", true},
        CasoPreco{"promocaoGuardaDesejado", "10.00", "2", "8", false, "S", "S", false, "3.5", "0", "7", "8",
                  false},
        CasoPreco{"promocaoVencida", "10.00", "1", "0", false, "V", "S", false, "10", "0", "10", "0", false},
        CasoPreco{"atacado", "10.00", "2", "0", true, "S", "S", false, "4", "0", "8", "0", false},
        CasoPreco{"atacadoDesejado", "10.00", "2", "3.10", true, "N", "S", false, "3.1", "0", "6.2", "0", false},
        CasoPreco{"leitorSemAtacado", "10.00", "1", "0", true, "N", "S", true, "10", "0", "10", "0", false}),
    [](const ::testing::TestParamInfo<CasoPreco>& i) { return std::string(i.param.nome); });

TEST(Precos, LeituraFalhaDaPromocaoUsaPrecoEGuardaDesejado) {
  ProdutoVenda p = produto("10.00");
  p.promocaoLegivel = false;
  const PrecoItem r = calcularPreco(p, d("1"), d("8"), false, kHoje, u"S");
  EXPECT_EQ(r.valor, d("10"));
  EXPECT_EQ(r.desconto, Decimal());
  EXPECT_EQ(r.precoDesejado, d("8"));
}

TEST(Precos, CodigoDaAliquota) {
  struct {
    const char* servico;
    const char* st;
    const char* icms;
    const char* issqn;
    const char* esperado;
  } casos[] = {
      {"N", "060", "18", "0", "FF"}, {"N", " 060 ", "18", "0", "FF"}, {"N", "040", "18", "0", "II"},
      {"N", "041", "18", "0", "NN"}, {"N", "000", "0", "0", "FF"},    {"N", "000", "18", "0", "18"},
      {"N", "020", "7.5", "0", "7,5"}, {"S", "060", "18", "5", "5S"},  {"S", "000", "0", "2.5", "2,5S"},
  };
  for (const auto& c : casos) {
    ProdutoVenda p = produto("1");
    p.SERVICO = QString::fromLatin1(c.servico);
    p.SIT_TRIBUTARIA = QString::fromLatin1(c.st);
    p.ICMS = d(c.icms);
    p.ISSQN = d(c.issqn);
    EXPECT_EQ(codigoAliquota(p), QString::fromUtf8(c.esperado)) << c.st << " " << c.icms;
  }
}

TEST(Precos, BarrasDoItem) {
  ProdutoVenda p = produto("1");
  p.BARRAS = QStringLiteral("7891234000019");
  EXPECT_EQ(barrasItem(p), QStringLiteral("7891234000019"));
  p.BARRAS = QStringLiteral("AB123");
  EXPECT_EQ(barrasItem(p), QStringLiteral("00000000  123"));
  p.BARRAS.clear();
  EXPECT_EQ(barrasItem(p), QStringLiteral("0000000000000"));
  p.barrasLegivel = false;
  EXPECT_EQ(barrasItem(p), QStringLiteral("0000000000000").left(5) + QStringLiteral("00000001"));
}

TEST(Precos, QuantidadeDigitada) {
  struct {
    const char* texto;
    const char* esperado;  // nullptr = not a number
  } casos[] = {{"3", "3"},     {"1.5", "1.5"}, {"1,5", "1.5"}, {"150", "150"}, {"0,125", "0.125"},
               {"1-5", nullptr}, {"-5", "5"},  {"", nullptr},  {",", nullptr}, {"1,2,3", nullptr},
               {"1,2345", nullptr}, {"9999999999", nullptr}, {"١٢", nullptr}};
  for (const auto& c : casos) {
    auto q = lerQuantidade(QString::fromUtf8(c.texto));
    if (!c.esperado) {
      EXPECT_FALSE(q.has_value()) << c.texto;
    } else {
      ASSERT_TRUE(q.has_value()) << c.texto;
      EXPECT_EQ(*q, d(c.esperado)) << c.texto;
    }
  }
}

TEST(Precos, TextoCurtoEFormaDaLinha) {
  EXPECT_EQ(textoCurto(d("2")), QStringLiteral("2"));
  EXPECT_EQ(textoCurto(d("1.5")), QStringLiteral("1,5"));
  EXPECT_EQ(textoCurto(d("0.125")), QStringLiteral("0,125"));
  EXPECT_EQ(linhaItem(1, u"ARROZ BRANCO", d("5.49"), d("2"), d("10.98")),
            QStringLiteral("001 ARROZ BRANCO                              5,49   2,00   10,98"));
  // A description longer than 38 characters is cut.
  const QString l = linhaItem(12, QString(50, u'X'), d("1"), d("1"), d("1"));
  EXPECT_EQ(l.size(), 3 + 1 + 38 + 8 + 7 + 1 + 7);
  EXPECT_TRUE(l.startsWith(QStringLiteral("012 ") + QString(38, u'X') + u' '));
}

}  // namespace

namespace {

// The device's item value: quantity (4 places) × unit price (2 places), exact,
// rounded to cents with an exact half going to the even cent.
int64_t centavosDoEquipamento(Decimal q, Decimal u) {
  const __int128 p = __int128(q.raw()) * (u.raw() / 100);  // units of 10^-6
  int64_t c = int64_t(p / 10000);
  const int64_t resto = int64_t(p % 10000);
  if (resto > 5000 || (resto == 5000 && c % 2 == 1)) ++c;
  return c;
}

}  // namespace

TEST(Precos, QuantidadeDaEtiquetaDaOValorImpresso) {
  struct Caso {
    const char* valor;
    const char* preco;
    const char* quantidade;
  };
  for (const Caso& k : {
           Caso{"10.52", "53.00", "0.1985"},  // once 0,199 kg for 10,55
           Caso{"4.50", "15.99", "0.2814"},   // once 0,281 kg for 4,49
           Caso{"8.97", "5.98", "1.5"},
           Caso{"0.01", "53.00", "0.0002"},
           // 159,90/kg: 0,0657 gives 10,51, 0,0658 gives 10,52.
           Caso{"10.52", "159.90", "0.0658"},
           // 250,00/kg: 0,0421 -> 10,525 -> 10,52 (even), the nearer weight.
           Caso{"10.52", "250.00", "0.0421"},
       }) {
    SCOPED_TRACE(k.valor + std::string(" / ") + k.preco);
    const Decimal q = quantidadeEtiqueta(d(k.valor), d(k.preco), u"S");
    EXPECT_EQ(q, d(k.quantidade));
    EXPECT_EQ(totalItem(q, d(k.preco), Decimal(), u"S"), d(k.valor));
  }
  EXPECT_TRUE(quantidadeEtiqueta(d("1.00"), Decimal(), u"S").isZero());
  EXPECT_TRUE(quantidadeEtiqueta(Decimal(), d("5.00"), u"S").isZero());

  // Where no quantity gives the amount (1 000,00/kg: totals 10 centavos apart),
  // the nearest total, never above it on a tie.
  const Decimal q = quantidadeEtiqueta(d("10.55"), d("1000.00"), u"S");
  EXPECT_EQ(q, d("0.0105"));
  EXPECT_EQ(totalItem(q, d("1000.00"), Decimal(), u"S"), d("10.50"));
}

// Every amount a scale can print for the prices of the demo shop's weighed
// goods, and for prices up to 99,99/kg, is charged exactly as the device
// computes the item from the quantity and the unit price.
TEST(Precos, TodaEtiquetaDePrecoAte100ReaisPorKgDaOValorNoEquipamento) {
  std::vector<Decimal> precos;
  for (int c : {1199, 1499, 1599, 1899, 1999, 2299, 2699, 2899, 299, 2999, 3299, 399, 3999, 449, 4599, 498, 549, 598,
                599, 699, 5300, 9999, 1})
    precos.push_back(Decimal::fromScaled(c, 2));
  for (const Decimal& u : precos) {
    int falhas = 0;
    for (int64_t cent = 1; cent <= 30000; ++cent) {
      const Decimal valor = Decimal::fromScaled(cent, 2);
      const Decimal q = quantidadeEtiqueta(valor, u, u"S");
      if (centavosDoEquipamento(q, u) != cent || totalItem(q, u, Decimal(), u"S") != valor) ++falhas;
    }
    EXPECT_EQ(falhas, 0) << u.toString(2).toStdString();
  }
}
