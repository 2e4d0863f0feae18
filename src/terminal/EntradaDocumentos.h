#pragma once
// The sale on screen as the capture of a pre-sale or DAV sees it: the
// document's items go through the ordinary item entry, as if typed, with the
// document's price and grade item; an item that leaves the stock negative is
// taken off again.
#include "paf/PreVenda.h"
#include "terminal/PostoVenda.h"

namespace ventara {

class Venda;
class EntradaItem;

class EntradaDocumentos : public EntradaDeItens {
 public:
  EntradaDocumentos(PecasVenda pecas, Venda& venda, EntradaItem& entrada);

  QString numeroDocumento(TipoDocumento tipo) const override;
  void definirNumeroDocumento(TipoDocumento tipo, const QString& numero) override;
  ResultadoItem adicionar(const ItemCaptura& item) override;
  bool validarItemDocumento(const QString& produto, Decimal quantidade) override;
  void cancelaritemDVPV(const QString& descricao) override;
  void identificarCliente(const QString& cliente) override;

 private:
  DataModule& dados_;
  Caixa& caixa_;
  Dialogs& dialogs_;
  PostoVenda& posto_;
  Venda& venda_;
  EntradaItem& entrada_;
};

}  // namespace ventara
