#pragma once
// Row writers of the demo shop and of the generated data sets: one prepared
// statement per table, re-executed for every row. Codes are given by the
// caller (see `CodeBook`), so a large load draws no counter row per record.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <memory>
#include <vector>

namespace ventara::demo {

// Kinds of tax treatment of a product under the Simples Nacional.
enum class Tributo {
  Tributado,     // CSOSN 0102, CFOP 5102, ICMS rate
  Substituicao,  // CSOSN 0500, CFOP 5405, situation 060 ("FF")
  Isento,        // CSOSN 0102, CFOP 5102, situation 040 ("II")
  Servico,       // ISSQN
};

struct Produto {
  QString cod, descricao, barras, referencia, numfab, grupo, aplicacao, marca;
  QString und = QStringLiteral("UN");
  QString unidade = QStringLiteral("UNIDADE");
  QString ncm, codbalanca, local, curva = QStringLiteral("B");
  Tributo tributo = Tributo::Tributado;
  Decimal custo, preco, precoPromo, icms = Decimal::fromInt(18), tributos, estoque;
  QDate valiprom;
  bool promocao = false, pesavel = false, grade = false, ativo = true, producao = false;

  bool servico() const { return tributo == Tributo::Servico; }
  // Aliquot code and rate of the sale items (ALIC, ALICOTA).
  QString alic() const;
  Decimal alicota() const;
};

struct GradeItem {
  QString cod, produto, descricao, barras, referencia, tamanho, cor;
};

struct ItemVenda {
  const Produto* produto = nullptr;
  QString codgrade;
  Decimal preco, quantidade, total;
};

struct Pagamento {
  QString forma;
  Decimal valor;
};

struct Venda {
  QString cod, caixa, letra, cliente = QStringLiteral("00000001"), nomeCliente, vendedor = QStringLiteral("00000000");
  QDate data;
  QTime hora;
  Decimal desconto;
  std::vector<ItemVenda> itens;
  std::vector<Pagamento> pagamentos;
  int numeroCFe = 0;
  Decimal bruto() const;
};

// Codes drawn in memory from the counters read at the start; `save` raises
// the counters of TBCODIGOS2 past every code used.
class CodeBook {
 public:
  explicit CodeBook(fb::Transaction& tx);
  qint64 next(const QString& counter);
  qint64 current(const QString& counter) const;
  void save(fb::Transaction& tx) const;

 private:
  std::vector<std::pair<QString, qint64>> values_;
  fb::Transaction& tx_;
  qint64& slot(const QString& counter);
};

class ProdutoWriter {
 public:
  explicit ProdutoWriter(fb::Transaction& tx);
  ~ProdutoWriter();
  void write(const Produto& p, const QDateTime& atualizado);

 private:
  std::unique_ptr<fb::Statement> st_;
};

class GradeWriter {
 public:
  explicit GradeWriter(fb::Transaction& tx);
  ~GradeWriter();
  void write(const GradeItem& g, const Decimal& preco);

 private:
  std::unique_ptr<fb::Statement> st_;
};

// Stock movements (TBESTOQUESDET): ESTOQUE is the stock of the line after the movement.
class MovimentoWriter {
 public:
  explicit MovimentoWriter(fb::Transaction& tx);
  ~MovimentoWriter();
  void write(const QString& produto, const QString& codgrade, const QDate& data, const QTime& hora, const QString& tipo,
             const Decimal& quant, const Decimal& estoque, const QString& historico);

 private:
  std::unique_ptr<fb::Statement> st_;
};

// A recorded sale as the terminal leaves it: header, items, payments and the
// two operation-log rows. Counters: Vendas (by the caller, in `Venda::cod`),
// vendasdet, fpag, caixas, logpdv.
class VendaWriter {
 public:
  VendaWriter(fb::Transaction& tx, CodeBook& codes, const QString& cnpjEmitente, const QString& serieMfe,
              const QString& operador);
  ~VendaWriter();
  // Answers the number of items written.
  int write(const Venda& v);

 private:
  CodeBook& codes_;
  QString cnpj_, serie_, operador_;
  std::unique_ptr<fb::Statement> venda_, item_, pag_, log_;
};

}  // namespace ventara::demo
