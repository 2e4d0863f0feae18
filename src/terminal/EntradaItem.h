#pragma once
// Item entry: the dispatcher of the product field and the window keys, the
// product lookups (barcode, reference, code, scale label), the product checks,
// the stock check, and the way from an Enter to a priced item in the sale.
// The field's text lives in `Caixa::codigo`; the window forwards every key here.
#include "common/Decimal.h"
#include "terminal/Dispositivos.h"
#include "terminal/JanelasVenda.h"
#include "store/Produtos.h"
#include "store/dbf/Tb001.h"
#include "terminal/PostoVenda.h"
#include "terminal/Precos.h"

#include <QString>
#include <memory>
#include <optional>

namespace ventara {

class Venda;

// Answers of the lookups besides a product code.
inline constexpr const char* kSemProduto = "SEMPROD";
inline constexpr const char* kCancelou = "CANCELOU";

class EntradaItem {
 public:
  // `venda` takes the items; key F calls `fechamento`.
  EntradaItem(PecasVenda pecas, Venda& venda, Finalizacao& fechamento);
  ~EntradaItem();

  void setJanelas(JanelasVenda* janelas) { janelas_ = janelas; }
  JanelasVenda& janelas();
  // The scale's weighing (F7, automatic weighing) and the drawer (M); without
  // them neither key does anything.
  void setDispositivos(Pesagem* pesagem, Gaveta* gaveta) {
    pesagem_ = pesagem;
    gaveta_ = gaveta;
  }

  // A key of the product field or of the window (Qt::Key, its text). Answers
  // whether the key was consumed; an unconsumed key is nothing to the field.
  bool CodigoKeyPress(int tecla, const QString& texto);
  // The 3 000 ms busy guard ran out.
  void liberarOcupado();
  // Puts text in the product field and enters it as an Enter would (other parts
  // and the rebuild drive item entry this way). Answers whether an item was added.
  bool entrarCodigo(const QString& codigo, Decimal quantidade);

  // A parked item row re-entered as it was: the product must still exist and
  // have the stock; opens a sale when none is open. Answers whether it was added.
  bool restaurarItem(const ItemVenda& item);

  // ---- the steps, open for the other parts ----
  // Enter with text in the field. Answers whether an item was added.
  bool Enter();
  QString PesquisarPorBarras(const QString& texto);
  QString PesquisarPorRef(const QString& texto);
  QString PesquisarPorCod(const QString& texto);
  bool PegarProdutosEtiqueta();
  // The layout of the scale labels: 1, 2, or 0 for any other.
  int layoutEtiqueta();
  // Yes = refuse the product (a message was shown).
  bool criticarProduto(const QString& produto);
  // Yes = the item of a captured document may be taken over.
  bool ValidarItemDocumento(const QString& produto, Decimal quantidade);
  // Yes = the product row can be sold.
  bool VerificarProduto(const ProdutoVenda& p);
  // The product row, nullopt when absent or unreadable.
  std::optional<ProdutoVenda> produto(const QString& cod);
  // Stock of the product (PC_BUSCAR_ESTOQUE), 0 on an error.
  Decimal estoque(const QString& cod);
  // A code from the barcode reader.
  void LeitorLeCodigo(const QString& codigo);

  // The grade item a captured document names for `produto`: the next entry of
  // that product takes it without asking. An empty `produto` forgets it.
  void usarGradeDoDocumento(const QString& produto, const QString& codGrade) {
    if (produto.trimmed().isEmpty() || codGrade.isEmpty()) {
      gradePesquisa_.clear();
      return;
    }
    caixa_.codGradeEscolhida = codGrade;
    gradePesquisa_ = produto.trimmed();
  }

  // Keys with their own operations.
  void multiplicador();
  void precoDesejadoDialogo();
  void resetar();
  void autorizarLimite();  // F10
  void pesquisar();        // "0" + Enter
  // F7 and the automatic weighing: the weight read becomes the quantity; with
  // none the operator is told why. Answers whether a weight was read.
  bool pesar();
  // M: the drawer opens; a failure is ignored without a word.
  void abrirGaveta();

  // "the database cannot be reached" message.
  void avisarConexaoPerdida();
  void falhaAoRegistrar(const std::exception& e);

  // Drops the prepared statements (before a reconnection).
  void fecharComandos() noexcept;

 private:
  // The product's fiscal columns in one read (empty for an unreadable code or row).
  FiscalProduto fiscal(const QString& produto);
  bool ncmCadastrado(const QString& ncm);
  struct Comandos;
  Comandos& comandos();
  QString escolherGrade(const QString& cod, const QString& descricao, const QString& grade);
  bool adicionar(const ProdutoVenda& p, bool leitor);
  bool estoqueNegativo(const QString& cod, Decimal quantidade);
  Decimal quantidadeAtual() const;

  DataModule& dados_;
  Caixa& caixa_;
  Dialogs& dialogs_;
  const Clock& clock_;
  PostoVenda& posto_;
  Venda& venda_;
  Finalizacao& fechamento_;
  JanelasVenda padrao_;
  JanelasVenda* janelas_ = nullptr;
  Pesagem* pesagem_ = nullptr;
  Gaveta* gaveta_ = nullptr;
  std::unique_ptr<Comandos> cmd_;
  // The whole product row the barcode or code search of the entry under way
  // read, so that the entry does not read it again.
  std::optional<fb::Row> lida_;
  QString gradePesquisa_;  // product whose grade item the product search chose
};

}  // namespace ventara
