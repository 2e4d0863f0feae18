#include "terminal/PesquisaProduto.h"

#include "common/Text.h"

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
PesquisaProduto::~PesquisaProduto() = default;

ModoPesquisa PesquisaProduto::modoPadrao(fb::Transaction& tx) {
  try {
    fb::Statement st(tx, QStringLiteral("select first 1 PESQUISA_PADRAO from TBOPCOESGERAIS"));
    if (auto r = st.first()) {
      const int64_t v = r->integer(QStringLiteral("PESQUISA_PADRAO"), 1);
      if (v == 2) return ModoPesquisa::Contem;
      if (v == 3) return ModoPesquisa::TerminaCom;
    }
  } catch (const std::exception&) {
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

void PesquisaProduto::executar() {
  cursor_.reset();
  linhas_.clear();
  if (texto_.isEmpty()) return;
  const QString dsc = padraoLike(modo_, texto_);
  // A longer pattern cannot match any description.
  if (dsc.size() > kLarguraDsc) return;
  // The literal start of the pattern narrows the walk over the description index.
  qsizetype corte = dsc.size();
  for (qsizetype i = 0; i < dsc.size(); ++i)
    if (dsc[i] == u'%' || dsc[i] == u'_') {
      corte = i;
      break;
    }
  // Products are walked in description order (index) and each gives its sellable
  // lines through PC_LISTA_PRODUTOS, so only the lines read compute their stock.
  QString sql = QStringLiteral(
      "select first %1 L.COD, L.BARRAS, L.REFERENCIA, L.MARCA, L.UND, L.DESCRICAO, L.PRECO, "
      "L.APLICACAO, L.LOCAL, L.ESTOQUE, L.CODGRADE from TBPRODUTOS P "
      "left join PC_LISTA_PRODUTOS(P.DESCRICAO) L on L.COD = P.COD "
      "where P.DESCRICAO starting with :PREFIXO and P.DESCRICAO like :DSC and L.ESTOQUE >= :EST")
                    .arg(kMaxLinhas);
  if (!filtro_.materiaPrima) sql += QStringLiteral(" and L.MATPRIMA <> 'S'");
  if (!filtro_.consumo) sql += QStringLiteral(" and L.ITEMCONSUMO <> 'S'");
  if (!filtro_.imobilizado) sql += QStringLiteral(" and L.IMOBILIZADO <> 'S'");
  sql += QStringLiteral(" order by P.DESCRICAO");
  try {
    auto st = std::make_unique<fb::Statement>(tx_, sql);
    st->set(QStringLiteral("PREFIXO"), dsc.left(corte))
        .set(QStringLiteral("DSC"), dsc)
        .set(QStringLiteral("EST"), estMinimo_);
    st->execute();
    cursor_ = std::move(st);
  } catch (const std::exception&) {
    cursor_.reset();
    return;
  }
  buscarMais(kLote);
}

int PesquisaProduto::buscarMais(int n) {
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
  } catch (const std::exception&) {
    cursor_.reset();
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
  try {
    fb::Statement st(tx, QStringLiteral(
                             "select * from PC_LISTA_PRODUTOS(:DSC) where COD = :COD "
                             "and CODGRADE is not null order by DESCRICAO"));
    st.set(QStringLiteral("DSC"), dsc).set(QStringLiteral("COD"), cod);
    st.execute();
    while (st.fetch()) linhas.push_back(lerLinha(st.row()));
  } catch (const std::exception&) {
    linhas.clear();
  }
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
  try {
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
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace ventara
