#include "terminal/PesquisaProduto.h"

#include "common/Text.h"
#include "store/Produtos.h"

#include <exception>

namespace ventara {

namespace {

LinhaProduto lerLinha(const fb::Row& r) {
  LinhaProduto l;
  l.cod = delphiTrim(r.text(QStringLiteral("COD")));
  l.barras = delphiTrim(r.text(QStringLiteral("BARRAS")));
  l.referencia = delphiTrim(r.text(QStringLiteral("REFERENCIA")));
  l.marca = delphiTrim(r.text(QStringLiteral("MARCA")));
  l.und = delphiTrim(r.text(QStringLiteral("UND")));
  l.descricao = r.text(QStringLiteral("DESCRICAO"));
  l.aplicacao = r.text(QStringLiteral("APLICACAO"));
  l.local = delphiTrim(r.text(QStringLiteral("LOCAL")));
  l.codGrade = delphiTrim(r.text(QStringLiteral("CODGRADE")));
  l.preco = r.decimal(QStringLiteral("PRECO"));
  l.estoque = r.decimal(QStringLiteral("ESTOQUE"));
  return l;
}

const Decimal kEstoqueComSaldo = Decimal::fromRaw(100);    // 0.01
const Decimal kEstoqueEmFalta = Decimal::fromInt(-10000);  // every line

// Width of the DSC parameter of PC_LISTA_PRODUTOS.
constexpr qsizetype kLarguraDsc = 200;
// The word index holds the words of 3 or more characters.
constexpr qsizetype kMenorTrecho = 3;

// ---- the catalogue in memory ----

// A product as the searches without a literal start read it.
struct ProdutoCatalogo {
  QString cod, descricao;
  bool fora = false;  // ATIVO = 'N': PC_LISTA_PRODUTOS never gives its lines
  bool materiaPrima = false, consumo = false, imobilizado = false;
};

// One per program: every search window of the terminal reads the same shop.
struct Catalogo {
  const fb::Database* db = nullptr;
  QString caminho;
  const void* conexao = nullptr;
  int64_t desde = 0;      // the oldest active transaction right before the read
  int64_t mudancas = -1;  // rows of TBPRODMUDANCAS from `desde` on, counted before the read
  std::vector<ProdutoCatalogo> produtos;  // in description order, then code
  int leituras = 0;
};

Catalogo& catalogo() {
  static Catalogo c;
  return c;
}

// Firebird's LIKE without ESCAPE: '%' is any run of characters (none too), '_'
// any one character, everything else itself (case and trailing spaces count).
bool casaLike(QStringView s, QStringView p) {
  qsizetype i = 0, j = 0, estrela = -1, marca = 0;
  while (i < s.size()) {
    if (j < p.size() && p[j] == u'%') {
      estrela = j++;
      marca = i;
    } else if (j < p.size() && (p[j] == u'_' || p[j] == s[i])) {
      ++i;
      ++j;
    } else if (estrela >= 0) {
      j = estrela + 1;
      i = ++marca;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == u'%') ++j;
  return j == p.size();
}

// The longest run of a pattern without wildcards: every match holds it.
QString pedacoLiteral(const QString& padrao) {
  QString melhor;
  qsizetype inicio = 0;
  for (qsizetype i = 0; i <= padrao.size(); ++i) {
    if (i < padrao.size() && padrao[i] != u'%' && padrao[i] != u'_') continue;
    if (i - inicio > melhor.size()) melhor = padrao.mid(inicio, i - inicio);
    inicio = i + 1;
  }
  return melhor;
}

}  // namespace

QString legendaModo(ModoPesquisa modo) {
  switch (modo) {
    case ModoPesquisa::Contem: return QStringLiteral("F6 - Contém");
    case ModoPesquisa::TerminaCom: return QStringLiteral("F7 - Termina Com");
    case ModoPesquisa::ComecaCom: break;
  }
  return QStringLiteral("F5 - Começa com");
}

PesquisaProduto::PesquisaProduto(fb::Transaction& tx) : tx_(tx) {}

size_t PesquisaProduto::produtosNoCatalogo() { return catalogo().produtos.size(); }
int PesquisaProduto::leiturasDoCatalogo() { return catalogo().leituras; }
PesquisaProduto::~PesquisaProduto() = default;

ModoPesquisa PesquisaProduto::modoPadrao(fb::Transaction& tx) {
  // A store failure travels up to the search the operator started.
  fb::Statement st(tx, QStringLiteral("select first 1 PESQUISA_PADRAO from TBOPCOESGERAIS"));
  if (auto r = st.first()) {
    const int64_t v = r->integer(QStringLiteral("PESQUISA_PADRAO"), 1);
    if (v == 2) return ModoPesquisa::Contem;
    if (v == 3) return ModoPesquisa::TerminaCom;
  }
  return ModoPesquisa::ComecaCom;
}

QString PesquisaProduto::padraoLike(ModoPesquisa modo, const QString& texto) {
  switch (modo) {
    case ModoPesquisa::Contem: return u'%' + texto + u'%';
    case ModoPesquisa::TerminaCom: return u'%' + texto;
    case ModoPesquisa::ComecaCom: break;
  }
  return texto + u'%';
}

bool PesquisaProduto::temLetraOuDigito(const QString& texto) {
  for (QChar c : texto)
    if (c.isLetterOrNumber()) return true;
  return false;
}

int PesquisaProduto::pesquisar(const QString& texto) {
  const QString t = upperCase(texto);
  if (!temLetraOuDigito(t)) return localizar(t);
  texto_ = t;
  estMinimo_ = filtro_.emFalta ? Decimal() : kEstoqueComSaldo;
  executar();
  return linhas_.empty() ? -1 : 0;
}

void PesquisaProduto::alternarEmFalta(bool marcado) {
  filtro_.emFalta = marcado;
  estMinimo_ = marcado ? kEstoqueEmFalta : kEstoqueComSaldo;
  executar();
}

void PesquisaProduto::refazer() { executar(); }

QString PesquisaProduto::trechoDoIndice(const QString& padrao) {
  if (padrao.isEmpty() || (padrao[0] != u'%' && padrao[0] != u'_')) return {};
  QString melhor;
  qsizetype inicio = 0;
  for (qsizetype i = 0; i <= padrao.size(); ++i) {
    if (i < padrao.size() && padrao[i] != u' ' && padrao[i] != u'%' && padrao[i] != u'_') continue;
    if (i - inicio > melhor.size()) melhor = padrao.mid(inicio, i - inicio);
    inicio = i + 1;
  }
  if (melhor.size() < kMenorTrecho) return {};
  return melhor;
}

void PesquisaProduto::executar() {
  cursor_.reset();
  linhas_.clear();
  usouPalavras_ = false;
  usouCatalogo_ = false;
  candidatos_.clear();
  proximo_ = 0;
  linhasProduto_.reset();
  produtoAberto_ = false;
  if (texto_.isEmpty()) return;
  const QString dsc = padraoLike(modo_, texto_);
  // A longer pattern cannot match any description.
  if (dsc.size() > kLarguraDsc) return;
  QString filtros;
  if (!filtro_.materiaPrima) filtros += QStringLiteral(" and L.MATPRIMA <> 'S'");
  if (!filtro_.consumo) filtros += QStringLiteral(" and L.ITEMCONSUMO <> 'S'");
  if (!filtro_.imobilizado) filtros += QStringLiteral(" and L.IMOBILIZADO <> 'S'");
  const QString colunas = QStringLiteral(
      "select first %1 L.COD, L.BARRAS, L.REFERENCIA, L.MARCA, L.UND, L.DESCRICAO, L.PRECO, "
      "L.APLICACAO, L.LOCAL, L.ESTOQUE, L.CODGRADE from ")
                              .arg(kMaxLinhas);

  // Without a literal start the walk over the description index would read the
  // whole table: the catalogue in memory gives the products that match, or else
  // the word index the few products that hold the longest piece of the text, in
  // the same order.
  const bool palavras = temPalavras();
  const bool semInicio = dsc[0] == u'%' || dsc[0] == u'_';
  if (usarPalavras_ && usarCatalogo_ && palavras && semInicio && pelaCatalogo(dsc, filtros)) return;
  const QString trecho = usarPalavras_ && palavras ? trechoDoIndice(dsc) : QString();
  if (!trecho.isEmpty()) {
    const QString sql = colunas + QStringLiteral("PC_LISTA_PRODUTOS_TRECHO(:DSC, :TRECHO) L where L.ESTOQUE >= :EST") +
                        filtros;
    if (abrir(sql, dsc, trecho, QString())) {
      usouPalavras_ = true;
      buscarMais(kLote);
      return;
    }
  }

  // The literal start of the pattern narrows the walk over the description index.
  qsizetype corte = dsc.size();
  for (qsizetype i = 0; i < dsc.size(); ++i)
    if (dsc[i] == u'%' || dsc[i] == u'_') {
      corte = i;
      break;
    }
  // Products are walked in description order (index; equal descriptions by
  // code, through the index that comes with the word index) and each gives its
  // sellable lines through PC_LISTA_PRODUTOS, so only the lines read compute
  // their stock.
  const QString sql =
      colunas +
      QStringLiteral("TBPRODUTOS P left join PC_LISTA_PRODUTOS(P.DESCRICAO) L on L.COD = P.COD "
                     "where P.DESCRICAO starting with :PREFIXO and P.DESCRICAO like :DSC and L.ESTOQUE >= :EST") +
      filtros + (palavras ? QStringLiteral(" order by P.DESCRICAO, P.COD") : QStringLiteral(" order by P.DESCRICAO"));
  if (abrir(sql, dsc, QString(), dsc.left(corte))) buscarMais(kLote);
}

bool PesquisaProduto::temPalavras() {
  if (!temPalavras_) {
    try {
      fb::Statement st(tx_, QStringLiteral("select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :NOME"));
      st.set(QStringLiteral("NOME"), QStringLiteral("PC_LISTA_PRODUTOS_TRECHO"));
      temPalavras_ = st.first().has_value();
    } catch (const std::exception&) {
      return false;  // asked again on the next search
    }
  }
  return *temPalavras_;
}

bool PesquisaProduto::catalogoAtual() {
  if (!temMudancas_) {
    try {
      fb::Statement st(tx_, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :NOME"));
      st.set(QStringLiteral("NOME"), QStringLiteral("TBPRODMUDANCAS"));
      temMudancas_ = st.first().has_value();
    } catch (const std::exception&) {
      return false;  // asked again on the next search
    }
  }
  if (!*temMudancas_) return false;
  Catalogo& c = catalogo();
  fb::Database& db = tx_.database();
  auto contar = [&](int64_t desde) {
    fb::Statement st(tx_, QStringLiteral("select coalesce(sum(coalesce(N, 1)), 0) N from TBPRODMUDANCAS where TX >= :DESDE"));
    st.set(QStringLiteral("DESDE"), desde);
    const auto r = st.first();
    return r ? r->integer(QStringLiteral("N"), -1) : int64_t(-1);
  };
  try {
    if (c.db == &db && c.conexao == db.handle() && c.caminho == db.path() && c.mudancas >= 0 &&
        contar(c.desde) == c.mudancas)
      return true;
    // Every change the read below may miss is of a transaction active now or
    // started later: from the oldest active one on. Counted before the read, so
    // that a change committed in between makes the next search read again.
    int64_t desde = 0;
    {
      fb::Transaction mon(db, fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true});
      fb::Statement st(mon, QStringLiteral("select MON$OLDEST_ACTIVE N from MON$DATABASE"));
      const auto r = st.first();
      if (!r) return false;
      desde = r->integer(QStringLiteral("N"));
      mon.commit();
    }
    const int64_t mudancas = contar(desde);
    if (mudancas < 0) return false;
    std::vector<ProdutoCatalogo> produtos;
    produtos.reserve(c.produtos.size());
    fb::Statement st(tx_, QStringLiteral(
                              "select COD, DESCRICAO, ATIVO, MATPRIMA, ITEMCONSUMO, IMOBILIZADO from TBPRODUTOS "
                              "where DESCRICAO is not null order by DESCRICAO, COD"));
    st.execute();
    const QString S = QStringLiteral("S");
    while (st.fetch()) {
      const fb::Row& r = st.row();
      ProdutoCatalogo p;
      p.cod = r.text(QStringLiteral("COD"));
      p.descricao = r.text(QStringLiteral("DESCRICAO"));
      p.fora = r.text(QStringLiteral("ATIVO")) == QLatin1String("N");
      p.materiaPrima = r.text(QStringLiteral("MATPRIMA")) == S;
      p.consumo = r.text(QStringLiteral("ITEMCONSUMO")) == S;
      p.imobilizado = r.text(QStringLiteral("IMOBILIZADO")) == S;
      produtos.push_back(std::move(p));
    }
    c.produtos = std::move(produtos);
    c.db = &db;
    c.conexao = db.handle();
    c.caminho = db.path();
    c.desde = desde;
    c.mudancas = mudancas;
    ++c.leituras;
    limparMudancasProdutos(db, desde);
    return true;
  } catch (const fb::Error&) {
    c.mudancas = -1;  // read again; this search goes by the database
    return false;
  }
}

bool PesquisaProduto::pelaCatalogo(const QString& dsc, const QString& filtros) {
  if (!catalogoAtual()) return false;
  const QString pedaco = pedacoLiteral(dsc);
  for (const ProdutoCatalogo& p : catalogo().produtos) {
    // The ticks the product itself decides; stock and grade lines are the database's.
    if (p.fora || (p.materiaPrima && !filtro_.materiaPrima) || (p.consumo && !filtro_.consumo) ||
        (p.imobilizado && !filtro_.imobilizado))
      continue;
    if (!pedaco.isEmpty() && !QStringView(p.descricao).contains(pedaco)) continue;
    if (casaLike(p.descricao, dsc)) candidatos_.push_back({p.cod, p.descricao});
  }
  // Each product gives its sellable lines as the walk joins them.
  linhasProduto_ = std::make_unique<fb::Statement>(
      tx_, QStringLiteral("select L.COD, L.BARRAS, L.REFERENCIA, L.MARCA, L.UND, L.DESCRICAO, L.PRECO, "
                          "L.APLICACAO, L.LOCAL, L.ESTOQUE, L.CODGRADE from PC_LISTA_PRODUTOS(:DSC) L "
                          "where L.COD = :COD and L.ESTOQUE >= :EST") +
               filtros);
  restantes_ = kMaxLinhas;
  usouCatalogo_ = true;
  buscarMais(kLote);
  return true;
}

int PesquisaProduto::buscarNoCatalogo(int n) {
  int lidas = 0;
  try {
    while (lidas < n && restantes_ > 0) {
      if (!produtoAberto_) {
        if (proximo_ >= candidatos_.size()) break;
        const auto& [cod, descricao] = candidatos_[proximo_];
        linhasProduto_->set(QStringLiteral("DSC"), descricao)
            .set(QStringLiteral("COD"), cod)
            .set(QStringLiteral("EST"), estMinimo_);
        linhasProduto_->execute();
        produtoAberto_ = true;
      }
      if (!linhasProduto_->fetch()) {
        produtoAberto_ = false;
        ++proximo_;
        continue;
      }
      linhas_.push_back(lerLinha(linhasProduto_->row()));
      ++lidas;
      --restantes_;
    }
  } catch (const fb::Error& e) {
    candidatos_.clear();
    proximo_ = 0;
    produtoAberto_ = false;
    if (e.has(335544565L)) return lidas;  // isc_transliteration_failed
    throw;  // the rows read so far stay; the failure travels up to the search
  }
  if (restantes_ <= 0 || proximo_ >= candidatos_.size()) {
    candidatos_.clear();
    proximo_ = 0;
    produtoAberto_ = false;
    linhasProduto_.reset();
  }
  return lidas;
}

bool PesquisaProduto::abrir(const QString& sql, const QString& dsc, const QString& trecho, const QString& prefixo) {
  // A store failure travels up to the search the operator started (never "nothing found").
  cursor_.reset();
  auto st = std::make_unique<fb::Statement>(tx_, sql);
  try {
    st->set(QStringLiteral("DSC"), dsc).set(QStringLiteral("EST"), estMinimo_);
    if (!trecho.isEmpty()) st->set(QStringLiteral("TRECHO"), trecho);
    else st->set(QStringLiteral("PREFIXO"), prefixo);
    st->execute();
  } catch (const fb::Error& e) {
    constexpr long kTransliteracao = 335544565L;  // isc_transliteration_failed
    if (e.has(kTransliteracao)) return false;  // a text the shop's character set cannot hold matches no product
    throw;
  }
  cursor_ = std::move(st);
  return true;
}

int PesquisaProduto::buscarMais(int n) {
  if (usouCatalogo_) return buscarNoCatalogo(n);
  int lidas = 0;
  try {
    while (cursor_ && lidas < n) {
      if (!cursor_->fetch()) {
        cursor_.reset();
        break;
      }
      linhas_.push_back(lerLinha(cursor_->row()));
      ++lidas;
    }
  } catch (const fb::Error& e) {
    cursor_.reset();
    // A text the shop's character set cannot hold matches no product.
    if (e.has(335544565L)) return lidas;  // isc_transliteration_failed
    throw;  // the rows read so far stay; the failure travels up to the search
  }
  return lidas;
}

int PesquisaProduto::localizar(const QString& texto) const {
  const QString t = delphiTrim(texto);
  if (t.isEmpty()) return -1;
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].barras == t) return int(i);
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].referencia == t) return int(i);
  const QString cod = padLeft(t, 8, u'0');
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].cod == cod) return int(i);
  return -1;
}

std::vector<LinhaProduto> itensGrade(fb::Transaction& tx, const QString& codProduto,
                                     const QString& descricaoProduto) {
  std::vector<LinhaProduto> linhas;
  const QString dsc = upperCase(delphiTrim(descricaoProduto)) + u'%';
  const QString cod = delphiTrim(codProduto);
  if (dsc.size() > kLarguraDsc || cod.isEmpty() || cod.size() > 8) return linhas;
  // A store failure travels up to the window that asked (never "no grade").
  fb::Statement st(tx, QStringLiteral(
                           "select * from PC_LISTA_PRODUTOS(:DSC) where COD = :COD "
                           "and CODGRADE is not null order by DESCRICAO"));
  st.set(QStringLiteral("DSC"), dsc).set(QStringLiteral("COD"), cod);
  st.execute();
  while (st.fetch()) linhas.push_back(lerLinha(st.row()));
  return linhas;
}

bool gradeEscolhivel(const LinhaProduto& linha, Decimal quantidade) {
  return linha.estoque > Decimal() && linha.estoque >= quantidade;
}

std::optional<PrecoConsultado> consultarPreco(fb::Transaction& tx, ColunaConsulta coluna,
                                              const QString& texto) {
  QString t = delphiTrim(texto);
  if (t.isEmpty()) return std::nullopt;
  const char* nome = "barras";
  qsizetype largura = 14;
  switch (coluna) {
    case ColunaConsulta::Codigo:
      nome = "cod";
      largura = 8;
      t = padLeft(t, 8, u'0');
      break;
    case ColunaConsulta::Referencia:
      nome = "REFERENCIA";
      largura = 15;
      break;
    case ColunaConsulta::Barras: break;
  }
  // Nothing longer than the column can be equal to it.
  if (t.size() > largura) return std::nullopt;
  // A store failure travels up to the consultation (never "not found").
  fb::Statement st(tx, QStringLiteral("select * from tbprodutos where %1 = :TEXTO order by DESCRICAO")
                           .arg(QLatin1String(nome)));
  st.set(QStringLiteral("TEXTO"), t);
  if (auto r = st.first()) {
    PrecoConsultado p;
    p.cod = delphiTrim(r->text(QStringLiteral("COD")));
    p.descricao = r->text(QStringLiteral("DESCRICAO"));
    p.preco = r->decimal(QStringLiteral("PRECO"));
    return p;
  }
  return std::nullopt;
}

}  // namespace ventara
