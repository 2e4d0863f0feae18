/*
 * Builds the NFC-e XML of a sale in one forward pass and supplies the helpers it rests on: the
 * state code, the access key and its check digit, the QR-code text, the query addresses, the card
 * brand and the CSOSN choice. MontarNFCe wraps montar. montar computes the access key first and
 * then writes ide, emit, dest, the items, totals, transp, pag, infAdic and infNFeSupl through the
 * Escrita wrapper. Item values are summed while the det groups are written, so the totals group
 * carries those same sums. A failure returns an NFCeMontada with only its two error lines set and
 * ok false, and any XML already written is dropped.
 */
#include "fiscal/nfce/NFCeBuilder.h"

#include <QCryptographicHash>
#include <QXmlStreamWriter>
#include <exception>

#include "common/Documents.h"
#include "common/Rounding.h"
#include "common/Text.h"

namespace ventara::nfce {

namespace {

const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kCfopPadrao = QStringLiteral("5102");
const QString kNcmPadrao = QStringLiteral("99");
const QString kSemGtin = QStringLiteral("SEM GTIN");

// Money fields take two decimals; quantities and rates take four.
QString dinheiro(Decimal v) { return v.toString(2); }
QString quatro(Decimal v) { return v.toString(4); }

// v × percent / 100 rounded to cents by ABNT NBR 5891 on the exact product.
Decimal percentual(Decimal v, Decimal percent) {
  // The raw product of two scaled values has 2 × kScale decimals, and the two extra digits divide
  // by 100. Example: 12.34 × 1.65 gives 0.20361, which is rounded to 0.20.
  return arredondarABNT(__int128(v.raw()) * percent.raw(), 2 * Decimal::kScale + 2, 2);
}

// The layout's texts take no line breaks, no leading or trailing blanks, and only
// characters up to U+00FF; runs of blanks become one.
QString texto(const QString& s, qsizetype max) {
  // Example: two spaces, "Café", a tab, "Bar" and two spaces become "Café Bar". Characters above
  // U+00FF are dropped outright. Control characters become blanks first, so they merge with the
  // blanks next to them.
  QString r;
  r.reserve(s.size());
  for (QChar c : s) {
    if (c.unicode() > 0xFF) continue;
    if (c.isSpace() || c.unicode() < 0x20) c = u' ';
    if (c == u' ' && (r.isEmpty() || r.endsWith(u' '))) continue;
    r += c;
  }
  r = r.trimmed();
  // Cutting at max can leave a trailing blank, hence the second trim; the result may then be
  // shorter than max.
  return r.size() > max ? r.left(max).trimmed() : r;
}

class Escrita {
 public:
  // With auto-formatting off, no indentation or line breaks are written between elements.
  explicit Escrita(QByteArray* out) : w_(out) { w_.setAutoFormatting(false); }
  void abrir(const QString& n) { w_.writeStartElement(n); }
  void fechar() { w_.writeEndElement(); }
  void atributo(const QString& n, const QString& v) { w_.writeAttribute(n, v); }
  void ns(const QString& uri) { w_.writeDefaultNamespace(uri); }
  void campo(const QString& n, const QString& v) { w_.writeTextElement(n, v); }
  // A field the layout lets out when there is nothing to say.
  void opcional(const QString& n, const QString& v) {
    if (!v.isEmpty()) campo(n, v);
  }
  void fim() { w_.writeEndDocument(); }

 private:
  QXmlStreamWriter w_;
};

struct PisCofins {
  Decimal valor;  // what the item's group carries (vPIS / vCOFINS)
};

// PIS or COFINS of an item: the product's CST when the list accepts it, with the
// product's rate on vBC = vProd; otherwise CST 49 at rate 0.
PisCofins escreverPisCofins(Escrita& x, const QString& tributo, const QString& cstProduto, Decimal taxa,
                            Decimal vBC, Decimal qCom) {
  // When the list rejects the product's CST, the code falls back to CST 49 with rate 0. That lands
  // in the Outr branch below, which writes vBC with a zero value.
  const bool aceito = CFeBuilder::cstPisCofinsAceito(cstProduto);
  const QString cst = aceito ? cstProduto : QStringLiteral("49");
  const Decimal p = aceito ? taxa : Decimal();
  const int n = cst.toInt();
  const QString aliq = QStringLiteral("p") + tributo, valor = QStringLiteral("v") + tributo;
  PisCofins r;
  x.abrir(tributo);
  // The CST's numeric value picks the group. 1 or 2 takes a percentage (Aliq). 3 takes a value per
  // unit (Qtde). 4 to 9 takes no base and no value (NT, and r.valor stays zero). Anything else
  // takes a percentage in Outr.
  if (n == 1 || n == 2) {
    r.valor = percentual(vBC, p);
    x.abrir(tributo + QStringLiteral("Aliq"));
    x.campo(QStringLiteral("CST"), cst);
    x.campo(QStringLiteral("vBC"), dinheiro(vBC));
    x.campo(aliq, quatro(p));
    x.campo(valor, dinheiro(r.valor));
  } else if (n == 3) {
    // By quantity: the quantity sold is the base, the stored rate the value per unit.
    r.valor = arredondarABNTProduto(qCom, p, 2);
    x.abrir(tributo + QStringLiteral("Qtde"));
    x.campo(QStringLiteral("CST"), cst);
    x.campo(QStringLiteral("qBCProd"), quatro(qCom));
    x.campo(QStringLiteral("vAliqProd"), quatro(p));
    x.campo(valor, dinheiro(r.valor));
  } else if (n >= 4 && n <= 9) {
    x.abrir(tributo + QStringLiteral("NT"));
    x.campo(QStringLiteral("CST"), cst);
  } else {
    r.valor = percentual(vBC, p);
    x.abrir(tributo + QStringLiteral("Outr"));
    x.campo(QStringLiteral("CST"), cst);
    x.campo(QStringLiteral("vBC"), dinheiro(vBC));
    x.campo(aliq, quatro(p));
    x.campo(valor, dinheiro(r.valor));
  }
  // Two closes are needed: one for the inner group (Aliq, Qtde, NT or Outr) and one for the outer
  // PIS or COFINS element.
  x.fechar();
  x.fechar();
  return r;
}

NFCeMontada falha(const QString& l1, const QString& l2) {
  // Only the error lines are set; ok stays false, and no XML or key is returned.
  NFCeMontada r;
  r.erroLinha1 = l1;
  r.erroLinha2 = l2;
  return r;
}

QString gtin(const QString& barras) {
  const QString b = barras.trimmed();
  // A blank code, thirteen zeros or a code that fails the GTIN check all yield the fixed SEM GTIN
  // text, which is written to both cEAN and cEANTrib.
  if (b.isEmpty() || b == u"0000000000000" || !ValidarGTIN(b)) return kSemGtin;
  return b;
}

// "yyyy-MM-ddThh:mm:ss±hh:mm", the offset always written (never "Z").
QString dataHoraUtc(const QDateTime& d) {
  // Example: an offset of -10800 seconds gives a = 10800, that is 3 hours and 0 minutes, so the
  // suffix is -03:00. A zero offset writes +00:00.
  const int off = d.offsetFromUtc();
  const int a = off < 0 ? -off : off;
  return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (off < 0 ? u'-' : u'+') +
         QStringLiteral("%1:%2").arg(a / 3600, 2, 10, QChar(u'0')).arg((a % 3600) / 60, 2, 10, QChar(u'0'));
}

// Uses a comma as the decimal separator for the infCpl text: 1.23 becomes 1,23.
QString virgula(Decimal v) { return v.toString(2).replace(u'.', u','); }

// The texts the state requires of a note issued in homologation.
const QString kItemHomologacao = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kDestHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

NFCeMontada montar(const NFCeVenda& v) {
  const NFCeConfig& c = v.config;
  const Emitente& e = v.emitente;

  // The emitter's nfe value must be present and be 0 or 1. The environment written below still
  // comes from the config's homologacao flag.
  if (!e.nfe || (*e.nfe != 0 && *e.nfe != 1)) return falha(QStringLiteral("Falta informar o ambiente da NFE"), {});
  const int tpAmb = c.homologacao ? 2 : 1;
  // Homologation forces UF AM and cUF 13 whatever the emitter's state. Production uses the
  // emitter's UF, and an unknown UF gives cUF 0 through codigoUF.
  const QString ufEmit = c.homologacao ? QStringLiteral("AM") : e.UF.trimmed().toUpper();
  const int cUF = c.homologacao ? 13 : codigoUF(ufEmit);
  const QString cnpj = somenteDigitos(e.CNPJ);
  // The key is built first because the Id attribute, cDV and the QR code all derive from it; model
  // 65 and tpEmis 1 are fixed.
  const QString chave = chaveAcesso(cUF, v.dhEmi.date(), cnpj, 65, c.serie, v.nNF, 1, v.cNF);

  NFCeMontada r;
  QByteArray xml;
  Escrita x(&xml);

  x.abrir(QStringLiteral("NFe"));
  x.ns(kNs);
  x.abrir(QStringLiteral("infNFe"));
  x.atributo(QStringLiteral("versao"), QStringLiteral("4.00"));
  x.atributo(QStringLiteral("Id"), QStringLiteral("NFe") + chave);

  x.abrir(QStringLiteral("ide"));
  x.campo(QStringLiteral("cUF"), QString::number(cUF));
  x.campo(QStringLiteral("cNF"), QString::number(v.cNF).rightJustified(8, u'0'));
  x.campo(QStringLiteral("natOp"), QStringLiteral("VENDA"));
  x.campo(QStringLiteral("mod"), QStringLiteral("65"));
  x.campo(QStringLiteral("serie"), QString::number(c.serie));
  x.campo(QStringLiteral("nNF"), QString::number(v.nNF));
  x.campo(QStringLiteral("dhEmi"), dataHoraUtc(v.dhEmi));
  x.campo(QStringLiteral("tpNF"), QStringLiteral("1"));
  x.campo(QStringLiteral("idDest"), QStringLiteral("1"));
  x.campo(QStringLiteral("cMunFG"), QString::number(e.cMun));
  x.campo(QStringLiteral("tpImp"), QStringLiteral("4"));
  x.campo(QStringLiteral("tpEmis"), QStringLiteral("1"));
  // cDV is the key's last character, so it always matches the digit inside Id.
  x.campo(QStringLiteral("cDV"), chave.right(1));
  x.campo(QStringLiteral("tpAmb"), QString::number(tpAmb));
  x.campo(QStringLiteral("finNFe"), QStringLiteral("1"));
  x.campo(QStringLiteral("indFinal"), QStringLiteral("1"));
  x.campo(QStringLiteral("indPres"), QStringLiteral("1"));
  x.campo(QStringLiteral("procEmi"), QStringLiteral("0"));
  x.campo(QStringLiteral("verProc"), texto(c.verProc, 20));
  x.fechar();

  x.abrir(QStringLiteral("emit"));
  x.campo(QStringLiteral("CNPJ"), cnpj);
  x.campo(QStringLiteral("xNome"), texto(e.xNome, 60));
  x.opcional(QStringLiteral("xFant"), texto(e.xFant, 60));
  x.abrir(QStringLiteral("enderEmit"));
  x.campo(QStringLiteral("xLgr"), texto(e.xLgr, 60));
  x.campo(QStringLiteral("nro"), texto(e.nro, 60));
  x.opcional(QStringLiteral("xCpl"), texto(e.xCpl, 60));
  x.campo(QStringLiteral("xBairro"), texto(e.xBairro, 60));
  x.campo(QStringLiteral("cMun"), QString::number(e.cMun));
  x.campo(QStringLiteral("xMun"), texto(e.xMun, 60));
  x.campo(QStringLiteral("UF"), ufEmit);
  {
    const QString cep = somenteDigitos(e.CEP);
    // The digits go through a numeric round trip and come back padded to eight: 123 becomes
    // 00000123. With no digits at all, the field is left out.
    x.opcional(QStringLiteral("CEP"), cep.isEmpty() ? cep : QString::number(cep.toLongLong()).rightJustified(8, u'0'));
  }
  x.campo(QStringLiteral("cPais"), QStringLiteral("1058"));
  x.campo(QStringLiteral("xPais"), QStringLiteral("BRASIL"));
  {
    const QString fone = somenteDigitos(e.fone);
    // A phone outside 6 to 14 digits is left out rather than failing the note.
    if (fone.size() >= 6 && fone.size() <= 14) x.campo(QStringLiteral("fone"), fone);
  }
  x.fechar();
  x.campo(QStringLiteral("IE"), somenteDigitos(e.IE));
  x.campo(QStringLiteral("CRT"), QStringLiteral("1"));
  x.fechar();

  // The buyer: a document that passes the CPF/CNPJ check, or none.
  std::optional<QString> doc;
  if (v.destinatario) doc = CFeBuilder::documentoValido(v.destinatario->documento);
  if (doc) {
    const NFCeDestinatario& d = *v.destinatario;
    x.abrir(QStringLiteral("dest"));
    // A 14-character document is written as CNPJ; any other accepted document is written as CPF.
    x.campo(doc->size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), *doc);
    const QString nome = texto(d.nome, 60);
    // In homologation the state accepts only its fixed buyer name.
    if (nome.size() >= 2) x.campo(QStringLiteral("xNome"), c.homologacao ? kDestHomologacao : nome);
    // The buyer's name is omitted when it is shorter than two characters after cleaning. The
    // address group is written only when the address has a positive municipality code, and it
    // always writes nro as "-" and UF as CE.
    if (d.endereco && d.endereco->cMun > 0) {
      const EnderecoDestinatario& a = *d.endereco;
      x.abrir(QStringLiteral("enderDest"));
      x.campo(QStringLiteral("xLgr"), texto(a.xLgr, 60));
      x.campo(QStringLiteral("nro"), QStringLiteral("-"));
      x.campo(QStringLiteral("xBairro"), texto(a.xBairro, 60));
      x.campo(QStringLiteral("cMun"), QString::number(a.cMun));
      x.campo(QStringLiteral("xMun"), texto(a.xMun, 60));
      x.campo(QStringLiteral("UF"), QStringLiteral("CE"));
      x.fechar();
    }
    x.campo(QStringLiteral("indIEDest"), QStringLiteral("9"));
    x.fechar();
  }

  Decimal vProdTotal, vPisTotal, vCofinsTotal;
  TributosAprox soma;
  int nItem = 0;
  // Items are numbered from 1 in their order in v.itens. Each item adds its vProd, approximate
  // taxes, PIS and COFINS to the running sums that the totals group writes.
  for (const NFCeItem& ni : v.itens) {
    const CFeItem& item = ni.item;
    ++nItem;
    const QString ncm = item.NCM.isEmpty() ? kNcmPadrao : item.NCM;
    const QString cfop = item.CFOP.isEmpty() ? kCfopPadrao : item.CFOP;
    // An item without a valid CSOSN fails the whole note, and the items already written are
    // discarded.
    const std::optional<CsosnCFe> sn = csosnNFCe(item, cfop);
    if (!sn) return falha(QStringLiteral("Erro ao gerar a nota"), QStringLiteral("Informe um CSOSN válido"));

    // The unit price is truncated to cents, and vProd is computed from that truncated price, not
    // from PRECO.
    const Decimal vUnCom = TruncarCentavos(item.PRECO);
    const Decimal vProd = CFeBuilder::valorItem(item.QUANTIDADE, vUnCom);
    vProdTotal += vProd;
    const QString ean = gtin(item.BARRAS);
    const QString und = texto(item.UND, 6);

    x.abrir(QStringLiteral("det"));
    x.atributo(QStringLiteral("nItem"), QString::number(nItem));
    x.abrir(QStringLiteral("prod"));
    x.campo(QStringLiteral("cProd"), texto(item.PRODUTO, 60));
    x.campo(QStringLiteral("cEAN"), ean);
    // In homologation the first item carries the state's fixed description.
    x.campo(QStringLiteral("xProd"), c.homologacao && nItem == 1 ? kItemHomologacao : texto(item.DESCRICAO, 120));
    x.campo(QStringLiteral("NCM"), ncm);
    x.campo(QStringLiteral("CFOP"), cfop);
    x.campo(QStringLiteral("uCom"), und);
    x.campo(QStringLiteral("qCom"), quatro(item.QUANTIDADE));
    x.campo(QStringLiteral("vUnCom"), dinheiro(vUnCom));
    x.campo(QStringLiteral("vProd"), dinheiro(vProd));
    x.campo(QStringLiteral("cEANTrib"), ean);
    x.campo(QStringLiteral("uTrib"), und);
    x.campo(QStringLiteral("qTrib"), quatro(item.QUANTIDADE));
    x.campo(QStringLiteral("vUnTrib"), dinheiro(vUnCom));
    // The item discount is written only when it is positive; zero or negative leaves vDesc out.
    if (ni.DESCRAT > Decimal()) x.campo(QStringLiteral("vDesc"), dinheiro(ni.DESCRAT));
    x.campo(QStringLiteral("indTot"), QStringLiteral("1"));
    x.fechar();  // prod

    // The item's vTotTrib and the sum soma come from the item's IBPT rates applied to vProd. soma
    // feeds both the total vTotTrib and infCpl.
    const TributosAprox t = CFeBuilder::CalcularTributosAprox(vProd, item.ibpt);
    soma += t;
    x.abrir(QStringLiteral("imposto"));
    x.campo(QStringLiteral("vTotTrib"), dinheiro(t.total()));
    x.abrir(QStringLiteral("ICMS"));
    x.abrir(sn->grupo);
    x.campo(QStringLiteral("orig"), QStringLiteral("0"));
    x.campo(QStringLiteral("CSOSN"), sn->CSOSN);
    x.fechar();
    x.fechar();
    vPisTotal += escreverPisCofins(x, QStringLiteral("PIS"), item.CSTPIS, item.PIS, vProd, item.QUANTIDADE).valor;
    vCofinsTotal +=
        escreverPisCofins(x, QStringLiteral("COFINS"), item.CSTCOFINS, item.CONFINS, vProd, item.QUANTIDADE).valor;
    x.fechar();  // imposto
    x.campo(QStringLiteral("infAdProd"), QStringLiteral("Informacoes adicionais"));
    x.fechar();  // det
  }

  // vNF is the sum of the items' vProd less the sale's discount, and that same discount is written
  // as the total vDesc.
  const Decimal vNF = vProdTotal - v.descontoVenda;
  x.abrir(QStringLiteral("total"));
  x.abrir(QStringLiteral("ICMSTot"));
  const QString zero = QStringLiteral("0.00");
  // These fields are required but never filled by a sale, so each is written as 0.00.
  for (const char* n : {"vBC", "vICMS", "vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"})
    x.campo(QString::fromLatin1(n), zero);
  x.campo(QStringLiteral("vProd"), dinheiro(vProdTotal));
  x.campo(QStringLiteral("vFrete"), zero);
  x.campo(QStringLiteral("vSeg"), zero);
  x.campo(QStringLiteral("vDesc"), dinheiro(v.descontoVenda));
  x.campo(QStringLiteral("vII"), zero);
  x.campo(QStringLiteral("vIPI"), zero);
  x.campo(QStringLiteral("vIPIDevol"), zero);
  // The sums of the items' groups: the service checks them against the items.
  x.campo(QStringLiteral("vPIS"), dinheiro(vPisTotal));
  x.campo(QStringLiteral("vCOFINS"), dinheiro(vCofinsTotal));
  x.campo(QStringLiteral("vOutro"), zero);
  x.campo(QStringLiteral("vNF"), dinheiro(vNF));
  x.campo(QStringLiteral("vTotTrib"), dinheiro(soma.total()));
  x.fechar();
  x.fechar();

  x.abrir(QStringLiteral("transp"));
  x.campo(QStringLiteral("modFrete"), QStringLiteral("9"));
  x.fechar();

  x.abrir(QStringLiteral("pag"));
  Decimal somaPag;
  for (const NFCePagamento& p : v.pagamentos) {
    const QString tPag = codigoPagamento(p.FORMA);
    somaPag += p.VALOR;
    x.abrir(QStringLiteral("detPag"));
    x.campo(QStringLiteral("tPag"), tPag);
    // For code 99, the payment's name goes in xPag, left-padded with dots to at least two
    // characters: "A" becomes ".A" and an empty name becomes "..".
    if (tPag == u"99") x.campo(QStringLiteral("xPag"), texto(p.FORMA, 60).rightJustified(2, u'.'));
    x.campo(QStringLiteral("vPag"), dinheiro(p.VALOR));
    // Codes 03 and 04 get a card group. The acquirer's CNPJ is written only when it has exactly 14
    // digits, and an unlisted brand maps to 01 through CodigoBandeira.
    if (tPag == u"03" || tPag == u"04") {
      x.abrir(QStringLiteral("card"));
      x.campo(QStringLiteral("tpIntegra"), QStringLiteral("2"));
      const QString cnpjCred = somenteDigitos(p.cnpjCredenciadora);
      if (cnpjCred.size() == 14) x.campo(QStringLiteral("CNPJ"), cnpjCred);
      x.campo(QStringLiteral("tBand"), CodigoBandeira(p.bandeira));
      x.opcional(QStringLiteral("cAut"), texto(p.autorizacao, 128));
      x.fechar();
    }
    x.fechar();
  }
  // Change is written only when the payments exceed vNF. For example, 50.00 paid against 42.30
  // gives vTroco 7.70, while an exact or short payment writes no vTroco.
  if (somaPag - vNF > Decimal()) x.campo(QStringLiteral("vTroco"), dinheiro(somaPag - vNF));
  x.fechar();

  x.abrir(QStringLiteral("infAdic"));
  // The approximate-tax text uses the same per-level sums as vTotTrib, with comma decimals.
  x.campo(QStringLiteral("infCpl"), QStringLiteral("Mun: R$ ") + virgula(soma.municipal) + QStringLiteral(" Est: ") +
                                        virgula(soma.estadual) + QStringLiteral(" Fed: ") + virgula(soma.federal) +
                                        QStringLiteral(" Fonte: IBPT"));
  x.fechar();
  x.fechar();  // infNFe

  const UrlsConsulta urls = urlsConsulta(c.homologacao);
  // The QR code depends only on the key, the environment and the CSC. It goes in infNFeSupl, which
  // sits beside infNFe inside NFe, and it is also returned in r.qrCode.
  const QString qr = qrCodeV2(urls.qrCode, chave, tpAmb, c.idCSC, c.CSC);
  x.abrir(QStringLiteral("infNFeSupl"));
  x.campo(QStringLiteral("qrCode"), qr);
  x.campo(QStringLiteral("urlChave"), urls.urlChave);
  x.fechar();

  x.fechar();  // NFe
  x.fim();

  r.ok = true;
  // The writer never wrote a declaration, so the only one is added here, ahead of the trimmed
  // body.
  r.xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + xml.trimmed();
  r.chave = chave;
  r.qrCode = qr;
  r.vNF = vNF;
  r.tributos = soma;
  return r;
}

}  // namespace

NFCeMontada MontarNFCe(const NFCeVenda& venda) {
  // Any std::exception raised while building becomes the generic failure, with an empty second
  // line.
  try {
    return montar(venda);
  } catch (const std::exception&) {
    return falha(QStringLiteral("Erro ao gerar a nota"), {});
  }
}

int codigoUF(const QString& uf) {
  static const struct {
    const char* uf;
    int cod;
  } tabela[] = {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
                {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
                {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
                {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
  // Input is trimmed and uppercased; an unknown or empty state returns 0.
  const QString u = uf.trimmed().toUpper();
  for (const auto& t : tabela)
    if (u == QLatin1String(t.uf)) return t.cod;
  return 0;
}

int digitoChave(const QString& digitos43) {
  int soma = 0, peso = 2;
  // Computes a modulus-11 check digit with weights 2 to 9, starting from the rightmost digit and
  // cycling back to 2. Example on "123": 3×2 + 2×3 + 1×4 = 16, 16 mod 11 = 5, so the digit is 11 −
  // 5 = 6. A remainder of 0 or 1 gives 0.
  for (qsizetype i = digitos43.size() - 1; i >= 0; --i) {
    soma += digitos43[i].digitValue() * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

QString chaveAcesso(int cUF, const QDate& emissao, const QString& cnpj, int modelo, int serie, int nNF, int tpEmis,
                    int cNF) {
  // Field widths are cUF 2, year and month 4, CNPJ 14 (zero-padded, keeping only its last 14
  // digits), model 2, series 3, number 9, emission type 1 and cNF 8. That makes 43 digits when
  // every value fits, and the check digit makes 44.
  const QString base = QString::number(cUF).rightJustified(2, u'0') + emissao.toString(QStringLiteral("yyMM")) +
                       somenteDigitos(cnpj).rightJustified(14, u'0').right(14) +
                       QString::number(modelo).rightJustified(2, u'0') +
                       QString::number(serie).rightJustified(3, u'0') + QString::number(nNF).rightJustified(9, u'0') +
                       QString::number(tpEmis) + QString::number(cNF).rightJustified(8, u'0');
  return base + QString::number(digitoChave(base));
}

QString qrCodeV2(const QString& urlQr, const QString& chave, int tpAmb, const QString& idCSC, const QString& csc) {
  // Leading zeros of the CSC id are stripped, keeping at least one character: 000001 becomes 1 and
  // 000 becomes 0. A blank id also becomes 0.
  QString id = idCSC.trimmed();
  while (id.size() > 1 && id.startsWith(u'0')) id.remove(0, 1);
  if (id.isEmpty()) id = QStringLiteral("0");
  const QString dados = chave + QStringLiteral("|2|") + QString::number(tpAmb) + u'|' + id;
  // The hash is SHA-1 of the data followed by the trimmed CSC, in uppercase hex. It is appended to
  // the data after another "|".
  const QByteArray hash =
      QCryptographicHash::hash((dados + csc.trimmed()).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
  return urlQr + QStringLiteral("?p=") + dados + u'|' + QString::fromLatin1(hash);
}

UrlsConsulta urlsConsulta(bool homologacao) {
  // Homologation and production each get a fixed pair: the QR-code base and the query address
  // written as urlChave.
  if (homologacao)
    return {QStringLiteral("http://homnfce.sefaz.am.gov.br/nfceweb/consultarNFCe.jsp"),
            QStringLiteral("www.sefaz.am.gov.br/nfce/consulta")};
  return {QStringLiteral("http://nfce.sefaz.ce.gov.br/pages/ShowNFCe.html"),
          QStringLiteral("www.sefaz.ce.gov.br/nfce/consulta")};
}

QString CodigoBandeira(const QString& bandeira) {
  static const struct {
    const char* nome;
    const char* cod;
  } tabela[] = {{"VISA", "01"},  {"MASTERCARD", "02"}, {"AMERICAN EXPRESS", "03"}, {"SOROCRED", "04"},
                {"DINNERS CLUB", "05"}, {"ELO", "06"}, {"HIPERCARD", "07"}, {"AURA", "08"},
                {"CABAL", "09"}, {"OUTROS", "99"}};
  // Matching is on the trimmed, uppercased name; anything not listed, including an empty name,
  // yields 01.
  const QString b = upperCase(bandeira.trimmed());
  for (const auto& t : tabela)
    if (b == QLatin1String(t.nome)) return QString::fromLatin1(t.cod);
  return QStringLiteral("01");
}

QString codigoPagamento(const QString& forma) { return CFeBuilder::codigoMeioPagamento(forma); }

std::optional<CsosnCFe> csosnNFCe(const CFeItem& item, const QString& cfop) {
  // The note, unlike the CF-e, carries the exemption by revenue bracket (103).
  if (item.produtoLido && item.CSON == u"0103") return CsosnCFe{QStringLiteral("ICMSSN102"), QStringLiteral("103")};
  // Otherwise the CF-e rule decides, and CSOSN 500 is moved to its own ICMSSN500 group. When that
  // rule finds no CSOSN, the result stays nullopt and montar fails the note.
  std::optional<CsosnCFe> sn = CFeBuilder::csosn(item, cfop);
  if (sn && sn->CSOSN == u"500") sn->grupo = QStringLiteral("ICMSSN500");
  return sn;
}

}  // namespace ventara::nfce
