#pragma once
// Product lookups of the sale windows, without widgets: the product search
// (three match modes over PC_LISTA_PRODUTOS with its ticks), the grade items of
// a grade product and the price consultation. Every statement binds its
// values; database errors are swallowed (an error reads as "nothing found").
// A pattern without a literal start ("contains", "ends with") is served by the
// word index of the descriptions (TBPRODPALAVRAS, PC_LISTA_PRODUTOS_TRECHO)
// when it holds a piece of 3 or more characters; the lines and their order are
// those of the walk over the description index.
// Faster still, and for any pattern (pieces of 1 or 2 characters, very common
// pieces), such a search is served by the product catalogue kept in memory
// (code, description and kind flags of every product in description order,
// shared by the searches of the program and read again whenever
// TBPRODMUDANCAS shows a change): the pattern is matched there, and the
// matching products give their lines, with stock and the ticks decided by the
// database, in that order.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ventara {

// TBOPCOESGERAIS.PESQUISA_PADRAO: 1 begins with, 2 contains, 3 ends with.
enum class ModoPesquisa { ComecaCom = 1, Contem = 2, TerminaCom = 3 };

// Captions of the modes ("F5 - Começa com", "F6 - Contém", "F7 - Termina Com").
QString legendaModo(ModoPesquisa modo);

// One sellable line of PC_LISTA_PRODUTOS (a grade product gives one per grade item).
struct LinhaProduto {
  QString cod, barras, referencia, marca, und, descricao, aplicacao, local, codGrade;
  Decimal preco, estoque;
};

// The ticks of the search window.
struct FiltroPesquisa {
  bool emFalta = false;       // "Listar produtos em falta"
  bool materiaPrima = false;  // "Listar matéria prima"
  bool consumo = false;       // "Listar itens de consumo "
  bool imobilizado = false;   // "Listar itens do imobilizado"
};

class PesquisaProduto {
 public:
  // At most this many lines per search; they are read in lots of kLote as the
  // grid needs them, so that stock is computed only for the lines shown.
  static constexpr int kMaxLinhas = 500;
  static constexpr int kLote = 40;

  // Reads through `tx` (the terminal's product transaction), which must stay
  // active while the search is used.
  explicit PesquisaProduto(fb::Transaction& tx);
  ~PesquisaProduto();

  // The shop's default mode; 1 on any other value or an error.
  static ModoPesquisa modoPadrao(fb::Transaction& tx);
  // The LIKE pattern of a text: text%, %text%, %text.
  static QString padraoLike(ModoPesquisa modo, const QString& texto);
  // A text with at least one letter or digit is a description search.
  static bool temLetraOuDigito(const QString& texto);
  // The piece of a LIKE pattern through which the word index finds the
  // products: the longest run without spaces or wildcards (the first of equal
  // ones). Empty when the pattern has a literal start (the description index
  // serves it) or no such run of 3 characters or more.
  static QString trechoDoIndice(const QString& padrao);

  // Off: every search walks the description index, as the reference of the word
  // index and of the catalogue. On by default.
  void setUsarPalavras(bool usar) { usarPalavras_ = usar; }
  // Off: the catalogue in memory serves no search (the word index may). On by default.
  void setUsarCatalogo(bool usar) { usarCatalogo_ = usar; }
  // The last search was served by the word index / by the catalogue.
  bool usouPalavras() const { return usouPalavras_; }
  bool usouCatalogo() const { return usouCatalogo_; }
  // Products in the catalogue kept in memory (0 before its first use), and the
  // times it was read, for the measures.
  static size_t produtosNoCatalogo();
  static int leiturasDoCatalogo();

  ModoPesquisa modo() const { return modo_; }
  void setModo(ModoPesquisa m) { modo_ = m; }
  const FiltroPesquisa& filtro() const { return filtro_; }
  void setFiltro(const FiltroPesquisa& f) { filtro_ = f; }

  // What the search box answered (upper-cased here). With a letter or digit:
  // a new description search (stock >= 0.01, or >= 0 when "em falta" is ticked);
  // answers the line to highlight (0, or -1 when empty). Without: the text is
  // located in the current result (BARRAS, then REFERENCIA, then COD padded to
  // 8) and the found line is answered (-1 = not found; the result is kept).
  int pesquisar(const QString& texto);
  // "Listar produtos em falta" changed: the current search runs again with
  // stock >= -10000 (ticked) or >= 0.01 (not ticked).
  void alternarEmFalta(bool marcado);
  // Runs the current search again (mode or ticks changed).
  void refazer();

  // Reads up to `n` more lines of the current search; answers how many came.
  int buscarMais(int n = kLote);
  // The current search may have lines not read yet.
  bool temMais() const { return cursor_ != nullptr || proximo_ < candidatos_.size(); }

  const std::vector<LinhaProduto>& linhas() const { return linhas_; }
  const QString& texto() const { return texto_; }
  // The minimum stock of the current search.
  Decimal estoqueMinimo() const { return estMinimo_; }
  // Index of the line with that BARRAS / REFERENCIA / COD (padded), or -1.
  int localizar(const QString& texto) const;

 private:
  void executar();
  // Opens the search's cursor on `sql` (with :DSC, :EST and, when not empty,
  // :TRECHO / :PREFIXO); false on a database error.
  bool abrir(const QString& sql, const QString& dsc, const QString& trecho, const QString& prefixo);

  // The database has the word index (an older one, not yet upgraded, has not).
  bool temPalavras();
  // The catalogue is current for `tx_` (read again when it was not); false when
  // the database has no change record or cannot tell.
  bool catalogoAtual();
  // Runs the search through the catalogue; false when it cannot serve it.
  bool pelaCatalogo(const QString& dsc, const QString& filtros);
  int buscarNoCatalogo(int n);

  fb::Transaction& tx_;
  bool usarPalavras_ = true;
  bool usouPalavras_ = false;
  bool usarCatalogo_ = true;
  bool usouCatalogo_ = false;
  std::optional<bool> temPalavras_;
  std::optional<bool> temMudancas_;
  // The catalogue's search: the products that match (indexes into the
  // catalogue), the next one to read, its statement, the lines still allowed.
  std::vector<std::pair<QString, QString>> candidatos_;  // code, description
  size_t proximo_ = 0;
  bool produtoAberto_ = false;
  std::unique_ptr<fb::Statement> linhasProduto_;
  int restantes_ = 0;
  ModoPesquisa modo_ = ModoPesquisa::ComecaCom;
  FiltroPesquisa filtro_;
  QString texto_;
  Decimal estMinimo_ = Decimal::fromRaw(100);  // 0.01
  std::vector<LinhaProduto> linhas_;
  std::unique_ptr<fb::Statement> cursor_;
};

// ---- grade chooser ----

// The grade items of a grade product: PC_LISTA_PRODUTOS(upper(description) + "%")
// restricted to `codProduto` and lines with a CODGRADE, by description.
std::vector<LinhaProduto> itensGrade(fb::Transaction& tx, const QString& codProduto,
                                     const QString& descricaoProduto);
// OK may be pressed on a line with ESTOQUE > 0 and ESTOQUE >= quantidade.
bool gradeEscolhivel(const LinhaProduto& linha, Decimal quantidade);

// ---- price consultation (F1) ----

// Column compared with the typed text: cod (padded to 8), barras, REFERENCIA.
enum class ColunaConsulta { Codigo, Barras, Referencia };

struct PrecoConsultado {
  QString cod, descricao;
  Decimal preco;
};

// The product whose column equals the text (first by description); nothing for
// an empty text, no match or an error.
std::optional<PrecoConsultado> consultarPreco(fb::Transaction& tx, ColunaConsulta coluna,
                                              const QString& texto);

}  // namespace ventara
