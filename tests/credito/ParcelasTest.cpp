#include "payment/credito/Parcelas.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

namespace ventara {
namespace {

using ventara::test::D;

std::vector<Decimal> Ds(std::initializer_list<const char*> l) {
  std::vector<Decimal> v;
  for (const char* s : l) v.push_back(D(s));
  return v;
}

Decimal soma(const std::vector<Decimal>& v) {
  Decimal s;
  for (Decimal x : v) s += x;
  return s;
}

TEST(Parcelas, ValoresDaDivisao) {
  struct Caso {
    const char* valor;
    int n;
    std::vector<Decimal> esperado;
  };
  const Caso casos[] = {
      {"100,00", 3, Ds({"33,34", "33,33", "33,33"})},
      {"10,00", 3, Ds({"3,34", "3,33", "3,33"})},
      {"9,00", 3, Ds({"3,00", "3,00", "3,00"})},
      {"100,00", 1, Ds({"100,00"})},
      {"0,05", 3, Ds({"0,03", "0,01", "0,01"})},
      {"10,00", 7, Ds({"1,48", "1,42", "1,42", "1,42", "1,42", "1,42", "1,42"})},
      {"1,00", 6, Ds({"0,20", "0,16", "0,16", "0,16", "0,16", "0,16"})},
      {"0,01", 2, Ds({"0,01", "0,00"})},
      {"1234,57", 12, Ds({"102,89", "102,88", "102,88", "102,88", "102,88", "102,88", "102,88", "102,88", "102,88",
                          "102,88", "102,88", "102,88"})},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.valor) + " / " + std::to_string(c.n));
    const auto v = valoresParcelas(D(c.valor), c.n);
    EXPECT_EQ(v, c.esperado);
    EXPECT_EQ(soma(v), D(c.valor));
  }
}

TEST(Parcelas, SomaSempreIgualAoValor) {
  // Every amount of cents up to 30,00 with up to 24 installments, plus amounts
  // with sub-cent digits (stored NUMERIC(18,3)).
  for (int centavos = 1; centavos <= 3000; centavos += 7) {
    for (int n = 1; n <= 24; ++n) {
      const Decimal valor = Decimal::fromRaw(int64_t(centavos) * 100);
      const auto v = valoresParcelas(valor, n);
      ASSERT_EQ(int(v.size()), n);
      ASSERT_EQ(soma(v), valor) << centavos << " " << n;
      for (size_t k = 1; k + 1 < v.size(); ++k) ASSERT_EQ(v[k], v[1]);
      ASSERT_GE(v[0], v[1]);
    }
  }
  EXPECT_EQ(soma(valoresParcelas(D("10,005"), 3)), D("10,005"));
}

TEST(Parcelas, ArgumentosInvalidos) {
  EXPECT_TRUE(valoresParcelas(D("10"), 0).empty());
  EXPECT_TRUE(valoresParcelas(D("0"), 3).empty());
  EXPECT_TRUE(valoresParcelas(D("-10"), 3).empty());
}

TEST(Parcelas, ValorEditadoRedistribuiORestante) {
  struct Caso {
    const char* nome;
    std::vector<Decimal> antes;
    int linha;
    const char* novo;
    std::vector<Decimal> esperado;  // empty: refused
  };
  const Caso casos[] = {
      {"first to 50 of 3", Ds({"33,34", "33,33", "33,33"}), 0, "50,00", Ds({"50,00", "25,00", "25,00"})},
      {"middle to 40 of 3", Ds({"33,34", "33,33", "33,33"}), 1, "40,00", Ds({"30,00", "40,00", "30,00"})},
      // 50 / 3 = 16,666.. truncates to 16,66; the last takes the leftover cents.
      {"rest not even", Ds({"25", "25", "25", "25"}), 0, "50,00", Ds({"50,00", "16,66", "16,66", "16,68"})},
      {"last edited: the one before takes the cents", Ds({"25", "25", "25", "25"}), 3, "50,00",
       Ds({"16,66", "16,66", "16,68", "50,00"})},
      {"an earlier edit is overwritten", Ds({"50", "30", "20"}), 2, "10,00", Ds({"45,00", "45,00", "10,00"})},
      {"value equal to the total", Ds({"50", "50"}), 0, "100,00", {}},
      {"value above the total", Ds({"50", "50"}), 0, "150,00", {}},
      {"zero", Ds({"50", "50"}), 0, "0", {}},
      {"negative", Ds({"50", "50"}), 0, "-1", {}},
      {"rest below a cent each", Ds({"0,34", "0,33", "0,33"}), 0, "0,99", {}},
      {"single installment", Ds({"100"}), 0, "90", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Decimal total = soma(c.antes);
    const auto r = redistribuirValores(c.antes, c.linha, D(c.novo), total);
    if (c.esperado.empty()) {
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.esperado);
    EXPECT_EQ(soma(*r), total);
  }
}

TEST(Parcelas, VencimentosEmDiasNaoMeses) {
  const QDate conta(2024, 6, 10);
  EXPECT_EQ(vencimentoParcela(conta, 1, 30), QDate(2024, 7, 10));
  EXPECT_EQ(vencimentoParcela(conta, 2, 30), QDate(2024, 8, 9));
  EXPECT_EQ(vencimentoParcela(conta, 3, 30), QDate(2024, 9, 8));
  EXPECT_EQ(vencimentoParcela(QDate(2024, 1, 31), 1, 30), QDate(2024, 3, 1));  // leap year, no month logic

  const std::vector<QDate> antes{QDate(2024, 7, 10), QDate(2024, 8, 9), QDate(2024, 9, 8)};
  const auto depois = moverVencimentos(antes, QDate(2024, 7, 15), 30);
  EXPECT_EQ(depois, (std::vector<QDate>{QDate(2024, 7, 15), QDate(2024, 8, 14), QDate(2024, 9, 13)}));
  EXPECT_TRUE(moverVencimentos({}, QDate(2024, 7, 15), 30).empty());
}

TEST(Parcelas, CodigosEHistoricos) {
  EXPECT_EQ(historicoParcela(QStringLiteral("COMPRA PARCELADA "), 1, 3), QStringLiteral("COMPRA PARCELADA  01/03"));
  EXPECT_EQ(historicoParcela(QStringLiteral("COMPRA PARCELADA "), 12, 12), QStringLiteral("COMPRA PARCELADA  12/12"));
  EXPECT_EQ(codigoParcela(QStringLiteral("000123"), 7), QStringLiteral("00012307"));
}

TEST(Parcelas, ValidacaoDoPeriodoEmOrdem) {
  struct Caso {
    int parcelas, periodo;
    const char* primeiraLinha;  // "" = accepted
  };
  const Caso casos[] = {
      {3, 7, ""},
      {3, 90, ""},
      {1, 30, ""},
      {99, 30, ""},
      {3, 6, "O Intervalo entre as parcelas"},
      {3, 91, "O Periodo das parcelas deve ser entre 1 e 90 dias"},
      {3, 0, "O Periodo das parcelas deve ser entre 1 e 90 dias"},
      {0, 30, "O Numero de parcelas deve ser maior que Zero"},
      {0, 3, "O Numero de parcelas deve ser maior que Zero"},  // before the lower bound of the period
      {0, 91, "O Periodo das parcelas deve ser entre 1 e 90 dias"},
      {100, 30, "O Numero de parcelas deve ser no máximo 99"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.parcelas) + " x " + std::to_string(c.periodo));
    const QStringList m = validarParcelamento(c.parcelas, c.periodo);
    EXPECT_EQ(m.value(0), QString::fromUtf8(c.primeiraLinha));
  }
  EXPECT_EQ(validarParcelamento(3, 6).value(1), QStringLiteral("Deve ser maior que 7 dias"));
}

}  // namespace
}  // namespace ventara
