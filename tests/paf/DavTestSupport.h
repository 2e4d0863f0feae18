#pragma once
// Shared pieces of the pre-sale and DAV tests: the demo shop's database, an
// item entry that records what it was given, and digests recomputed without the
// code under test.
#include "DemoData.h"
#include "DemoDav.h"
#include "common/Format.h"
#include "common/Dialogs.h"
#include "paf/PreVenda.h"
#include "store/RecordDigest.h"
#include "support/DemoTemplate.h"
#include "support/ScriptedDialogs.h"

#include <QCryptographicHash>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace ventara::test {

inline QString u8(const char* t) { return QString::fromUtf8(t); }

// The sale on screen as the capture sees it.
class EntradaGravada : public EntradaDeItens {
 public:
  QString prevenda = QStringLiteral("00"), dav = QStringLiteral("00");
  std::vector<ItemCaptura> entrados;       // every item handed to item entry
  std::vector<QString> validados;          // products given to the fiscal check
  QStringList semEstoqueCancelados;        // cancelaritemDVPV descriptions
  QStringList clientes;                    // AbrirCliente calls
  std::map<QString, ResultadoItem> respostas;  // by product; default: Entrou
  QSet<QString> reprovadosNaVerificacao;
  QString falharEm;        // adicionar throws for this product
  bool clienteFalha = false;

  QString numeroDocumento(TipoDocumento t) const override { return t == TipoDocumento::PreVenda ? prevenda : dav; }
  void definirNumeroDocumento(TipoDocumento t, const QString& n) override {
    (t == TipoDocumento::PreVenda ? prevenda : dav) = n;
  }
  ResultadoItem adicionar(const ItemCaptura& item) override {
    if (item.produto == falharEm) throw std::runtime_error("falha na entrada do item");
    entrados.push_back(item);
    auto it = respostas.find(item.produto);
    return it == respostas.end() ? ResultadoItem::Entrou : it->second;
  }
  bool validarItemDocumento(const QString& produto, Decimal) override {
    validados.push_back(produto);
    return !reprovadosNaVerificacao.contains(produto);
  }
  void cancelaritemDVPV(const QString& descricao) override { semEstoqueCancelados << descricao; }
  void identificarCliente(const QString& cliente) override {
    clientes << cliente;
    if (clienteFalha) throw std::runtime_error("cliente ilegivel");
  }
  QStringList produtosEntrados() const {
    QStringList out;
    for (const ItemCaptura& i : entrados) out << i.produto;
    return out;
  }
};

// COD of a demo document by its number.
inline QString codDocumento(fb::Database& db, const QString& numero) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("select COD from TBVENDAS where DAV_NUM = :N"));
  auto r = st.set(QStringLiteral("N"), numero).first();
  return r ? r->text(QStringLiteral("COD")) : QString();
}

inline QString coluna(fb::Database& db, const QString& sql, const QString& col) {
  fb::Transaction tx(db);
  fb::Statement st(tx, sql);
  auto r = st.first();
  return r ? r->text(col) : QStringLiteral("<none>");
}

inline QString md5Independente(const QString& texto) {
  return QString::fromLatin1(QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}

// Every header and item of the pre-sales and DAVs whose stored MD5 differs from
// the digest recomputed here (column lists written out again, the cancelled
// column computed by the database). Empty when every row is valid.
inline QStringList digestosInvalidos(fb::Database& db) {
  QStringList ruins;
  fb::Transaction tx(db);
  fb::Statement cab(tx, QStringLiteral(
                            "select COD, DATA, CLIENTE, VALORLIQUIDO, CANCELADA, NOME, DAV_NUM, DAV_STATUS, "
                            "DAV_ECF_MODELO, DAV_ECF_MARCA, DAV_ECF_COO, DAV_TIPO, DOC_TIPO, DAV_IMPRESSO, DOC, "
                            "NUM_CCF, ECF, COO, MESCLADO, MD5 from TBVENDAS where DOC_TIPO in ('P', 'D')"));
  for (const fb::Row& r : cab.all()) {
    std::vector<fb::Value> v;
    for (int i = 0; i + 1 < r.size(); ++i) v.push_back(r.at(i));
    if (md5Independente(ConcatenarCampos(v)) != r.text(QStringLiteral("MD5")))
      ruins << QStringLiteral("cabecalho ") + r.text(QStringLiteral("COD"));
  }
  fb::Statement it(tx, QStringLiteral(
                           "select d.COD, d.VENDA, d.PRODUTO, d.DATA, d.PRECO, d.LIQUIDO, d.QUANTIDADE, d.TOTALBRUTO, "
                           "d.DESCONTO, d.TOTAL, d.CANCELADA, d.ITEN, d.ALICOTA, d.CALCELADO, d.SITUACAO, d.ALIC, "
                           "d.UND, d.PROMOCAO, d.HORA, d.EMPRESA, d.ATACADO, d.CUSTO, d.DAV_ST, d.TIPO_DOC, "
                           "d.VALOR_ALICOTA, d.CX, d.DAV_CANCELADO, d.MESCLADO, "
                           "cast(case when d.DAV_CANCELADO = 'S' then 'CANCELADO' end as varchar(9)) as DC_CANCEL, "
                           "d.MD5, d.ID from TBVENDASDET d join TBVENDAS v on v.COD = d.VENDA "
                           "where v.DOC_TIPO in ('P', 'D')"));
  for (const fb::Row& r : it.all()) {
    std::vector<fb::Value> v;
    for (int i = 0; i + 2 < r.size(); ++i) v.push_back(r.at(i));
    if (md5Independente(ConcatenarCampos(v)) != r.text(QStringLiteral("MD5")))
      ruins << QStringLiteral("item %1").arg(r.integer(QStringLiteral("ID")));
  }
  return ruins;
}

}  // namespace ventara::test
