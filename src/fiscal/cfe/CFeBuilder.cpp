#include "fiscal/cfe/CFeBuilder.h"

#include <QXmlStreamWriter>
#include <exception>

#include "common/Documents.h"
#include "common/Format.h"
#include "common/Rounding.h"
#include "common/Text.h"

namespace ventara {

namespace {

const QString kCfopPadrao = QStringLiteral("5102");
const QString kNcmPadrao = QStringLiteral("99");
const QString kCfopCombustivel = QStringLiteral("5656");

// v × percent / 100, rounded to cents by ABNT NBR 5891 on the exact product.
Decimal percentual(Decimal v, Decimal percent) {
  // v and percent are at scale 4: their product is at scale 8, the division by 100 adds 2.
  return arredondarABNT(__int128(v.raw()) * percent.raw(), 2 * Decimal::kScale + 2, 2);
}

QString dinheiro(Decimal v) { return v.toString(2); }
QString quatroCasas(Decimal v) { return v.toString(4); }

// The PIS/COFINS group of the data-entry layout for a CST, and the CST the group takes.
enum class GrupoPisCofins { Aliq, Qtde, NT, SN, Outr };

struct PisCofinsLeiaute {
  GrupoPisCofins grupo;
  QString cst;
};

// The sale document has one group per kind of code: taxed by rate (01, 02, 05), by
// quantity (03), not taxed (04, 06 ... 09), Simples Nacional (49) and "other
// operations", whose only code is 99. The codes of credit-bearing and other
// operations (50 ... 98) belong to purchase documents; a product registered with one
// of them is sent in the "other operations" group as 99, with its base and rate.
PisCofinsLeiaute grupoPisCofins(const QString& cst) {
  if (cst == u"01" || cst == u"02" || cst == u"05") return {GrupoPisCofins::Aliq, cst};
  if (cst == u"03") return {GrupoPisCofins::Qtde, cst};
  if (cst == u"04" || cst == u"06" || cst == u"07" || cst == u"08" || cst == u"09") return {GrupoPisCofins::NT, cst};
  if (cst == u"49") return {GrupoPisCofins::SN, cst};
  return {GrupoPisCofins::Outr, QStringLiteral("99")};
}

// The layout's sizes of the texts the application sends.
constexpr qsizetype kMaxCProd = 60, kMaxXProd = 120, kMaxUCom = 6, kMaxXNome = 60, kMaxEndereco = 60,
                    kMaxInfCpl = 5000;

QString cortar(const QString& s, qsizetype max) { return s.size() > max ? s.left(max).trimmed() : s; }

class Escritor {
 public:
  Escritor(QString* out, const CFeConfig& config) : w_(out), acentos_(config.removerAcentos) {
    w_.setAutoFormatting(config.formatarXML);
    w_.setAutoFormattingIndent(3);
  }
  void abrir(const QString& nome) { w_.writeStartElement(nome); }
  void fechar() { w_.writeEndElement(); }
  void atributo(const QString& nome, const QString& valor) { w_.writeAttribute(nome, texto(valor)); }
  void campo(const QString& nome, const QString& valor) { w_.writeTextElement(nome, texto(valor)); }
  void vazio(const QString& nome) { w_.writeEmptyElement(nome); }
  // A text whose carriage returns must survive XML line-end handling: each '\r'
  // goes as a character reference.
  void campoComRetornos(const QString& nome, const QString& valor) {
    w_.writeStartElement(nome);
    const QStringList partes = texto(valor).split(u'\r');
    for (qsizetype i = 0; i < partes.size(); ++i) {
      if (i > 0) w_.writeEntityReference(QStringLiteral("#13"));
      if (!partes[i].isEmpty()) w_.writeCharacters(partes[i]);
    }
    w_.writeEndElement();
  }
  void fim() { w_.writeEndDocument(); }

 private:
  QString texto(const QString& s) const { return acentos_ ? removerAcentos(s) : s; }
  QXmlStreamWriter w_;
  bool acentos_;
};

// CSOSN 103 (exemption by revenue bracket) has no place in the CF-e data-entry layout:
// its ICMSSN102 group takes only the CSOSN 102, 300, 400 and 500 and ICMSSN900 only 900.
// A document carrying 103 would be refused by the device after a session had been
// spent on it, so such a product stops the build here with the CSOSN message, as any
// other code the document cannot carry; the shop registers the product with a code
// the layout accepts (102, or 400 when it is not taxed by the Simples Nacional).
std::optional<CsosnCFe> csosnDoProduto(const QString& cson) {
  const QString g = QStringLiteral("ICMSSN102");
  if (cson == u"0101" || cson == u"0102") return CsosnCFe{g, QStringLiteral("102")};
  if (cson == u"0400") return CsosnCFe{g, QStringLiteral("400")};
  if (cson == u"0500") return CsosnCFe{g, QStringLiteral("500")};
  return std::nullopt;  // "0103", empty and any other text
}

// The product's rate column is a percentage; the layout's pPIS/pCOFINS is a fraction
// (0.65 % is 0.0065). Converted here and nowhere else.
Decimal fracaoDoPercentual(Decimal percentual) { return Decimal::fromRaw(percentual.raw() / 100); }

void escreverPisCofins(Escritor& x, const QString& tributo, const QString& cstProduto, Decimal percentual,
                       Decimal vBC, Decimal qCom) {
  // A CST the document does not take as stored becomes 49 (Simples Nacional group).
  const QString cstAceito = CFeBuilder::cstPisCofinsAceito(cstProduto) ? cstProduto : QStringLiteral("49");
  const PisCofinsLeiaute l = grupoPisCofins(cstAceito);
  const QString aliq = QStringLiteral("p") + tributo;
  x.abrir(tributo);
  switch (l.grupo) {
    case GrupoPisCofins::Aliq:
      x.abrir(tributo + QStringLiteral("Aliq"));
      x.campo(QStringLiteral("CST"), l.cst);
      x.campo(QStringLiteral("vBC"), dinheiro(vBC));
      x.campo(aliq, quatroCasas(fracaoDoPercentual(percentual)));
      break;
    case GrupoPisCofins::Qtde:
      // Taxed by quantity: the quantity sold is the base, the stored rate the value per unit.
      x.abrir(tributo + QStringLiteral("Qtde"));
      x.campo(QStringLiteral("CST"), l.cst);
      x.campo(QStringLiteral("qBCProd"), quatroCasas(qCom));
      x.campo(QStringLiteral("vAliqProd"), quatroCasas(percentual));
      break;
    case GrupoPisCofins::NT:
      x.abrir(tributo + QStringLiteral("NT"));
      x.campo(QStringLiteral("CST"), l.cst);
      break;
    case GrupoPisCofins::SN:
      // The Simples Nacional group carries the CST alone.
      x.abrir(tributo + QStringLiteral("SN"));
      x.campo(QStringLiteral("CST"), l.cst);
      break;
    case GrupoPisCofins::Outr:
      x.abrir(tributo + QStringLiteral("Outr"));
      x.campo(QStringLiteral("CST"), l.cst);
      x.campo(QStringLiteral("vBC"), dinheiro(vBC));
      x.campo(aliq, quatroCasas(fracaoDoPercentual(percentual)));
      break;
  }
  x.fechar();
  x.fechar();
}

CFeMontado falha(const QString& l1, const QString& l2) {
  CFeMontado r;
  r.erroLinha1 = l1;
  r.erroLinha2 = l2;
  return r;
}

CFeMontado falha(const char* l1, const char* l2) { return falha(QString::fromUtf8(l1), QString::fromUtf8(l2)); }

CFeMontado montar(const CFeSale& sale) {
  const CFeConfig& c = sale.config;
  CFeMontado r;
  QString xml;
  Escritor x(&xml, c);

  x.abrir(QStringLiteral("CFe"));
  x.abrir(QStringLiteral("infCFe"));
  x.atributo(QStringLiteral("versaoDadosEnt"), c.versaoDadosEnt.toString(2));

  x.abrir(QStringLiteral("ide"));
  x.campo(QStringLiteral("CNPJ"), c.cnpjSwH.trimmed());
  x.campo(QStringLiteral("signAC"), c.signAC.trimmed());
  x.campo(QStringLiteral("numeroCaixa"), QStringLiteral("001"));  // always 1
  x.fechar();

  x.abrir(QStringLiteral("emit"));
  x.campo(QStringLiteral("CNPJ"), c.CNPJ.trimmed());
  x.campo(QStringLiteral("IE"), c.IE.trimmed());
  if (!c.IM.trimmed().isEmpty()) x.campo(QStringLiteral("IM"), c.IM.trimmed());
  // List positions 0..5 are the codes 1..6; the layout versions sent here know 1..5 only,
  // so position 5 (ME/EPP of the Simples Nacional) and 6 ("none") send nothing.
  if (c.RegTribISSQN >= 0 && c.RegTribISSQN <= 4)
    x.campo(QStringLiteral("cRegTribISSQN"), QString::number(c.RegTribISSQN + 1));
  x.campo(QStringLiteral("indRatISSQN"), c.IndRatISSQN == 1 ? QStringLiteral("N") : QStringLiteral("S"));
  x.fechar();

  std::optional<QString> doc;
  if (sale.destinatario) doc = CFeBuilder::documentoValido(sale.destinatario->documento);
  if (doc) {
    x.abrir(QStringLiteral("dest"));
    x.campo(doc->size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), *doc);
    const QString nome = sale.destinatario->nome.trimmed();
    if (!nome.isEmpty()) x.campo(QStringLiteral("xNome"), cortar(nome, kMaxXNome));
    x.fechar();
  } else {
    x.vazio(QStringLiteral("dest"));  // the group is required, its fields are not
  }

  if (sale.entrega) {
    const CFeEntrega& e = *sale.entrega;
    x.abrir(QStringLiteral("entrega"));
    x.campo(QStringLiteral("xLgr"), cortar(e.endereco.value_or(QStringLiteral("Endereco nao cadastrado")), kMaxEndereco));
    x.campo(QStringLiteral("nro"), e.endereco ? QStringLiteral("-") : QStringLiteral("SN"));
    x.campo(QStringLiteral("xBairro"), cortar(e.bairro.value_or(QStringLiteral("Bairro nao informado")), kMaxEndereco));
    x.campo(QStringLiteral("xMun"), cortar(e.cidade.value_or(QStringLiteral("Cidade nao informada")), kMaxEndereco));
    x.campo(QStringLiteral("UF"), QStringLiteral("CE"));
    x.fechar();
  }

  TributosAprox soma;
  Decimal somaLei;
  int nItem = 0;
  for (const CFeItem& item : sale.itens) {
    ++nItem;
    const QString ncm = item.NCM.isEmpty() ? kNcmPadrao : item.NCM;
    const QString cfop = item.CFOP.isEmpty() ? kCfopPadrao : item.CFOP;
    const bool combustivel = cfop == kCfopCombustivel;
    const Decimal vUnCom = TruncarCentavos(item.PRECO);
    const Decimal vProd = CFeBuilder::valorItem(item.QUANTIDADE, vUnCom);
    // What the item row took off (or added): the document's item value is the row's total.
    Decimal vDesc, vOutro;
    if (item.TOTAL > Decimal()) {
      if (item.TOTAL < vProd) vDesc = vProd - item.TOTAL;
      else if (item.TOTAL > vProd) vOutro = item.TOTAL - vProd;
    }
    const Decimal vItem = vProd - vDesc + vOutro;

    const QString produto = item.PRODUTO.left(20) + u' ' + item.DESCRICAO.left(40);
    if (item.PRODUTO.isEmpty() || item.PRODUTO.size() > kMaxCProd)
      return falha(QStringLiteral("Erro ao gerar a nota"),
                   QStringLiteral("Produto %1: código vazio ou com mais de %2 caracteres")
                       .arg(produto.trimmed())
                       .arg(kMaxCProd));
    if (item.DESCRICAO.isEmpty() || item.UND.isEmpty())
      return falha(QStringLiteral("Erro ao gerar a nota"),
                   QStringLiteral("Produto %1: sem descrição ou sem unidade").arg(produto.trimmed()));

    std::optional<CsosnCFe> sn;
    if (c.simplesNacional()) {
      sn = CFeBuilder::csosn(item, cfop);
      if (!sn) return falha("Erro ao gerar a nota", "Informe um CSOSN válido");
    }

    x.abrir(QStringLiteral("det"));
    x.atributo(QStringLiteral("nItem"), QString::number(nItem));

    x.abrir(QStringLiteral("prod"));
    x.campo(QStringLiteral("cProd"), item.PRODUTO);
    if (ValidarGTIN(item.BARRAS)) x.campo(QStringLiteral("cEAN"), item.BARRAS);
    x.campo(QStringLiteral("xProd"), cortar(item.DESCRICAO, kMaxXProd));
    x.campo(QStringLiteral("NCM"), ncm);
    x.campo(QStringLiteral("CFOP"), cfop);
    x.campo(QStringLiteral("uCom"), cortar(item.UND, kMaxUCom));
    x.campo(QStringLiteral("qCom"), quatroCasas(item.QUANTIDADE));
    x.campo(QStringLiteral("vUnCom"), dinheiro(vUnCom));
    x.campo(QStringLiteral("indRegra"), combustivel ? QStringLiteral("T") : QStringLiteral("A"));
    if (vDesc > Decimal()) x.campo(QStringLiteral("vDesc"), dinheiro(vDesc));
    if (vOutro > Decimal()) x.campo(QStringLiteral("vOutro"), dinheiro(vOutro));
    if (combustivel) {
      x.abrir(QStringLiteral("obsFiscoDet"));
      x.atributo(QStringLiteral("xCampoDet"), QStringLiteral("Cod. Produto ANP"));
      x.campo(QStringLiteral("xTextoDet"), QStringLiteral("210203001"));
      x.fechar();
    }
    x.fechar();  // prod

    const TributosAprox t = CFeBuilder::CalcularTributosAprox(vItem, item.ibpt);
    soma += t;
    somaLei += t.total();

    x.abrir(QStringLiteral("imposto"));
    x.campo(QStringLiteral("vItem12741"), dinheiro(t.total()));
    x.abrir(QStringLiteral("ICMS"));
    if (sn) {
      x.abrir(sn->grupo);
      x.campo(QStringLiteral("Orig"), QStringLiteral("0"));
      x.campo(QStringLiteral("CSOSN"), sn->CSOSN);
    } else {
      x.abrir(QStringLiteral("ICMS00"));
      x.campo(QStringLiteral("Orig"), QStringLiteral("0"));
      x.campo(QStringLiteral("CST"), QStringLiteral("00"));
      x.campo(QStringLiteral("pICMS"), QStringLiteral("18.00"));
    }
    x.fechar();
    x.fechar();  // ICMS
    escreverPisCofins(x, QStringLiteral("PIS"), item.CSTPIS, item.PIS, vItem, item.QUANTIDADE);
    escreverPisCofins(x, QStringLiteral("COFINS"), item.CSTCOFINS, item.CONFINS, vItem, item.QUANTIDADE);
    x.fechar();  // imposto

    x.campo(QStringLiteral("infAdProd"), QStringLiteral("Informacoes adicionais"));
    x.fechar();  // det
  }

  x.abrir(QStringLiteral("total"));
  // A sale without discount sends no discount group (a zero discount is no discount).
  if (sale.descontoVenda > Decimal()) {
    x.abrir(QStringLiteral("DescAcrEntr"));
    x.campo(QStringLiteral("vDescSubtot"), dinheiro(sale.descontoVenda));
    x.fechar();
  }
  x.campo(QStringLiteral("vCFeLei12741"), dinheiro(somaLei));
  x.fechar();

  // The change goes on the last cash row.
  qsizetype ultimoDinheiro = -1;
  for (qsizetype i = 0; i < qsizetype(sale.pagamentos.size()); ++i)
    if (CFeBuilder::codigoMeioPagamento(sale.pagamentos[i].FORMA) == u"01") ultimoDinheiro = i;
  x.abrir(QStringLiteral("pgto"));
  for (qsizetype i = 0; i < qsizetype(sale.pagamentos.size()); ++i) {
    const CFePagamento& p = sale.pagamentos[i];
    const QString cMP = CFeBuilder::codigoMeioPagamento(p.FORMA);
    Decimal vMP = p.VALOR;
    if (i == ultimoDinheiro && sale.trocoVenda > Decimal()) vMP += sale.trocoVenda;
    x.abrir(QStringLiteral("MP"));
    x.campo(QStringLiteral("cMP"), cMP);
    x.campo(QStringLiteral("vMP"), dinheiro(vMP));
    if (cMP == u"03" || cMP == u"04")
      x.campo(QStringLiteral("cAdmC"),
              QString::number(p.codigoCredenciadora > 0 ? p.codigoCredenciadora : sale.codigoCredenciadora)
                  .rightJustified(3, u'0'));
    x.fechar();
  }
  x.fechar();

  x.abrir(QStringLiteral("infAdic"));
  x.campoComRetornos(QStringLiteral("infCpl"),
                     cortar(sale.linhaOperador, kMaxInfCpl - 100) + QStringLiteral("\n\r") + QStringLiteral(" Tributos Mun: R$ ") +
                         formatMoney(soma.municipal) + QStringLiteral(" Est: ") + formatMoney(soma.estadual) +
                         QStringLiteral(" Fed: ") + formatMoney(soma.federal) + QStringLiteral(" Fonte: IBPT"));
  x.fechar();

  x.fechar();  // infCFe
  x.fechar();  // CFe
  x.fim();

  r.ok = true;
  r.xml = xml.trimmed();  // the writer frames the document with line ends
  r.tributos = soma;
  return r;
}

}  // namespace

CFeMontado CFeBuilder::MontarCFe(const CFeSale& sale) {
  try {
    return montar(sale);
  } catch (const std::exception&) {
    return falha("Erro ao gerar a venda", "");
  }
}

std::optional<QString> CFeBuilder::documentoValido(const QString& documento) {
  const QString d = somenteDigitos(documento);
  if (d.size() == 11 && CPF(d)) return d;
  if (d.size() == 14 && ValidaCNPJ(d)) return d;
  return std::nullopt;
}

std::optional<CsosnCFe> CFeBuilder::csosn(const CFeItem& item, const QString& cfop) {
  if (!item.produtoLido) {
    if (cfop == u"5403" || cfop == u"5405") return CsosnCFe{QStringLiteral("ICMSSN102"), QStringLiteral("500")};
    return CsosnCFe{QStringLiteral("ICMSSN102"), QStringLiteral("102")};
  }
  return csosnDoProduto(item.CSON);
}

Decimal CFeBuilder::valorItem(Decimal qCom, Decimal vUnCom) { return arredondarABNTProduto(qCom, vUnCom, 2); }

TributosAprox CFeBuilder::CalcularTributosAprox(Decimal v, const CFeAliquotasIbpt& ibpt) {
  TributosAprox t;
  switch (ibpt.origem) {
    case CFeAliquotasIbpt::Origem::Tabela:
      t.municipal = percentual(v, ibpt.MUNICIPA);
      t.estadual = percentual(v, ibpt.ESTADUAL);
      t.federal = percentual(v, ibpt.FEDERAL);
      break;
    case CFeAliquotasIbpt::Origem::FalhaLeitura:
      t.federal = percentual(v, Decimal::fromRaw(42000));    // 4.2 %
      t.estadual = percentual(v, Decimal::fromRaw(180000));  // 18 %
      break;
    case CFeAliquotasIbpt::Origem::SemLinha:
      // No rates for the NCM (item entry refuses such products): the item adds nothing.
      break;
  }
  return t;
}

bool CFeBuilder::cstPisCofinsAceito(const QString& cst) {
  auto digito = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
  if (cst.size() != 2 || !digito(cst[0]) || !digito(cst[1])) return false;
  const int n = cst.toInt();
  return (n >= 1 && n <= 9) || n == 49 || (n >= 50 && n <= 56) || (n >= 60 && n <= 67) ||
         (n >= 70 && n <= 75) || n == 98 || n == 99;
}

QString CFeBuilder::codigoMeioPagamento(const QString& forma) {
  const QString f = upperCase(forma.trimmed());
  if (f == u"DINHEIRO") return QStringLiteral("01");
  if (f == u"CHEQUE") return QStringLiteral("02");
  if (f == u"CARTAO CREDITO") return QStringLiteral("03");
  if (f == u"CARTAO DEBITO") return QStringLiteral("04");
  if (f == u"CREDIARIO") return QStringLiteral("05");
  return QStringLiteral("99");
}

}  // namespace ventara
