#include "DemoDav.h"

#include "DemoShop.h"
#include "DemoSupport.h"
#include "paf/Dav.h"

#include <QTime>
#include <vector>

namespace ventara::demo {
namespace {

struct ItemDoc {
  QString produto, codGrade;
  int quantidade = 1;
  bool cancelado = false;
};

struct Doc {
  QString cod, numero, tipo, cliente, vendedor, status = QStringLiteral("P");
  int dias = 0;  // days before today
  std::vector<ItemDoc> itens;
};

}  // namespace

int loadDemoDocuments(fb::Transaction& tx, const QDate& hoje) {
  // A product the back office has deactivated since (the demo has a few).
  QString inativo;
  {
    fb::Statement st(tx, QStringLiteral("select first 1 COD from TBPRODUTOS where ATIVO = 'N' and "
                                        "coalesce(GRADE, 'N') <> 'S' order by COD"));
    if (auto r = st.first()) inativo = r->text(QStringLiteral("COD")).trimmed();
  }
  const QString semCliente = QString::fromLatin1(kCustomerWalkIn);
  // Codes of two letters: never one of the terminals' sale codes (a letter and seven digits).
  std::vector<Doc> docs = {
      {QStringLiteral("PV001001"), QString::fromLatin1(kPrevendaSemCliente), QStringLiteral("P"), semCliente,
       QStringLiteral("00000001"), QStringLiteral("P"), 1,
       {{QString::fromLatin1(kProductNormal), {}, 2}, {QString::fromLatin1(kProductSubstitution), {}, 1}}},
      {QStringLiteral("PV001002"), QString::fromLatin1(kPrevendaComCliente), QStringLiteral("P"),
       QString::fromLatin1(kCustomerCredit), QStringLiteral("00000002"), QStringLiteral("P"), 0,
       {{QString::fromLatin1(kProductGrade), QString::fromLatin1(kGradeItemWithStock), 1},
        {QString::fromLatin1(kProductPromotion), {}, 3}}},
      {QStringLiteral("PV001003"), QString::fromLatin1(kPrevendaAntiga), QStringLiteral("P"), semCliente,
       QStringLiteral("00000001"), QStringLiteral("P"), 10, {{QString::fromLatin1(kProductNormal), {}, 1}}},
      {QStringLiteral("DV002001"), QString::fromLatin1(kDavSemCliente), QStringLiteral("D"), QString(),
       QStringLiteral("00000003"), QStringLiteral("P"), 2,
       {{QString::fromLatin1(kProductNormal), {}, 1},
        {QString::fromLatin1(kProductSubstitution), {}, 2, true},
        {QString::fromLatin1(kProductWithoutStock), {}, 1},
        {QString::fromLatin1(kProductService), {}, 1}}},
      {QStringLiteral("DV002002"), QString::fromLatin1(kDavComCliente), QStringLiteral("D"),
       QString::fromLatin1(kCustomerCompany), QStringLiteral("00000001"), QStringLiteral("P"), 0,
       {{QString::fromLatin1(kProductNormal), {}, 5}, {inativo, {}, 1}}},
      {QStringLiteral("DV002003"), QString::fromLatin1(kDavCapturado), QStringLiteral("D"), semCliente,
       QStringLiteral("00000001"), QStringLiteral("F"), 1, {{QString::fromLatin1(kProductNormal), {}, 1}}},
  };

  fb::Statement cab(tx, QStringLiteral(
                            "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VENDEDOR, TIPO, VALORBRUTO, DESCONTO, "
                            "VALORLIQUIDO, CANCELADA, NOME, CAIXA, DAV_NUM, DAV_STATUS, DAV_TIPO, DOC_TIPO, "
                            "DAV_IMPRESSO) values (:COD, :DATA, :HORA, :CLIENTE, :VENDEDOR, :TIPO, 0, 0, 0, 'N', "
                            "(select NOME from TBCLIENTES where COD = :CLIENTE), null, :NUM, :STATUS, :DAVTIPO, "
                            ":DOCTIPO, 'N')"));
  fb::Statement item(tx, QStringLiteral(
                             "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, PRECO, LIQUIDO, QUANTIDADE, "
                             "TOTALBRUTO, DESCONTO, TOTAL, CANCELADA, ITEN, UND, HORA, CUSTO, TIPO_DOC, "
                             "DAV_CANCELADO, CODGRADE) select :COD, :VENDA, p.COD, :DATA, p.PRECO, p.PRECO, :Q, "
                             "p.PRECO * :Q, 0, p.PRECO * :Q, 'N', :ITEN, p.UND, :HORA, p.CUSTO, :TIPO, :CANC, "
                             ":GRADE from TBPRODUTOS p where p.COD = :PRODUTO"));
  fb::Statement total(tx, QStringLiteral(
                              "update TBVENDAS set VALORBRUTO = (select coalesce(sum(TOTALBRUTO), 0) from "
                              "TBVENDASDET where VENDA = :COD and DAV_CANCELADO <> 'S'), VALORLIQUIDO = (select "
                              "coalesce(sum(TOTAL), 0) from TBVENDASDET where VENDA = :COD and DAV_CANCELADO <> 'S') "
                              "where COD = :COD"));
  qint64 codItem = counterValue(tx, QStringLiteral("VENDASDET"));
  int escritos = 0;
  for (const Doc& d : docs) {
    fb::Statement existe(tx, QStringLiteral("select 1 from TBVENDAS where COD = :COD"));
    if (existe.set(QStringLiteral("COD"), d.cod).first()) continue;
    const QDate data = hoje.addDays(-d.dias);
    const QTime hora(9 + escritos, 15, 0);
    cab.set(QStringLiteral("COD"), d.cod)
        .set(QStringLiteral("DATA"), data)
        .set(QStringLiteral("HORA"), hora)
        .set(QStringLiteral("VENDEDOR"), d.vendedor)
        .set(QStringLiteral("TIPO"), d.tipo == QLatin1String("D") ? QStringLiteral("ORCAMENTO") : QStringLiteral("PRE-VENDA"))
        .set(QStringLiteral("NUM"), d.numero)
        .set(QStringLiteral("STATUS"), d.status)
        .set(QStringLiteral("DAVTIPO"), d.tipo == QLatin1String("D") ? QStringLiteral("ORCAMENTO") : QStringLiteral("PRE-VENDA"))
        .set(QStringLiteral("DOCTIPO"), d.tipo);
    if (d.cliente.isEmpty()) cab.setNull(QStringLiteral("CLIENTE"));
    else cab.set(QStringLiteral("CLIENTE"), d.cliente);
    cab.execute();
    int iten = 0;
    for (const ItemDoc& i : d.itens) {
      if (i.produto.isEmpty()) continue;
      item.set(QStringLiteral("COD"), QString::number(++codItem))
          .set(QStringLiteral("VENDA"), d.cod)
          .set(QStringLiteral("DATA"), data)
          .set(QStringLiteral("Q"), Decimal::fromInt(i.quantidade))
          .set(QStringLiteral("ITEN"), ++iten)
          .set(QStringLiteral("HORA"), hora)
          .set(QStringLiteral("TIPO"), d.tipo)
          .set(QStringLiteral("CANC"), i.cancelado ? QStringLiteral("S") : QStringLiteral("N"))
          .set(QStringLiteral("PRODUTO"), i.produto);
      if (i.codGrade.isEmpty()) item.setNull(QStringLiteral("GRADE"));
      else item.set(QStringLiteral("GRADE"), i.codGrade);
      item.execute();
    }
    total.set(QStringLiteral("COD"), d.cod).execute();
    // The issuing program's digests.
    fb::Statement ids(tx, QStringLiteral("select ID from TBVENDASDET where VENDA = :VENDA"));
    std::vector<int64_t> lista;
    for (const fb::Row& r : ids.set(QStringLiteral("VENDA"), d.cod).all()) lista.push_back(r.integer(QStringLiteral("ID")));
    for (int64_t id : lista) atualizarDigestoItem(tx, id);
    atualizarDigestoCabecalho(tx, d.cod);
    ++escritos;
  }
  raiseCounter(tx, QStringLiteral("VENDASDET"), codItem);
  return escritos;
}

}  // namespace ventara::demo
