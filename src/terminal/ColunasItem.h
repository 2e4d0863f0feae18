#pragma once
// A sale item as its rows hold it: the stored item (TBVENDASDET) the closing
// writes and the parked item (TBVENDASADET) share most of their columns, with
// the same widths; those are bound in one place.
#include <QDate>
#include <QString>
#include <QTime>

#include "common/Decimal.h"

namespace ventara {

namespace fb {
class Statement;
}
struct ItemVenda;

// A stored sale item (TBVENDASDET) as the closing writes it. The record of a
// closing under way keeps these rows, so that a document the device issued can
// be recorded with exactly them after a stop.
struct ItemGravado {
  QString cod, venda, produto, cancelada, alic, und, promocao, atacado, tipoDoc, davCancelado, codGrade;
  QDate data;
  QTime hora;
  Decimal preco, liquido, quantidade, totalBruto, desconto, total, alicota, custo;
  int iten = 0;
};

// The stored item of `i`, as the closing writes it at `hora` (CANCELADA and
// DAV_CANCELADO "N" when empty, TIPO_DOC "V").
ItemGravado itemGravado(const ItemVenda& i, const QTime& hora);

// Binds the columns both item rows hold: ITEN, DESCONTO, PRODUTO, ALIC, ALICOTA,
// UND, DATA, PRECO, LIQUIDO, QUANTIDADE, TOTALBRUTO, TOTAL, CANCELADA, ATACADO,
// CUSTO, CODGRADE and HORA, each text cut to its column. COD, VENDA and
// PROMOCAO differ between the two rows and stay with each caller.
void vincularColunasItem(fb::Statement& st, const ItemGravado& l);

}  // namespace ventara
