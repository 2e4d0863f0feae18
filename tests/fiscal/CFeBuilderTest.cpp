// The CF-e built for a sale, read back field by field; the sale read from a real
// database; and the document accepted by the SAT emulator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <map>
#include <memory>

#include "fiscal/CFeAmostra.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"
#include "fiscal/cfe/SatClient.h"
#include "store/firebird/Firebird.h"
#include "support/TestDatabase.h"

using namespace ventara;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// The document read back as a tree.
struct No {
  QString nome, texto;
  std::map<QString, QString> atributos;
  std::vector<std::unique_ptr<No>> filhos;

  // Children named `nome` of this node.
  std::vector<const No*> todos(const QString& n) const {
    std::vector<const No*> r;
    for (const auto& f : filhos)
      if (f->nome == n) r.push_back(f.get());
    return r;
  }
  // The node at a path of names ("det/prod/cEAN"), the first of each name; nullptr when absent.
  const No* at(const QString& caminho) const {
    const No* n = this;
    for (const QString& parte : caminho.split(u'/')) {
      auto v = n->todos(parte);
      if (v.empty()) return nullptr;
      n = v.front();
    }
    return n;
  }
  QString operator[](const QString& caminho) const {
    const No* n = at(caminho);
    return n ? n->texto : QStringLiteral("<absent>");
  }
  QStringList nomesFilhos() const {
    QStringList r;
    for (const auto& f : filhos) r << f->nome;
    return r;
  }
};

// Parses the XML; answers the infCFe node (the root must be CFe).
std::unique_ptr<No> ler(const QString& xml) {
  QXmlStreamReader r(xml);
  auto raiz = std::make_unique<No>();
  std::vector<No*> pilha{raiz.get()};
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      auto n = std::make_unique<No>();
      n->nome = r.name().toString();
      for (const auto& a : r.attributes()) n->atributos[a.name().toString()] = a.value().toString();
      No* p = n.get();
      pilha.back()->filhos.push_back(std::move(n));
      pilha.push_back(p);
    } else if (r.isEndElement()) {
      pilha.pop_back();
    } else if (r.isCharacters() && !r.isWhitespace()) {
      pilha.back()->texto += r.text().toString();
    }
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << "\n" << xml.toStdString();
  EXPECT_EQ(raiz->nomesFilhos(), QStringList{"CFe"});
  auto cfe = std::move(raiz->filhos.front());
  EXPECT_EQ(cfe->nomesFilhos(), QStringList{"infCFe"});
  return std::move(cfe->filhos.front());
}

CFeItem item(const char* produto = "00000101", const char* preco = "10.00", const char* qtd = "1") {
  return test::itemAmostra(produto, "ARROZ TIPO 1", preco, qtd);
}

CFeSale venda() {
  CFeSale s;
  s.codVenda = "A0000001";
  s.config = test::configAmostra("16716114000172");
  s.itens = {item()};
  s.pagamentos = {{"DINHEIRO", dec("10.00")}};
  s.linhaOperador = "OPERADOR: MARIA";
  return s;
}

// The field rules of the data-entry layout, written down here independently of the
// builder: codes per group, rates as fractions, text sizes. Checked on every document.
void conformeAoLeiaute(const No& inf) {
  const QString reg = inf["emit/cRegTribISSQN"];
  if (reg != u"<absent>") {
    EXPECT_TRUE(QStringList({"1", "2", "3", "4", "5"}).contains(reg)) << "cRegTribISSQN " << reg.toStdString();
  }
  if (const No* n = inf.at("dest/xNome")) {
    EXPECT_LE(n->texto.size(), 60);
  }
  const std::map<QString, QStringList> csts{{"Aliq", {"01", "02", "05"}}, {"Qtde", {"03"}},
                                             {"NT", {"04", "06", "07", "08", "09"}}, {"SN", {"49"}},
                                             {"Outr", {"99"}}};
  static const QRegularExpression fracao(QStringLiteral("^(0\\.\\d{4}|1\\.0000)$"));
  for (const No* det : inf.todos("det")) {
    const No& d = *det;
    for (auto [campo, max] : {std::pair{"prod/cProd", 60}, {"prod/xProd", 120}, {"prod/uCom", 6}}) {
      const No* n = d.at(campo);
      ASSERT_NE(n, nullptr) << campo;
      EXPECT_GE(n->texto.size(), 1) << campo;
      EXPECT_LE(n->texto.size(), max) << campo;
    }
    if (const No* sn = d.at("imposto/ICMS/ICMSSN102")) {
      EXPECT_TRUE(QStringList({"102", "300", "400", "500"}).contains((*sn)["CSOSN"]));
    }
    for (const QString& t : {QStringLiteral("PIS"), QStringLiteral("COFINS")}) {
      const No* g = d.at("imposto/" + t);
      ASSERT_NE(g, nullptr);
      ASSERT_EQ(g->filhos.size(), 1u);
      const No& grupo = *g->filhos.front();
      const QString sufixo = grupo.nome.mid(t.size());
      ASSERT_TRUE(csts.count(sufixo)) << grupo.nome.toStdString();
      EXPECT_TRUE(csts.at(sufixo).contains(grupo["CST"])) << grupo.nome.toStdString() << " CST " << grupo["CST"].toStdString();
      if (const No* p = grupo.at("p" + t)) {
        EXPECT_TRUE(fracao.match(p->texto).hasMatch()) << "p" << t.toStdString() << " " << p->texto.toStdString();
      }
    }
  }
}

std::unique_ptr<No> montar(const CFeSale& s) {
  const CFeMontado m = CFeBuilder::MontarCFe(s);
  EXPECT_TRUE(m.ok) << m.erroLinha1.toStdString() << " / " << m.erroLinha2.toStdString();
  auto inf = ler(m.xml);
  conformeAoLeiaute(*inf);
  return inf;
}

TEST(CFeBuilder, HeadIssuerAndOrderOfGroups) {
  CFeSale s = venda();
  s.config.versaoDadosEnt = dec("0.08");
  auto inf = montar(s);
  EXPECT_EQ(inf->atributos["versaoDadosEnt"], "0.08");
  EXPECT_EQ(inf->nomesFilhos(), (QStringList{"ide", "emit", "dest", "det", "total", "pgto", "infAdic"}));
  EXPECT_EQ(inf->at("ide")->nomesFilhos(), (QStringList{"CNPJ", "signAC", "numeroCaixa"}));
  EXPECT_EQ((*inf)["ide/CNPJ"], "16716114000172");
  EXPECT_EQ((*inf)["ide/signAC"].size(), 344);
  EXPECT_EQ((*inf)["ide/numeroCaixa"], "001");
  EXPECT_EQ(inf->at("emit")->nomesFilhos(),
            (QStringList{"CNPJ", "IE", "IM", "cRegTribISSQN", "indRatISSQN"}));
  EXPECT_EQ((*inf)["emit/CNPJ"], "11222333000181");
  EXPECT_EQ((*inf)["emit/IE"], "061234567");
  EXPECT_EQ((*inf)["emit/IM"], "1234567");

  // ISSQN regime and apportionment: list positions to layout codes.
  struct Caso { int reg, rat; const char* cReg; const char* ind; };
  // The layout versions sent know the codes 1 to 5: position 5 (code 6) sends nothing.
  for (const Caso& c : {Caso{0, 0, "1", "S"}, Caso{4, 1, "5", "N"}, Caso{5, 1, "<absent>", "N"},
                        Caso{6, 0, "<absent>", "S"}}) {
    CFeSale v = venda();
    v.config.RegTribISSQN = c.reg;
    v.config.IndRatISSQN = c.rat;
    v.config.IM.clear();
    auto d = montar(v);
    EXPECT_EQ((*d)["emit/cRegTribISSQN"], c.cReg) << c.reg;
    EXPECT_EQ((*d)["emit/indRatISSQN"], c.ind) << c.rat;
    EXPECT_EQ(d->at("emit/IM"), nullptr);
  }
}

TEST(CFeBuilder, BuyerRules) {
  struct Caso {
    const char* nome;
    std::optional<CFeDestinatario> dest;
    const char* tag;     // "CPF", "CNPJ" or nullptr (no buyer)
    const char* numero;
    const char* xNome;
  };
  const Caso casos[] = {
      {"none", std::nullopt, nullptr, "", ""},
      {"typed CPF with mask", CFeDestinatario{"123.456.789-09", "JOSE DA SILVA"}, "CPF", "12345678909",
       "JOSE DA SILVA"},
      {"CNPJ", CFeDestinatario{"11.222.333/0001-81", "MERCADO BOM"}, "CNPJ", "11222333000181", "MERCADO BOM"},
      {"CPF without name", CFeDestinatario{"52998224725", ""}, "CPF", "52998224725", "<absent>"},
      {"ten digits", CFeDestinatario{"1234567890", "X"}, nullptr, "", ""},
      {"CPF with a wrong check digit", CFeDestinatario{"123.456.789-08", "X"}, nullptr, "", ""},
      {"CNPJ with a wrong check digit", CFeDestinatario{"11222333000182", "X"}, nullptr, "", ""},
      {"empty", CFeDestinatario{"", "X"}, nullptr, "", ""},
  };
  for (const Caso& c : casos) {
    CFeSale s = venda();
    s.destinatario = c.dest;
    auto inf = montar(s);
    const No* dest = inf->at("dest");
    ASSERT_NE(dest, nullptr) << c.nome;
    if (!c.tag) {
      EXPECT_TRUE(dest->filhos.empty()) << c.nome;
      continue;
    }
    EXPECT_EQ(dest->nomesFilhos().value(0), c.tag) << c.nome;
    EXPECT_EQ((*dest)[c.tag], c.numero) << c.nome;
    EXPECT_EQ((*dest)["xNome"], c.xNome) << c.nome;
  }
}

TEST(CFeBuilder, DeliveryAddressOfARegisteredCustomer) {
  CFeSale s = venda();
  EXPECT_EQ(montar(s)->at("entrega"), nullptr);

  s.entrega = CFeEntrega{"RUA DAS FLORES, 10", "CENTRO", "FORTALEZA"};
  auto inf = montar(s);
  EXPECT_EQ(inf->nomesFilhos(), (QStringList{"ide", "emit", "dest", "entrega", "det", "total", "pgto", "infAdic"}));
  EXPECT_EQ(inf->at("entrega")->nomesFilhos(), (QStringList{"xLgr", "nro", "xBairro", "xMun", "UF"}));
  EXPECT_EQ((*inf)["entrega/xLgr"], "RUA DAS FLORES, 10");
  EXPECT_EQ((*inf)["entrega/nro"], "-");
  EXPECT_EQ((*inf)["entrega/xBairro"], "CENTRO");
  EXPECT_EQ((*inf)["entrega/xMun"], "FORTALEZA");
  EXPECT_EQ((*inf)["entrega/UF"], "CE");

  s.entrega = CFeEntrega{};  // nothing could be read
  inf = montar(s);
  EXPECT_EQ((*inf)["entrega/xLgr"], "Endereco nao cadastrado");
  EXPECT_EQ((*inf)["entrega/nro"], "SN");
  EXPECT_EQ((*inf)["entrega/xBairro"], "Bairro nao informado");
  EXPECT_EQ((*inf)["entrega/xMun"], "Cidade nao informada");
}

TEST(CFeBuilder, ItemFields) {
  static const std::string x130(130, 'X'), x120(120, 'X');
  struct Caso {
    const char* nome;
    std::function<void(CFeItem&)> muda;
    const char* campo;   // path under det
    const char* valor;
  };
  const Caso casos[] = {
      {"valid EAN-13", [](CFeItem&) {}, "prod/cEAN", "7891000315507"},
      {"EAN-13 wrong check digit", [](CFeItem& i) { i.BARRAS = "7891000315508"; }, "prod/cEAN", "<absent>"},
      {"five digits", [](CFeItem& i) { i.BARRAS = "12345"; }, "prod/cEAN", "<absent>"},
      {"valid GTIN-8", [](CFeItem& i) { i.BARRAS = "96385074"; }, "prod/cEAN", "96385074"},
      {"no NCM", [](CFeItem& i) { i.NCM.clear(); }, "prod/NCM", "99"},
      {"no CFOP", [](CFeItem& i) { i.CFOP.clear(); }, "prod/CFOP", "5102"},
      {"CFOP as stored", [](CFeItem& i) { i.CFOP = "5405"; i.CSON = "0500"; }, "prod/CFOP", "5405"},
      {"product code", [](CFeItem&) {}, "prod/cProd", "00000101"},
      {"description", [](CFeItem&) {}, "prod/xProd", "ARROZ TIPO 1"},
      {"unit", [](CFeItem&) {}, "prod/uCom", "UN"},
      {"quantity with 4 places", [](CFeItem& i) { i.QUANTIDADE = dec("1.5"); }, "prod/qCom", "1.5000"},
      {"unit price truncated", [](CFeItem& i) { i.PRECO = dec("2.999"); }, "prod/vUnCom", "2.99"},
      {"unit price 3 places below a cent", [](CFeItem& i) { i.PRECO = dec("4.0999"); }, "prod/vUnCom", "4.09"},
      {"rounding rule", [](CFeItem&) {}, "prod/indRegra", "A"},
      {"no fuel observation", [](CFeItem&) {}, "prod/obsFiscoDet", "<absent>"},
      {"fuel: truncation", [](CFeItem& i) { i.CFOP = "5656"; }, "prod/indRegra", "T"},
      {"fuel: ANP code", [](CFeItem& i) { i.CFOP = "5656"; }, "prod/obsFiscoDet/xTextoDet", "210203001"},
      {"additional information", [](CFeItem&) {}, "infAdProd", "Informacoes adicionais"},
      // What the item row took off (a desired price, an item discount) goes as vDesc,
      // so that the item's value is the row's total.
      {"row total below the price: vDesc", [](CFeItem& i) { i.TOTAL = dec("8.00"); }, "prod/vDesc", "2.00"},
      {"row total below the price: net base", [](CFeItem& i) { i.TOTAL = dec("8.00"); },
       "imposto/PIS/PISAliq/vBC", "8.00"},
      {"row total equal to the price: no vDesc", [](CFeItem& i) { i.TOTAL = dec("10.00"); }, "prod/vDesc",
       "<absent>"},
      {"row total unknown: no vDesc", [](CFeItem&) {}, "prod/vDesc", "<absent>"},
      {"row total above the price: vOutro", [](CFeItem& i) { i.TOTAL = dec("10.01"); }, "prod/vOutro", "0.01"},
      // Texts longer than the layout's sizes are cut to them.
      {"description over 120 characters", [](CFeItem& i) { i.DESCRICAO = QString::fromStdString(x130); },
       "prod/xProd", x120.c_str()},
      {"unit over 6 characters", [](CFeItem& i) { i.UND = "UNIDADE"; }, "prod/uCom", "UNIDAD"},
  };
  for (const Caso& c : casos) {
    CFeSale s = venda();
    c.muda(s.itens[0]);
    auto inf = montar(s);
    EXPECT_EQ((*inf)[QStringLiteral("det/") + c.campo], c.valor) << c.nome;
  }

  CFeSale s = venda();
  s.itens[0].CFOP = "5656";
  auto inf = montar(s);
  EXPECT_EQ(inf->at("det/prod/obsFiscoDet")->atributos.at("xCampoDet"), "Cod. Produto ANP");
  EXPECT_EQ(inf->at("det/prod")->nomesFilhos(),
            (QStringList{"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "indRegra",
                         "obsFiscoDet"}));
  EXPECT_EQ(inf->at("det")->nomesFilhos(), (QStringList{"prod", "imposto", "infAdProd"}));
  EXPECT_EQ(inf->at("det/imposto")->nomesFilhos(), (QStringList{"vItem12741", "ICMS", "PIS", "COFINS"}));

  // Items numbered in order.
  s = venda();
  s.itens = {item("A"), item("B"), item("C")};
  inf = montar(s);
  auto dets = inf->todos("det");
  ASSERT_EQ(dets.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(dets[n]->atributos.at("nItem"), QString::number(n + 1));
    EXPECT_EQ((*dets[n])["prod/cProd"], QString(QChar(u'A' + n)));
  }
}

// A product the layout cannot carry stops the build with a message that names it.
TEST(CFeBuilder, ProductTheLayoutCannotCarryIsNamed) {
  struct Caso {
    const char* nome;
    std::function<void(CFeItem&)> muda;
  };
  const Caso casos[] = {
      {"code over 60 characters", [](CFeItem& i) { i.PRODUTO = QString(61, u'7'); }},
      {"no description", [](CFeItem& i) { i.DESCRICAO.clear(); }},
      {"no unit", [](CFeItem& i) { i.UND.clear(); }},
  };
  for (const Caso& c : casos) {
    CFeSale s = venda();
    s.itens = {item("A"), item("B")};
    s.itens[1].DESCRICAO = "FEIJAO";
    c.muda(s.itens[1]);
    const CFeMontado m = CFeBuilder::MontarCFe(s);
    EXPECT_FALSE(m.ok) << c.nome;
    EXPECT_EQ(m.erroLinha1, "Erro ao gerar a nota") << c.nome;
    const QString nomeProduto = s.itens[1].PRODUTO.left(20);
    EXPECT_TRUE(m.erroLinha2.startsWith("Produto " + nomeProduto)) << c.nome << ": " << m.erroLinha2.toStdString();
  }
  // The buyer's name is cut to 60.
  CFeSale s = venda();
  s.destinatario = CFeDestinatario{"529.982.247-25", QString(70, u'N')};
  EXPECT_EQ((*montar(s))["dest/xNome"], QString(60, u'N'));
}

TEST(CFeBuilder, IcmsGroupByRegimeAndCsosn) {
  struct Caso {
    int regime;
    const char* cson;
    bool lido;
    const char* cfop;
    const char* grupo;   // nullptr: the build stops
    const char* codigo;  // CSOSN, or CST for the normal regime
  };
  const Caso casos[] = {
      {0, "0101", true, "5102", "ICMSSN102", "102"},
      {0, "0102", true, "5102", "ICMSSN102", "102"},
      {0, "0400", true, "5102", "ICMSSN102", "400"},
      {0, "0500", true, "5405", "ICMSSN102", "500"},
      {0, "0103", true, "5102", nullptr, nullptr},  // no group of the layout takes CSOSN 103
      {0, "", true, "5102", nullptr, nullptr},
      {0, "102", true, "5102", nullptr, nullptr},
      {0, "0900", true, "5102", nullptr, nullptr},
      {0, "", false, "5405", "ICMSSN102", "500"},   // product unreadable
      {0, "", false, "5403", "ICMSSN102", "500"},
      {0, "", false, "5102", "ICMSSN102", "102"},
      {1, "0102", true, "5102", "ICMS00", "00"},
      {1, "xyz", true, "5102", "ICMS00", "00"},     // the normal regime ignores the CSOSN
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("regime ") + std::to_string(c.regime) + " CSON '" + c.cson + "' cfop " + c.cfop);
    CFeSale s = venda();
    s.config.RegTributario = c.regime;
    s.itens = {item(), item()};
    s.itens[1].CSON = c.cson;
    s.itens[1].produtoLido = c.lido;
    s.itens[1].CFOP = c.cfop;  // the CFOP the document uses decides the fall-back
    const CFeMontado m = CFeBuilder::MontarCFe(s);
    if (!c.grupo) {
      EXPECT_FALSE(m.ok);
      EXPECT_TRUE(m.xml.isEmpty());
      EXPECT_EQ(m.erroLinha1, "Erro ao gerar a nota");
      EXPECT_EQ(m.erroLinha2, "Informe um CSOSN válido");
      continue;
    }
    ASSERT_TRUE(m.ok) << m.erroLinha1.toStdString();
    auto inf = ler(m.xml);
    const No* icms = inf->todos("det")[1]->at("imposto/ICMS");
    ASSERT_EQ(icms->nomesFilhos(), QStringList{c.grupo});
    const No* g = icms->filhos.front().get();
    EXPECT_EQ((*g)["Orig"], "0");
    if (c.regime == 0) {
      EXPECT_EQ(g->nomesFilhos(), (QStringList{"Orig", "CSOSN"}));
      EXPECT_EQ((*g)["CSOSN"], c.codigo);
    } else {
      EXPECT_EQ(g->nomesFilhos(), (QStringList{"Orig", "CST", "pICMS"}));
      EXPECT_EQ((*g)["CST"], c.codigo);
      EXPECT_EQ((*g)["pICMS"], "18.00");
    }
  }
}

TEST(CFeBuilder, PisAndCofinsGroups) {
  // 1.5 x 0.35 = 0.525 -> vItem 0.52 (ABNT: exact half, kept digit even).
  struct Caso {
    const char* cst;
    const char* grupo;  // suffix of PIS... / COFINS...
    QStringList campos;
    const char* cstEscrito;
  };
  const Caso casos[] = {
      {"01", "Aliq", {"CST", "vBC", "p"}, "01"},
      {"02", "Aliq", {"CST", "vBC", "p"}, "02"},
      {"05", "Aliq", {"CST", "vBC", "p"}, "05"},
      {"03", "Qtde", {"CST", "qBCProd", "vAliqProd"}, "03"},
      {"04", "NT", {"CST"}, "04"},
      {"09", "NT", {"CST"}, "09"},
      {"49", "SN", {"CST"}, "49"},
      // The "other operations" group takes 99 only: the purchase-side codes go there as 99.
      {"50", "Outr", {"CST", "vBC", "p"}, "99"},
      {"56", "Outr", {"CST", "vBC", "p"}, "99"},
      {"60", "Outr", {"CST", "vBC", "p"}, "99"},
      {"75", "Outr", {"CST", "vBC", "p"}, "99"},
      {"98", "Outr", {"CST", "vBC", "p"}, "99"},
      {"99", "Outr", {"CST", "vBC", "p"}, "99"},
      {"", "SN", {"CST"}, "49"},     // not a code: 49
      {"10", "SN", {"CST"}, "49"},
      {"57", "SN", {"CST"}, "49"},
      {"1", "SN", {"CST"}, "49"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("CST '") + c.cst + "'");
    CFeSale s = venda();
    CFeItem& i = s.itens[0];
    i.QUANTIDADE = dec("1.5");
    i.PRECO = dec("0.35");
    i.CSTPIS = c.cst;
    i.CSTCOFINS = c.cst;
    i.PIS = dec("0.65");
    i.CONFINS = dec("3");
    auto inf = montar(s);
    for (const char* t : {"PIS", "COFINS"}) {
      const QString tributo = QLatin1String(t);
      const No* grupo = inf->at("det/imposto/" + tributo);
      ASSERT_EQ(grupo->nomesFilhos(), QStringList{tributo + QLatin1String(c.grupo)}) << t;
      const No* g = grupo->filhos.front().get();
      QStringList campos = c.campos;
      campos.replaceInStrings(QRegularExpression("^p$"), "p" + tributo);
      EXPECT_EQ(g->nomesFilhos(), campos) << t;
      EXPECT_EQ((*g)["CST"], c.cstEscrito) << t;
      if (campos.contains("vBC")) {
        EXPECT_EQ((*g)["vBC"], "0.52") << t;
      }
      // The product keeps percentages (0.65 %, 3 %); the layout takes fractions.
      if (campos.contains("p" + tributo)) {
        EXPECT_EQ((*g)["p" + tributo], tributo == u"PIS" ? "0.0065" : "0.0300") << t;
      }
      // By quantity the stored value is money per unit, sent as it is.
      if (campos.contains("qBCProd")) {
        EXPECT_EQ((*g)["qBCProd"], "1.5000") << t;
        EXPECT_EQ((*g)["vAliqProd"], tributo == u"PIS" ? "0.6500" : "3.0000") << t;
      }
    }
  }
}

TEST(CFeBuilder, ApproximateTaxesAndTheirRounding) {
  // Item values (qCom x vUnCom, ABNT) and the three percentages of each item.
  CFeSale s = venda();
  s.itens = {item("A", "10.50"), item("B", "0.35", "1.5"), item("C", "100"), item("D", "7.77")};
  // A: 10.50 -> mun 1% 0.105 -> 0.10 (half, even); est 3% 0.315 -> 0.32; fed 4.3% 0.4515 -> 0.45
  s.itens[0].ibpt = {CFeAliquotasIbpt::Origem::Tabela, dec("1"), dec("3"), dec("4.3")};
  // B: vItem 0.52 -> mun 2.5% 0.013 -> 0.01; est 12.5% 0.065 -> 0.06; fed 0.96% 0.004992 -> 0.00
  s.itens[1].ibpt = {CFeAliquotasIbpt::Origem::Tabela, dec("2.5"), dec("12.5"), dec("0.96")};
  // C: reading the rates failed -> mun 0, est 18% 18.00, fed 4.2% 4.20
  s.itens[2].ibpt = {CFeAliquotasIbpt::Origem::FalhaLeitura, dec("9"), dec("9"), dec("9")};
  // D: no row for the NCM -> nothing
  s.itens[3].ibpt = {CFeAliquotasIbpt::Origem::SemLinha, dec("9"), dec("9"), dec("9")};
  s.pagamentos = {{"DINHEIRO", dec("119.12")}};

  const CFeMontado m = CFeBuilder::MontarCFe(s);
  ASSERT_TRUE(m.ok);
  auto inf = ler(m.xml);
  auto dets = inf->todos("det");
  ASSERT_EQ(dets.size(), 4u);
  EXPECT_EQ((*dets[0])["imposto/vItem12741"], "0.87");
  EXPECT_EQ((*dets[1])["imposto/vItem12741"], "0.07");
  EXPECT_EQ((*dets[2])["imposto/vItem12741"], "22.20");
  EXPECT_EQ((*dets[3])["imposto/vItem12741"], "0.00");
  EXPECT_EQ((*inf)["total/vCFeLei12741"], "23.14");
  EXPECT_EQ(m.tributos.municipal, dec("0.11"));
  EXPECT_EQ(m.tributos.estadual, dec("18.38"));
  EXPECT_EQ(m.tributos.federal, dec("4.65"));
  EXPECT_EQ((*inf)["infAdic/infCpl"],
            "OPERADOR: MARIA\n\r Tributos Mun: R$ 0,11 Est: 18,38 Fed: 4,65 Fonte: IBPT");

  // The ABNT tolerance: 0.005000001 beyond the half by less than 0.00001 of a cent is
  // the half (to even), more than that goes up.
  EXPECT_EQ(CFeBuilder::CalcularTributosAprox(dec("0.5"), {CFeAliquotasIbpt::Origem::Tabela, dec("1.0001"), {}, {}})
                .municipal,
            dec("0.01"));  // 0.0050005: beyond the half by 0.0000005 (> 1e-5 of a cent)
  EXPECT_EQ(CFeBuilder::valorItem(dec("0.333"), dec("1.5")), dec("0.50"));  // 0.4995
  EXPECT_EQ(CFeBuilder::valorItem(dec("3"), dec("0.125")), dec("0.38"));    // 0.375 -> even up
  EXPECT_EQ(CFeBuilder::valorItem(dec("5"), dec("0.125")), dec("0.62"));    // 0.625 -> even down
}

TEST(CFeBuilder, PaymentsAndChangeOnTheLastCashRow) {
  struct Pag { const char* forma; const char* valor; };
  struct Caso {
    const char* nome;
    std::vector<Pag> pagamentos;
    const char* troco;
    std::vector<std::pair<const char*, const char*>> mps;  // cMP, vMP
  };
  const Caso casos[] = {
      {"two cash rows, no change", {{"DINHEIRO", "5.00"}, {"DINHEIRO", "5.00"}}, "0",
       {{"01", "5.00"}, {"01", "5.00"}}},
      {"change on the second cash row only", {{"DINHEIRO", "5.00"}, {"CARTAO DEBITO", "2.00"}, {"Dinheiro", "3.00"}},
       "12.30", {{"01", "5.00"}, {"04", "2.00"}, {"01", "15.30"}}},
      {"every form", {{"CHEQUE", "1"}, {"CARTAO CREDITO", "2"}, {"CREDIARIO", "3"}, {"TROCA", "4"}, {"PIX", "5"}},
       "0", {{"02", "1.00"}, {"03", "2.00"}, {"05", "3.00"}, {"99", "4.00"}, {"99", "5.00"}}},
      {"change without a cash row", {{"CHEQUE", "20"}}, "10", {{"02", "20.00"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    CFeSale s = venda();
    s.pagamentos.clear();
    for (const Pag& p : c.pagamentos) s.pagamentos.push_back({p.forma, dec(p.valor)});
    s.trocoVenda = dec(c.troco);
    s.codigoCredenciadora = 7;
    auto inf = montar(s);
    auto mps = inf->at("pgto")->todos("MP");
    ASSERT_EQ(mps.size(), c.mps.size());
    for (size_t i = 0; i < mps.size(); ++i) {
      EXPECT_EQ((*mps[i])["cMP"], c.mps[i].first) << i;
      EXPECT_EQ((*mps[i])["vMP"], c.mps[i].second) << i;
      const bool cartao = QLatin1String(c.mps[i].first) == QLatin1String("03") ||
                          QLatin1String(c.mps[i].first) == QLatin1String("04");
      EXPECT_EQ((*mps[i])["cAdmC"], cartao ? "007" : "<absent>") << i;
    }
  }
}

TEST(CFeBuilder, DiscountOnTheSubtotal) {
  CFeSale s = venda();
  EXPECT_EQ(montar(s)->at("total")->nomesFilhos(), QStringList{"vCFeLei12741"});
  s.descontoVenda = dec("1.5");
  auto inf = montar(s);
  EXPECT_EQ(inf->at("total")->nomesFilhos(), (QStringList{"DescAcrEntr", "vCFeLei12741"}));
  EXPECT_EQ((*inf)["total/DescAcrEntr/vDescSubtot"], "1.50");
}

TEST(CFeBuilder, AccentsAndIndentationAsSet) {
  CFeSale s = venda();
  s.itens[0].DESCRICAO = "PÃO DE AÇÚCAR";
  s.linhaOperador = "OPERADOR: JOÃO";
  s.destinatario = CFeDestinatario{"52998224725", "JOSÉ"};

  CFeMontado m = CFeBuilder::MontarCFe(s);
  auto inf = ler(m.xml);
  EXPECT_EQ((*inf)["det/prod/xProd"], "PAO DE ACUCAR");
  EXPECT_EQ((*inf)["dest/xNome"], "JOSE");
  EXPECT_TRUE((*inf)["infAdic/infCpl"].startsWith("OPERADOR: JOAO\n\r"));
  EXPECT_TRUE(m.xml.contains("\n   <infCFe")) << m.xml.toStdString();
  EXPECT_FALSE(m.xml.startsWith("<?xml"));

  s.config.removerAcentos = false;
  s.config.formatarXML = false;
  m = CFeBuilder::MontarCFe(s);
  inf = ler(m.xml);
  EXPECT_EQ((*inf)["det/prod/xProd"], "PÃO DE AÇÚCAR");
  EXPECT_TRUE(m.xml.startsWith("<CFe><infCFe")) << m.xml.toStdString();
  EXPECT_EQ(m.xml.count(u'\n'), 1) << "only the one of infCpl";
}

// ---------------------------------------------------------------------------
// The sale read from the database.

class CFeBuilderBanco : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = test::freshDatabase();
    tx_ = std::make_unique<fb::Transaction>(*db_);
    exec("INSERT INTO TBPRODUTOS (COD, DESCRICAO, NCM, CFOP, CSON, CSTPIS, PIS, CSTCOFINS, CONFINS) "
         "VALUES ('00000001', 'ARROZ', '10063021', '5102', '0102', '01', 0.65, '01', 3.00)");
    exec("INSERT INTO TBPRODUTOS (COD, DESCRICAO, NCM, CFOP, CSON, CSTPIS, PIS, CSTCOFINS, CONFINS) "
         "VALUES ('00000002', 'CERVEJA', NULL, NULL, '0500', '04', NULL, '49', NULL)");
    exec("INSERT INTO NCM (ID, NCMCOD, MUNICIPA, ESTADUAL, FEDERAL) VALUES (1, '10063021', 1, 3, 4.3)");
    exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('A0000009', 'DINHEIRO', 20)");
    exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('A0000009', 'CARTAO CREDITO', 5)");
    exec("INSERT INTO TBVENDASPAG (VENDA, FORMA, VALOR) VALUES ('A0000008', 'CHEQUE', 99)");
    exec("INSERT INTO TBCLIENTES (COD, NOME, CPF, ENDERECO, BAIRRO, CIDADE) VALUES "
         "('00000042', 'ANA LIMA', '529.982.247-25', 'RUA A, 1', 'CENTRO', 'FORTALEZA')");
    exec("INSERT INTO TBCLIENTES (COD, NOME, CPF, ENDERECO, BAIRRO, CIDADE) VALUES "
         "('00000043', 'SEM DOC', '', NULL, NULL, 'SOBRAL')");
  }
  void exec(const char* sql) { fb::Statement(*tx_, QString::fromUtf8(sql)).execute(); }

  static ItemVenda linha(const char* produto, const char* preco, const char* qtd, const char* barras) {
    ItemVenda i;
    i.PRODUTO = produto;
    i.DESCRICAO = QStringLiteral("ITEM ") + produto;
    i.PRECO = dec(preco);
    i.QUANTIDADE = dec(qtd);
    i.BARRAS = barras;
    i.UND = "UN";
    return i;
  }

  std::unique_ptr<fb::Database> db_;
  std::unique_ptr<fb::Transaction> tx_;
};

TEST_F(CFeBuilderBanco, ReadsWhatTheDocumentNeeds) {
  std::vector<ItemVenda> itens = {linha("00000001", "10.50", "1", "7891000315507"),
                                  linha("00000002", "4.00", "2", ""),
                                  linha("00000099", "1.00", "1", "")};  // no such product
  ItemVenda cancelado = linha("00000001", "1.00", "1", "");
  cancelado.CANCEL = "S";
  itens.insert(itens.begin() + 1, cancelado);

  FiscalSettings cfg;
  cfg.emitente.CNPJ = "11222333000181";
  CFeContexto ctx;
  ctx.trocoVenda = dec("2");
  ctx.linhaOperador = "OPERADOR: ANA";
  ctx.codigoCredenciadora = 12;
  ctx.avulsoVisivel = true;
  ctx.documentoDigitado = "11.222.333/0001-81";
  ctx.nomeDigitado = "DIGITADO";

  CFeSale s = loadCFeSale(*tx_, "A0000009", itens, cfg, ctx);
  ASSERT_EQ(s.itens.size(), 3u);
  EXPECT_EQ(s.config.CNPJ, "11222333000181");
  EXPECT_EQ(s.itens[0].CSON, "0102");
  EXPECT_EQ(s.itens[0].PIS, dec("0.65"));
  EXPECT_EQ(s.itens[0].CONFINS, dec("3"));
  EXPECT_EQ(s.itens[0].ibpt.origem, CFeAliquotasIbpt::Origem::Tabela);
  EXPECT_EQ(s.itens[0].ibpt.FEDERAL, dec("4.3"));
  EXPECT_EQ(s.itens[1].NCM, "");
  EXPECT_EQ(s.itens[1].CSTCOFINS, "49");
  EXPECT_EQ(s.itens[1].ibpt.origem, CFeAliquotasIbpt::Origem::SemLinha);
  EXPECT_TRUE(s.itens[2].produtoLido);
  EXPECT_EQ(s.itens[2].CSON, "");
  ASSERT_EQ(s.pagamentos.size(), 2u);
  EXPECT_EQ(s.pagamentos[0].FORMA, "DINHEIRO");
  EXPECT_EQ(s.pagamentos[1].VALOR, dec("5"));
  ASSERT_TRUE(s.destinatario);
  EXPECT_EQ(s.destinatario->nome, "DIGITADO");
  EXPECT_FALSE(s.entrega);

  // The product missing from TBPRODUTOS has no CSOSN: the build stops.
  CFeMontado m = CFeBuilder::MontarCFe(s);
  EXPECT_FALSE(m.ok);
  EXPECT_EQ(m.erroLinha2, "Informe um CSOSN válido");

  itens.pop_back();
  m = CFeBuilder::MontarCFe(loadCFeSale(*tx_, "A0000009", itens, cfg, ctx));
  ASSERT_TRUE(m.ok);
  auto inf = ler(m.xml);
  EXPECT_EQ((*inf)["dest/CNPJ"], "11222333000181");
  auto dets = inf->todos("det");
  ASSERT_EQ(dets.size(), 2u);
  EXPECT_EQ((*dets[1])["prod/NCM"], "99");
  EXPECT_EQ((*dets[1])["prod/CFOP"], "5102");
  EXPECT_EQ((*dets[1])["imposto/ICMS/ICMSSN102/CSOSN"], "500");
  EXPECT_EQ((*dets[1])["imposto/PIS/PISNT/CST"], "04");
  EXPECT_EQ((*dets[1])["imposto/COFINS/COFINSSN/CST"], "49");
  auto mps = inf->at("pgto")->todos("MP");
  ASSERT_EQ(mps.size(), 2u);
  EXPECT_EQ((*mps[0])["vMP"], "22.00");
  EXPECT_EQ((*mps[1])["cAdmC"], "012");
  EXPECT_EQ((*inf)["infAdic/infCpl"], "OPERADOR: ANA\n\r Tributos Mun: R$ 0,10 Est: 0,32 Fed: 0,45 Fonte: IBPT");
}

TEST_F(CFeBuilderBanco, RegisteredCustomerWinsAndBringsTheAddress) {
  FiscalSettings cfg;
  CFeContexto ctx;
  ctx.avulsoVisivel = true;
  ctx.documentoDigitado = "11222333000181";
  ctx.cadastradoVisivel = true;
  ctx.clienteCadastrado = "00000042";
  CFeSale s = loadCFeSale(*tx_, "A0000008", {}, cfg, ctx);
  ASSERT_TRUE(s.destinatario);
  EXPECT_EQ(s.destinatario->documento, "529.982.247-25");
  EXPECT_EQ(s.destinatario->nome, "ANA LIMA");
  ASSERT_TRUE(s.entrega);
  EXPECT_EQ(s.entrega->endereco, "RUA A, 1");
  EXPECT_EQ(s.entrega->cidade, "FORTALEZA");

  // A registered customer without a valid document: no buyer, the address all the same.
  ctx.clienteCadastrado = "00000043";
  s = loadCFeSale(*tx_, "A0000008", {}, cfg, ctx);
  s.itens = {item()};
  auto inf = montar(s);
  EXPECT_TRUE(inf->at("dest")->filhos.empty());
  EXPECT_EQ((*inf)["entrega/xLgr"], "Endereco nao cadastrado");
  EXPECT_EQ((*inf)["entrega/nro"], "SN");
  EXPECT_EQ((*inf)["entrega/xBairro"], "Bairro nao informado");
  EXPECT_EQ((*inf)["entrega/xMun"], "SOBRAL");
}

// ---------------------------------------------------------------------------
// The document as the device takes it: the SAT emulator accepts it and completes
// the values the application left to it.

TEST(CFeBuilderEmulador, TheUnitAcceptsTheDocument) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("SATEMU_HOME", home.path().toUtf8());
  SatClient sat(QCoreApplication::applicationDirPath() + "/../lib/libsatemu.so", 15000);
  ASSERT_TRUE(sat.carregada()) << sat.erro().toStdString();

  CFeSale s = venda();
  s.config.signAC = FiscalSettings().swh.Assinatura;  // the built-in test signature
  s.config.cnpjSwH = FiscalSettings().swh.CNPJ;
  s.itens = {item("A", "10.50", "2"), item("B", "9.999", "0.333")};
  s.itens[1].CSON = "0500";
  s.itens[1].CFOP = "5405";
  s.itens[1].BARRAS = "";
  s.itens[1].CSTPIS = "04";
  s.itens[1].CSTCOFINS = "";
  s.itens[1].DESCRICAO = "PÃO FRANCÊS";
  s.destinatario = CFeDestinatario{"529.982.247-25", "CLIENTE"};
  s.entrega = CFeEntrega{};
  s.descontoVenda = dec("1");
  s.pagamentos = {{"DINHEIRO", dec("20")}, {"CARTAO DEBITO", dec("3.33")}, {"DINHEIRO", dec("0")}};
  s.trocoVenda = dec("5");
  const CFeMontado m = CFeBuilder::MontarCFe(s);
  ASSERT_TRUE(m.ok);

  const SatRetorno r = sat.EnviarDadosVenda(1234, QStringLiteral("12345678"), m.xml.toUtf8());
  qunsetenv("SATEMU_HOME");
  ASSERT_EQ(r.codigo, 6000) << r.bruto.toStdString() << "\n" << m.xml.toStdString();
  // 2 x 10.50 + 0.333 x 9.99 (3.32667 -> 3.33) - 1.00
  EXPECT_EQ(r.valorTotal(), "23.33");
  EXPECT_EQ(r.cpfCnpj(), "52998224725");
  EXPECT_TRUE(r.documento.contains("<vCFeLei12741>"));
}

}  // namespace
