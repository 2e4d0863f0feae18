// Large deterministic data sets for benchmarks and load tests: products with
// varied descriptions, a year of sales on four terminals, their payments, log
// rows and the stock movements that leave every product with a sensible stock.
// Codes continue the counters of the database, so the set can be added to the
// demo shop (or to an earlier set) and the terminal goes on without clashes.
#include "DemoData.h"

#include "DemoSupport.h"
#include "DemoWriters.h"

#include <QDateTime>
#include <algorithm>

namespace ventara {

using namespace demo;

namespace {

QString pad8(qint64 n) { return QString::number(n).rightJustified(8, u'0'); }
QString str(const char* s) { return QString::fromUtf8(s); }

// First word of a description: what the product is, its fiscal class and price range.
struct Nome {
  const char* palavra;
  const char* grupo;
  const char* ncm;
  Tributo tributo;
  int precoMin, precoMax;  // cents
};
constexpr Tributo T = Tributo::Tributado;
constexpr Tributo F = Tributo::Substituicao;
constexpr Tributo I = Tributo::Isento;
const Nome kNomes[] = {
    {"ARROZ", "00000001", "10063021", T, 450, 3200},       {"FEIJAO", "00000001", "07133319", T, 600, 1200},
    {"ACUCAR", "00000001", "17019900", T, 400, 2200},      {"CAFE", "00000001", "09012100", T, 900, 3500},
    {"OLEO", "00000001", "15079011", T, 600, 1500},        {"MACARRAO", "00000001", "19021900", T, 300, 900},
    {"FARINHA", "00000001", "11010010", T, 400, 1200},     {"BISCOITO", "00000001", "19053100", T, 200, 900},
    {"BOLACHA", "00000001", "19059090", T, 250, 800},      {"CHOCOLATE", "00000001", "18069000", T, 300, 2500},
    {"SARDINHA", "00000001", "16041310", T, 450, 900},     {"TEMPERO", "00000001", "21069090", T, 200, 900},
    {"MOLHO", "00000001", "21069090", T, 250, 1200},       {"GELATINA", "00000001", "21069090", T, 150, 500},
    {"FERMENTO", "00000001", "21069090", T, 300, 900},     {"AVEIA", "00000001", "21069090", T, 500, 1500},
    {"REFRIGERANTE", "00000002", "22021000", F, 300, 1300}, {"AGUA", "00000002", "22011000", F, 150, 1200},
    {"CERVEJA", "00000002", "22030000", F, 300, 1500},     {"SUCO", "00000002", "20091900", T, 400, 1800},
    {"LEITE", "00000006", "04012010", T, 450, 900},        {"MANTEIGA", "00000006", "04051000", T, 900, 2500},
    {"LINGUICA", "00000006", "16010000", T, 900, 3000},    {"OVOS", "00000006", "04072100", I, 800, 2500},
    {"DETERGENTE", "00000007", "34025000", T, 200, 800},   {"SABAO", "00000007", "34025000", T, 300, 3500},
    {"AMACIANTE", "00000007", "34025000", T, 800, 3000},   {"DESINFETANTE", "00000007", "34025000", T, 400, 1500},
    {"ALVEJANTE", "00000007", "28289011", T, 400, 1400},   {"SABONETE", "00000008", "34011190", T, 150, 900},
    {"SHAMPOO", "00000008", "33051000", T, 800, 3500},     {"CONDICIONADOR", "00000008", "33051000", T, 900, 3800},
    {"CREME", "00000008", "33061000", T, 300, 1500},       {"ESCOVA", "00000008", "96032100", T, 300, 2500},
    {"PAPEL", "00000008", "48181000", T, 500, 3500},       {"CADERNO", "00000009", "48202000", T, 800, 4500},
    {"CANETA", "00000009", "96081000", T, 100, 1500},      {"COPO", "00000010", "39241000", T, 200, 2500},
    {"POTE", "00000010", "39241000", T, 400, 3000},        {"PRATO", "00000010", "39241000", T, 300, 4000},
    {"PANELA", "00000010", "73239900", T, 3000, 25000},    {"FRIGIDEIRA", "00000010", "73239900", T, 2500, 15000},
    {"LAMPADA", "00000010", "85395000", F, 600, 3500},     {"RACAO", "00000011", "23091000", T, 1200, 18000},
    {"ALICATE", "00000012", "82055900", T, 1500, 6000},    {"MARTELO", "00000012", "82055900", T, 1800, 6500},
    {"CHAVE", "00000012", "82055900", T, 800, 4500},       {"TOALHA", "00000010", "39241000", T, 1500, 6000},
};

const char* const kQualificadores[] = {
    "TRADICIONAL", "INTEGRAL", "LIGHT",    "ZERO",     "EXTRA",   "PREMIUM",  "ESPECIAL", "CLASSICO",
    "NATURAL",     "ORGANICO", "CONCENTRADO", "NEUTRO", "LAVANDA", "LIMAO",    "MORANGO",  "BAUNILHA",
    "COCO",        "MENTA",    "ERVA DOCE", "AZUL",     "VERMELHO", "BRANCO",  "PRETO",    "FAMILIA",
    "ECONOMICO",   "INFANTIL", "ADULTO",   "PROFISSIONAL", "RESISTENTE", "MACIO", "ULTRA", "MAX",
    "PLUS",        "SUAVE",    "INTENSO",  "CASEIRO",  "GOURMET", "FIT",      "TROPICAL", "SELECIONADO",
};

const char* const kMarcas[] = {
    "ATLANTICO", "BOA SAFRA", "CAATINGA",  "DUNAS",     "ESTRELA",   "FAROL",    "GIRASSOL", "HORIZONTE",
    "IPANEMA",   "JURUBEBA",  "LAGOA",     "MARAJO",    "NATIVA",    "OURO FINO", "PITANGA", "QUIXABA",
    "RENDEIRA",  "SABIA",     "TAPIOCA",   "UIRAPURU",  "VARANDA",   "XARIM",    "ZABUMBA",  "ACAUA",
    "BURITI",    "CORAL",     "DOURADO",   "ENSEADA",   "FLORESTA",  "GAIVOTA",  "IGARAPE",  "JANDAIA",
    "LITORAL",   "MACAMBIRA", "NORDESTAO", "ORLA",      "PAJEU",     "RIACHO",   "SERTAO",   "TABAJARA",
};

const char* const kTamanhos[] = {"100G",  "200G", "250G",  "500G",  "1KG",  "2KG", "5KG",  "200ML", "350ML",
                                 "500ML", "1L",   "2L",    "5L",    "UN",   "C/2", "C/4",  "C/6",   "C/12",
                                 "12UN",  "30UN", "P",     "M",     "G",    "60CM", "1M"};

const char* const kGradeTamanhos[] = {"P", "M", "G", "GG"};

struct GenProduto {
  Produto p;
  int nome = 0;
  int primeiraGrade = -1;  // index into the grade codes; 4 items
  bool vende = true;
  Decimal sobra;  // stock left after the generated sales
};

struct Progress {
  const std::function<void(const QString&)>& fn;
  QString label;
  qint64 total;
  qint64 nextReport;
  int step = 0;

  Progress(const std::function<void(const QString&)>& f, QString l, qint64 t)
      : fn(f), label(std::move(l)), total(t), nextReport(t / 10) {}
  void at(qint64 done) {
    if (!fn || total <= 0 || done < nextReport) return;
    ++step;
    fn(QStringLiteral("%1: %2 de %3 (%4%)").arg(label).arg(done).arg(total).arg(step * 10));
    nextReport = total * (step + 1) / 10;
  }
};

}  // namespace

DemoStats generateData(fb::Database& db, qint64 products, qint64 sales,
                       const std::function<void(const QString&)>& progress) {
  DemoStats stats;
  if (products <= 0 && sales <= 0) return stats;
  fb::Transaction tx(db);
  Rng rng(0x56454E54415241ull + quint64(products) * 31 + quint64(sales));
  CodeBook codes(tx);
  const QDate hoje = QDate::currentDate();
  const QHash<QString, Decimal> tributos = tributosPorNcm();

  // Terminals 01..04 (letters A..D) with their payment forms, when missing.
  const QString caixas[] = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")};
  QString letras[4];
  for (int k = 0; k < 4; ++k) {
    addTerminal(tx, caixas[k], QString(QChar(u'A' + k)));
    fb::Statement q(tx, QStringLiteral("select CX from TBOPCOES where CAIXA = :C"));
    q.set(QStringLiteral("C"), caixas[k]);
    auto r = q.first();
    letras[k] = r ? r->text(QStringLiteral("CX")).left(1) : QString(QChar(u'A' + k));
    if (letras[k].isEmpty()) letras[k] = QString(QChar(u'A' + k));
  }

  // ---- products -----------------------------------------------------------
  const qint64 primeiro = std::max(maxCode(tx, QStringLiteral("TBPRODUTOS"), QStringLiteral("COD")),
                                   codes.current(QStringLiteral("PRODUTOS"))) + 1;
  qint64 proximaGrade = std::max(maxCode(tx, QStringLiteral("TBPRODGRADE"), QStringLiteral("COD")),
                                 codes.current(QStringLiteral("PRODGRADE"))) + 1;
  std::vector<GenProduto> prods(size_t(std::max<qint64>(products, 0)));
  std::vector<QString> gradeCodes;
  std::vector<Decimal> gradeSold;
  {
    ProdutoWriter pw(tx);
    GradeWriter gw(tx);
    Progress prog(progress, QStringLiteral("Produtos"), products);
    const QDateTime atualizado(hoje.addDays(-1), QTime(18, 0));
    for (qint64 i = 0; i < products; ++i) {
      GenProduto& g = prods[size_t(i)];
      Produto& p = g.p;
      const qint64 n = primeiro + i;
      g.nome = int(rng.range(0, qint64(std::size(kNomes)) - 1));
      const Nome& nome = kNomes[g.nome];
      const QString marca = str(kMarcas[rng.range(0, qint64(std::size(kMarcas)) - 1)]);
      p.cod = pad8(n);
      p.grupo = str(nome.grupo);
      p.marca = marca;
      p.ncm = str(nome.ncm);
      p.tributo = nome.tributo;
      p.icms = nome.tributo == Tributo::Isento ? Decimal() : Decimal::fromInt(18);
      p.tributos = tributos.value(p.ncm);
      p.barras = ean13(QStringLiteral("790") + QString::number(n).rightJustified(9, u'0'));
      p.referencia = QStringLiteral("%1-%2").arg(str(nome.palavra).left(3)).arg(n);
      p.numfab = QString::number(rng.range(10000000, 99999999));
      p.aplicacao = str(nome.palavra);
      p.local = QStringLiteral("C%1-P%2").arg(p.grupo.right(2)).arg(rng.range(1, 6));
      p.curva = i % 5 == 0 ? QStringLiteral("A") : (i % 3 == 0 ? QStringLiteral("C") : QStringLiteral("B"));
      const qint64 c = rng.range(nome.precoMin, nome.precoMax);
      p.preco = Decimal::fromScaled(c / 10 * 10 + 9, 2);
      p.custo = (p.preco * Decimal::fromScaled(68, 2)).truncated(2);
      const int kind = int(rng.range(0, 99));
      if (kind < 2) {  // sold by weight
        p.pesavel = true;
        p.und = QStringLiteral("KG");
        p.unidade = QStringLiteral("QUILOGRAMA");
        p.descricao = QStringLiteral("%1 %2 %3 KG").arg(str(nome.palavra), str(kQualificadores[rng.range(0, 39)]), marca);
      } else {
        p.descricao = QStringLiteral("%1 %2 %3 %4")
                          .arg(str(nome.palavra), str(kQualificadores[rng.range(0, 39)]), marca,
                               str(kTamanhos[rng.range(0, qint64(std::size(kTamanhos)) - 1)]));
        if (kind < 4) p.grade = true;
      }
      p.descricao = p.descricao.left(50);
      if (rng.chance(5)) {
        p.promocao = true;
        p.precoPromo = Decimal::fromScaled(std::max<qint64>(c * 9 / 100 * 10 - 1, 99), 2);
        p.valiprom = hoje.addDays(30);
      }
      if (rng.chance(1)) {
        p.ativo = false;
        g.vende = false;
      }
      g.sobra = rng.chance(3) ? Decimal() : Decimal::fromInt(rng.range(5, 200));
      if (p.pesavel) g.sobra = Decimal::fromScaled(rng.range(0, 50000), 3);
      pw.write(p, atualizado);
      if (p.grade) {
        g.primeiraGrade = int(gradeCodes.size());
        for (int k = 0; k < 4; ++k) {
          GradeItem gi;
          gi.cod = pad8(proximaGrade++);
          gi.produto = p.cod;
          gi.tamanho = str(kGradeTamanhos[k]);
          gi.cor = QStringLiteral("UNICA");
          gi.descricao = gi.tamanho;
          gi.barras = ean13(QStringLiteral("791") + gi.cod.rightJustified(9, u'0'));
          gi.referencia = QStringLiteral("%1-%2").arg(p.referencia).arg(gi.tamanho);
          gw.write(gi, p.preco);
          gradeCodes.push_back(gi.cod);
          gradeSold.push_back(Decimal());
        }
      }
      if ((i + 1) % 5000 == 0) tx.commit();
      prog.at(i + 1);
    }
    tx.commit();
  }
  stats.products = products;

  // ---- sales ----------------------------------------------------------------
  // The products sold: this run's, or when it made none, the sellable ones already there.
  std::vector<int> vendaveis;
  std::vector<GenProduto> existentes;
  for (size_t i = 0; i < prods.size(); ++i)
    if (prods[i].vende) vendaveis.push_back(int(i));
  std::vector<GenProduto>* fonte = &prods;
  if (vendaveis.empty() && sales > 0) {
    fb::Statement q(tx, QStringLiteral("select COD, PRECO, CUSTO, UND, ICMS, ISSQN, SERVICO, SIT_TRIBUTARIA, PESAVEL "
                                       "from TBPRODUTOS where coalesce(ATIVO, 'S') <> 'N' and coalesce(GRADE, 'N') <> 'S' "
                                       "and PRECO > 0 order by COD"));
    q.execute();
    while (q.fetch()) {
      GenProduto g;
      const fb::Row& r = q.row();
      g.p.cod = r.text(QStringLiteral("COD"));
      g.p.preco = r.decimal(QStringLiteral("PRECO"));
      g.p.custo = r.decimal(QStringLiteral("CUSTO"));
      g.p.und = r.text(QStringLiteral("UND"));
      g.p.pesavel = r.text(QStringLiteral("PESAVEL")) == QLatin1String("S");
      const QString sit = r.text(QStringLiteral("SIT_TRIBUTARIA")).trimmed();
      if (r.text(QStringLiteral("SERVICO")) == QLatin1String("S")) {
        g.p.tributo = Tributo::Servico;
        g.p.icms = r.decimal(QStringLiteral("ISSQN"));
      } else {
        g.p.tributo = sit == QLatin1String("060") ? Tributo::Substituicao
                      : sit == QLatin1String("040") ? Tributo::Isento
                                                    : Tributo::Tributado;
        g.p.icms = r.decimal(QStringLiteral("ICMS"));
      }
      existentes.push_back(g);
    }
    for (size_t i = 0; i < existentes.size(); ++i) vendaveis.push_back(int(i));
    fonte = &existentes;
  }
  if (sales > 0 && vendaveis.empty()) throw fb::Error(QStringLiteral("Não há produtos para gerar vendas"));

  std::vector<Decimal> vendido(fonte->size());
  std::vector<std::pair<QString, QString>> clientes;  // code, name
  {
    fb::Statement q(tx, QStringLiteral("select COD, NOME from TBCLIENTES where COD <> '00000001' "
                                       "and coalesce(SITUACAO, '') not in ('FALECIDO') order by COD"));
    q.execute();
    while (q.fetch())
      clientes.emplace_back(q.row().text(QStringLiteral("COD")), q.row().text(QStringLiteral("NOME")).left(50));
  }
  std::vector<QString> vendedores;
  {
    fb::Statement q(tx, QStringLiteral("select COD from TBVENDEDORES where ATIVO = 'S' order by COD"));
    q.execute();
    while (q.fetch()) vendedores.push_back(q.row().text(QStringLiteral("COD")));
  }

  if (sales > 0) {
    VendaWriter vw(tx, codes, QStringLiteral("11222333000181"), QStringLiteral("900004019"), QStringLiteral("CAIXA"));
    Progress prog(progress, QStringLiteral("Vendas"), sales);
    const qint64 segundosPorDia = 15 * 3600;  // 07:00 to 22:00
    const qint64 periodo = 365 * segundosPorDia;
    const qint64 nv = qint64(vendaveis.size());
    for (qint64 i = 0; i < sales; ++i) {
      Venda v;
      const qint64 t = i * periodo / sales;
      v.data = hoje.addDays(-365 + t / segundosPorDia);
      v.hora = QTime(7, 0).addSecs(int(t % segundosPorDia));
      const int k = int(rng.range(0, 3));
      v.caixa = caixas[k];
      v.letra = letras[k];
      const qint64 numero = codes.next(QStringLiteral("VENDAS"));
      v.cod = v.letra + pad8(numero).mid(1);
      v.numeroCFe = int(numero);
      if (!clientes.empty() && rng.chance(10)) {
        const auto& c = clientes[size_t(rng.range(0, qint64(clientes.size()) - 1))];
        v.cliente = c.first;
        v.nomeCliente = c.second;
      }
      if (!vendedores.empty() && rng.chance(20)) v.vendedor = vendedores[size_t(rng.range(0, qint64(vendedores.size()) - 1))];

      int nItens = int(rng.range(1, 9));
      if (nItens == 9 && rng.chance(50)) nItens = 10;
      for (int j = 0; j < nItens; ++j) {
        // Popular products sell more: the smaller of two draws.
        const qint64 a = rng.range(0, nv - 1), b = rng.range(0, nv - 1);
        const int idx = vendaveis[size_t(std::min(a, b))];
        GenProduto& g = (*fonte)[size_t(idx)];
        ItemVenda it;
        it.produto = &g.p;
        it.preco = g.p.promocao ? g.p.precoPromo : g.p.preco;
        if (g.p.pesavel) it.quantidade = Decimal::fromScaled(rng.range(150, 3000), 3);
        else it.quantidade = Decimal::fromInt(rng.chance(80) ? 1 : rng.range(2, 6));
        it.total = (it.preco * it.quantidade).rounded(2);
        if (g.primeiraGrade >= 0) {
          const int gi = g.primeiraGrade + int(rng.range(0, 3));
          it.codgrade = gradeCodes[size_t(gi)];
          gradeSold[size_t(gi)] += it.quantidade;
        } else {
          vendido[size_t(idx)] += it.quantidade;
        }
        v.itens.push_back(it);
      }
      const Decimal bruto = v.bruto();
      if (rng.chance(5)) v.desconto = (bruto * Decimal::fromScaled(rng.range(2, 5), 2)).truncated(2);
      const Decimal liquido = bruto - v.desconto;
      const int forma = int(rng.range(0, 99));
      if (forma < 10 && liquido > Decimal::fromInt(20)) {
        const Decimal dinheiro = Decimal::fromInt(rng.range(5, 20));
        v.pagamentos.push_back(Pagamento{QStringLiteral("DINHEIRO"), dinheiro});
        v.pagamentos.push_back(Pagamento{QStringLiteral("CARTAO DEBITO"), liquido - dinheiro});
      } else {
        const char* f = forma < 55 ? "DINHEIRO" : forma < 77 ? "CARTAO DEBITO" : forma < 97 ? "CARTAO CREDITO" : "CHEQUE";
        v.pagamentos.push_back(Pagamento{QString::fromLatin1(f), liquido});
      }
      stats.items += vw.write(v);
      if ((i + 1) % 2000 == 0) tx.commit();
      prog.at(i + 1);
    }
    tx.commit();
  }
  stats.sales = std::max<qint64>(sales, 0);

  // ---- stock ----------------------------------------------------------------
  // One count per stock line of this run's products, dated before the first sale:
  // what the year sold plus what is left on the shelf.
  if (!prods.empty()) {
    MovimentoWriter mw(tx);
    const QDate balanco = hoje.addDays(-366);
    const QTime hora(6, 0);
    qint64 n = 0;
    for (size_t i = 0; i < prods.size(); ++i) {
      const GenProduto& g = prods[size_t(i)];
      if (g.primeiraGrade >= 0) {
        for (int k = 0; k < 4; ++k) {
          const size_t gi = size_t(g.primeiraGrade + k);
          const Decimal e = gradeSold[gi] + g.sobra;
          mw.write(g.p.cod, gradeCodes[gi], balanco, hora, QStringLiteral("B"), e, e, QStringLiteral("BALANCO"));
        }
      } else {
        const Decimal e = (fonte == &prods ? vendido[i] : Decimal()) + g.sobra;
        mw.write(g.p.cod, {}, balanco, hora, QStringLiteral("B"), e, e, QStringLiteral("BALANCO"));
      }
      if (++n % 5000 == 0) tx.commit();
    }
    // The informative stock column of the product row.
    fb::Statement up(tx, QStringLiteral("update TBPRODUTOS set ESTOQUE = :E where COD = :C"));
    for (size_t i = 0; i < prods.size(); ++i) {
      const GenProduto& g = prods[i];
      Decimal e = g.sobra;
      if (g.primeiraGrade >= 0) e = g.sobra * Decimal::fromInt(4);
      up.set(QStringLiteral("E"), e).set(QStringLiteral("C"), g.p.cod);
      up.execute();
      if ((i + 1) % 5000 == 0) tx.commit();
    }
    if (progress) progress(QStringLiteral("Estoque: %1 produtos").arg(prods.size()));
  }

  codes.save(tx);
  if (products > 0) raiseCounter(tx, QStringLiteral("PRODUTOS"), primeiro + products - 1);
  if (!gradeCodes.empty()) raiseCounter(tx, QStringLiteral("PRODGRADE"), proximaGrade - 1);
  tx.commit();
  return stats;
}

}  // namespace ventara
