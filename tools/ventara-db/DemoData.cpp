// The demo shop: Mercadinho Ventara, a Simples Nacional grocery of Fortaleza
// with two terminals. Everything comes from fixed tables and a fixed-seed
// random source, so every load gives the same shop (dates are relative to the
// day of the load: promotions run for 30 days from it, installments fall due
// around it).
#include "DemoData.h"
#include "DemoDav.h"

#include "DemoShop.h"
#include "DemoSupport.h"
#include "DemoWriters.h"
#include "common/Phonetic.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>

namespace ventara {

using namespace demo;

namespace {

// Shared "S"/"N" flag strings, built once and bound to the PAGO, NEGATIVADO and VENDA columns in
// writeHistory.
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

// Zero-pads to eight digits, e.g. 7 -> "00000007". rightJustified does not truncate here, so a
// number with more than eight digits is kept whole. Product, customer, grade and movement codes
// all come from it.
QString pad8(qint64 n) { return QString::number(n).rightJustified(8, u'0'); }
// The tables hold UTF-8 literals, so accented names such as JOSÉ or CONCEIÇÃO survive only through
// fromUtf8.
QString str(const char* s) { return QString::fromUtf8(s); }
// Builds a two-decimal value from integer cents, e.g. 649 -> 6.49. All the table prices are in
// cents for this reason.
Decimal cents(qint64 c) { return Decimal::fromScaled(c, 2); }
// A shelf price: whole reais and 49 / 79 / 99 cents style endings.
Decimal shelfPrice(qint64 centsValue) {
  // Anything below 99 cents is raised to 0.99 first, so a negative or tiny jittered price still
  // gives a sellable value.
  qint64 c = std::max<qint64>(centsValue, 99);
  // Keeps the tens and forces the last cent digit to 9: 1234 -> 1239, 1230 -> 1239, 50 -> 99 ->
  // 99.
  c = c / 10 * 10 + 9;
  return cents(c);
}

// Pairs a group code with its section name. grupo uses the same eight-digit form that pad8 makes.
struct Secao {
  const char* grupo;
  const char* nome;
};
// Lookup table for nomeSecao. The grupo strings passed to novoProduto are expected to be among
// these codes.
const Secao kSecoes[] = {
    {"00000001", "MERCEARIA"},  {"00000002", "BEBIDAS"},           {"00000003", "HORTIFRUTI"},
    {"00000004", "ACOUGUE"},    {"00000005", "PADARIA"},           {"00000006", "FRIOS E LATICINIOS"},
    {"00000007", "LIMPEZA"},    {"00000008", "HIGIENE E PERFUMARIA"}, {"00000009", "PAPELARIA"},
    {"00000010", "UTILIDADES DOMESTICAS"}, {"00000011", "PET SHOP"}, {"00000012", "FERRAMENTAS"},
    {"00000013", "VESTUARIO"},  {"00000014", "CALCADOS"},          {"00000015", "SERVICOS"},
};
// Linear search over kSecoes. An unknown group gives an empty string, which then becomes the
// product's aplicacao.
QString nomeSecao(const QString& grupo) {
  for (const Secao& s : kSecoes)
    if (grupo == QLatin1String(s.grupo)) return str(s.nome);
  return {};
}

// A family of branded products: one product per brand and size.
struct Familia {
  // Section code, also used for the product's referencia and shelf location.
  const char* grupo;
  const char* nome;
  // Key into tributos_, so the product gets the tax values loaded from ncm.csv for this code.
  const char* ncm;
  // Unit abbreviation copied into Produto::und.
  const char* und;
  int precoMin, precoMax;  // cents, smallest and largest size
  Tributo tributo;
  // Whole-percent ICMS rate. fiscal() ignores it for exempt goods.
  int icms;
  const char* tamanhos;  // '|' separated
};

// One-letter aliases that keep each kFamilias row on one line.
constexpr Tributo T = Tributo::Tributado;
constexpr Tributo F = Tributo::Substituicao;
constexpr Tributo I = Tributo::Isento;

// Each row becomes one product per brand and per '|' size. The brand loop in buildProducts runs
// over these rows in order, so reordering rows changes every later product code and random draw.
const Familia kFamilias[] = {
    {"00000001", "ARROZ BRANCO TIPO 1", "10063021", "PC", 549, 2899, T, 12, "1KG|5KG"},
    {"00000001", "ARROZ PARBOILIZADO", "10063021", "PC", 599, 2999, T, 12, "1KG|5KG"},
    {"00000001", "FEIJAO PRETO TIPO 1", "07133319", "PC", 799, 799, T, 12, "1KG"},
    {"00000001", "FEIJAO CARIOCA TIPO 1", "07133319", "PC", 749, 749, T, 12, "1KG"},
    {"00000001", "ACUCAR CRISTAL", "17019900", "PC", 449, 1999, T, 12, "1KG|5KG"},
    {"00000001", "ACUCAR REFINADO", "17019900", "PC", 499, 949, T, 12, "1KG|2KG"},
    {"00000001", "CAFE TORRADO E MOIDO", "09012100", "PC", 1099, 1999, T, 12, "250G|500G"},
    {"00000001", "OLEO DE SOJA", "15079011", "UN", 699, 699, T, 12, "900ML"},
    {"00000001", "MACARRAO ESPAGUETE", "19021900", "PC", 399, 399, T, 18, "500G"},
    {"00000001", "MACARRAO PARAFUSO", "19021900", "PC", 429, 429, T, 18, "500G"},
    {"00000001", "FARINHA DE TRIGO", "11010010", "PC", 549, 549, T, 12, "1KG"},
    {"00000001", "FARINHA DE MANDIOCA", "11062000", "PC", 599, 599, T, 12, "1KG"},
    {"00000001", "BISCOITO CREAM CRACKER", "19059090", "PC", 449, 449, T, 18, "400G"},
    {"00000001", "BISCOITO RECHEADO CHOCOLATE", "19053100", "PC", 279, 279, T, 18, "130G"},
    {"00000001", "CHOCOLATE AO LEITE", "18069000", "UN", 599, 1299, T, 18, "90G|170G"},
    {"00000001", "SARDINHA EM OLEO", "16041310", "LT", 549, 549, T, 18, "125G"},
    {"00000001", "MISTURA PARA BOLO", "21069090", "PC", 499, 499, T, 18, "400G"},
    {"00000001", "TEMPERO COMPLETO", "21069090", "UN", 549, 549, T, 18, "300G"},
    {"00000002", "REFRIGERANTE COLA", "22021000", "UN", 449, 1099, F, 18, "350ML|2L"},
    {"00000002", "REFRIGERANTE GUARANA", "22021000", "UN", 399, 899, F, 18, "350ML|2L"},
    {"00000002", "REFRIGERANTE LARANJA", "22021000", "UN", 399, 849, F, 18, "350ML|2L"},
    {"00000002", "AGUA MINERAL SEM GAS", "22011000", "UN", 199, 399, F, 18, "500ML|1,5L"},
    {"00000002", "AGUA MINERAL COM GAS", "22011000", "UN", 249, 249, F, 18, "500ML"},
    {"00000002", "CERVEJA PILSEN", "22030000", "UN", 399, 899, F, 18, "350ML|600ML"},
    {"00000002", "SUCO DE LARANJA INTEGRAL", "20091900", "UN", 1199, 1199, T, 18, "1L"},
    {"00000006", "LEITE UHT INTEGRAL", "04012010", "UN", 549, 549, T, 12, "1L"},
    {"00000006", "LEITE UHT DESNATADO", "04012010", "UN", 579, 579, T, 12, "1L"},
    {"00000006", "MANTEIGA COM SAL", "04051000", "UN", 1299, 1299, T, 18, "200G"},
    {"00000006", "LINGUICA CALABRESA", "16010000", "PC", 1599, 1599, T, 18, "500G"},
    {"00000006", "SALSICHA HOT DOG", "16010000", "PC", 999, 999, T, 18, "500G"},
    {"00000006", "OVOS BRANCOS", "04072100", "CX", 899, 1999, I, 0, "C/12|C/30"},
    {"00000007", "DETERGENTE LIQUIDO NEUTRO", "34025000", "UN", 249, 249, T, 18, "500ML"},
    {"00000007", "SABAO EM PO", "34025000", "CX", 1299, 2399, T, 18, "800G|1,6KG"},
    {"00000007", "AMACIANTE DE ROUPAS", "34025000", "UN", 1499, 1499, T, 18, "2L"},
    {"00000007", "AGUA SANITARIA", "28289011", "UN", 399, 699, T, 18, "1L|2L"},
    {"00000007", "DESINFETANTE LAVANDA", "34025000", "UN", 599, 599, T, 18, "2L"},
    {"00000008", "SABONETE HIDRATANTE", "34011190", "UN", 299, 299, T, 18, "90G"},
    {"00000008", "CREME DENTAL", "33061000", "UN", 499, 499, T, 18, "90G"},
    {"00000008", "SHAMPOO", "33051000", "UN", 1499, 1499, T, 18, "350ML"},
    {"00000008", "PAPEL HIGIENICO FOLHA DUPLA", "48181000", "PC", 899, 2399, T, 18, "C/4|C/12"},
    {"00000008", "ESCOVA DENTAL MACIA", "96032100", "UN", 599, 599, T, 18, "UN"},
    {"00000009", "CADERNO ESPIRAL 10 MATERIAS", "48202000", "UN", 2499, 2499, T, 18, "200 FLS"},
    {"00000009", "CANETA ESFEROGRAFICA AZUL", "96081000", "UN", 199, 199, T, 18, "UN"},
    {"00000009", "CANETA ESFEROGRAFICA PRETA", "96081000", "UN", 199, 199, T, 18, "UN"},
    {"00000010", "COPO PLASTICO DESCARTAVEL", "39241000", "PC", 599, 599, T, 18, "C/50"},
    {"00000010", "POTE PLASTICO COM TAMPA", "39241000", "UN", 899, 1499, T, 18, "1L|2L"},
    {"00000010", "PANELA DE PRESSAO", "73239900", "UN", 11990, 11990, T, 18, "4,5L"},
    {"00000010", "LAMPADA LED BRANCA", "85395000", "UN", 999, 1299, F, 18, "9W|12W"},
    {"00000011", "RACAO PARA CAES ADULTOS", "23091000", "PC", 1599, 11999, T, 18, "1KG|10KG"},
    {"00000011", "RACAO PARA GATOS", "23091000", "PC", 1899, 1899, T, 18, "1KG"},
    {"00000012", "CHAVE DE FENDA", "82055900", "UN", 1299, 1299, T, 18, "1/4"},
    {"00000012", "ALICATE UNIVERSAL", "82055900", "UN", 3499, 3499, T, 18, "8 POL"},
    {"00000012", "MARTELO UNHA", "82055900", "UN", 2999, 2999, T, 18, "27MM"},
};

// Brands for the branded goods, used in this order. Brand 0 matches the showcase rice, so its 1KG
// rice is skipped in the loop.
const char* const kMarcas[] = {
    "BOM GRAO",     "SERTANEJO",   "SOL DO CEARA", "VALE VERDE",  "JANGADA",     "IRACEMA",
    "CARNAUBA",     "MUCURIPE",    "ARACATI",      "PRAIA MANSA", "SERRA VERDE", "BELA VISTA",
    "TROPICAL",     "NORDESTE",    "DONA CHICA",   "CASA BOA",    "MANDACARU",   "CAJUINA",
    "VENTO LESTE",  "ARARIPE",     "JAGUARIBE",    "PORTO NOVO",  "PIRAMBU",     "IBIAPABA",
    "CUMBUCO",      "FLECHEIRAS",  "TAIBA",        "MUNDAU",
};

// Weighable goods sold by the kilo, with their scale codes 0001, 0002, ...
struct Pesavel {
  const char* grupo;
  const char* nome;
  const char* ncm;
  // Sold by the kilo, so pesavel() passes this straight to cents().
  int preco;  // cents per kilo
  Tributo tributo;
};
// Order matters: entries 0 and 1 belong to the showcase products (banana with a fixed price and
// scale code, bread as product 00000008). The loop starts at index 2 and gives each entry scale
// code i+1.
const Pesavel kPesaveis[] = {
    {"00000003", "BANANA PRATA KG", "08039000", 598, I},
    {"00000005", "PAO FRANCES KG", "19059090", 1599, T},
    {"00000003", "BANANA NANICA KG", "08039000", 498, I},
    {"00000003", "MACA GALA KG", "08081000", 1199, I},
    {"00000003", "LARANJA PERA KG", "08051000", 399, I},
    {"00000003", "TOMATE KG", "07020000", 699, I},
    {"00000003", "CEBOLA KG", "07031019", 549, I},
    {"00000003", "BATATA INGLESA KG", "07019000", 599, I},
    {"00000003", "CENOURA KG", "07061000", 449, I},
    {"00000003", "MELANCIA KG", "08071100", 299, I},
    {"00000003", "MANGA TOMMY KG", "08045020", 699, I},
    {"00000003", "MAMAO FORMOSA KG", "08072000", 599, I},
    {"00000003", "ABACAXI PEROLA KG", "08043000", 549, I},
    {"00000004", "ALCATRA BOVINA KG", "02013000", 4599, T},
    {"00000004", "PATINHO BOVINO KG", "02013000", 3999, T},
    {"00000004", "ACEM BOVINO KG", "02013000", 2999, T},
    {"00000004", "COSTELA BOVINA KG", "02013000", 2699, T},
    {"00000004", "CARNE MOIDA KG", "02013000", 3299, T},
    {"00000004", "COXA E SOBRECOXA DE FRANGO KG", "02071400", 1499, T},
    {"00000004", "PEITO DE FRANGO KG", "02071400", 1899, T},
    {"00000004", "ASA DE FRANGO KG", "02071400", 1999, T},
    {"00000004", "LOMBO SUINO KG", "02031900", 2899, T},
    {"00000004", "BISTECA SUINA KG", "02031900", 2299, T},
    {"00000005", "PAO DOCE KG", "19059090", 1999, T},
    {"00000005", "BOLO DE MILHO KG", "19059090", 2999, T},
    {"00000005", "BISCOITO AMANTEIGADO KG", "19053100", 3599, T},
    {"00000006", "QUEIJO MUSSARELA KG", "04061010", 4999, T},
    {"00000006", "QUEIJO COALHO KG", "04061010", 4599, T},
    {"00000006", "PRESUNTO COZIDO KG", "16024100", 3799, T},
    {"00000006", "MORTADELA KG", "16010000", 2199, T},
};

// Clothes and shoes with grade items (size x colour).
struct FamiliaGrade {
  // Section code, either clothes or shoes.
  const char* grupo;
  const char* nome;
  const char* ncm;
  // Base price in cents. Each brand gets it shifted by up to 5.00 either way before shelfPrice.
  int preco;
  // '|'-separated sizes. With cores they are crossed into grade items.
  const char* tamanhos;
  const char* cores;
};
const FamiliaGrade kGrades[] = {
    {"00000013", "CAMISETA BASICA ALGODAO", "61091000", 3990, "P|M|G|GG", "BRANCA|PRETA"},
    {"00000013", "CAMISETA GOLA POLO", "61091000", 6990, "P|M|G|GG", "AZUL|CINZA"},
    {"00000013", "BERMUDA JEANS", "62034200", 7990, "38|40|42|44", "AZUL"},
    {"00000013", "CALCA JEANS MASCULINA", "62034200", 12990, "38|40|42|44", "AZUL|PRETA"},
    {"00000014", "TENIS CASUAL LONA", "64041900", 14990, "38|39|40|41", "PRETO|BRANCO"},
};
// Every grade family is made once per brand here, except the showcase shirt with the first brand.
const char* const kMarcasRoupa[] = {"VENTARA", "JANGADA SURF", "NORDESTINA"};

// A service sold as a product, with its price in cents.
struct Servico {
  const char* nome;
  int preco;
};
// Entry 0 is showcase product 00000007. The service loop starts at index 1.
const Servico kServicos[] = {
    {"EMBALAGEM PARA PRESENTE", 500},
    {"ENTREGA A DOMICILIO", 1000},
    {"AFIACAO DE FACAS E TESOURAS", 1500},
    {"MONTAGEM DE CESTA BASICA", 2000},
    {"INSTALACAO DE LAMPADAS", 2500},
};

// ---------------------------------------------------------------------------
// Customers.

const char* const kNomes[] = {
    "MARIA",   "JOSÉ",      "ANTÔNIO", "FRANCISCA", "FRANCISCO", "ANA",     "JOÃO",     "RAIMUNDA",
    "PAULO",   "ANTÔNIA",   "CARLOS",  "FERNANDA",  "LUCAS",     "JULIANA", "PEDRO",    "MARCOS",
    "LUIZA",   "RAFAEL",    "AMANDA",  "GABRIEL",   "LETÍCIA",   "DANIEL",  "CONCEIÇÃO", "EDSON",
    "SEBASTIÃO", "TEREZA",  "RAMOND",  "IRACEMA",   "CÍCERO",    "EDNA",    "WAGNER",   "HELENA",
    "THIAGO",  "BRUNA",     "DIEGO",   "GLEICE",    "RODRIGO",   "PATRÍCIA", "MATHEUS", "VALDENORA",
};
// Two surnames are drawn independently per random name, so the same surname can appear twice.
const char* const kSobrenomes[] = {
    "SILVA",   "SOUSA",     "OLIVEIRA", "LIMA",      "PEREIRA",  "COSTA",     "RODRIGUES", "ALMEIDA",
    "NASCIMENTO", "ARAÚJO", "CARVALHO", "GOMES",     "MARTINS",  "ROCHA",     "RIBEIRO",   "ALENCAR",
    "FEITOSA", "BEZERRA",   "CAVALCANTE", "HOLANDA", "MACEDO",   "BRAGA",     "TEIXEIRA",  "MOREIRA",
    "FREITAS", "BARBOSA",   "PINHEIRO", "MAGALHÃES", "QUEIROZ",  "SAMPAIO",
};
// Bairro values are cut to 20 characters when written to TBCLIENTES.
const char* const kBairros[] = {"ALDEOTA",   "MEIRELES",   "BENFICA",   "MESSEJANA", "PARANGABA", "MONTESE",
                                "FATIMA",    "CENTRO",     "PAPICU",    "CAMBEBA",   "SAO GERARDO", "BELA VISTA",
                                "PICI",      "BOM JARDIM", "JACARECANGA", "DIONISIO TORRES", "COCO", "PASSARE"};
// Street names for generated addresses. The house number is drawn separately.
const char* const kRuas[] = {"RUA BARAO DO RIO BRANCO", "AV. SANTOS DUMONT",  "RUA MAJOR FACUNDO", "AV. DOM LUIS",
                             "RUA PEREIRA FILGUEIRAS",  "AV. TREZE DE MAIO",  "RUA JOSE VILAR",   "RUA TIBURCIO CAVALCANTE",
                             "AV. JOAO PESSOA",         "RUA GUILHERME ROCHA", "AV. WASHINGTON SOARES", "RUA ANTONIO POMPEU"};
// FORTALEZA fills three of the six entries, so a uniform draw picks it half the time.
const char* const kCidades[] = {"FORTALEZA", "FORTALEZA", "FORTALEZA", "CAUCAIA", "MARACANAU", "EUSEBIO"};

// A customer built in memory. The defaults give a normal individual credit customer, and the
// showcase customers override single fields.
struct Cliente {
  QString cod, nome, apelido, endereco, bairro, cidade = QStringLiteral("FORTALEZA"), cep, fone, cel, cpf, cnpj, ie,
      rg, tipo = QStringLiteral("CREDIARIO"), situacao = QStringLiteral("NORMAL"), vip = QStringLiteral("N"),
      atacado = QStringLiteral("N"), pessoa = QStringLiteral("FISICA"), obs, email;
  // Birth, registration and last-movement dates. ultMov is set to the date of the customer's
  // latest generated purchase.
  QDate nascimento, cadastro, ultMov;
  // limite is the credit limit. saldoCC is the running current-account balance. total and vencido
  // are the open and overdue sums written to the customer row.
  Decimal limite, desconto, saldoCC, total, vencido;
  bool pagaEmDia = true;  // pays the installments that fall due
  int compras = 0;        // credit purchases of its history
  // Installments per credit purchase. It is only read for customers whose tipo is not CONTA
  // CORRENTE.
  int parcelas = 3;
};

// One installment of a credit purchase: k of n, with cod made of a six-digit counter followed by
// the two-digit k.
struct Parcela {
  // sale holds the Venda code the installment belongs to, written as NUMERODOC.
  QString cod, cliente, sale;
  QDate data, vencimento, pagamento;
  Decimal valor;
  // k is this installment's position (1-based) and n the installment count, shown as "k/n" in the
  // history text.
  int k = 1, n = 1;
  bool pago = false;
};

// One row per installment purchase. saldo is the customer's open installment total right after
// that purchase.
struct Historico {  // TBHISTCLIENTE
  QString cliente, doc, descricao;
  QDate data, vencimento;
  QTime hora;
  Decimal valor, saldo;
};

// One debit or credit on a current-account customer. antes and depois are the balances before and
// after it.
struct MovCC {  // TBCCHISTORICO
  QString cod, cliente, historico, tipo, documento;
  QDate data;
  Decimal valor, antes, depois;
  // false for payments, so the VENDA column marks only purchases.
  bool venda = true;
};

// A product with its planned stock lines.
struct Linha {
  // Non-owning pointer. It stays valid while produtos_ grows because produtos_ holds unique_ptrs,
  // so reallocation moves the pointers, not the products.
  Produto* produto;
  // Grade item code. It is empty for lines that count the product itself.
  QString codgrade;
  Decimal inicial, entrada;  // initial count, later entry (0: none)
  // Set for products with no stock at all: no movement is written, the line adds nothing to
  // ESTOQUE and it is left out of the sale pool.
  bool semMovimento = false;
};

// Builds the whole demo in memory, then writes it through one transaction that is committed only
// at the end of run(). The fixed-seed Rng is drawn in a fixed order, so the same calls in the same
// order give the same shop.
class DemoLoader {
 public:
  // Members are initialised in declaration order: tx_ is declared before codes_ and is built
  // first, which codes_ needs. The fixed seed makes every run draw the same sequence.
  explicit DemoLoader(fb::Database& db) : db_(db), tx_(db), rng_(20240523), codes_(tx_) {
    hoje_ = QDate::currentDate();
  }

  // The order of steps is required. loadNcm fills tributos_, which buildProducts reads through
  // fiscal(). The builders consume random draws in sequence, so swapping them changes all data.
  // buildHistory needs both the stock lines and the customers.
  DemoStats run() {
    step(QStringLiteral("loja.sql"), [&] { runSqlResource(tx_, QStringLiteral("loja.sql")); });
    step(QStringLiteral("caixas"), [&] {
      addTerminal(tx_, QString::fromLatin1(kTerminal), QString::fromLatin1(kTerminalLetter));
      addTerminal(tx_, QString::fromLatin1(kTerminal2), QString::fromLatin1(kTerminal2Letter));
    });
    step(QStringLiteral("NCM"), [&] { loadNcm(); });
    step(QStringLiteral("municípios"), [&] { loadCidades(); });
    // Pure in-memory steps, not wrapped in step(), because they do not touch the database.
    buildProducts();
    buildCustomers();
    buildHistory();
    step(QStringLiteral("produtos"), [&] { writeProducts(); });
    step(QStringLiteral("clientes"), [&] { writeCustomers(); });
    step(QStringLiteral("histórico de vendas"), [&] { writeHistory(); });
    // Saved only after every codes_.next() call, including those made by VendaWriter inside
    // writeHistory, so the stored counters cover every code used.
    codes_.save(tx_);
    // Product, customer and grade codes run 1..size, so raising the counters to the sizes keeps
    // later inserts from reusing a demo code.
    raiseCounter(tx_, QStringLiteral("PRODUTOS"), qint64(produtos_.size()));
    raiseCounter(tx_, QStringLiteral("CLIENTES"), qint64(clientes_.size()));
    raiseCounter(tx_, QStringLiteral("PRODGRADE"), qint64(grade_.size()));
    raiseCounter(tx_, QStringLiteral("VENDEDOR"), 5);
    raiseCounter(tx_, QStringLiteral("USUARIO"), 3);
    // Runs after products and customers are written, in the same transaction, so these documents
    // can refer to them.
    step(QStringLiteral("pré-vendas e DAVs"), [&] { loadDemoDocuments(tx_, hoje_); });
    // The only commit. Any exception thrown before it leaves the transaction uncommitted.
    tx_.commit();
    DemoStats s;
    s.products = qint64(produtos_.size());
    s.customers = qint64(clientes_.size());
    s.sales = qint64(vendas_.size());
    // Counts every item of every sale, including the extra item added for the over-limit customer.
    for (const Venda& v : vendas_) s.items += qint64(v.itens.size());
    return s;
  }

 private:
  // Names the part of the load that failed.
  template <typename F>
  void step(const QString& name, F&& f) {
    // Only fb::Error is rewrapped, keeping its codes and SQL code and adding the step name, e.g.
    // "demo (NCM): ...". Other exceptions pass through unchanged.
    try {
      f();
    } catch (const fb::Error& e) {
      throw fb::Error(QStringLiteral("demo (%1): %2").arg(name, e.message()), e.codes(), e.sqlCode());
    }
  }

  fb::Database& db_;
  // Single transaction shared by every statement and writer of the load.
  fb::Transaction tx_;
  // Seeded in the constructor. Every random value of the shop comes from here, in call order.
  Rng rng_;
  // Hands out numbers for VENDAS, MOVCC and CONTASR, and is saved back near the end of run().
  CodeBook codes_;
  // Reference day for every relative date: promotions, purchases, due dates and stock movements.
  QDate hoje_;
  // NCM code -> tax value. QHash::value returns a default Decimal for an NCM missing from the
  // table.
  QHash<QString, Decimal> tributos_;
  // Owns the products in creation order. A product's code equals its position + 1.
  std::vector<std::unique_ptr<Produto>> produtos_;
  // All grade items of all products. Grade codes number them globally, not per product.
  std::vector<GradeItem> grade_;
  // Planned stock lines in creation order. buildHistory draws its sale pool from them and
  // writeProducts writes their movements.
  std::vector<Linha> linhas_;
  std::vector<Cliente> clientes_;
  std::vector<Venda> vendas_;
  std::vector<Parcela> parcelas_;
  std::vector<Historico> historicos_;
  std::vector<MovCC> movcc_;
  QMap<QString, Decimal> vendido_;  // product (or product/grade) -> quantity sold in the history

  // Loads tributos_ before inserting, so fiscal() can look taxes up even though the rows are only
  // in the transaction.
  void loadNcm() {
    tributos_ = tributosPorNcm();
    fb::Statement st(tx_, QStringLiteral("insert into NCM (NCMCOD, DESCRICAO, FEDERAL, IMPORTACAO, ESTADUAL, "
                                         "MUNICIPA, VERSAO, FONTE) values (:C, :D, :F, :I, :E, :M, '24.2.B', "
                                         "'IBPT - TABELA DE DEMONSTRACAO')"));
    // Each CSV row must have at least six columns. A tax field that does not parse is stored as
    // zero through value_or.
    for (const QStringList& r : csvResource(QStringLiteral("ncm.csv"))) {
      st.set(QStringLiteral("C"), r[0])
          .set(QStringLiteral("D"), r[1])
          .set(QStringLiteral("F"), Decimal::parse(r[2]).value_or(Decimal()))
          .set(QStringLiteral("I"), Decimal::parse(r[3]).value_or(Decimal()))
          .set(QStringLiteral("E"), Decimal::parse(r[4]).value_or(Decimal()))
          .set(QStringLiteral("M"), Decimal::parse(r[5]).value_or(Decimal()));
      st.execute();
    }
  }

  // Inserts the municipalities from cidades_ce.csv, each with a fixed state code.
  void loadCidades() {
    fb::Statement st(tx_, QStringLiteral("insert into IBGE_MUNICIPIOS (COD_MUN_IBGE, MUNICIPIO, COD_UF_IBGE) "
                                         "values (:C, :M, 23)"));
    for (const QStringList& r : csvResource(QStringLiteral("cidades_ce.csv"))) {
      // The code column is trimmed before binding. The name is bound as read.
      st.set(QStringLiteral("C"), r[0].trimmed()).set(QStringLiteral("M"), r[1]);
      st.execute();
    }
  }

  // ---- products -----------------------------------------------------------

  Produto& novoProduto(const QString& grupo) {
    // Creates a product whose code, barcode and reference all derive from its number n = count +
    // 1. Example: the fifth product in group 00000013 gets code 00000005, reference "13-00005",
    // and a barcode made by ean13 from a fixed prefix plus "00005".
    auto p = std::make_unique<Produto>();
    const qint64 n = qint64(produtos_.size()) + 1;
    p->cod = pad8(n);
    p->barras = ean13(QStringLiteral("7891234") + QString::number(n).rightJustified(5, u'0'));
    p->grupo = grupo;
    p->aplicacao = nomeSecao(grupo);
    p->referencia = grupo.right(2) + u'-' + QString::number(n).rightJustified(5, u'0');
    p->numfab = QString::number(rng_.range(1000000, 9999999));
    // Shelf location from the group's last two digits and a random shelf, so it consumes one Rng
    // draw per product.
    p->local = QStringLiteral("C%1-P%2").arg(grupo.right(2)).arg(rng_.range(1, 6));
    // n % 5 is checked first: 15 -> A, 9 -> C, 7 -> B. Callers may overwrite it, as the showcase
    // rice does.
    p->curva = n % 5 == 0 ? QStringLiteral("A") : (n % 3 == 0 ? QStringLiteral("C") : QStringLiteral("B"));
    produtos_.push_back(std::move(p));
    // The reference stays valid after later pushes because the product lives on the heap.
    return *produtos_.back();
  }

  void fiscal(Produto& p, const QString& ncm, Tributo t, int icms) {
    p.ncm = ncm;
    p.tributo = t;
    // Exempt goods always get zero ICMS, whatever rate the table row carries.
    p.icms = t == Tributo::Isento ? Decimal() : Decimal::fromInt(icms);
    // Tax values come from tributos_ by NCM, so loadNcm must have run first.
    p.tributos = tributos_.value(ncm);
  }

  void preco(Produto& p, Decimal preco) {
    p.preco = preco;
    // Cost is 68% of the price, truncated to cents: 6.49 * 0.68 = 4.4132 -> 4.41.
    p.custo = (preco * Decimal::fromScaled(68, 2)).truncated(2);
  }

  void promocao(Produto& p, Decimal precoPromo, QDate ate) {
    // valiprom may lie in the past. The branded loop sets expired promotions this way.
    p.promocao = true;
    p.precoPromo = precoPromo;
    p.valiprom = ate;
  }

  void linha(Produto& p, Decimal inicial, Decimal entrada = {}, const QString& codgrade = {}) {
    // Adds a stocked line. entrada of zero means no supplier entry movement is written for it.
    linhas_.push_back(Linha{&p, codgrade, inicial, entrada, false});
  }

  void buildProducts() {
    // The showcase products (codes 00000001 .. 00000008) listed in DemoShop.h.
    {
      // The showcase products must be created first and in this order so that they get codes
      // 00000001..00000008. The argument is the group; the trailing comment is the resulting code.
      Produto& p = novoProduto(QStringLiteral("00000001"));  // 00000001
      p.descricao = QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRAO 1KG");
      p.marca = QStringLiteral("BOM GRAO");
      p.und = QStringLiteral("PC");
      p.unidade = QStringLiteral("PACOTE");
      fiscal(p, QStringLiteral("10063021"), Tributo::Tributado, 12);
      preco(p, cents(649));
      // novoProduto gave number 1 curve B (1 is a multiple of neither 5 nor 3), so A is set
      // explicitly.
      p.curva = QStringLiteral("A");
      // 200 counted at the opening balance plus 48 from a later supplier entry.
      linha(p, Decimal::fromInt(200), Decimal::fromInt(48));
    }
    {
      Produto& p = novoProduto(QStringLiteral("00000002"));  // 00000002
      p.descricao = QStringLiteral("REFRIGERANTE COLA SERTANEJO 2L");
      p.marca = QStringLiteral("SERTANEJO");
      fiscal(p, QStringLiteral("22021000"), Tributo::Substituicao, 18);
      preco(p, cents(999));
      linha(p, Decimal::fromInt(120));
    }
    {
      Produto& p = novoProduto(QStringLiteral("00000003"));  // 00000003
      p.descricao = QStringLiteral("BANANA PRATA KG");
      p.und = QStringLiteral("KG");
      p.unidade = QStringLiteral("QUILOGRAMA");
      p.pesavel = true;
      // Uses the shared scale-code constant rather than pesavel(), so it keeps its fixed price and
      // stock of 85.500 kg.
      p.codbalanca = QString::fromLatin1(kScaleCodeWeighable);
      fiscal(p, QStringLiteral("08039000"), Tributo::Isento, 0);
      preco(p, cents(598));
      linha(p, Decimal::fromScaled(85500, 3));
    }
    {
      // The grade product has no stock line of its own: each of its 8 grade items gets one, and
      // the last (PRETA GG, as colours are the outer loop) gets none.
      Produto& p = novoProduto(QStringLiteral("00000013"));  // 00000004: grade
      p.descricao = QStringLiteral("CAMISETA BASICA ALGODAO VENTARA");
      p.marca = QStringLiteral("VENTARA");
      p.grade = true;
      fiscal(p, QStringLiteral("61091000"), Tributo::Tributado, 18);
      preco(p, cents(3990));
      addGrade(p, {QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("GG")},
               {QStringLiteral("BRANCA"), QStringLiteral("PRETA")}, /*lastWithoutStock=*/true);
    }
    {
      Produto& p = novoProduto(QStringLiteral("00000001"));  // 00000005: no stock
      p.descricao = QStringLiteral("CAFE TORRADO E MOIDO SERRA VERDE 250G");
      p.marca = QStringLiteral("SERRA VERDE");
      p.und = QStringLiteral("PC");
      fiscal(p, QStringLiteral("09012100"), Tributo::Tributado, 12);
      preco(p, cents(1199));
      // No stock and no movement, so it is also absent from the sale pool.
      linhas_.push_back(Linha{&p, {}, {}, {}, true});
    }
    {
      Produto& p = novoProduto(QStringLiteral("00000006"));  // 00000006: promotion
      p.descricao = QStringLiteral("LEITE UHT INTEGRAL VALE DO JAGUARIBE 1L");
      p.marca = QStringLiteral("JAGUARIBE");
      fiscal(p, QStringLiteral("04012010"), Tributo::Tributado, 12);
      preco(p, cents(549));
      // Promotion valid through 30 days from the day of the load.
      promocao(p, cents(479), hoje_.addDays(30));
      linha(p, Decimal::fromInt(240));
    }
    {
      Produto& p = novoProduto(QStringLiteral("00000015"));  // 00000007: service
      p.descricao = QString::fromUtf8(kServicos[0].nome);
      // Services share one placeholder NCM and a 5% rate, and get a large fixed stock so they
      // never run out.
      fiscal(p, QStringLiteral("00000000"), Tributo::Servico, 5);
      preco(p, cents(kServicos[0].preco));
      linha(p, Decimal::fromInt(9999));
    }
    {
      // kPesaveis[1] becomes product 00000008 with scale code 0002, marked as produced in-house.
      Produto& p = novoProduto(QString::fromLatin1(kPesaveis[1].grupo));  // 00000008: bread
      pesavel(p, kPesaveis[1], 2);
      p.producao = true;
    }

    // Weighable goods (scale codes 0003 ...; 0001 and 0002 above).
    for (size_t i = 2; i < std::size(kPesaveis); ++i) {
      Produto& p = novoProduto(QString::fromLatin1(kPesaveis[i].grupo));
      pesavel(p, kPesaveis[i], int(i) + 1);
    }
    // Services.
    for (size_t i = 1; i < std::size(kServicos); ++i) {
      Produto& p = novoProduto(QStringLiteral("00000015"));
      p.descricao = QString::fromUtf8(kServicos[i].nome);
      fiscal(p, QStringLiteral("00000000"), Tributo::Servico, 5);
      preco(p, cents(kServicos[i].preco));
      linha(p, Decimal::fromInt(9999));
    }
    // Clothes and shoes with grade.
    for (const FamiliaGrade& f : kGrades) {
      for (const char* marca : kMarcasRoupa) {
        // Skipped so the showcase shirt (product 00000004) is not duplicated.
        if (QLatin1String(f.nome) == QLatin1String("CAMISETA BASICA ALGODAO") && QLatin1String(marca) == QLatin1String("VENTARA"))
          continue;  // the showcase product
        Produto& p = novoProduto(QString::fromLatin1(f.grupo));
        p.descricao = QStringLiteral("%1 %2").arg(str(f.nome), str(marca));
        p.marca = str(marca);
        p.grade = true;
        fiscal(p, str(f.ncm), Tributo::Tributado, 18);
        // Base price shifted by up to 5.00 each way, then given a shelf ending: 3990 - 500 = 3490
        // -> 34.99.
        preco(p, shelfPrice(f.preco + rng_.range(-500, 500)));
        addGrade(p, str(f.tamanhos).split(u'|'), str(f.cores).split(u'|'), false);
      }
    }

    // Branded goods, brand after brand, until the shop has 2,000 products.
    const qint64 alvo = 2000;
    // The 2000 cap is checked per brand and again per size, so the loop can stop in the middle of
    // a family.
    for (size_t b = 0; b < std::size(kMarcas) && qint64(produtos_.size()) < alvo; ++b) {
      for (const Familia& f : kFamilias) {
        const QStringList tamanhos = str(f.tamanhos).split(u'|');
        for (qsizetype t = 0; t < tamanhos.size() && qint64(produtos_.size()) < alvo; ++t) {
          // Only with brand 0, because showcase product 00000001 is that brand's 1KG rice.
          if (b == 0 && QLatin1String(f.nome) == QLatin1String("ARROZ BRANCO TIPO 1") && tamanhos[t] == QLatin1String("1KG"))
            continue;  // the showcase product
          Produto& p = novoProduto(QString::fromLatin1(f.grupo));
          // The product is already pushed, so n is its own number and equals its code.
          const qint64 n = qint64(produtos_.size());
          // Descriptions are cut to 50 characters.
          p.descricao = QStringLiteral("%1 %2 %3").arg(str(f.nome), str(kMarcas[b]), tamanhos[t]).left(50);
          p.marca = str(kMarcas[b]);
          p.und = str(f.und);
          fiscal(p, str(f.ncm), f.tributo, f.icms);
          // Prices are spread linearly from the smallest to the largest size with integer
          // division. With two sizes, t = 0 gives precoMin and t = 1 gives precoMax. A single size
          // always uses precoMin.
          const qint64 base = tamanhos.size() > 1 ? f.precoMin + (f.precoMax - f.precoMin) * t / (tamanhos.size() - 1)
                                                  : f.precoMin;
          // Random ±15% in integer cents, then a shelf ending: base 549 with +10 -> 549 + 54 = 603
          // -> 6.09.
          preco(p, shelfPrice(base + base * rng_.range(-15, 15) / 100));
          // The first test wins. 12% off minus 10 cents, valid for 30 days: 609 * 88 / 100 = 535,
          // minus 10 = 525 -> 5.29. The second case gives 15% off with an end date three days ago,
          // i.e. an expired promotion.
          if (n % 17 == 3) promocao(p, shelfPrice(p.preco.toScaled(2) * 88 / 100 - 10), hoje_.addDays(30));
          else if (n % 53 == 7) promocao(p, shelfPrice(p.preco.toScaled(2) * 85 / 100 - 10), hoje_.addDays(-3));
          if (n % 97 == 50) p.ativo = false;
          // Stock variants are tested in order: multiples of 29 have no movement, multiples of 37
          // are counted at zero, and the rest get 20..300 units, with every fifth product also
          // getting a supplier entry of a multiple of 12.
          if (n % 29 == 0) {
            linhas_.push_back(Linha{&p, {}, {}, {}, true});  // never bought: no stock
          } else if (n % 37 == 0) {
            linha(p, Decimal());  // counted and found empty
          } else {
            linha(p, Decimal::fromInt(rng_.range(20, 300)),
                  n % 5 == 0 ? Decimal::fromInt(rng_.range(2, 10) * 12) : Decimal());
          }
        }
      }
    }
  }

  // Every weighable product passes rate 12 to fiscal(). Exempt entries still end up with zero ICMS
  // there.
  void pesavel(Produto& p, const Pesavel& f, int codbalanca) {
    p.descricao = str(f.nome);
    p.und = QStringLiteral("KG");
    p.unidade = QStringLiteral("QUILOGRAMA");
    p.pesavel = true;
    p.codbalanca = QString::number(codbalanca).rightJustified(4, u'0');
    fiscal(p, str(f.ncm), f.tributo, 12);
    preco(p, cents(f.preco));
    // Stock of 40.000 to 300.000 kg, drawn with three decimal places.
    linha(p, Decimal::fromScaled(rng_.range(40000, 300000), 3));
  }

  // Crosses colours (outer) with sizes (inner). k numbers the items within the product and feeds
  // the reference suffix, e.g. "13-00004-03" for the third item.
  void addGrade(Produto& p, const QStringList& tamanhos, const QStringList& cores, bool lastWithoutStock) {
    int k = 0;
    const int total = int(tamanhos.size() * cores.size());
    for (const QString& cor : cores) {
      for (const QString& tam : tamanhos) {
        ++k;
        GradeItem g;
        // Grade codes and barcodes come from the global grade count, so they keep rising across
        // products.
        const qint64 n = qint64(grade_.size()) + 1;
        g.cod = pad8(n);
        g.produto = p.cod;
        g.tamanho = tam;
        g.cor = cor;
        g.descricao = QStringLiteral("%1 %2").arg(cor, tam);
        g.barras = ean13(QStringLiteral("7895678") + QString::number(n).rightJustified(5, u'0'));
        g.referencia = p.referencia + u'-' + QString::number(k).rightJustified(2, u'0');
        grade_.push_back(g);
        // Only the very last combination is left without stock when asked. Every other item gets
        // 3..30 units on its own line.
        if (lastWithoutStock && k == total) linhas_.push_back(Linha{&p, g.cod, {}, {}, true});
        else linha(p, Decimal::fromInt(rng_.range(3, 30)), {}, g.cod);
      }
    }
  }

  // ---- customers ----------------------------------------------------------

  Cliente& novoCliente(const QString& nome) {
    // Every field is drawn even for customers that later override it, so the random sequence for
    // the customers that follow does not depend on the overrides.
    Cliente c;
    c.cod = pad8(qint64(clientes_.size()) + 1);
    c.nome = nome;
    c.apelido = nome.section(u' ', 0, 0);
    c.endereco = QStringLiteral("%1, %2").arg(str(kRuas[rng_.range(0, std::size(kRuas) - 1)])).arg(rng_.range(10, 3999));
    c.bairro = str(kBairros[rng_.range(0, std::size(kBairros) - 1)]);
    c.cidade = str(kCidades[rng_.range(0, std::size(kCidades) - 1)]);
    // Postal code "60" plus six digits, e.g. draw 1234 -> "60001234".
    c.cep = QStringLiteral("60%1").arg(rng_.range(0, 999999), 6, 10, QChar(u'0'));
    // Prefix plus seven zero-padded digits gives exactly 11 characters. left(11) only caps longer
    // results.
    c.fone = QStringLiteral("8532%1").arg(rng_.range(0, 9999999), 7, 10, QChar(u'0')).left(11);
    c.cel = QStringLiteral("859%1").arg(rng_.range(0, 99999999), 8, 10, QChar(u'0'));
    c.cpf = randomCpf(rng_);
    c.rg = QString::number(rng_.range(10000000, 99999999)) + QStringLiteral("-") + QString::number(rng_.range(0, 9));
    // Birth date roughly 18 to 80 years back, counted in 365-day years from hoje_.
    c.nascimento = hoje_.addDays(-rng_.range(18 * 365, 80 * 365));
    c.cadastro = hoje_.addDays(-rng_.range(200, 3000));
    // Credit limit in whole hundreds, from the 3..30 draw times 100.
    c.limite = Decimal::fromInt(rng_.range(3, 30) * 100);
    c.email = QStringLiteral("cliente%1@exemplo.com.br").arg(clientes_.size() + 1);
    clientes_.push_back(c);
    // The reference points into clientes_ and is invalidated by the next push_back, so callers
    // finish with it before creating another customer.
    return clientes_.back();
  }

  // Random first name plus two independently drawn surnames, so a surname may repeat.
  QString nomeAleatorio() {
    return QStringLiteral("%1 %2 %3")
        .arg(str(kNomes[rng_.range(0, std::size(kNomes) - 1)]), str(kSobrenomes[rng_.range(0, std::size(kSobrenomes) - 1)]),
             str(kSobrenomes[rng_.range(0, std::size(kSobrenomes) - 1)]));
  }

  // The first thirteen customers are fixed showcase cases with codes 00000001..00000013 given by
  // their order. Random customers then fill the list up to 200.
  void buildCustomers() {
    {
      Cliente& c = novoCliente(QStringLiteral("CLIENTE AVULSO"));  // 00000001
      c.apelido = QStringLiteral("AVULSO");
      c.tipo = QStringLiteral("A VISTA");
      c.cpf = QStringLiteral("00000000000");
      c.limite = Decimal();
      c.endereco = QStringLiteral("NAO INFORMADO");
      c.email.clear();
    }
    {
      Cliente& c = novoCliente(QStringLiteral("MARIA DAS GRAÇAS FEITOSA"));  // 00000002
      c.limite = Decimal::fromInt(1500);
      c.compras = 2;
      c.parcelas = 3;
      c.obs = QStringLiteral("CLIENTE DESDE A INAUGURACAO. BOA PAGADORA.");
    }
    {
      Cliente& c = novoCliente(QStringLiteral("JOSÉ RIBAMAR DE SOUSA"));  // 00000003
      c.situacao = QStringLiteral("INADIMPLENTE");
      c.limite = Decimal::fromInt(800);
      c.pagaEmDia = false;
      c.compras = 2;
      c.obs = QStringLiteral("PARCELAS EM ATRASO. NAO VENDER A PRAZO.");
    }
    {
      Cliente& c = novoCliente(QStringLiteral("ANTÔNIO CARLOS BEZERRA"));  // 00000004
      c.situacao = QStringLiteral("SPC");
      c.pagaEmDia = false;
      c.compras = 1;
    }
    {
      Cliente& c = novoCliente(QStringLiteral("FRANCISCA HELENA LIMA"));  // 00000005
      c.situacao = QStringLiteral("NEGATIVADO");
      c.pagaEmDia = false;
      c.compras = 1;
    }
    {
      Cliente& c = novoCliente(QStringLiteral("SEBASTIÃO ALVES PINHEIRO"));  // 00000006
      c.situacao = QStringLiteral("FALECIDO");
      c.compras = 1;
      c.obs = QStringLiteral("FALECIDO. CONTATAR A FAMILIA PARA O SALDO.");
    }
    {
      Cliente& c = novoCliente(QStringLiteral("RAIMUNDO NONATO CAVALCANTE"));  // 00000007
      c.vip = QStringLiteral("S");
      c.situacao = QStringLiteral("INADIMPLENTE");
      c.limite = Decimal::fromInt(3000);
      c.desconto = Decimal::fromInt(5);
      c.pagaEmDia = false;
      c.compras = 2;
      c.obs = QStringLiteral("CLIENTE VIP: SEM CONTROLE DE LIMITE.");
    }
    {
      Cliente& c = novoCliente(QStringLiteral("PADARIA PÃO DOURADO LTDA"));  // 00000008
      c.tipo = QStringLiteral("CONTA CORRENTE");
      c.pessoa = QStringLiteral("JURIDICA");
      c.cnpj = randomCnpj(rng_);
      c.ie = inscricaoCeara(QStringLiteral("06") + QString::number(rng_.range(100000, 999999)));
      c.cpf.clear();
      c.limite = Decimal::fromInt(5000);
      c.compras = 3;
    }
    {
      Cliente& c = novoCliente(QStringLiteral("MERCEARIA BOA ESPERANÇA ME"));  // 00000009
      c.pessoa = QStringLiteral("JURIDICA");
      c.cnpj = randomCnpj(rng_);
      c.ie = inscricaoCeara(QStringLiteral("06") + QString::number(rng_.range(100000, 999999)));
      c.cpf.clear();
      c.limite = Decimal::fromInt(4000);
      c.compras = 1;
    }
    {
      Cliente& c = novoCliente(QStringLiteral("EDSON WAGNER MACEDO"));  // 00000010: wrong CPF check digit
      // Raises the last digit by one mod 10, e.g. ...5 -> ...6 and ...9 -> ...0, so the check
      // digit always differs from the valid one.
      const int last = c.cpf.right(1).toInt();
      c.cpf = c.cpf.left(10) + QString::number((last + 1) % 10);
    }
    {
      Cliente& c = novoCliente(QStringLiteral("GLEICE KELLY ARAÚJO"));  // 00000011
      c.cpf = QStringLiteral("00000000000");
    }
    {
      Cliente& c = novoCliente(QStringLiteral("THIAGO DE HOLANDA BRAGA"));  // 00000012: over the limit
      // A low limit plus the 40-unit extra item added in buildHistory pushes this customer's debt
      // past the limit.
      c.limite = Decimal::fromInt(200);
      c.compras = 2;
      c.parcelas = 2;
    }
    {
      Cliente& c = novoCliente(QStringLiteral("COMERCIAL IRMÃOS QUEIROZ LTDA"));  // 00000013: wholesale
      c.atacado = QStringLiteral("S");
      c.pessoa = QStringLiteral("JURIDICA");
      c.cnpj = randomCnpj(rng_);
      c.ie = inscricaoCeara(QStringLiteral("06") + QString::number(rng_.range(100000, 999999)));
      c.cpf.clear();
      c.limite = Decimal::fromInt(10000);
    }
    // Index 2 is customer 00000003. The accented tipo is not "CONTA CORRENTE", so that customer
    // still gets installments.
    clientes_[2].tipo = QStringLiteral("CREDIÁRIO");  // the accented spelling also means credit

    // n is the new customer's number. The modulo rules make every tenth a current-account
    // customer, every 23rd a defaulter and every 31st VIP, and give every 41st a CPF ending in
    // "00".
    while (clientes_.size() < 200) {
      Cliente& c = novoCliente(nomeAleatorio());
      const qint64 n = qint64(clientes_.size());
      if (n % 10 == 0) c.tipo = QStringLiteral("CONTA CORRENTE");
      if (n % 23 == 0) c.situacao = QStringLiteral("INADIMPLENTE"), c.pagaEmDia = false;
      if (n % 31 == 0) c.vip = QStringLiteral("S");
      if (n % 41 == 0) c.cpf = c.cpf.left(9) + QStringLiteral("00");  // mistyped
      // Customers whose number is a multiple of 3 keep compras = 0 and get no history.
      if (n % 3 != 0) c.compras = int(rng_.range(1, 3));
      // Drawn for every customer, even those with no purchases, so the draw sequence stays the
      // same.
      c.parcelas = int(rng_.range(1, 4));
    }
  }

  // ---- history: credit purchases, installments, current account -----------

  std::vector<Produto*> vendaveis() {
    // Collects only simple products: non-grade, stocked, active, not on promotion, not weighable,
    // not a service, with at least 20 units counted at the start.
    std::vector<Produto*> v;
    for (const Linha& l : linhas_) {
      Produto* p = l.produto;
      // Lines are visited in linhas_ order, so pool.front() is the first qualifying product
      // created.
      if (!l.codgrade.isEmpty() || l.semMovimento || p->pesavel || p->servico() || !p->ativo || p->promocao) continue;
      if (l.inicial < Decimal::fromInt(20)) continue;
      v.push_back(p);
    }
    return v;
  }

  void buildHistory() {
    // buildHistory indexes this pool directly, so it must not be empty.
    const std::vector<Produto*> pool = vendaveis();
    // Generates each customer's credit purchases, then either current-account movements or
    // installments, and finally sums what is still open or overdue.
    for (Cliente& c : clientes_) {
      if (c.compras == 0) continue;
      Decimal aberto;
      Decimal saldoCC;
      for (int k = 0; k < c.compras; ++k) {
        Venda v;
        v.caixa = QString::fromLatin1(kTerminal);
        v.letra = QString::fromLatin1(kTerminalLetter);
        v.cliente = c.cod;
        v.nomeCliente = c.nome.left(50);
        // Older purchases first, 45 days apart; the last one is recent.
        v.data = hoje_.addDays(-int(rng_.range(5, 25)) - (c.compras - 1 - k) * 45);
        v.hora = QTime(int(rng_.range(8, 19)), int(rng_.range(0, 59)), int(rng_.range(0, 59)));
        // One VENDAS number serves as both the sale code and the CF-e number.
        const qint64 numero = codes_.next(QStringLiteral("VENDAS"));
        // Terminal letter plus the last seven digits: number 42 -> letter + "0000042".
        v.cod = v.letra + pad8(numero).mid(1);
        v.numeroCFe = int(numero);
        const int nItens = int(rng_.range(2, 5));
        for (int i = 0; i < nItens; ++i) {
          ItemVenda it;
          it.produto = pool[size_t(rng_.range(0, qint64(pool.size()) - 1))];
          it.preco = it.produto->preco;
          it.quantidade = Decimal::fromInt(rng_.range(1, 3));
          // Line totals are rounded to cents, and each sold quantity is counted in vendido_ to
          // lower ESTOQUE later.
          it.total = (it.preco * it.quantidade).rounded(2);
          vendido_[it.produto->cod] += it.quantidade;
          v.itens.push_back(it);
        }
        // Adds 40 units of the first pool product on top of the random items.
        if (c.cod == QLatin1String(kCustomerOverLimit)) {  // pushes the debt over the limit
          ItemVenda it;
          it.produto = pool.front();
          it.preco = it.produto->preco;
          it.quantidade = Decimal::fromInt(40);
          it.total = (it.preco * it.quantidade).rounded(2);
          vendido_[it.produto->cod] += it.quantidade;
          v.itens.push_back(it);
        }
        // The whole sale value is paid with a single CREDIARIO payment.
        const Decimal valor = v.bruto();
        v.pagamentos.push_back(Pagamento{QStringLiteral("CREDIARIO"), valor});
        c.ultMov = v.data;

        // A current-account purchase is a debit, and each purchase except the last is 80% repaid
        // 30 days later. Example: 0 -> 100.00 after the purchase, 20.00 after the payment, 70.00
        // after a next purchase of 50.00.
        if (c.tipo == QLatin1String("CONTA CORRENTE")) {
          MovCC m;
          m.cod = pad8(codes_.next(QStringLiteral("MOVCC")));
          m.cliente = c.cod;
          m.historico = QStringLiteral("COMPRA REALIZADA");
          m.tipo = QStringLiteral("DEBITO");
          m.documento = v.cod;
          m.data = v.data;
          m.valor = valor;
          m.antes = saldoCC;
          saldoCC += valor;
          m.depois = saldoCC;
          movcc_.push_back(m);
          // No payment follows the last purchase, so its full value stays in the balance.
          if (k + 1 < c.compras) {  // paid before the next purchase, but for a part
            MovCC pg;
            pg.cod = pad8(codes_.next(QStringLiteral("MOVCC")));
            pg.cliente = c.cod;
            pg.historico = QStringLiteral("PAGAMENTO EM DINHEIRO");
            pg.tipo = QStringLiteral("CREDITO");
            pg.documento = v.cod;
            pg.venda = false;
            pg.data = v.data.addDays(30);
            pg.valor = (valor * Decimal::fromScaled(8, 1)).truncated(2);
            pg.antes = saldoCC;
            saldoCC -= pg.valor;
            pg.depois = saldoCC;
            movcc_.push_back(pg);
          }
        } else {
          // Every installment but the first is the value divided by n and truncated, and the first
          // takes the remainder: 100.00 / 3 -> 33.33 each, first 33.34.
          const int n = c.parcelas;
          // Six-digit base from CONTASR, then a two-digit installment number: base 000012, j = 3
          // -> "00001203".
          const QString base = QString::number(codes_.next(QStringLiteral("CONTASR"))).rightJustified(6, u'0');
          const Decimal q = valor / Decimal::fromInt(n);
          const Decimal p = q.truncated(2);
          const Decimal primeira = valor - p * Decimal::fromInt(n - 1);
          for (int j = 1; j <= n; ++j) {
            Parcela pc;
            pc.cod = base + QString::number(j).rightJustified(2, u'0');
            pc.cliente = c.cod;
            pc.sale = v.cod;
            pc.data = v.data;
            // Due dates fall every 30 days after the sale.
            pc.vencimento = v.data.addDays(30 * j);
            pc.valor = j == 1 ? primeira : p;
            pc.k = j;
            pc.n = n;
            // An installment is paid only when its due date is before today and the customer pays
            // on time. Payment falls 0..5 days before the due date.
            pc.pago = pc.vencimento < hoje_ && c.pagaEmDia;
            if (pc.pago) pc.pagamento = pc.vencimento.addDays(-int(rng_.range(0, 5)));
            else aberto += pc.valor;
            parcelas_.push_back(pc);
          }
          Historico h;
          h.cliente = c.cod;
          h.doc = v.cod;
          h.descricao = QStringLiteral("COMPRA PARCELADA - %1x").arg(n);
          h.data = v.data;
          h.hora = v.hora;
          h.vencimento = v.data.addDays(30);
          h.valor = valor;
          // Open installments of this and the earlier purchases of the same customer.
          h.saldo = aberto;
          historicos_.push_back(h);
        }
        vendas_.push_back(v);
      }
      c.saldoCC = saldoCC;
      // Only current-account customers start total from their balance. Installment customers have
      // their open installments added below.
      if (c.tipo == QLatin1String("CONTA CORRENTE")) c.total = saldoCC;
    }
    // Open and overdue totals kept on the customer row (the procedures compute their own).
    for (const Parcela& p : parcelas_) {
      if (p.pago) continue;
      for (Cliente& c : clientes_) {
        if (c.cod != p.cliente) continue;
        c.total += p.valor;
        if (p.vencimento < hoje_) c.vencido += p.valor;
      }
    }
  }

  // ---- writing ------------------------------------------------------------

  void writeProducts() {
    // Opening balance 180 days back and supplier entry 170 days back. Purchases fall at most 115
    // days back, so both movements come before every sale.
    const QDate balanco = hoje_.addDays(-180);
    const QDate entrada = hoje_.addDays(-170);
    // Stock of each line after the history (informative ESTOQUE column of the product).
    QHash<Produto*, Decimal> estoqueFinal;
    // Per product: counted plus entered stock over all its lines (grade items summed), minus the
    // history's sales. Lines with no movement add nothing.
    for (const Linha& l : linhas_)
      if (!l.semMovimento) estoqueFinal[l.produto] += l.inicial + l.entrada;
    // Applied to every product. QMap::value returns zero for products never sold.
    for (auto& p : produtos_) estoqueFinal[p.get()] -= vendido_.value(p->cod);

    ProdutoWriter pw(tx_);
    // Yesterday at 18:00 is used as the last-update time for every product row.
    const QDateTime atualizado(hoje_.addDays(-1), QTime(18, 0));
    for (auto& p : produtos_) {
      p->estoque = estoqueFinal.value(p.get());
      pw.write(*p, atualizado);
    }
    GradeWriter gw(tx_);
    // Each grade item takes its product's price by linear search. Product codes are unique, so at
    // most one product matches.
    for (const GradeItem& g : grade_) {
      Decimal preco;
      for (auto& p : produtos_)
        if (p->cod == g.produto) preco = p->preco;
      gw.write(g, preco);
    }
    MovimentoWriter mw(tx_);
    // All opening balances are written first, then all entries. A zero-counted line still gets a
    // balance record of 0.
    for (const Linha& l : linhas_) {
      if (l.semMovimento) continue;
      mw.write(l.produto->cod, l.codgrade, balanco, QTime(8, 0), QStringLiteral("B"), l.inicial, l.inicial,
               QStringLiteral("BALANCO DE ABERTURA"));
    }
    for (const Linha& l : linhas_) {
      if (l.semMovimento || l.entrada.isZero()) continue;
      // The entry record carries the new balance, initial + entry, e.g. 200 + 48 -> 248 for the
      // showcase rice.
      mw.write(l.produto->cod, l.codgrade, entrada, QTime(10, 0), QStringLiteral("E"), l.entrada,
               l.inicial + l.entrada, QStringLiteral("ENTRADA NF FORNECEDOR"));
    }
  }

  // Writes each customer in list order with a 1-based counter i that picks the profession and
  // income of individuals.
  void writeCustomers() {
    fb::Statement st(
        tx_, QStringLiteral(
                 "insert into TBCLIENTES (COD, NOME, APELIDO, ENDERECO, COMPLEMENTO, BAIRRO, UF, CIDADE, CEP, FONE, "
                 "CEL, RG, ORGAO_RG, CPF, NASCIMENTO, DATA_CAD, OBS, PROFISSAO, RENDA, FONEMA, ATIVO, PESSOA, TIPO, "
                 "ULTMOV, LIMITE, PRESTACAOMAX, EMAIL, SALDOCC, DESCONTO, SITUACAO, VIP, ATACADO, ULT_ATLZ, TOTAL, "
                 "VENCIDO, CNPJ, IE, NASCIONALIDAE, NATURALIDADE) values (:COD, :NOME, :APELIDO, :ENDERECO, '', "
                 ":BAIRRO, 'CE', :CIDADE, :CEP, :FONE, :CEL, :RG, 'SSP-CE', :CPF, :NASCIMENTO, :DATA_CAD, :OBS, "
                 ":PROFISSAO, :RENDA, :FONEMA, 1, :PESSOA, :TIPO, :ULTMOV, :LIMITE, :PRESTACAO, :EMAIL, :SALDOCC, "
                 ":DESCONTO, :SITUACAO, :VIP, :ATACADO, :ULT_ATLZ, :TOTAL, :VENCIDO, :CNPJ, :IE, 'BRASILEIRA', "
                 ":NATURALIDADE)"));
    static const char* const profissoes[] = {"COMERCIANTE", "PROFESSOR(A)", "AUTONOMO", "APOSENTADO(A)",
                                             "DOMESTICA",   "MOTORISTA",    "ESTUDANTE", "PEDREIRO"};
    int i = 0;
    for (const Cliente& c : clientes_) {
      ++i;
      // Companies get no RG, birth date, profession, income or birthplace.
      const bool pj = c.pessoa == QLatin1String("JURIDICA");
      st.set(QStringLiteral("COD"), c.cod)
          .set(QStringLiteral("NOME"), c.nome)
          .set(QStringLiteral("APELIDO"), c.apelido)
          .set(QStringLiteral("ENDERECO"), c.endereco)
          .set(QStringLiteral("BAIRRO"), c.bairro.left(20))
          .set(QStringLiteral("CIDADE"), c.cidade)
          .set(QStringLiteral("CEP"), c.cep)
          .set(QStringLiteral("FONE"), c.fone)
          .set(QStringLiteral("CEL"), c.cel)
          .set(QStringLiteral("RG"), pj ? QString() : c.rg)
          .set(QStringLiteral("CPF"), c.cpf)
          .set(QStringLiteral("NASCIMENTO"), pj ? QDate() : c.nascimento)
          .set(QStringLiteral("DATA_CAD"), c.cadastro)
          .set(QStringLiteral("OBS"), c.obs)
          .set(QStringLiteral("PROFISSAO"), pj ? QString() : str(profissoes[i % 8]))
          .set(QStringLiteral("RENDA"), Decimal::fromInt(pj ? 0 : 1412 + (i % 7) * 500))
          .set(QStringLiteral("FONEMA"), CodigoFonetico(c.nome))
          .set(QStringLiteral("PESSOA"), c.pessoa)
          .set(QStringLiteral("TIPO"), c.tipo)
          .set(QStringLiteral("ULTMOV"), c.ultMov)
          .set(QStringLiteral("LIMITE"), c.limite)
          .set(QStringLiteral("PRESTACAO"), (c.limite * Decimal::fromScaled(3, 1)).truncated(2))
          .set(QStringLiteral("EMAIL"), c.email)
          .set(QStringLiteral("SALDOCC"), c.saldoCC)
          .set(QStringLiteral("DESCONTO"), c.desconto)
          .set(QStringLiteral("SITUACAO"), c.situacao)
          .set(QStringLiteral("VIP"), c.vip)
          .set(QStringLiteral("ATACADO"), c.atacado)
          .set(QStringLiteral("ULT_ATLZ"), QDateTime(hoje_.addDays(-1), QTime(18, 0)))
          .set(QStringLiteral("TOTAL"), c.total)
          .set(QStringLiteral("VENCIDO"), c.vencido)
          .set(QStringLiteral("CNPJ"), c.cnpj)
          .set(QStringLiteral("IE"), c.ie)
          .set(QStringLiteral("NATURALIDADE"), pj ? QString() : QStringLiteral("FORTALEZA"));
      st.execute();
    }
  }

  void writeHistory() {
    // VendaWriter also receives codes_. It runs before codes_.save in run(), so any code it draws
    // is saved too.
    VendaWriter vw(tx_, codes_, QStringLiteral("11222333000181"), QStringLiteral("900004019"),
                   QString::fromLatin1(kOperatorLogin));
    for (const Venda& v : vendas_) vw.write(v);

    // :VALOR appears twice in the statement, so one binding fills both VALOR and VALORPRINCIPAL.
    fb::Statement pc(
        tx_, QStringLiteral(
                 "insert into TBCREDIARIO (COD, CLIENTE, DATA, VALOR, VENCIMENTO, VALORPAGO, JUROS, DATAPAGAMENTO, "
                 "DOCUMENTO, NUMERODOC, HISTORICO, VENDEDOR, COMISSAO, COMISSAOPAGO, PARCIAL, PAGO, VALJUROS, "
                 "DESCONTO, NEGATIVADO, ATRAZO, VALORPRINCIPAL, BAIXAS) values (:COD, :CLIENTE, :DATA, :VALOR, "
                 ":VENCIMENTO, :VALORPAGO, 0.33, :DATAPAGAMENTO, 'CARNE', :NUMERODOC, :HISTORICO, '00000000', 0, "
                 "'N', 'N', :PAGO, 0, 0, :NEGATIVADO, :ATRAZO, :VALOR, :BAIXAS)"));
    for (const Parcela& p : parcelas_) {
      // Days overdue are counted only for unpaid installments already past due, and zero
      // otherwise.
      const int atraso = !p.pago && p.vencimento < hoje_ ? int(p.vencimento.daysTo(hoje_)) : 0;
      pc.set(QStringLiteral("COD"), p.cod)
          .set(QStringLiteral("CLIENTE"), p.cliente)
          .set(QStringLiteral("DATA"), p.data)
          .set(QStringLiteral("VALOR"), p.valor)
          .set(QStringLiteral("VENCIMENTO"), p.vencimento)
          .set(QStringLiteral("VALORPAGO"), p.pago ? p.valor : Decimal())
          .set(QStringLiteral("DATAPAGAMENTO"), p.pago ? p.pagamento : QDate())
          .set(QStringLiteral("NUMERODOC"), p.sale)
          .set(QStringLiteral("HISTORICO"), QStringLiteral("COMPRA PARCELADA  %1/%2")
                                                .arg(p.k, 2, 10, QChar(u'0'))
                                                .arg(p.n, 2, 10, QChar(u'0')))
          .set(QStringLiteral("PAGO"), p.pago ? S : N)
          .set(QStringLiteral("NEGATIVADO"), atraso > 60 ? S : N)
          .set(QStringLiteral("ATRAZO"), QString::number(atraso))
          .set(QStringLiteral("BAIXAS"), p.pago ? QStringLiteral("1") : QStringLiteral("0"));
      pc.execute();
    }

    // One debit row per installment purchase, with the open balance held in its Historico.
    fb::Statement hs(tx_, QStringLiteral("insert into TBHISTCLIENTE (DESCRICAO, DATA, VALOR, HORA, DOC, CLIENTE, "
                                         "ATRASO, VENCIMENTO, TIPO, SALDO) values (:D, :DATA, :VALOR, :HORA, :DOC, "
                                         ":CLIENTE, 0, :VENC, 'D', :SALDO)"));
    for (const Historico& h : historicos_) {
      hs.set(QStringLiteral("D"), h.descricao)
          .set(QStringLiteral("DATA"), h.data)
          .set(QStringLiteral("VALOR"), h.valor)
          .set(QStringLiteral("HORA"), h.hora)
          .set(QStringLiteral("DOC"), h.doc)
          .set(QStringLiteral("CLIENTE"), h.cliente)
          .set(QStringLiteral("VENC"), h.vencimento)
          .set(QStringLiteral("SALDO"), h.saldo);
      hs.execute();
    }

    // Current-account movements, written in the order they were generated, with their balances
    // before and after.
    fb::Statement cc(tx_, QStringLiteral(
                              "insert into TBCCHISTORICO (COD, CLIENTE, HISTORICO, DATA, VALOR, TIPO, SALDOANTES, "
                              "SALDO, OPERACAO, DOCUMENTO, VENDA, VENDEDOR, COMISSAO, PAGA, PARCELAMENTO, "
                              "NPARCELAMENTO) values (:COD, :CLIENTE, :HISTORICO, :DATA, :VALOR, :TIPO, :ANTES, "
                              ":DEPOIS, '00000001', :DOCUMENTO, :VENDA, '00000000', 0, 'S', 'N', '000000')"));
    for (const MovCC& m : movcc_) {
      cc.set(QStringLiteral("COD"), m.cod)
          .set(QStringLiteral("CLIENTE"), m.cliente)
          .set(QStringLiteral("HISTORICO"), m.historico)
          .set(QStringLiteral("DATA"), m.data)
          .set(QStringLiteral("VALOR"), m.valor)
          .set(QStringLiteral("TIPO"), m.tipo)
          .set(QStringLiteral("ANTES"), m.antes)
          .set(QStringLiteral("DEPOIS"), m.depois)
          .set(QStringLiteral("DOCUMENTO"), m.documento)
          .set(QStringLiteral("VENDA"), m.venda ? S : N);
      cc.execute();
    }
  }
};

}  // namespace

// Builds a loader on the given database and runs it. The returned counts cover products,
// customers, sales and sale items.
DemoStats loadDemoShop(fb::Database& db) { return DemoLoader(db).run(); }

}  // namespace ventara
