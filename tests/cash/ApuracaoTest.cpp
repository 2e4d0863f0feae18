// The rule of the change rows and cancelled sales in the day's figures, case by
// case (the whole day through the window is in ConsultaTest).
#include "cash/Apuracao.h"

#include <gtest/gtest.h>

namespace ventara {
namespace {

Decimal d(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

cash::Movimento receita(const char* valor, const char* venda, std::optional<Decimal> liquido, bool cancelada = false) {
  cash::Movimento m;
  m.descricao = QStringLiteral("VENDA ") + QString::fromLatin1(venda);
  m.tipo = QStringLiteral("DINHEIRO");
  m.conta = QStringLiteral("CREDITO");
  m.valor = d(valor);
  m.venda = true;
  m.codVenda = QString::fromLatin1(venda);
  m.liquidoVenda = liquido;
  m.vendaCancelada = cancelada;
  return m;
}

cash::Movimento troco(const char* valor, const char* venda, std::optional<Decimal> liquido, bool cancelada = false) {
  cash::Movimento m = receita(valor, venda, liquido, cancelada);
  m.descricao = QStringLiteral("TROCO DO CLIENTE");
  m.conta = QStringLiteral("DEBITO");
  m.venda = false;  // the change row refers to its sale by CODVENDA alone
  return m;
}

TEST(Apuracao, TrocoSaiUmaVezEVendaCanceladaNaoConta) {
  struct Caso {
    const char* nome;
    std::vector<cash::Movimento> movs;
    const char* dinheiro;
    const char* debitos;
  } casos[] = {
      {"recebido bruto (50 por 40) e troco 10", {receita("50", "V1", d("40")), troco("10", "V1", d("40"))}, "40", "10"},
      {"recebido líquido (40 por 40) e troco 10", {receita("40", "V1", d("40")), troco("10", "V1", d("40"))}, "40", "0"},
      {"recebido 45 por 40 e troco 10: conta 5", {receita("45", "V1", d("40")), troco("10", "V1", d("40"))}, "40", "5"},
      {"dois trocos de uma venda bruta", {receita("50", "V1", d("40")), troco("6", "V1", d("40")), troco("6", "V1", d("40"))},
       "40", "10"},
      {"troco sem venda", {receita("50", "V1", d("50")), troco("10", "", std::nullopt)}, "40", "10"},
      {"venda não encontrada", {receita("50", "V9", std::nullopt), troco("10", "V9", std::nullopt)}, "40", "10"},
      {"venda cancelada com troco", {receita("50", "V1", d("40"), true), troco("10", "V1", d("40"), true)}, "0", "0"},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const cash::Totais t = cash::apurar(c.movs);
    EXPECT_EQ(t.dinheiro, d(c.dinheiro));
    EXPECT_EQ(t.debitos, d(c.debitos));
    EXPECT_EQ(t.saldo(), t.creditos - t.debitos);
  }
}

}  // namespace
}  // namespace ventara
