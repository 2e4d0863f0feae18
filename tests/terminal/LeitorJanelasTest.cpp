// The fixed barcode reader is off while the product search and the price
// consultation are open, and on again afterwards.
#include "Casa.h"
#include "terminal/EntradaItem.h"
#include "terminal/JanelasVenda.h"
#include "support/Valores.h"

#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;

// Notes whether the reader was on while each window was open.
struct JanelasQueOlhamOLeitor : JanelasVenda {
  Terminal* terminal = nullptr;
  std::vector<bool> ligadoDurante;
  std::optional<ProdutoEscolhido> pesquisarProduto() override {
    ligadoDurante.push_back(terminal->leitorLigado());
    return std::nullopt;
  }
  void consultarPreco() override { ligadoDurante.push_back(terminal->leitorLigado()); }
};

TEST(LeitorJanelas, DesligadoDuranteAPesquisaEAConsultaDePreco) {
  struct Caso {
    const char* nome;
    const char* leitorFixo;
    bool liga;  // the reader starts
    std::function<void(Montagem&)> abrirJanela;
    bool ligadoDurante;
    int desligamentos;
    QStringList ligacoes;  // every ligar(port), start-up included
  };
  auto f1 = [](Montagem& m) { m.terminal.entrada().CodigoKeyPress(Qt::Key_F1, QString()); };
  auto pesquisa = [](Montagem& m) {
    m.caixa.setCodigo(s("0"));
    m.terminal.entrada().CodigoKeyPress(Qt::Key_Return, QString());
  };
  const Caso casos[] = {
      {"F1 com leitor fixo", "S", true, f1, false, 1, {s("COM4"), s("COM4")}},
      {"0 + Enter com leitor fixo", "S", true, pesquisa, false, 1, {s("COM4"), s("COM4")}},
      {"F1 sem leitor fixo", "N", true, f1, false, 0, {}},
      {"pesquisa com leitor que não ligou", "S", false, pesquisa, false, 0, {s("COM4")}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Casa casa;
    casa.sql(QStringLiteral("update TBOPCOES set LEITORFIXO = '%1', PORTALIETOR = 'COM4'").arg(s(caso.leitorFixo)));
    Montagem m(casa);
    m.leitor.liga = caso.liga;
    ASSERT_EQ(m.iniciar(), Terminal::Inicio::Continuar);
    m.caixa.operadorAtual = s("CAIXA");
    JanelasQueOlhamOLeitor janelas;
    janelas.terminal = &m.terminal;
    m.terminal.entrada().setJanelas(&janelas);

    caso.abrirJanela(m);
    ASSERT_EQ(janelas.ligadoDurante.size(), 1u);
    EXPECT_EQ(janelas.ligadoDurante[0], caso.ligadoDurante);
    EXPECT_EQ(m.leitor.desligamentos, caso.desligamentos);
    EXPECT_EQ(m.leitor.chamadas, caso.ligacoes);
    EXPECT_EQ(m.terminal.leitorLigado(), caso.liga && QLatin1String(caso.leitorFixo) == QLatin1String("S"));
    m.terminal.entrada().setJanelas(nullptr);
  }
}

}  // namespace
