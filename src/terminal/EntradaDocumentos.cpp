/*
 * Feeds the items of a pre-sale or DAV into the sale through EntradaItem::entrarCodigo, the same
 * path a typed code takes. Before each item it sets the document's price as the desired price and
 * names the document's grade item, and it clears both afterwards. The Caixa capture flag tells
 * Enter that the entry comes from a document and reports back whether the stock would go negative.
 * Document numbers live in the Caixa, in one field for pre-sales and one for DAVs.
 */
#include "terminal/EntradaDocumentos.h"

#include "common/Format.h"
#include "payment/ClienteVenda.h"
#include "terminal/EntradaItem.h"
#include "terminal/Venda.h"

namespace ventara {

EntradaDocumentos::EntradaDocumentos(PecasVenda pecas, Venda& venda, EntradaItem& entrada)
    : dados_(pecas.dados), caixa_(pecas.caixa), dialogs_(pecas.dialogs), posto_(pecas.posto), venda_(venda),
      entrada_(entrada) {}

QString EntradaDocumentos::numeroDocumento(TipoDocumento tipo) const {
  // Every type other than PreVenda reads and writes the DAV number.
  return tipo == TipoDocumento::PreVenda ? caixa_.numeroPrevenda : caixa_.numeroDAV;
}

void EntradaDocumentos::definirNumeroDocumento(TipoDocumento tipo, const QString& numero) {
  (tipo == TipoDocumento::PreVenda ? caixa_.numeroPrevenda : caixa_.numeroDAV) = numero;
}

ResultadoItem EntradaDocumentos::adicionar(const ItemCaptura& item) {
  Caixa& c = caixa_;
  if (item.preco) {
    // EntradaItem::adicionar hands precoDesejado to calcularPreco, so the document's price is what
    // the item is charged at.
    c.precoDesejado = *item.preco;
    c.setPrecoItem(*item.preco);
  }
  // The document names its grade item: item entry takes it without asking.
  entrada_.usarGradeDoDocumento(item.produto, item.codGrade);
  // Documento makes Enter accept an item whose stock would go negative, changing the flag to
  // DocumentoSemEstoque instead of refusing the item.
  c.captura = Captura::Documento;
  bool ok = false;
  try {
    ok = entrada_.entrarCodigo(item.produto, item.quantidade);
  } catch (...) {
    // Reset before rethrowing, so a later typed entry is not treated as a document entry and does
    // not inherit this item's grade.
    c.captura = Captura::Nenhuma;
    entrada_.usarGradeDoDocumento(QString(), QString());
    throw;
  }
  // Read before the flag is reset on the next line.
  const bool semEstoque = c.captura == Captura::DocumentoSemEstoque;
  c.captura = Captura::Nenhuma;
  entrada_.usarGradeDoDocumento(QString(), QString());
  if (!ok) {
    // A refused item leaves no desired price behind for the next item.
    c.precoDesejado = Decimal();
    return ResultadoItem::Recusado;
  }
  return semEstoque ? ResultadoItem::EntrouSemEstoque : ResultadoItem::Entrou;
}

bool EntradaDocumentos::validarItemDocumento(const QString& produto, Decimal quantidade) {
  return entrada_.ValidarItemDocumento(produto, quantidade);
}

void EntradaDocumentos::cancelaritemDVPV(const QString& descricao) {
  Caixa& c = caixa_;
  dialogs_.aviso(QStringLiteral("Este item será cancelado pois não tem "),
                 QStringLiteral("estoque disponível para essa quantidade."), descricao);
  // The last row of itemsByCod is taken as the item to cancel. On an empty table only the warning
  // is shown.
  const std::vector<ItemVenda> itens = posto_.tabelaItens().itemsByCod();
  if (itens.empty()) return;
  const ItemVenda item = itens.back();
  // totalCalculado is the running sum that EntradaItem::adicionar adds to, so subtracting here
  // keeps the displayed total in step.
  c.totalCalculado -= item.TOTAL;
  c.setTotalVenda(c.totalCalculado);
  posto_.addLog(QStringLiteral("Cancel. item na Venda ") + c.codVenda, item.TOTAL, Decimal());
  posto_.tabelaItens().remove(item.row);
  venda_.atualizarLista();
  c.setTotalItem(Decimal());
  c.setPrecoItem(Decimal());
  c.setDescricao(QStringLiteral("CANCELADO - ") + item.DESCRICAO);
  c.setQuantidade(Decimal::fromInt(1));
  c.acimaLimite = false;
}

void EntradaDocumentos::identificarCliente(const QString& cliente) {
  Caixa& c = caixa_;
  OpcoesAnexo opcoes;
  opcoes.limiteLiberado = c.limiteLiberado;
  opcoes.mensagemCredito = posto_.opcoesGerais().text(QStringLiteral("MENSGAEM"));
  // A failure to read the customer ends a DAV's capture (the capture reports it).
  c.aplicarCliente(AbrirCliente(dados_.transacao(), dialogs_, cliente, opcoes));
}

}  // namespace ventara
