#include "terminal/Precos.h"

#include "common/Rounding.h"
#include "common/Text.h"

namespace ventara {
namespace {

QString texto(const fb::Row& r, const char* coluna) {
  try {
    if (r.indexOf(QLatin1String(coluna)) < 0) return {};
    return r.text(QLatin1String(coluna));
  } catch (...) {
    return {};  // a value of another type in the row: read as empty, like a missing column
  }
}

Decimal numero(const fb::Row& r, const char* coluna) {
  try {
    if (r.indexOf(QLatin1String(coluna)) < 0) return {};
    return r.decimal(QLatin1String(coluna));
  } catch (...) {
    return {};  // a value of another type in the row: read as zero, like a missing column
  }
}

}  // namespace

ProdutoVenda ProdutoVenda::deLinha(const fb::Row& r) {
  ProdutoVenda p;
  p.COD = texto(r, "COD");
  p.DESCRICAO = texto(r, "DESCRICAO");
  p.DESCABREV = texto(r, "DESCABREV");
  p.REFERENCIA = texto(r, "REFERENCIA");
  p.UND = texto(r, "UND");
  p.UNDC = texto(r, "UNDC");
  p.SIT_TRIBUTARIA = texto(r, "SIT_TRIBUTARIA");
  p.SERVICO = texto(r, "SERVICO").trimmed();
  p.COMPOSTO = texto(r, "COMPOSTO").trimmed();
  p.PESAVEL = texto(r, "PESAVEL").trimmed();
  p.GRADE = texto(r, "GRADE").trimmed();
  p.NCM = texto(r, "NCM").trimmed();
  p.CFOP = texto(r, "CFOP").trimmed();
  p.CSON = texto(r, "CSON").trimmed();
  p.CODBALANCA = texto(r, "CODBALANCA").trimmed();
  p.PRECO = numero(r, "PRECO");
  p.PRECO_C = numero(r, "PRECO_C");
  p.CUSTO = numero(r, "CUSTO");
  p.CUSTO_C = numero(r, "CUSTO_C");
  p.ICMS = numero(r, "ICMS");
  p.ISSQN = numero(r, "ISSQN");
  try {
    p.BARRAS = r.text(QStringLiteral("BARRAS"));
  } catch (...) {
    p.barrasLegivel = false;
  }
  try {
    p.icmsVazio = r.isNull(QStringLiteral("ICMS"));
  } catch (...) {
    p.icmsVazio = true;
  }
  try {
    p.PROMOCAO = r.text(QStringLiteral("PROMOCAO")).trimmed();
    p.PRECOPOM = r.decimal(QStringLiteral("PRECOPOM"));
    p.VALIPROM = r.date(QStringLiteral("VALIPROM"));
  } catch (...) {
    p.promocaoLegivel = false;
  }
  return p;
}

Decimal totalItem(Decimal quantidade, Decimal valor, Decimal desconto, QStringView trucar) {
  const Decimal v = truncar(valor, trucar);
  // Exact product at scale 8, minus the discount at the same scale.
  const __int128 exato = __int128(quantidade.raw()) * v.raw() - __int128(desconto.raw()) * Decimal::kOne;
  return arredondarABNT(exato, 2 * Decimal::kScale, 2);
}

Decimal quantidadeEtiqueta(Decimal valor, Decimal preco, QStringView trucar) {
  preco = truncar(preco, trucar);
  if (!(valor > Decimal()) || !(preco > Decimal())) return {};
  // The exact weight lies between two quantities of four places: abaixo and acima.
  const __int128 num = __int128(valor.raw()) * Decimal::kOne;
  const int64_t resto = int64_t(num % preco.raw());
  const Decimal abaixo = Decimal::fromRaw(int64_t(num / preco.raw()));
  const Decimal acima = resto == 0 ? abaixo : Decimal::fromRaw(abaixo.raw() + 1);
  if (abaixo.isZero()) return acima;
  const Decimal tAbaixo = totalItem(abaixo, preco, Decimal(), trucar);
  const Decimal tAcima = totalItem(acima, preco, Decimal(), trucar);
  const bool daAbaixo = tAbaixo == valor, daAcima = tAcima == valor;
  if (daAbaixo && daAcima) return preco.raw() - resto < resto ? acima : abaixo;
  if (daAbaixo) return abaixo;
  if (daAcima) return acima;
  return (tAcima - valor).abs() < (valor - tAbaixo).abs() ? acima : abaixo;
}

PrecoItem calcularPreco(const ProdutoVenda& p, Decimal quantidade, Decimal precoDesejado, bool modoAtacado,
                        const QDate& hoje, QStringView trucar, bool leitor) {
  PrecoItem r;
  r.precoDesejado = precoDesejado;
  if (modoAtacado && !leitor) {
    r.atacado = true;
    r.valor = truncar(precoDesejado > Decimal() ? precoDesejado : p.PRECO_C, trucar);
    r.precoDesejado = Decimal();
  } else if (!p.promocaoLegivel) {
    r.valor = truncar(p.PRECO, trucar);
  } else if (p.PROMOCAO == QLatin1String("S") && p.VALIPROM.isValid() && hoje <= p.VALIPROM) {
    r.valor = truncar(p.PRECOPOM, trucar);
  } else if (precoDesejado > Decimal()) {
    r.valor = truncar(p.PRECO, trucar);
    const Decimal desejado = truncar(precoDesejado, trucar);
    if (desejado > r.valor) {
      r.precoDesejadoAcima = true;
      return r;
    }
    r.desconto = (r.valor - desejado) * quantidade;
    r.precoDesejado = Decimal();
  } else {
    r.valor = truncar(p.PRECO, trucar);
    r.precoDesejado = Decimal();
  }
  r.total = totalItem(quantidade, r.valor, r.desconto, trucar);
  return r;
}

QString textoCurto(Decimal v) {
  QString t = v.toString(Decimal::kScale);
  if (t.contains(u'.')) {
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
  }
  t.replace(u'.', u',');
  return t;
}

QString codigoAliquota(const ProdutoVenda& p) {
  if (p.SERVICO == QLatin1String("S")) return textoCurto(p.ISSQN) + u'S';
  const QString st = p.SIT_TRIBUTARIA.trimmed();
  if (st == QLatin1String("060")) return QStringLiteral("FF");
  if (st == QLatin1String("040")) return QStringLiteral("II");
  if (st == QLatin1String("041")) return QStringLiteral("NN");
  if (p.ICMS.isZero()) return QStringLiteral("FF");
  return textoCurto(p.ICMS);
}

QString barrasItem(const ProdutoVenda& p) {
  if (!p.barrasLegivel) return padLeft(p.COD.trimmed(), 13, u'0');
  QString b = p.BARRAS.trimmed();
  for (QChar& c : b)
    if (c >= u'A' && c <= u'Z') c = u' ';
  return padLeft(b, 13, u'0');
}

std::optional<Decimal> lerQuantidade(QStringView texto) {
  QString t = texto.toString();
  t.replace(u'-', u' ');
  t.replace(u'.', u',');
  t = t.trimmed();
  if (t.isEmpty() || t.contains(u' ')) return std::nullopt;
  // Digits and at most one comma, at most three decimals.
  int virgulas = 0;
  for (QChar c : t) {
    if (c == u',') {
      ++virgulas;
    } else if (!c.isDigit() || c.unicode() > 0x7f) {
      return std::nullopt;
    }
  }
  if (virgulas > 1 || t == QLatin1String(",")) return std::nullopt;
  const qsizetype v = t.indexOf(u',');
  if (v >= 0 && t.size() - v - 1 > 3) return std::nullopt;
  if ((v < 0 ? t.size() : v) > 9) return std::nullopt;
  return Decimal::parse(t);
}

}  // namespace ventara
