// The texts the state requires of a note issued in homologation: the first item's
// description and the buyer's name; production keeps the sale's own.
#include <gtest/gtest.h>

#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/NFCeBuilder.h"

using namespace ventara;
using namespace ventara::nfce;

TEST(NFCeHomologacao, PrimeiroItemENomeDoCompradorComOTextoDoEstado) {
  struct Caso {
    bool homologacao;
    const char* item1;
    const char* item2;
    const char* comprador;
  } casos[] = {
      {true, "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "FEIJAO CARIOCA",
       "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
      {false, "ARROZ TIPO 1", "FEIJAO CARIOCA", "MARIA"},
  };
  for (const Caso& c : casos) {
    NFCeVenda v = test::vendaNFCe(2);
    v.config.homologacao = c.homologacao;
    v.emitente.nfe = c.homologacao ? 0 : 1;
    v.itens[1].item.DESCRICAO = QStringLiteral("FEIJAO CARIOCA");
    v.destinatario = NFCeDestinatario{QStringLiteral("529.982.247-25"), QStringLiteral("MARIA"), std::nullopt};
    const NFCeMontada m = MontarNFCe(v);
    ASSERT_TRUE(m.ok);
    const auto doc = test::lerXml(m.xml);
    const auto prods = doc->elementos(QStringLiteral("prod"));
    ASSERT_EQ(prods.size(), 2u);
    EXPECT_EQ(prods[0]->campo(QStringLiteral("xProd")), QString::fromLatin1(c.item1)) << c.homologacao;
    EXPECT_EQ(prods[1]->campo(QStringLiteral("xProd")), QString::fromLatin1(c.item2)) << c.homologacao;
    EXPECT_EQ(doc->elementos(QStringLiteral("dest")).front()->campo(QStringLiteral("xNome")),
              QString::fromLatin1(c.comprador))
        << c.homologacao;
    test::conferirComXmllint(m.xml);
  }
}
