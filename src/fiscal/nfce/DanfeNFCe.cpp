/*
 * Turns a note's XML into DanfeNFCe fields, then lays those fields out as the receipt-printer
 * document. The reader walks the XML once, keeping a stack of open element names. Group elements
 * are pushed and read into, while leaves are read as text and dispatched by their parent or by an
 * enclosing group (emit, dest, det, ICMSTot, infProt). Each det or detPag opens a new item or
 * payment that the following leaves fill. Only a note whose ide/mod is 65 and whose key has 44
 * characters is accepted.
 */
#include "fiscal/nfce/DanfeNFCe.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include "common/Format.h"

namespace ventara::nfce {

namespace {

// An amount that does not parse reads as a default Decimal instead of failing the whole note.
Decimal dec(const QString& s) { return Decimal::parse(s).value_or(Decimal()); }
QString dinheiro(Decimal v) { return formatMoney(v); }

// A date the ISO parser refuses is shown exactly as written.
QString dataHora(const QString& iso) {
  const QDateTime d = QDateTime::fromString(iso, Qt::ISODate);
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : iso;
}

}  // namespace

std::optional<DanfeNFCe> lerDanfeNFCe(const QByteArray& xml, QString* erro) {
  DanfeNFCe n;
  QXmlStreamReader r(xml);
  QStringList pilha;
  bool ehNFCe = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isEndElement()) {
      // Popping on every end element keeps the stack equal to the open groups; leaves pop
      // themselves after their text is read.
      if (!pilha.isEmpty()) pilha.removeLast();
      continue;
    }
    if (!r.isStartElement()) continue;
    const QString nome = r.name().toString();
    const QString pai = pilha.isEmpty() ? QString() : pilha.last();
    // These flags test the whole stack, not just the parent. For example, vProd under det/prod is
    // an item's value, while vProd under total/ICMSTot sets the note's total.
    const bool emEmit = pilha.contains(u"emit"), emDest = pilha.contains(u"dest"), emDet = pilha.contains(u"det"),
               emTot = pilha.contains(u"ICMSTot"), emProt = pilha.contains(u"infProt");
    // The Id attribute carries the key after a three-character prefix, and mid(3) keeps what the
    // final 44-character check tests.
    if (nome == u"infNFe") n.chave = r.attributes().value(QStringLiteral("Id")).toString().mid(3);
    // The new entry is added before its leaves are read, so n.itens.back() in the prod branch
    // names the item being read.
    if (nome == u"det") n.itens.emplace_back();
    if (nome == u"detPag") n.pagamentos.emplace_back();
    pilha << nome;
    // Groups read on; leaves give their text (and close themselves).
    static const QStringList grupos{QStringLiteral("NFe"), QStringLiteral("nfeProc"), QStringLiteral("infNFe"),
                                    QStringLiteral("ide"), QStringLiteral("emit"), QStringLiteral("enderEmit"),
                                    QStringLiteral("dest"), QStringLiteral("enderDest"), QStringLiteral("det"),
                                    QStringLiteral("prod"), QStringLiteral("imposto"), QStringLiteral("ICMS"),
                                    QStringLiteral("total"), QStringLiteral("ICMSTot"), QStringLiteral("pag"),
                                    QStringLiteral("detPag"), QStringLiteral("card"), QStringLiteral("infAdic"),
                                    QStringLiteral("infNFeSupl"), QStringLiteral("protNFe"), QStringLiteral("infProt"),
                                    QStringLiteral("transp"), QStringLiteral("PIS"), QStringLiteral("COFINS")};
    // Prefix tests cover whole families of tax groups, such as an ICMSSN group or any PIS or
    // COFINS element. Any element not matched here is read as a leaf.
    if (grupos.contains(nome) || nome.startsWith(QLatin1String("ICMSSN")) || nome.startsWith(QLatin1String("PIS")) ||
        nome.startsWith(QLatin1String("COFINS")) || nome == u"Signature")
    {
      // skipCurrentElement consumes the signature's end element, so the loop never sees it; the
      // name pushed above must be popped here instead.
      if (nome == u"Signature") {
        r.skipCurrentElement();
        pilha.removeLast();
      }
      continue;
    }
    // readElementText also consumes the leaf's end element, hence the explicit pop that follows.
    const QString t = r.readElementText().trimmed();
    pilha.removeLast();
    // Earlier branches win. A leaf inside infProt or an item's prod never reaches the emitter or
    // ide branches. vTroco, infCpl, qrCode and urlChave are matched by name wherever no earlier
    // branch took them.
    if (emProt) {
      if (nome == u"nProt") n.nProt = t;
      else if (nome == u"dhRecbto") n.dhRecbto = t;
    } else if (emDet && pai == u"prod") {
      DanfeItem& i = n.itens.back();
      if (nome == u"cProd") i.cProd = t;
      else if (nome == u"xProd") i.xProd = t;
      else if (nome == u"uCom") i.uCom = t;
      else if (nome == u"qCom") i.qCom = dec(t);
      else if (nome == u"vUnCom") i.vUnCom = dec(t);
      else if (nome == u"vProd") i.vProd = dec(t);
      else if (nome == u"vDesc") i.vDesc = dec(t);
    } else if (emTot) {
      if (nome == u"vProd") n.vProd = dec(t);
      else if (nome == u"vDesc") n.vDesc = dec(t);
      else if (nome == u"vNF") n.vNF = dec(t);
      else if (nome == u"vTotTrib") n.vTotTrib = dec(t);
    } else if (pai == u"detPag") {
      if (nome == u"tPag") n.pagamentos.back().tPag = t;
      else if (nome == u"vPag") n.pagamentos.back().vPag = dec(t);
    } else if (emEmit) {
      if (nome == u"xNome") n.xNome = t;
      else if (nome == u"CNPJ") n.CNPJ = t;
      else if (nome == u"IE") n.IE = t;
      else if (nome == u"xLgr") n.xLgr = t;
      else if (nome == u"nro") n.nro = t;
      else if (nome == u"xBairro") n.xBairro = t;
      else if (nome == u"xMun") n.xMun = t;
      else if (nome == u"UF") n.UF = t;
    } else if (emDest) {
      // The consumer may carry either a CPF or a CNPJ; whichever is present is kept, and its
      // length later picks the label.
      if (nome == u"CPF" || nome == u"CNPJ") n.destDocumento = t;
      else if (nome == u"xNome") n.destNome = t;
    } else if (pai == u"ide") {
      // A model other than 65 makes the read fail at the end, even when everything else parsed.
      if (nome == u"mod") ehNFCe = t == u"65";
      else if (nome == u"serie") n.serie = t;
      else if (nome == u"nNF") n.nNF = t;
      else if (nome == u"dhEmi") n.dhEmi = t;
      else if (nome == u"tpAmb") n.tpAmb = t;
    } else if (nome == u"vTroco") n.vTroco = dec(t);
    else if (nome == u"infCpl") n.infCpl = t;
    else if (nome == u"qrCode") n.qrCode = t;
    else if (nome == u"urlChave") n.urlChave = t;
  }
  // A parse error reports Qt's own message. A well-formed document that is not model 65, or whose
  // key is not 44 characters, gets the generic text.
  if (r.hasError() || !ehNFCe || n.chave.size() != 44) {
    if (erro) *erro = r.hasError() ? r.errorString() : QStringLiteral("O XML não é de uma NFC-e");
    return std::nullopt;
  }
  return n;
}

PosDocument documentoDanfeNFCe(const DanfeNFCe& n, const ExtratoConfig& cfg) {
  PosDocument d;
  const PosAlign centro = PosAlign::Center;
  // The logo comes first, placed left when logoLateral is set and centred otherwise.
  if (!cfg.logo.isNull()) d.image(cfg.logo, cfg.logoLateral ? PosAlign::Left : centro);
  d.line(n.xNome, {true, false, false, centro});
  d.line(QStringLiteral("CNPJ: ") + ExtratoCFe::formatarDocumento(n.CNPJ) + QStringLiteral(" IE: ") + n.IE,
         {false, false, false, centro});
  d.line(n.xLgr + QStringLiteral(", ") + n.nro + QStringLiteral(" - ") + n.xBairro + QStringLiteral(" - ") + n.xMun +
             QStringLiteral(" - ") + n.UF,
         {false, false, false, centro});
  d.separator();
  d.line(QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
         {true, false, false, centro});
  // tpAmb "2" is the value the consultation envelope writes for homologation, so such receipts
  // carry the no-fiscal-value notice.
  if (n.tpAmb == u"2") {
    d.line(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), {true, false, false, centro});
  }
  d.separator();
  d.columns({{QStringLiteral("Código"), 8}, {QStringLiteral("Descr."), 0}, {QStringLiteral("Qtde"), 7, PosAlign::Right},
             {QStringLiteral("UN"), 3}, {QStringLiteral("Vl Unit"), 8, PosAlign::Right},
             {QStringLiteral("Vl Total"), 9, PosAlign::Right}},
            {true});
  for (const DanfeItem& i : n.itens) {
    // With itemUmaLinha each item is one row matching the header. Otherwise code and description
    // take their own line, and the numbers follow in a row whose first cell is empty.
    if (cfg.itemUmaLinha) {
      d.columns({{i.cProd, 8}, {i.xProd, 0}, {formatQty(i.qCom), 7, PosAlign::Right}, {i.uCom, 3},
                 {dinheiro(i.vUnCom), 8, PosAlign::Right}, {dinheiro(i.vProd), 9, PosAlign::Right}});
    } else {
      d.line(i.cProd + u' ' + i.xProd);
      d.columns({{QString(), 0}, {formatQty(i.qCom), 7, PosAlign::Right}, {i.uCom, 3},
                 {dinheiro(i.vUnCom), 8, PosAlign::Right}, {dinheiro(i.vProd), 9, PosAlign::Right}});
    }
  }
  d.separator();
  // Counts the det entries read, not units: two items of 3 units each show 2.
  d.pair(QStringLiteral("Qtde. total de itens"), QString::number(n.itens.size()));
  d.pair(QStringLiteral("Valor total R$"), dinheiro(n.vProd));
  // The discount line appears only for a positive total discount; the change line below is printed
  // even when zero.
  if (n.vDesc > Decimal()) d.pair(QStringLiteral("Desconto R$"), dinheiro(n.vDesc));
  d.pair(QStringLiteral("Valor a Pagar R$"), dinheiro(n.vNF), {true});
  d.pair(QStringLiteral("FORMA PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), {true});
  for (const DanfePagamento& p : n.pagamentos) d.pair(ExtratoCFe::descricaoMeioPagamento(p.tPag), dinheiro(p.vPag));
  d.pair(QStringLiteral("Troco R$"), dinheiro(n.vTroco));
  d.separator();
  d.line(QStringLiteral("Consulte pela Chave de Acesso em"), {true, false, false, centro});
  d.line(n.urlChave, {false, false, false, centro});
  // The key is printed whole with chaveUmaLinha, and split by ExtratoCFe::chaveEmGrupos otherwise.
  d.line(cfg.chaveUmaLinha ? n.chave : ExtratoCFe::chaveEmGrupos(n.chave), {false, false, false, centro});
  d.separator();
  if (n.destDocumento.isEmpty()) {
    d.line(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), {true, false, false, centro});
  } else {
    // A 14-character document is labelled CNPJ and any other length CPF; for example, 11 digits
    // print as "CPF".
    d.line(QStringLiteral("CONSUMIDOR - ") + (n.destDocumento.size() == 14 ? QStringLiteral("CNPJ ") : QStringLiteral("CPF ")) +
               ExtratoCFe::formatarDocumento(n.destDocumento) + (n.destNome.isEmpty() ? QString() : u' ' + n.destNome),
           {true, false, false, centro});
  }
  // Number and series are zero-padded: nNF "123" and serie "1" print as "000000123" and "001".
  d.line(QStringLiteral("NFC-e nº %1 Série %2 %3").arg(n.nNF.rightJustified(9, u'0'), n.serie.rightJustified(3, u'0'),
                                                        dataHora(n.dhEmi)),
         {true, false, false, centro});
  // Protocol lines appear only when the XML carried infProt; a signed NFe without its protocol
  // prints none.
  if (!n.nProt.isEmpty()) {
    d.line(QStringLiteral("Protocolo de autorização: ") + n.nProt, {false, false, false, centro});
    d.line(QStringLiteral("Data de autorização: ") + dataHora(n.dhRecbto), {false, false, false, centro});
  }
  d.qrCode(n.qrCode.toUtf8(), cfg.qrLateral ? PosAlign::Left : centro);
  d.line(QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ ") + dinheiro(n.vTotTrib),
         {false, false, false, centro});
  if (!n.infCpl.isEmpty()) d.line(n.infCpl, {false, false, false, centro});
  d.cut();
  return d;
}

}  // namespace ventara::nfce
