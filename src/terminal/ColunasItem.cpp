#include "terminal/ColunasItem.h"

#include "store/dbf/Tb001.h"
#include "store/firebird/Firebird.h"

#include <utility>

namespace ventara {

ItemGravado itemGravado(const ItemVenda& i, const QTime& hora) {
  ItemGravado l;
  l.cod = QString::number(i.COD);
  l.venda = i.VENDA;
  l.produto = i.PRODUTO;
  l.data = i.DATA;
  l.preco = i.PRECO;
  l.liquido = i.LIQUIDO;
  l.quantidade = i.QUANTIDADE;
  l.totalBruto = i.TOTALBRUTO;
  l.desconto = i.DESCONTO;
  l.total = i.TOTAL;
  l.cancelada = i.CANCELADA.isEmpty() ? QStringLiteral("N") : i.CANCELADA;
  l.iten = i.ITEN;
  l.alicota = i.ALICOTA;
  l.alic = i.ALIC;
  l.und = i.UND;
  l.promocao = i.PROMOCAO;
  l.hora = hora;
  l.atacado = i.ATACADO;
  l.custo = i.CUSTO;
  l.tipoDoc = QStringLiteral("V");
  l.davCancelado = i.CANCEL.isEmpty() ? QStringLiteral("N") : i.CANCEL;
  l.codGrade = i.CODGRADE;
  return l;
}

void vincularColunasItem(fb::Statement& st, const ItemGravado& l) {
  // Texts, each cut to the width of its column.
  const std::pair<QString, QString> textos[] = {
      {QStringLiteral("PRODUTO"), l.produto.left(14)},    {QStringLiteral("ALIC"), l.alic.left(10)},
      {QStringLiteral("UND"), l.und.left(2)},             {QStringLiteral("CANCELADA"), l.cancelada.left(1)},
      {QStringLiteral("ATACADO"), l.atacado.left(1)},     {QStringLiteral("CODGRADE"), l.codGrade.left(8)}};
  const std::pair<QString, Decimal> valores[] = {
      {QStringLiteral("DESCONTO"), l.desconto},     {QStringLiteral("ALICOTA"), l.alicota},
      {QStringLiteral("PRECO"), l.preco},           {QStringLiteral("LIQUIDO"), l.liquido},
      {QStringLiteral("QUANTIDADE"), l.quantidade}, {QStringLiteral("TOTALBRUTO"), l.totalBruto},
      {QStringLiteral("TOTAL"), l.total},           {QStringLiteral("CUSTO"), l.custo}};
  for (const auto& [coluna, texto] : textos) st.set(coluna, texto);
  for (const auto& [coluna, valor] : valores) st.set(coluna, valor);
  st.set(QStringLiteral("ITEN"), l.iten).set(QStringLiteral("DATA"), l.data).set(QStringLiteral("HORA"), l.hora);
}

}  // namespace ventara
