#include "paf/SintegraArquivo.h"

#include "common/Text.h"
#include "paf/SintegraLeiaute.h"
#include "store/firebird/Firebird.h"

#include <QHash>
#include <QSet>
#include <map>

namespace ventara {

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }
QString texto(const fb::Row& r, const char* col) { return r.text(S(col)); }
ValorCampo inteiro(const fb::Row& r, const char* col) {
  if (r.isNull(S(col))) return std::monostate{};
  return qint64(r.integer(S(col)));
}

// Every sale item of a day that counts: of a sale (not a pre-sale or DAV), not
// cancelled, of a sale not cancelled.
const char* const kItensValidos =
    "D.TIPO_DOC = 'V' and coalesce(D.CANCELADA, 'N') <> 'S' "
    "and not exists (select 1 from TBVENDAS V where V.COD = D.VENDA and V.CANCELADA = 'S')";

// The printer numbers ("001") and their serial numbers.
class Impressoras {
 public:
  explicit Impressoras(fb::Transaction& tx) {
    fb::Statement q(tx, S("select ECF_CX, ECF_NFAB from TB_SPED_ECF order by ID"));
    q.execute();
    while (q.fetch()) {
      const QString cx = q.row().text(S("ECF_CX")).trimmed();
      if (!series_.contains(cx)) series_.insert(cx, q.row().text(S("ECF_NFAB")));
    }
  }
  QString serie(qint64 numero) const { return series_.value(QString::number(numero).rightJustified(3, u'0')); }

 private:
  QHash<QString, QString> series_;
};

struct Reducao {
  qint64 ecf;
  QString serie;
  QDate data;
  ValorCampo cro, crz, cooFin, coo;
  Decimal gt, bruta;
};

struct Registro60A {
  QDate data;
  QString serie, aliquota;
  Decimal valor;
};

using Chave = std::pair<QString, QDate>;  // serial, date

struct Dados60 {
  std::vector<Reducao> reducoes;
  std::vector<Registro60A> a;
  std::vector<QDate> diasVenda;  // days with sale items (60D, printer "001")
  QString serieVendas;
};

Dados60 lerDados60(fb::Transaction& tx, const QDate& di, const QDate& df) {
  Dados60 d;
  const Impressoras imp(tx);
  d.serieVendas = imp.serie(1);
  {
    fb::Statement q(tx, S("select ECF, DATA, CRO, CRZ, NUM_COO_FIN, COO, GT, VL_BRUTA from TB_SPED_ECF_RZ "
                          "where DATA between :DI and :DF order by ECF, DATA, ID"));
    q.set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      const qint64 ecf = r.integer(S("ECF"));
      d.reducoes.push_back({ecf, imp.serie(ecf), r.date(S("DATA")), inteiro(r, "CRO"), inteiro(r, "CRZ"),
                            inteiro(r, "NUM_COO_FIN"), inteiro(r, "COO"), r.decimal(S("GT")),
                            r.decimal(S("VL_BRUTA"))});
    }
  }
  {
    // Partial totals of the period by date, printer and register.
    std::map<std::tuple<QDate, qint64, QString>, Decimal> valores;
    fb::Statement q(tx, S("select DATA, ECF, TOTPARCIAL, VALOR from TB_PAF_TOTPARCIAIS_RZ "
                          "where DATA between :DI and :DF and VALOR is not null"));
    q.set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      if (r.isNull(S("ECF")) || r.isNull(S("DATA"))) continue;
      valores.emplace(std::make_tuple(r.date(S("DATA")), qint64(r.integer(S("ECF"))), texto(r, "TOTPARCIAL").trimmed()),
                      r.decimal(S("VALOR")));
    }
    struct Aliq {
      qint64 ecf;
      QString aliquota, indice;
    };
    std::vector<Aliq> aliqs;
    fb::Statement qa(tx, S("select ECF, ALICOTA, INDICE from TB_PAF_ALIC_ECF order by ID"));
    qa.execute();
    while (qa.fetch()) {
      const fb::Row& r = qa.row();
      if (r.isNull(S("ECF"))) continue;
      aliqs.push_back({r.integer(S("ECF")), texto(r, "ALICOTA").trimmed(), texto(r, "INDICE").trimmed()});
    }
    for (QDate dia = di; dia <= df; dia = dia.addDays(1))
      for (const Aliq& a : aliqs) {
        // A register without a value that day is left out; the others still go.
        auto it = valores.find(std::make_tuple(dia, a.ecf, a.indice));
        if (it != valores.end()) d.a.push_back({dia, imp.serie(a.ecf), a.aliquota, it->second});
      }
  }
  {
    fb::Statement q(tx, S("select distinct D.DATA from TBVENDASDET D where D.DATA between :DI and :DF and ") +
                            S(kItensValidos) + S(" order by 1"));
    q.set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) d.diasVenda.push_back(q.row().date(S("DATA")));
  }
  return d;
}

std::optional<Falta60M> conferir(const Dados60& d) {
  QSet<QString> com60M;
  auto chave = [](const QString& serie, const QDate& data) { return serie + u'|' + data.toString(Qt::ISODate); };
  for (const Reducao& z : d.reducoes) com60M.insert(chave(z.serie, z.data));
  for (const Registro60A& a : d.a)
    if (!com60M.contains(chave(a.serie, a.data))) return Falta60M{S("60A"), a.serie, a.data};
  for (const QDate& dia : d.diasVenda)
    if (!com60M.contains(chave(d.serieVendas, dia))) return Falta60M{S("60D"), d.serieVendas, dia};
  return std::nullopt;
}

QString situacao(const QString& sit) {
  const QString s = sit.trimmed();
  if (s == QLatin1String("000")) return S("T");
  if (s == QLatin1String("060")) return S("F");
  if (s == QLatin1String("040")) return S("I");
  if (s == QLatin1String("020")) return S("N");
  return S("S");
}

// Field "situação tributária / alíquota" of a 60D: the published layout takes
// the ICMS rate of a taxed item (4 digits, 2 decimals: "1800"), and the letters
// F, I, N for substitution, exempt and not taxed.
QString situacaoAliquota(const QString& sit, const Decimal& icms) {
  const QString letra = situacao(sit);
  if (letra != QLatin1String("T") || icms <= Decimal()) return letra;
  const qint64 r = icms.toScaled(2);
  return r < 10000 ? QString::number(r).rightJustified(4, u'0') : letra;
}

}  // namespace

ErroArquivoPaf erroFalta60M(const Falta60M& f) {
  const QString serie = f.serie.trimmed().isEmpty() ? S("(sem número de série)") : f.serie.trimmed();
  return ErroArquivoPaf(QStringLiteral("Registro %1 sem a redução Z (registro 60M)").arg(f.registro),
                        QStringLiteral("Impressora %1, dia %2").arg(serie, f.data.toString(QStringLiteral("dd/MM/yyyy"))),
                        S("Arquivo não gerado"));
}

std::optional<Falta60M> conferir60M(fb::Transaction& tx, const QDate& di, const QDate& df) {
  return conferir(lerDados60(tx, di, df));
}

void gerarSintegra(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDate& di, const QDate& df,
                   const ProgressoArquivoPaf& progresso) {
  auto avancar = [&](int p) {
    if (progresso) progresso(p);
  };
  avancar(0);
  const Dados60 dados = lerDados60(tx, di, df);
  if (const auto falta = conferir(dados)) throw erroFalta60M(*falta);

  fb::Statement qe(tx, S("select first 1 * from TB_SPEDF_EMPRESA order by ID"));
  const auto e = qe.first();
  if (!e)
    throw ErroArquivoPaf(S("Dados da empresa não cadastrados"), S("Cadastre a empresa (TB_SPEDF_EMPRESA)"),
                         S("Arquivo não gerado"));
  const QString cnpj = texto(*e, "CNPJ"), ie = texto(*e, "IE");
  EscritorSintegra w(saida);
  w.registro("10", {cnpj, ie, texto(*e, "NOME_EMPRESA"), texto(*e, "NOME_CIDADE"), texto(*e, "UF"),
                    texto(*e, "FONE"), di, df, S("3"), S("3"), S("1")});
  w.registro("11", {texto(*e, "ENDERECO"), texto(*e, "NUMERO"), QString(), texto(*e, "BAIRRO"), texto(*e, "CEP"),
                    texto(*e, "CPF"), texto(*e, "FONE")});
  avancar(5);

  // Notes of models 55 and 02: a type 50 and a type 54 record per item.
  const QString notasSql =
      S("select N.CPFCNPJ, N.IERG, N.DATAEMISSAO, N.UF, N.MODELO, N.SERIE, N.NUMERO, N.VL_TOTAL_NOTA, "
        "N.BC_ICMS NOTA_BC_ICMS, N.VL_ICMS NOTA_VL_ICMS, N.VL_ISENTAS, N.VL_DESPESAS, "
        "D.CFOP, D.ST, D.ITEM, D.PRODUTO, D.QNT, D.VL_UNT, D.BC_ICMS, D.VL_IPI, D.AL_ICMS "
        "from TBNFE N join TBNFEDETS D on D.IDNFE = N.ID "
        "where N.DATAEMISSAO between :DI and :DF and trim(N.MODELO) in ('55', '02') "
        "order by N.DATAEMISSAO, N.ID, D.ITEM, D.ID");
  auto numeroNota = [](const fb::Row& r) -> ValorCampo {
    // The layout keeps six digits: a longer number gives its last six.
    if (r.isNull(S("NUMERO"))) return std::monostate{};
    return qint64(r.integer(S("NUMERO")) % 1000000);
  };
  auto inteiroTexto = [](const fb::Row& r, const char* col) {
    return r.isNull(S(col)) ? QString() : QString::number(r.integer(S(col)));
  };
  for (int passo = 0; passo < 2; ++passo) {
    fb::Statement q(tx, notasSql);
    q.set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      const QString modelo = texto(r, "MODELO").trimmed();
      if (passo == 0)
        w.registro("50", {texto(r, "CPFCNPJ"), inteiroTexto(r, "IERG"), r.date(S("DATAEMISSAO")),
                          inteiroTexto(r, "UF"), modelo, inteiroTexto(r, "SERIE"), numeroNota(r), texto(r, "CFOP"),
                          S("P"), r.decimal(S("VL_TOTAL_NOTA")), r.decimal(S("NOTA_BC_ICMS")),
                          r.decimal(S("NOTA_VL_ICMS")), r.decimal(S("VL_ISENTAS")), r.decimal(S("VL_DESPESAS")),
                          r.decimal(S("AL_ICMS")), S("N")});
      else
        w.registro("54", {texto(r, "CPFCNPJ"), modelo, inteiroTexto(r, "SERIE"), numeroNota(r), texto(r, "CFOP"),
                          texto(r, "ST"), inteiro(r, "ITEM"), texto(r, "PRODUTO").trimmed(), r.decimal(S("QNT")),
                          r.decimal(S("VL_UNT")), Decimal(), r.decimal(S("BC_ICMS")), Decimal(),
                          r.decimal(S("VL_IPI")), r.decimal(S("AL_ICMS"))});
    }
  }
  avancar(10);

  // Type 60: each Z reading (60M), then the registers (60A) and the products sold
  // (60D, one per product and day) of its printer and day.
  fb::Statement itens(
      tx, S("select D.PRODUTO, max(P.SIT_TRIBUTARIA) SIT, max(P.ICMS) ICMS, sum(D.QUANTIDADE) QTD, "
            "sum(D.PRECO * D.QUANTIDADE) VALOR "
            "from TBVENDASDET D left join TBPRODUTOS P on P.COD = D.PRODUTO "
            "where D.DATA = :DT and ") + S(kItensValidos) + S(" group by D.PRODUTO order by D.PRODUTO"));
  QSet<QString> feitos;
  const QSet<QDate> diasVenda(dados.diasVenda.begin(), dados.diasVenda.end());
  qsizetype n = 0;
  for (const Reducao& z : dados.reducoes) {
    w.registro("60M", {z.data, z.serie, z.ecf, S("2D"), z.cooFin, z.coo, z.crz, z.cro, z.bruta, z.gt});
    const QString chave = z.serie + u'|' + z.data.toString(Qt::ISODate);
    if (!feitos.contains(chave)) {
      feitos.insert(chave);
      for (const Registro60A& a : dados.a)
        if (a.data == z.data && a.serie == z.serie) w.registro("60A", {a.data, a.serie, a.aliquota, a.valor});
      if (z.serie == dados.serieVendas && diasVenda.contains(z.data)) {
        itens.set(S("DT"), z.data);
        itens.execute();
        while (itens.fetch()) {
          const fb::Row& r = itens.row();
          const Decimal valor = r.decimal(S("VALOR")).rounded(2);
          const Decimal icms = (r.decimal(S("ICMS")) * valor / Decimal::fromInt(100)).rounded(2);
          w.registro("60D", {z.data, z.serie, texto(r, "PRODUTO").trimmed(), r.decimal(S("QTD")), valor, valor,
                             situacaoAliquota(texto(r, "SIT"), r.decimal(S("ICMS"))), icms});
        }
        itens.close();
      }
    }
    avancar(10 + int(85 * ++n / qsizetype(dados.reducoes.size())));
  }
  w.encerrar(cnpj, ie);
  avancar(100);
}

}  // namespace ventara
