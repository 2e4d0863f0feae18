#include "paf/SpedFiscal.h"

#include "common/Text.h"
#include "paf/SpedLeiaute.h"
#include "store/firebird/Firebird.h"

#include <QHash>
#include <algorithm>
#include <QSet>

namespace ventara {

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// The text of a column, or empty when it is null.
QString texto(const fb::Row& r, const char* col) { return r.text(S(col)); }
ValorCampo inteiroOuVazio(const fb::Row& r, const char* col) {
  if (r.isNull(S(col))) return std::monostate{};
  return qint64(r.integer(S(col)));
}

// Columns by position, for the loops over many rows (the selects name them in
// this order): text as the row gives it, numbers and dates as stored.
QString texto(const fb::Row& r, int i) {
  const fb::Value& v = r.at(i);
  if (v.null) return {};
  if (v.kind == fb::ColumnKind::Text || v.kind == fb::ColumnKind::Blob) return v.text;
  return r.text(r.name(i));
}
Decimal decimal(const fb::Row& r, int i) {
  const fb::Value& v = r.at(i);
  if (v.null) return {};
  if (v.kind == fb::ColumnKind::Text || v.kind == fb::ColumnKind::Blob) return r.decimal(r.name(i));
  return v.decimal;
}
QDate data(const fb::Row& r, int i) {
  const fb::Value& v = r.at(i);
  return v.null ? QDate() : v.date;
}
bool sim(const fb::Row& r, int i) {
  const fb::Value& v = r.at(i);
  return !v.null && v.text == QLatin1String("S");
}

class GeradorSped {
 public:
  GeradorSped(fb::Transaction& tx, SaidaArquivoPaf& saida, QDate di, QDate df, const ProgressoArquivoPaf& p)
      : tx_(tx), w_(saida), di_(di), df_(df), progresso_(p) {}

  void gerar() {
    avancar(0);
    bloco0();
    avancar(10);
    blocoC();
    avancar(70);
    blocoH();
    w_.encerrar();
    avancar(100);
  }

 private:
  void avancar(int pct) {
    if (progresso_) progresso_(pct);
  }

  void bloco0() {
    fb::Statement qe(tx_, S("select first 1 * from TB_SPEDF_EMPRESA order by ID"));
    const auto e = qe.first();
    if (!e)
      throw ErroArquivoPaf(S("Dados da empresa não cadastrados"), S("Cadastre a empresa (TB_SPEDF_EMPRESA)"),
                           S("Arquivo não gerado"));
    cnpj_ = texto(*e, "CNPJ");
    w_.registro("0000", {S("005"), S("0"), di_, df_, texto(*e, "NOME_EMPRESA"), somenteDigitos(cnpj_), QString(),
                         texto(*e, "UF"), texto(*e, "IE"), inteiroOuVazio(*e, "COD_MUNICIPIO"), QString(), QString(),
                         S("A"), S("1")});
    w_.abrirBloco('0', true);
    w_.registro("0005", {texto(*e, "FANTASIA"), texto(*e, "CEP"), texto(*e, "ENDERECO"), texto(*e, "NUMERO"),
                         QString(), texto(*e, "BAIRRO"), texto(*e, "FONE"), texto(*e, "FAX"), texto(*e, "EMAIL")});

    fb::Statement qc(tx_, S("select first 1 * from TB_SPEDF_CONT order by ID"));
    if (const auto c = qc.first()) {
      w_.registro("0100", {texto(*c, "NOME"), texto(*c, "CPF"), texto(*c, "CRC"), texto(*c, "CNPJ"),
                           texto(*c, "CEP"), texto(*c, "ENDERECO"), texto(*c, "NUM"), texto(*c, "COMPLEMENTO"),
                           texto(*c, "BAIRRO"), texto(*c, "FONE"), texto(*c, "FAX"), texto(*c, "EMAIL"),
                           inteiroOuVazio(*c, "COD_MUNICIPIO")});
    } else {
      w_.registro("0100", {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                           QString(), QString(), QString(), QString(), std::monostate{}});
    }

    fb::Statement qp(tx_, S("select COD, NOME, CNPJ, ENDERECO, COMPLEMENTO, BAIRRO "
                            "from PC_SPED_CLIENTES_MES(:DI, :DF)"));
    qp.set(S("DI"), di_).set(S("DF"), df_);
    qp.execute();
    while (qp.fetch()) {
      const fb::Row& r = qp.row();
      w_.registro("0150", {texto(r, "COD"), delphiTrim(texto(r, "NOME")), S("01058"), cnpjParticipante(texto(r, "CNPJ")),
                           QString(), QString(), S("2308708"), QString(), delphiTrim(texto(r, "ENDERECO")), QString(),
                           delphiTrim(texto(r, "COMPLEMENTO")), delphiTrim(texto(r, "BAIRRO"))});
    }

    // The period's products in one pass: the units (one 0190 per unit code, the
    // record's key) go before the products, so the 0200 lines (one per product,
    // never per sale) wait in memory.
    const RegistroSped& r0200 = *registroSped("0200");
    QByteArray itens;
    qint64 nItens = 0;
    fb::Statement qi(tx_, S("select COD, DESCRICAO, BARRAS, UNIDADE from PC_SPED_PRODUTOS_MES(:DI, :DF)"));
    qi.set(S("DI"), di_).set(S("DF"), df_);
    qi.execute();
    QSet<QString> unidades;
    while (qi.fetch()) {
      const fb::Row& r = qi.row();  // COD, DESCRICAO, BARRAS, UNIDADE
      const QString und = texto(r, 3);
      const QString cod = codigoUnidade(und);
      if (!unidades.contains(cod)) {
        unidades.insert(cod);
        w_.registro("0190", {cod, delphiTrim(und)});
      }
      const QString produto = texto(r, 0);
      if (cod != QLatin1String("0007")) unidadesPeriodo_.insert(delphiTrim(produto), cod);
      else unidadesPeriodo_.insert(delphiTrim(produto), QString());
      const ValorCampo v[] = {produto, delphiTrim(texto(r, 1)), texto(r, 2), QString(), cod,
                              QStringLiteral("00"), QString(), QString(), QString(), QString(), Decimal()};
      EscritorSped::formatar(itens, r0200, v);
      itens += "\r\n";
      ++nItens;
    }
    w_.linhasProntas(r0200, itens, nItens);
    w_.fecharBloco('0');
  }

  // The unit code of a sold product: its UND (the column PC_SPED_PRODS answers).
  // The products of the period were read for block 0 with their units; a product
  // sold that is not among them (an item that list leaves out) is looked up in
  // the products read once, keeping only those whose code is not the common
  // "0007", instead of one lookup per item.
  QString unidade(const QString& produto) { return unidadeAparada(delphiTrim(produto)); }
  QString unidadeAparada(const QString& produto) {
    if (const auto p = unidadesPeriodo_.constFind(produto); p != unidadesPeriodo_.constEnd())
      return p->isEmpty() ? QStringLiteral("0007") : *p;
    if (!unidadesLidas_) {
      unidadesLidas_ = true;
      fb::Statement q(tx_, S("select COD, UND from TBPRODUTOS "
                             "where trim(UND) in ('CX', 'DZ', 'LT', 'PC', 'PT', 'KG')"));
      q.execute();
      while (q.fetch()) unidades_.insert(delphiTrim(texto(q.row(), "COD")), codigoUnidade(texto(q.row(), "UND")));
    }
    const auto it = unidades_.constFind(produto);
    return it == unidades_.constEnd() ? QStringLiteral("0007") : *it;
  }

  void blocoC() {
    w_.abrirBloco('C', true);
    struct Ecf {
      qint64 id;
      QString codModelo, modelo, serie, cx;
    };
    std::vector<Ecf> ecfs;
    {
      fb::Statement q(tx_, S("select ID, COD_MODELO, ECF_MODELO, ECF_NFAB, ECF_CX from TB_SPED_ECF order by ID"));
      q.execute();
      while (q.fetch()) {
        const fb::Row& r = q.row();
        ecfs.push_back({r.integer(S("ID")), texto(r, "COD_MODELO"), texto(r, "ECF_MODELO"), texto(r, "ECF_NFAB"),
                        texto(r, "ECF_CX")});
      }
    }
    qint64 totalZ = 0, feitos = 0;
    {
      fb::Statement q(tx_, S("select count(*) N from TB_SPED_ECF_RZ where DATA between :DI and :DF"));
      q.set(S("DI"), di_).set(S("DF"), df_);
      if (const auto r = q.first()) totalZ = r->integer(S("N"));
    }
    fb::Statement zs(tx_, S("select DATA, CRO, CRZ, NUM_COO_FIN, GT, VL_BRUTA from TB_SPED_ECF_RZ "
                            "where ECF = :ECF and DATA between :DI and :DF order by DATA, ID"));
    fb::Statement produtos(tx_, S("select PRODUTO, QUANTIDADE, TOTAL from PC_SPED_PROD_REDUCAO(:CAIXA, :DT)"));
    // The day's sales on the printer with their items, in sale order (one pass). The
    // day's sales come by date; the sale type, the same for almost every sale, is no
    // index to walk once per day.
    fb::Statement vendas(
        tx_, S("select V.COD, V.COO, V.DATA, V.VALORBRUTO, V.CANCELADA, D.PRODUTO, D.QUANTIDADE, D.TOTALBRUTO, "
               "D.CANCELADA ITEM_CANCELADO "
               "from TBVENDAS V "
               "left join TBVENDASDET D on D.VENDA = V.COD "
               "where V.DATA = :DT and V.ECF = :SERIE and V.DOC_TIPO = 'V' "
               "plan sort (join (V index (IX_TBVENDAS_DATA_CAIXA), D index (IX_TBVENDASDET_VENDA))) "
               "order by V.COD, D.ITEN, D.ID"));
    const RegistroSped& c425 = *registroSped("C425");
    for (const Ecf& e : ecfs) {
      w_.registro("C400", {e.codModelo, e.modelo, e.serie, e.cx});
      zs.set(S("ECF"), e.id).set(S("DI"), di_).set(S("DF"), df_);
      zs.execute();
      struct Z {
        QDate data;
        ValorCampo cro, crz, coo;
        Decimal gt, bruta;
      };
      std::vector<Z> zetas;  // one printer's Z readings of the period (a few per day)
      while (zs.fetch()) {
        const fb::Row& r = zs.row();
        zetas.push_back({r.date(S("DATA")), inteiroOuVazio(r, "CRO"), inteiroOuVazio(r, "CRZ"),
                         inteiroOuVazio(r, "NUM_COO_FIN"), r.decimal(S("GT")), r.decimal(S("VL_BRUTA"))});
      }
      zs.close();
      bool ok = false;
      const int caixa = e.cx.trimmed().toInt(&ok);
      for (const Z& z : zetas) {
        w_.registro("C405", {z.data, z.cro, z.crz, z.coo, z.gt, z.bruta});
        if (z.bruta > Decimal()) {
          w_.registro("C420", {S("F1"), z.bruta, QString(), QString()});
          produtos.set(S("CAIXA"), ok ? caixa : 0).set(S("DT"), z.data);
          produtos.execute();
          while (produtos.fetch()) {
            const fb::Row& r = produtos.row();  // PRODUTO, QUANTIDADE, TOTAL
            const QString prod = texto(r, 0);
            const ValorCampo v[] = {prod, decimal(r, 1), unidade(prod), decimal(r, 2), Decimal(), Decimal()};
            w_.registro(c425, v);
          }
          produtos.close();
          documentos(vendas, z.data, e.serie);
          w_.registro("C490", {QStringLiteral("060"), QStringLiteral("5102"), Decimal(), Decimal(), Decimal(),
                               Decimal(), QString()});
        }
        ++feitos;
        if (totalZ > 0) avancar(10 + int(60 * feitos / totalZ));
      }
    }
    w_.fecharBloco('C');
  }

  // C460 per sale and C470 per item. A cancelled sale is written as a cancelled
  // document (situation "02", no values, no items); cancelled items are left out.
  void documentos(fb::Statement& q, const QDate& dia, const QString& serie) {
    static const RegistroSped& c460 = *registroSped("C460");
    static const RegistroSped& c470 = *registroSped("C470");
    q.set(S("DT"), dia).set(S("SERIE"), serie);
    q.execute();
    QString atual;
    bool cancelada = false;
    while (q.fetch()) {
      // COD, COO, DATA, VALORBRUTO, CANCELADA, PRODUTO, QUANTIDADE, TOTALBRUTO, ITEM_CANCELADO
      const fb::Row& r = q.row();
      const QString cod = texto(r, 0);
      if (cod != atual) {
        atual = cod;
        cancelada = sim(r, 4);
        if (cancelada) {
          const ValorCampo v[] = {QStringLiteral("2D"), QStringLiteral("02"), delphiTrim(texto(r, 1)),
                                  std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, QString(),
                                  QString()};
          w_.registro(c460, v);
        } else {
          const ValorCampo v[] = {QStringLiteral("2D"), QStringLiteral("00"), delphiTrim(texto(r, 1)), data(r, 2),
                                  decimal(r, 3), Decimal(), Decimal(), QString(), QString()};
          w_.registro(c460, v);
        }
      }
      if (cancelada || r.at(5).null || sim(r, 8)) continue;
      const QString produto = delphiTrim(texto(r, 5));
      const ValorCampo v[] = {produto, decimal(r, 6), Decimal(), unidadeAparada(produto), decimal(r, 7),
                              QStringLiteral("060"), QStringLiteral("5102"), Decimal(), Decimal(), Decimal()};
      w_.registro(c470, v);
    }
    q.close();
  }

  void blocoH() {
    // H005 carries the sum of the H010 values, so the lines (one per product in
    // stock, never per sale) are formatted first and written after it.
    const RegistroSped& h010 = *registroSped("H010");
    QByteArray linhas;
    qint64 n = 0;
    Decimal total;
    fb::Statement q(tx_, S("select COD, UND, ESTOQUE, CUSTO_C from PC_SPED_INVENTARIO(:DT)"));
    q.set(S("DT"), df_);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();  // COD, UND, ESTOQUE, CUSTO_C
      const Decimal qtd = decimal(r, 2);
      const Decimal unit = decimal(r, 3);
      const Decimal item = (qtd * unit).rounded(4);
      total += item;
      const ValorCampo v[] = {texto(r, 0), codigoUnidade(texto(r, 1)), qtd, unit, item, QStringLiteral("0"),
                              QString(), QString(), QStringLiteral("001")};
      EscritorSped::formatar(linhas, h010, v);
      linhas += "\r\n";
      // Keeps the window's bar moving through a long product table.
      if (++n % 5000 == 0) avancar(70 + std::min<int>(29, int(n / 5000)));
    }
    w_.abrirBloco('H', true);
    w_.registro("H005", {df_, total});
    w_.linhasProntas(h010, linhas, n);
    w_.fecharBloco('H');
  }

  fb::Transaction& tx_;
  EscritorSped w_;
  QDate di_, df_;
  const ProgressoArquivoPaf& progresso_;
  QString cnpj_;
  bool unidadesLidas_ = false;
  QHash<QString, QString> unidades_;
  QHash<QString, QString> unidadesPeriodo_;  // "" for "0007"
};

}  // namespace

void gerarSped(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDate& di, const QDate& df,
               const ProgressoArquivoPaf& progresso) {
  GeradorSped(tx, saida, di, df, progresso).gerar();
}

}  // namespace ventara
