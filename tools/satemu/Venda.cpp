#include "Venda.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QMap>
#include <QSet>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Cripto.h"
#include "Valor.h"

namespace satemu {
namespace {

// Four-digit rejection codes of this device (answer field CCCC of 06010/07007).
namespace cod {
const char kSchema[] = "1001";
const char kVersao[] = "1002";
const char kCnpjSwH[] = "1003";
const char kSignAC[] = "1004";
const char kCnpjEmit[] = "1005";
const char kEmitDifere[] = "1006";
const char kIeDifere[] = "1007";
const char kCaixa[] = "1008";
const char kItens[] = "1009";
const char kNumeracao[] = "1010";
const char kCampoItem[] = "1011";
const char kIcms[] = "1012";
const char kPisCofins[] = "1013";
const char kDest[] = "1014";
const char kPagamento[] = "1015";
const char kPagamentoMenor[] = "1016";
const char kTotalZero[] = "1017";
const char kReservado[] = "1018";
const char kSubtotal[] = "1019";
const char kChaveCanc[] = "1030";
const char kCstPisCofins[] = "1020";
const char kTamanho[] = "1021";
const char kDescItem[] = "1022";
const char kIssqn[] = "1023";
}  // namespace cod

[[noreturn]] void rejeitar(const char* cccc, const QString& mensagem) {
  throw Rejeicao{QString::fromLatin1(cccc), QStringLiteral("Rejeição: ") + mensagem, false};
}

struct DocXml {
  xmlDocPtr doc = nullptr;
  ~DocXml() { xmlFreeDoc(doc); }
};

QString nome(xmlNodePtr n) { return QString::fromUtf8(reinterpret_cast<const char*>(n->name)); }

std::vector<xmlNodePtr> elementos(xmlNodePtr pai) {
  std::vector<xmlNodePtr> r;
  if (!pai) return r;
  for (xmlNodePtr c = pai->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) r.push_back(c);
  return r;
}

std::vector<xmlNodePtr> filhos(xmlNodePtr pai, const char* n) {
  std::vector<xmlNodePtr> r;
  for (xmlNodePtr c : elementos(pai))
    if (xmlStrEqual(c->name, BAD_CAST n)) r.push_back(c);
  return r;
}

xmlNodePtr filho(xmlNodePtr pai, const char* n) {
  auto v = filhos(pai, n);
  return v.empty() ? nullptr : v.front();
}

QString texto(xmlNodePtr n) {
  if (!n) return {};
  xmlChar* t = xmlNodeGetContent(n);
  const QString s = QString::fromUtf8(reinterpret_cast<const char*>(t)).trimmed();
  xmlFree(t);
  return s;
}

QString atributo(xmlNodePtr n, const char* a) {
  xmlChar* t = xmlGetProp(n, BAD_CAST a);
  if (!t) return {};
  const QString s = QString::fromUtf8(reinterpret_cast<const char*>(t));
  xmlFree(t);
  return s;
}

// Required element with text; the path names the field in the message.
xmlNodePtr exigir(xmlNodePtr pai, const char* n, const QString& caminho) {
  xmlNodePtr c = filho(pai, n);
  if (!c) rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: falta %1/%2").arg(caminho, n));
  return c;
}

QString exigirTexto(xmlNodePtr pai, const char* n, const QString& caminho) {
  const QString t = texto(exigir(pai, n, caminho));
  if (t.isEmpty()) rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: %1/%2 vazio").arg(caminho, n));
  return t;
}

// A text field of the layout: from `min` to `max` characters when present (required
// when `obrigatorio`).
void tamanho(xmlNodePtr pai, const char* n, int min, int max, const QString& caminho, bool obrigatorio = false) {
  xmlNodePtr c = filho(pai, n);
  if (!c) {
    if (obrigatorio) rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: falta %1/%2").arg(caminho, n));
    return;
  }
  const qsizetype k = texto(c).size();
  if (k < min || k > max)
    rejeitar(cod::kTamanho, QStringLiteral("%1/%2 com %3 caracteres (de %4 a %5)").arg(caminho, n).arg(k).arg(min).arg(max));
}

bool soDigitos(const QString& s, int min, int max) {
  if (s.size() < min || s.size() > max) return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool base64Valido(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
  return s.size() % 4 == 0 && re.match(s).hasMatch();
}

bool gtinValido(const QString& g) {
  if (!soDigitos(g, 8, 14) || (g.size() != 8 && g.size() != 12 && g.size() != 13 && g.size() != 14))
    return false;
  int soma = 0;
  const int n = int(g.size()) - 1;
  for (int i = 0; i < n; ++i) {
    const int d = g[n - 1 - i].unicode() - u'0';
    soma += d * ((i % 2 == 0) ? 3 : 1);
  }
  return (10 - soma % 10) % 10 == g[n].unicode() - u'0';
}

Valor lerValor(xmlNodePtr pai, const char* n, int casas, const QString& caminho, bool obrigatorio,
               const char* cccc = cod::kCampoItem) {
  xmlNodePtr c = filho(pai, n);
  if (!c) {
    if (obrigatorio) rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: falta %1/%2").arg(caminho, n));
    return {};
  }
  auto v = Valor::ler(texto(c), casas);
  if (!v) rejeitar(cccc, QStringLiteral("%1/%2 inválido: \"%3\"").arg(caminho, n, texto(c)));
  return *v;
}

xmlNodePtr add(xmlNodePtr pai, const char* n, const QString& t = QString()) {
  return xmlNewTextChild(pai, nullptr, BAD_CAST n, t.isNull() ? nullptr : BAD_CAST t.toUtf8().constData());
}

void copiar(xmlNodePtr pai, xmlNodePtr origem) {
  if (origem) xmlAddChild(pai, xmlDocCopyNode(origem, pai->doc, 1));
}

void lerDocumento(const QByteArray& dados, const char* raiz, DocXml& d) {
  d.doc = xmlReadMemory(dados.constData(), int(dados.size()), "dados.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!d.doc) rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: XML mal formado"));
  if (d.doc->intSubset)
    rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: declaração de tipo de documento não permitida"));
  xmlNodePtr r = xmlDocGetRootElement(d.doc);
  if (!r || !xmlStrEqual(r->name, BAD_CAST raiz) || !filho(r, "infCFe"))
    rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: esperado %1/infCFe").arg(raiz));
}

// ide CNPJ, signAC and numeroCaixa of the application; returns them.
struct IdeAC {
  QString cnpj, signAC, numeroCaixa;
};

IdeAC validarIde(xmlNodePtr inf, const Parametros& p) {
  xmlNodePtr ide = exigir(inf, "ide", "infCFe");
  static const QSet<QString> permitidos{"CNPJ", "signAC", "numeroCaixa"};
  for (xmlNodePtr c : elementos(ide))
    if (!permitidos.contains(nome(c)))
      rejeitar(cod::kReservado, QStringLiteral("campo de preenchimento do equipamento informado: ide/%1").arg(nome(c)));
  IdeAC r;
  r.cnpj = exigirTexto(ide, "CNPJ", "ide");
  if (!soDigitos(r.cnpj, 14, 14)) rejeitar(cod::kCnpjSwH, QStringLiteral("CNPJ da Software House inválido"));
  r.signAC = exigirTexto(ide, "signAC", "ide");
  const bool parTeste = !p.assinaturaTeste.isEmpty() && r.signAC == p.assinaturaTeste &&
                        (p.cnpjSwHTeste.isEmpty() || r.cnpj == p.cnpjSwHTeste);
  if (!parTeste && !(r.signAC.size() == 344 && base64Valido(r.signAC)))
    rejeitar(cod::kSignAC, QStringLiteral("Assinatura do Aplicativo Comercial inválida"));
  if (!p.assinaturaVinculada.isEmpty() && !parTeste &&
      (r.signAC != p.assinaturaVinculada || r.cnpj != p.cnpjSwHVinculado))
    throw Rejeicao{QStringLiteral("0000"), QString(), true};
  r.numeroCaixa = exigirTexto(ide, "numeroCaixa", "ide");
  if (!soDigitos(r.numeroCaixa, 3, 3) || r.numeroCaixa == QLatin1String("000"))
    rejeitar(cod::kCaixa, QStringLiteral("Número do caixa inválido"));
  return r;
}

QString digitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (c.isDigit()) r += c;
  return r;
}

struct ChaveMontada {
  QString chave;  // 44 digits
  QString cNF, cDV;
};

ChaveMontada montarChave(const Parametros& p, const QDateTime& agora, const QString& nCFe) {
  ChaveMontada m;
  m.cNF = QString::number(QRandomGenerator::global()->bounded(1000000)).rightJustified(6, u'0');
  const QString base = p.cUF.rightJustified(2, u'0') + agora.toString(QStringLiteral("yyMM")) +
                       p.cnpj.rightJustified(14, u'0') + QStringLiteral("59") +
                       p.numeroSerie.rightJustified(9, u'0').right(9) + nCFe + m.cNF;
  m.cDV = QString::number(digitoChave(base));
  m.chave = base + m.cDV;
  return m;
}

QString assinarQr(const Chaves& chaves, const QString& chave, const QString& ts, const QString& vCFe,
                  const QString& cpfCnpj) {
  // The text a unit signs: the fields joined with "|".
  const QString texto = QStringList{chave, ts, vCFe, cpfCnpj}.join(u'|');
  return QString::fromLatin1(chaves.assinar(texto.toUtf8()).toBase64());
}

QByteArray serializar(xmlDocPtr doc) {
  xmlChar* buf = nullptr;
  int n = 0;
  xmlDocDumpMemoryEnc(doc, &buf, &n, "UTF-8");
  QByteArray r(reinterpret_cast<const char*>(buf), n);
  xmlFree(buf);
  return r;
}

struct Item {
  xmlNodePtr det;
  Valor vProd, vDesc, vOutro, vItem, vRatDesc, vRatAcr;
  QString indRegra;
};

void validarIcms(xmlNodePtr icms, const Parametros& p, const QString& caminho) {
  auto grupos = elementos(icms);
  if (grupos.size() != 1) rejeitar(cod::kIcms, QStringLiteral("%1/ICMS deve ter um grupo").arg(caminho));
  const QString g = nome(grupos[0]);
  const bool simples = p.cRegTrib == QLatin1String("1");
  static const QSet<QString> sn{"ICMSSN102", "ICMSSN900"}, normal{"ICMS00", "ICMS40"};
  if (!(simples ? sn : normal).contains(g))
    rejeitar(cod::kIcms, QStringLiteral("%1/ICMS/%2 incompatível com o regime tributário do emitente").arg(caminho, g));
  const QString orig = exigirTexto(grupos[0], "Orig", caminho + "/ICMS/" + g);
  if (!soDigitos(orig, 1, 1)) rejeitar(cod::kIcms, QStringLiteral("%1 Orig inválida").arg(caminho));
  if (simples) {
    const QString csosn = exigirTexto(grupos[0], "CSOSN", caminho + "/ICMS/" + g);
    static const QSet<QString> c102{"102", "300", "400", "500"};
    if (g == QLatin1String("ICMSSN102") ? !c102.contains(csosn) : csosn != QLatin1String("900"))
      rejeitar(cod::kIcms, QStringLiteral("%1 CSOSN %2 inválido no grupo %3").arg(caminho, csosn, g));
  } else {
    const QString cst = exigirTexto(grupos[0], "CST", caminho + "/ICMS/" + g);
    static const QSet<QString> c00{"00", "20", "90"}, c40{"40", "41", "50", "60"};
    if (g == QLatin1String("ICMS00") ? !c00.contains(cst) : !c40.contains(cst))
      rejeitar(cod::kIcms, QStringLiteral("%1 CST %2 inválido no grupo %3").arg(caminho, cst, g));
  }
}

void validarIssqn(xmlNodePtr iss, const QString& caminho) {
  const QString cam = caminho + QStringLiteral("/imposto/ISSQN");
  lerValor(iss, "vDeducISSQN", 2, cam, true, cod::kIssqn);
  lerValor(iss, "vAliq", 2, cam, true, cod::kIssqn);
  if (xmlNodePtr m = filho(iss, "cMunFG"); m && !soDigitos(texto(m), 7, 7))
    rejeitar(cod::kIssqn, QStringLiteral("%1/cMunFG inválido").arg(cam));
  const QString natOp = exigirTexto(iss, "cNatOp", cam);
  static const QSet<QString> naturezas{"01", "02", "03", "04", "05", "06", "07", "08"};
  if (!naturezas.contains(natOp)) rejeitar(cod::kIssqn, QStringLiteral("%1/cNatOp \"%2\" inválido").arg(cam, natOp));
  const QString inc = exigirTexto(iss, "indIncFisc", cam);
  if (inc != u"1" && inc != u"2") rejeitar(cod::kIssqn, QStringLiteral("%1/indIncFisc inválido").arg(cam));
}

// PIS or COFINS ("PIS"/"COFINS"): writes the completed group into `imp`; returns the tax value.
Valor completarPisCofins(xmlNodePtr origem, const QString& t, xmlNodePtr imp, const QString& caminho) {
  const QByteArray tb = t.toLatin1();
  auto grupos = elementos(origem);
  if (grupos.size() != 1) rejeitar(cod::kPisCofins, QStringLiteral("%1/%2 deve ter um grupo").arg(caminho, t));
  const QString g = nome(grupos[0]);
  const QString cam = caminho + "/" + t + "/" + g;
  xmlNodePtr saida = add(add(imp, tb.constData()), g.toLatin1().constData());
  const QString cst = exigirTexto(grupos[0], "CST", cam);
  // Each group takes its own codes only.
  static const QMap<QString, QStringList> csts{{"Aliq", {"01", "02", "05"}},
                                               {"Qtde", {"03"}},
                                               {"NT", {"04", "06", "07", "08", "09"}},
                                               {"SN", {"49"}},
                                               {"Outr", {"99"}}};
  const QString sufixo = g.startsWith(t) ? g.mid(t.size()) : QString();
  if (!csts.contains(sufixo)) rejeitar(cod::kPisCofins, QStringLiteral("grupo %1 não aceito").arg(cam));
  if (!csts.value(sufixo).contains(cst))
    rejeitar(cod::kCstPisCofins, QStringLiteral("%1: CST %2 não permitido no grupo").arg(cam, cst));
  add(saida, "CST", cst);
  const QByteArray aliq = ("p" + t).toLatin1(), valorTag = ("v" + t).toLatin1();
  Valor imposto;
  auto porAliquota = [&] {
    const Valor vBC = lerValor(grupos[0], "vBC", 2, cam, true, cod::kPisCofins);
    const Valor pc = lerValor(grupos[0], aliq.constData(), 4, cam, true, cod::kPisCofins);
    // The rate is a fraction (0.0065 is 0.65 %): above 1 is more than the whole base.
    if (Valor::inteiro(1) < pc)
      rejeitar(cod::kPisCofins, QStringLiteral("%1/%2 acima de 1.0000 (a alíquota é uma fração)").arg(cam, t));
    add(saida, "vBC", vBC.texto(2));
    add(saida, aliq.constData(), pc.texto(4));
    imposto = vBC.vezes(pc).arredondado(2);
  };
  auto porQuantidade = [&] {
    const Valor q = lerValor(grupos[0], "qBCProd", 4, cam, true, cod::kPisCofins);
    const Valor a = lerValor(grupos[0], "vAliqProd", 4, cam, true, cod::kPisCofins);
    add(saida, "qBCProd", q.texto(4));
    add(saida, "vAliqProd", a.texto(4));
    imposto = q.vezes(a).arredondado(2);
  };
  if (g == t + "Aliq") {
    porAliquota();
  } else if (g == t + "Qtde") {
    porQuantidade();
  } else if (g == t + "Outr") {
    if (filho(grupos[0], "vBC")) porAliquota();
    else porQuantidade();
  } else if (g == t + "NT" || g == t + "SN") {
    return {};
  } else {
    rejeitar(cod::kPisCofins, QStringLiteral("grupo %1 não aceito").arg(cam));
  }
  add(saida, valorTag.constData(), imposto.texto(2));
  return imposto;
}

void escreverEmit(xmlNodePtr inf, xmlNodePtr emitAC, const Parametros& p) {
  xmlNodePtr e = add(inf, "emit");
  add(e, "CNPJ", p.cnpj);
  add(e, "xNome", p.xNome);
  if (!p.xFant.isEmpty()) add(e, "xFant", p.xFant);
  xmlNodePtr end = add(e, "enderEmit");
  add(end, "xLgr", p.xLgr);
  add(end, "nro", p.nro);
  if (!p.xCpl.isEmpty()) add(end, "xCpl", p.xCpl);
  add(end, "xBairro", p.xBairro);
  add(end, "xMun", p.xMun);
  add(end, "CEP", p.cep);
  add(e, "IE", p.ie);
  if (const QString im = texto(filho(emitAC, "IM")); !im.isEmpty()) add(e, "IM", im);
  add(e, "cRegTrib", p.cRegTrib);
  if (const QString v = texto(filho(emitAC, "cRegTribISSQN")); !v.isEmpty()) add(e, "cRegTribISSQN", v);
  add(e, "indRatISSQN", texto(filho(emitAC, "indRatISSQN")).isEmpty() ? QStringLiteral("N")
                                                                       : texto(filho(emitAC, "indRatISSQN")));
}

// `cancelamento`: the ide of a cancellation, which has no environment (tpAmb).
xmlNodePtr escreverIde(xmlNodePtr inf, const Parametros& p, const ChaveMontada& k, const QString& nCFe,
                       const QDateTime& agora, const IdeAC& ac, bool cancelamento = false) {
  xmlNodePtr ide = add(inf, "ide");
  add(ide, "cUF", p.cUF);
  add(ide, "cNF", k.cNF);
  add(ide, "mod", QStringLiteral("59"));
  add(ide, "nserieSAT", p.numeroSerie);
  add(ide, "nCFe", nCFe);
  add(ide, "dEmi", agora.toString(QStringLiteral("yyyyMMdd")));
  add(ide, "hEmi", agora.toString(QStringLiteral("HHmmss")));
  add(ide, "cDV", k.cDV);
  if (!cancelamento) add(ide, "tpAmb", p.tpAmb);
  add(ide, "CNPJ", ac.cnpj);
  add(ide, "signAC", ac.signAC);
  add(ide, "assinaturaQRCODE", QString());
  add(ide, "numeroCaixa", ac.numeroCaixa);
  return ide;
}

void definirQr(xmlNodePtr ide, const QString& qr) {
  xmlNodePtr n = filho(ide, "assinaturaQRCODE");
  xmlNodeSetContent(n, BAD_CAST qr.toUtf8().constData());
}

void assinarOuFalhar(xmlDocPtr doc, xmlNodePtr inf, const QString& id, const Chaves& chaves) {
  QString erro;
  if (!assinarXml(doc, inf, id, chaves, &erro)) throw std::runtime_error(erro.toStdString());
}

}  // namespace

int digitoChave(const QString& d) {
  int soma = 0, peso = 2;
  for (int i = int(d.size()) - 1; i >= 0; --i) {
    soma += (d[i].unicode() - u'0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int dv = 11 - soma % 11;
  return dv >= 10 ? 0 : dv;
}

bool cnpjValido(const QString& c) {
  if (!soDigitos(c, 14, 14)) return false;
  auto dv = [&](int n) {
    int soma = 0, peso = 2;
    for (int i = n - 1; i >= 0; --i) {
      soma += (c[i].unicode() - u'0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return dv(12) == c[12].unicode() - u'0' && dv(13) == c[13].unicode() - u'0';
}

bool cpfValido(const QString& c) {
  if (!soDigitos(c, 11, 11)) return false;
  auto dv = [&](int n) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += (c[i].unicode() - u'0') * (n + 1 - i);
    const int r = soma * 10 % 11;
    return r == 10 ? 0 : r;
  };
  return dv(9) == c[9].unicode() - u'0' && dv(10) == c[10].unicode() - u'0';
}

Emitido emitirVenda(const QByteArray& dados, const Parametros& p, int numero, const QDateTime& agora,
                    const Chaves& chaves) {
  DocXml entrada;
  lerDocumento(dados, "CFe", entrada);
  xmlNodePtr inf = filho(xmlDocGetRootElement(entrada.doc), "infCFe");
  const QString versao = atributo(inf, "versaoDadosEnt");
  if (!p.versoes.contains(versao))
    rejeitar(cod::kVersao, QStringLiteral("Versão do leiaute \"%1\" não suportada").arg(versao));

  const IdeAC ac = validarIde(inf, p);
  xmlNodePtr emitAC = exigir(inf, "emit", "infCFe");
  const QString cnpjEmit = exigirTexto(emitAC, "CNPJ", "emit");
  if (!cnpjValido(cnpjEmit)) rejeitar(cod::kCnpjEmit, QStringLiteral("CNPJ do emitente inválido"));
  if (cnpjEmit != p.cnpj)
    rejeitar(cod::kEmitDifere, QStringLiteral("CNPJ do emitente difere do contribuinte do equipamento"));
  const QString ie = exigirTexto(emitAC, "IE", "emit");
  if (!p.ie.isEmpty() && digitos(ie) != digitos(p.ie))
    rejeitar(cod::kIeDifere, QStringLiteral("IE do emitente difere do contribuinte do equipamento"));

  // Buyer.
  xmlNodePtr destAC = filho(inf, "dest");
  QString cpfCnpj;
  if (destAC) {
    tamanho(destAC, "xNome", 2, 60, "dest");
    if (xmlNodePtr c = filho(destAC, "CNPJ")) {
      cpfCnpj = texto(c);
      if (!cnpjValido(cpfCnpj)) rejeitar(cod::kDest, QStringLiteral("CNPJ do destinatário inválido"));
    } else if (xmlNodePtr f = filho(destAC, "CPF")) {
      cpfCnpj = texto(f);
      if (!cpfValido(cpfCnpj)) rejeitar(cod::kDest, QStringLiteral("CPF do destinatário inválido"));
    }
  }

  if (xmlNodePtr e = filho(inf, "entrega")) {
    tamanho(e, "xLgr", 2, 60, "entrega", true);
    tamanho(e, "nro", 1, 60, "entrega", true);
    tamanho(e, "xCpl", 1, 60, "entrega");
    tamanho(e, "xBairro", 1, 60, "entrega", true);
    tamanho(e, "xMun", 2, 60, "entrega", true);
    tamanho(e, "UF", 2, 2, "entrega", true);
  }
  if (xmlNodePtr a = filho(inf, "infAdic")) tamanho(a, "infCpl", 1, 5000, "infAdic");
  if (const QString v = texto(filho(emitAC, "cRegTribISSQN")); !v.isEmpty() && !soDigitos(v, 1, 1))
    rejeitar(cod::kTamanho, QStringLiteral("emit/cRegTribISSQN inválido"));
  if (const QString v = texto(filho(emitAC, "cRegTribISSQN")); !v.isEmpty() && (v < u"1" || v > u"5"))
    rejeitar(cod::kTamanho, QStringLiteral("emit/cRegTribISSQN \"%1\" fora da lista (1 a 5)").arg(v));
  if (const QString v = texto(filho(emitAC, "indRatISSQN")); v != u"S" && v != u"N")
    rejeitar(cod::kSchema, QStringLiteral("Falha no schema XML: emit/indRatISSQN deve ser S ou N"));

  // Items.
  auto dets = filhos(inf, "det");
  if (dets.empty()) rejeitar(cod::kItens, QStringLiteral("CF-e sem itens"));
  if (dets.size() > 500) rejeitar(cod::kItens, QStringLiteral("CF-e com mais de 500 itens"));
  std::vector<Item> itens;
  Valor somaItens;
  for (size_t i = 0; i < dets.size(); ++i) {
    xmlNodePtr det = dets[i];
    const QString cam = QStringLiteral("det[%1]").arg(i + 1);
    if (atributo(det, "nItem") != QString::number(i + 1))
      rejeitar(cod::kNumeracao, QStringLiteral("%1: nItem deve ser %2").arg(cam).arg(i + 1));
    xmlNodePtr prod = exigir(det, "prod", cam);
    for (const char* r : {"vProd", "vItem", "vRatDesc", "vRatAcr"})
      if (filho(prod, r)) rejeitar(cod::kReservado, QStringLiteral("campo de preenchimento do equipamento informado: %1/prod/%2").arg(cam, r));
    tamanho(prod, "cProd", 1, 60, cam + "/prod", true);
    tamanho(prod, "xProd", 1, 120, cam + "/prod", true);
    tamanho(prod, "uCom", 1, 6, cam + "/prod", true);
    tamanho(det, "infAdProd", 1, 500, cam);
    if (xmlNodePtr e = filho(prod, "cEAN"); e && !gtinValido(texto(e)))
      rejeitar(cod::kCampoItem, QStringLiteral("%1: cEAN inválido").arg(cam));
    if (xmlNodePtr n = filho(prod, "NCM"); n && !soDigitos(texto(n), 2, 8))
      rejeitar(cod::kCampoItem, QStringLiteral("%1: NCM inválido").arg(cam));
    if (!soDigitos(exigirTexto(prod, "CFOP", cam + "/prod"), 4, 4))
      rejeitar(cod::kCampoItem, QStringLiteral("%1: CFOP inválido").arg(cam));
    exigirTexto(prod, "uCom", cam + "/prod");
    Item it{det, {}, {}, {}, {}, {}, {}, exigirTexto(prod, "indRegra", cam + "/prod")};
    if (it.indRegra != QLatin1String("A") && it.indRegra != QLatin1String("T"))
      rejeitar(cod::kCampoItem, QStringLiteral("%1: indRegra inválido").arg(cam));
    const Valor q = lerValor(prod, "qCom", 4, cam + "/prod", true);
    const Valor u = lerValor(prod, "vUnCom", 3, cam + "/prod", true);
    if (!q.positivo() || !u.positivo())
      rejeitar(cod::kCampoItem, QStringLiteral("%1: quantidade e valor unitário devem ser maiores que zero").arg(cam));
    const Valor bruto = q.vezes(u);
    it.vProd = it.indRegra == QLatin1String("T") ? bruto.truncado(2) : bruto.arredondado(2);
    it.vDesc = lerValor(prod, "vDesc", 2, cam + "/prod", false);
    it.vOutro = lerValor(prod, "vOutro", 2, cam + "/prod", false);
    it.vItem = it.vProd - it.vDesc + it.vOutro;
    if (!(it.vDesc < it.vProd))
      rejeitar(cod::kDescItem, QStringLiteral("%1: desconto do item (%2) não é menor que o valor do item (%3)")
                                   .arg(cam, it.vDesc.texto(2), it.vProd.texto(2)));
    if (!it.vItem.positivo()) rejeitar(cod::kCampoItem, QStringLiteral("%1: valor líquido do item deve ser maior que zero").arg(cam));
    xmlNodePtr imp = exigir(det, "imposto", cam);
    // A good carries ICMS, a service ISSQN: one of them, never both.
    if (filho(imp, "ISSQN")) {
      if (filho(imp, "ICMS")) rejeitar(cod::kIcms, QStringLiteral("%1: ICMS e ISSQN no mesmo item").arg(cam));
      validarIssqn(filho(imp, "ISSQN"), cam);
    } else {
      validarIcms(exigir(imp, "ICMS", cam + "/imposto"), p, cam);
    }
    exigir(imp, "PIS", cam + "/imposto");
    exigir(imp, "COFINS", cam + "/imposto");
    for (const char* g : {"PISST", "COFINSST"})
      if (filho(imp, g)) rejeitar(cod::kPisCofins, QStringLiteral("%1: grupo %2 não aceito por este equipamento").arg(cam, g));
    lerValor(imp, "vItem12741", 2, cam + "/imposto", false);
    somaItens += it.vItem;
    itens.push_back(it);
  }

  // Totals of the application.
  xmlNodePtr totalAC = exigir(inf, "total", "infCFe");
  for (const char* r : {"ICMSTot", "vCFe"})
    if (filho(totalAC, r)) rejeitar(cod::kReservado, QStringLiteral("campo de preenchimento do equipamento informado: total/%1").arg(r));
  Valor vDescSubtot, vAcresSubtot;
  if (xmlNodePtr da = filho(totalAC, "DescAcrEntr")) {
    vDescSubtot = lerValor(da, "vDescSubtot", 2, "total/DescAcrEntr", false, cod::kSubtotal);
    vAcresSubtot = lerValor(da, "vAcresSubtot", 2, "total/DescAcrEntr", false, cod::kSubtotal);
    if (!vDescSubtot.zero() && !vAcresSubtot.zero())
      rejeitar(cod::kSubtotal, QStringLiteral("desconto e acréscimo sobre o subtotal informados juntos"));
  }
  const Valor vCFe = somaItens - vDescSubtot + vAcresSubtot;
  if (!vCFe.positivo()) rejeitar(cod::kTotalZero, QStringLiteral("Valor total do CF-e deve ser maior que zero"));

  // Payments.
  xmlNodePtr pgtoAC = exigir(inf, "pgto", "infCFe");
  auto mps = filhos(pgtoAC, "MP");
  if (mps.empty() || mps.size() > 10) rejeitar(cod::kPagamento, QStringLiteral("informe de 1 a 10 meios de pagamento"));
  static const QSet<QString> meios{"01", "02", "03", "04", "05", "10", "11", "12", "13",
                                   "15", "16", "17", "18", "19", "90", "99"};
  Valor somaPag;
  for (xmlNodePtr mp : mps) {
    const QString c = exigirTexto(mp, "cMP", "pgto/MP");
    if (!meios.contains(c)) rejeitar(cod::kPagamento, QStringLiteral("código do meio de pagamento \"%1\" inválido").arg(c));
    const Valor v = lerValor(mp, "vMP", 2, "pgto/MP", true, cod::kPagamento);
    if (!v.positivo()) rejeitar(cod::kPagamento, QStringLiteral("valor do meio de pagamento deve ser maior que zero"));
    somaPag += v;
  }
  if (somaPag < vCFe)
    rejeitar(cod::kPagamentoMenor, QStringLiteral("Valor total dos meios de pagamento (%1) menor que o total do CF-e (%2)")
                                       .arg(somaPag.texto(2), vCFe.texto(2)));

  // Apportion the subtotal discount or surcharge over the items (remainder on the last).
  if (!vDescSubtot.zero() || !vAcresSubtot.zero()) {
    Valor restoD = vDescSubtot, restoA = vAcresSubtot;
    for (size_t i = 0; i < itens.size(); ++i) {
      Item& it = itens[i];
      if (i + 1 == itens.size()) {
        it.vRatDesc = restoD;
        it.vRatAcr = restoA;
      } else {
        it.vRatDesc = vDescSubtot.proporcao(it.vItem, somaItens).arredondado(2);
        it.vRatAcr = vAcresSubtot.proporcao(it.vItem, somaItens).arredondado(2);
        restoD = restoD - it.vRatDesc;
        restoA = restoA - it.vRatAcr;
      }
    }
  }

  // The completed document.
  const QString nCFe = QString::number(numero).rightJustified(6, u'0');
  const ChaveMontada k = montarChave(p, agora, nCFe);
  const QString id = QStringLiteral("CFe") + k.chave;
  DocXml saida;
  saida.doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr raiz = xmlNewNode(nullptr, BAD_CAST "CFe");
  xmlDocSetRootElement(saida.doc, raiz);
  xmlNodePtr out = add(raiz, "infCFe");
  xmlSetProp(out, BAD_CAST "Id", BAD_CAST id.toUtf8().constData());
  // The document is issued in the layout version the sale was sent in.
  xmlSetProp(out, BAD_CAST "versao", BAD_CAST versao.toUtf8().constData());
  xmlSetProp(out, BAD_CAST "versaoDadosEnt", BAD_CAST versao.toUtf8().constData());
  xmlSetProp(out, BAD_CAST "versaoSB", BAD_CAST p.versaoSB.toUtf8().constData());
  xmlNodePtr ide = escreverIde(out, p, k, nCFe, agora, ac);
  escreverEmit(out, emitAC, p);
  xmlNodePtr dest = add(out, "dest");
  if (destAC) {
    if (xmlNodePtr c = filho(destAC, "CNPJ")) add(dest, "CNPJ", texto(c));
    if (xmlNodePtr c = filho(destAC, "CPF")) add(dest, "CPF", texto(c));
    if (xmlNodePtr c = filho(destAC, "xNome")) add(dest, "xNome", texto(c));
  }
  copiar(out, filho(inf, "entrega"));

  Valor tICMS, tProd, tDesc, tPIS, tCOFINS, tOutro, tLei, tBCIss, tISS, tPISIss, tCOFINSIss;
  for (const Item& it : itens) {
    xmlNodePtr det = add(out, "det");
    xmlSetProp(det, BAD_CAST "nItem", BAD_CAST atributo(it.det, "nItem").toUtf8().constData());
    xmlNodePtr prodAC = filho(it.det, "prod");
    xmlNodePtr prod = add(det, "prod");
    for (const char* c : {"cProd", "cEAN", "xProd", "NCM", "CEST", "CFOP", "uCom"})
      if (xmlNodePtr n = filho(prodAC, c)) add(prod, c, texto(n));
    add(prod, "qCom", Valor::ler(texto(filho(prodAC, "qCom")), 4)->texto(4));
    const QString vUn = texto(filho(prodAC, "vUnCom"));
    add(prod, "vUnCom", Valor::ler(vUn, 3)->texto(vUn.section(u'.', 1).size() == 3 ? 3 : 2));
    add(prod, "vProd", it.vProd.texto(2));
    add(prod, "indRegra", it.indRegra);
    if (!it.vDesc.zero()) add(prod, "vDesc", it.vDesc.texto(2));
    if (!it.vOutro.zero()) add(prod, "vOutro", it.vOutro.texto(2));
    add(prod, "vItem", it.vItem.texto(2));
    // Every item gets its share of a subtotal discount or surcharge (0.00 included).
    if (!vDescSubtot.zero()) add(prod, "vRatDesc", it.vRatDesc.texto(2));
    if (!vAcresSubtot.zero()) add(prod, "vRatAcr", it.vRatAcr.texto(2));
    for (xmlNodePtr o : filhos(prodAC, "obsFiscoDet")) copiar(prod, o);

    xmlNodePtr impAC = filho(it.det, "imposto");
    xmlNodePtr imp = add(det, "imposto");
    if (xmlNodePtr v = filho(impAC, "vItem12741")) {
      const Valor lei = *Valor::ler(texto(v), 2);
      add(imp, "vItem12741", lei.texto(2));
      tLei += lei;
    }
    const Valor base = it.vItem - it.vRatDesc + it.vRatAcr;
    const bool servico = filho(impAC, "ISSQN") != nullptr;
    if (servico) {
      // ISSQN: base = item value net of the apportionments and of the deduction; rate in percent.
      xmlNodePtr g = filho(impAC, "ISSQN");
      xmlNodePtr iss = add(imp, "ISSQN");
      const Valor deducao = *Valor::ler(texto(filho(g, "vDeducISSQN")), 2);
      const Valor aliq = *Valor::ler(texto(filho(g, "vAliq")), 2);
      const Valor bc = base - deducao;
      const Valor v = bc.vezes(aliq).proporcao(Valor::inteiro(1), Valor::inteiro(100)).arredondado(2);
      add(iss, "vDeducISSQN", deducao.texto(2));
      add(iss, "vBC", bc.texto(2));
      add(iss, "vAliq", aliq.texto(2));
      add(iss, "vISSQN", v.texto(2));
      for (const char* c : {"cMunFG", "cListServ", "cServTribMun", "cNatOp", "indIncFisc"})
        if (xmlNodePtr n = filho(g, c)) add(iss, c, texto(n));
      tBCIss += bc;
      tISS += v;
    } else {
      xmlNodePtr grupo = elementos(filho(impAC, "ICMS"))[0];
      xmlNodePtr icms = add(add(imp, "ICMS"), reinterpret_cast<const char*>(grupo->name));
      add(icms, "Orig", texto(filho(grupo, "Orig")));
      if (xmlNodePtr c = filho(grupo, "CST")) add(icms, "CST", texto(c));
      if (xmlNodePtr c = filho(grupo, "CSOSN")) add(icms, "CSOSN", texto(c));
      if (filho(grupo, "pICMS")) {
        const Valor aliq = lerValor(grupo, "pICMS", 2, "ICMS", true, cod::kIcms);
        const Valor v = base.vezes(aliq).proporcao(Valor::inteiro(1), Valor::inteiro(100)).arredondado(2);
        add(icms, "pICMS", aliq.texto(2));
        add(icms, "vICMS", v.texto(2));
        tICMS += v;
      }
    }
    const QString cam = QStringLiteral("det[%1]/imposto").arg(atributo(it.det, "nItem"));
    const Valor pis = completarPisCofins(filho(impAC, "PIS"), QStringLiteral("PIS"), imp, cam);
    const Valor cofins = completarPisCofins(filho(impAC, "COFINS"), QStringLiteral("COFINS"), imp, cam);
    if (servico) {
      tPISIss += pis;
      tCOFINSIss += cofins;
      copiar(det, filho(it.det, "infAdProd"));
      continue;  // services are not part of the goods' totals
    }
    tPIS += pis;
    tCOFINS += cofins;
    copiar(det, filho(it.det, "infAdProd"));
    tProd += it.vProd;
    tDesc += it.vDesc;
    tOutro += it.vOutro;
  }

  xmlNodePtr total = add(out, "total");
  xmlNodePtr icmsTot = add(total, "ICMSTot");
  add(icmsTot, "vICMS", tICMS.texto(2));
  add(icmsTot, "vProd", tProd.texto(2));
  add(icmsTot, "vDesc", tDesc.texto(2));
  add(icmsTot, "vPIS", tPIS.texto(2));
  add(icmsTot, "vCOFINS", tCOFINS.texto(2));
  add(icmsTot, "vPISST", QStringLiteral("0.00"));
  add(icmsTot, "vCOFINSST", QStringLiteral("0.00"));
  add(icmsTot, "vOutro", tOutro.texto(2));
  if (!tBCIss.zero() || !tISS.zero() || !tPISIss.zero() || !tCOFINSIss.zero()) {
    xmlNodePtr issTot = add(total, "ISSQNtot");
    add(issTot, "vBC", tBCIss.texto(2));
    add(issTot, "vISS", tISS.texto(2));
    add(issTot, "vPIS", tPISIss.texto(2));
    add(issTot, "vCOFINS", tCOFINSIss.texto(2));
    add(issTot, "vPISST", QStringLiteral("0.00"));
    add(issTot, "vCOFINSST", QStringLiteral("0.00"));
  }
  add(total, "vCFe", vCFe.texto(2));
  if (!vDescSubtot.zero() || !vAcresSubtot.zero()) {
    xmlNodePtr da = add(total, "DescAcrEntr");
    if (!vDescSubtot.zero()) add(da, "vDescSubtot", vDescSubtot.texto(2));
    else add(da, "vAcresSubtot", vAcresSubtot.texto(2));
  }
  if (xmlNodePtr lei = filho(totalAC, "vCFeLei12741")) {
    add(total, "vCFeLei12741", lerValor(totalAC, "vCFeLei12741", 2, "total", false, cod::kSchema).texto(2));
    (void)lei;
  } else if (!tLei.zero()) {
    add(total, "vCFeLei12741", tLei.texto(2));
  }

  xmlNodePtr pgto = add(out, "pgto");
  for (xmlNodePtr mp : mps) {
    xmlNodePtr m = add(pgto, "MP");
    add(m, "cMP", texto(filho(mp, "cMP")));
    add(m, "vMP", Valor::ler(texto(filho(mp, "vMP")), 2)->texto(2));
    if (xmlNodePtr c = filho(mp, "cAdmC")) add(m, "cAdmC", texto(c));
  }
  add(pgto, "vTroco", (somaPag - vCFe).texto(2));
  xmlNodePtr infAdic = add(out, "infAdic");
  // The additional information as sent, line ends and spaces included.
  if (xmlNodePtr c = filho(filho(inf, "infAdic"), "infCpl")) {
    xmlChar* t = xmlNodeGetContent(c);
    xmlNodePtr n = xmlNewChild(infAdic, nullptr, BAD_CAST "infCpl", nullptr);
    xmlNodeAddContent(n, t);
    xmlFree(t);
  }

  Emitido e;
  e.chave = k.chave;
  e.timeStamp = agora.toString(QStringLiteral("yyyyMMddHHmmss"));
  e.vCFe = vCFe.texto(2);
  e.cpfCnpj = cpfCnpj;
  e.nCFe = nCFe;
  e.assinaturaQr = assinarQr(chaves, k.chave, e.timeStamp, e.vCFe, cpfCnpj);
  definirQr(ide, e.assinaturaQr);
  assinarOuFalhar(saida.doc, out, id, chaves);
  e.xml = serializar(saida.doc);
  return e;
}

Emitido emitirCancelamento(const QByteArray& dados, const QString& chaveParam, const QByteArray& original,
                           const Parametros& p, int numero, const QDateTime& agora,
                           const Chaves& chaves) {
  DocXml entrada;
  lerDocumento(dados, "CFeCanc", entrada);
  xmlNodePtr inf = filho(xmlDocGetRootElement(entrada.doc), "infCFe");
  const QString chCanc = atributo(inf, "chCanc");
  static const QRegularExpression reChave(QStringLiteral("^CFe\\d{44}$"));
  if (!reChave.match(chCanc).hasMatch())
    rejeitar(cod::kChaveCanc, QStringLiteral("chCanc deve ser \"CFe\" seguido de 44 dígitos"));
  if (chCanc != chaveParam)
    rejeitar(cod::kChaveCanc, QStringLiteral("chCanc difere da chave informada no comando"));
  const IdeAC ac = validarIde(inf, p);

  DocXml orig;
  orig.doc = xmlReadMemory(original.constData(), int(original.size()), "cfe.xml", nullptr, XML_PARSE_NONET);
  if (!orig.doc) throw std::runtime_error("CF-e original ilegível");
  xmlNodePtr infOrig = filho(xmlDocGetRootElement(orig.doc), "infCFe");
  xmlNodePtr ideOrig = filho(infOrig, "ide");

  const QString nCFe = QString::number(numero).rightJustified(6, u'0');
  const ChaveMontada k = montarChave(p, agora, nCFe);
  const QString id = QStringLiteral("CFe") + k.chave;
  DocXml saida;
  saida.doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr raiz = xmlNewNode(nullptr, BAD_CAST "CFeCanc");
  xmlDocSetRootElement(saida.doc, raiz);
  xmlNodePtr out = add(raiz, "infCFe");
  xmlSetProp(out, BAD_CAST "Id", BAD_CAST id.toUtf8().constData());
  xmlSetProp(out, BAD_CAST "chCanc", BAD_CAST chCanc.toUtf8().constData());
  const QString versao = atributo(infOrig, "versao");
  xmlSetProp(out, BAD_CAST "versao", BAD_CAST(versao.isEmpty() ? QStringLiteral("0.07") : versao).toUtf8().constData());
  add(out, "dEmi", texto(filho(ideOrig, "dEmi")));
  add(out, "hEmi", texto(filho(ideOrig, "hEmi")));
  xmlNodePtr ide = escreverIde(out, p, k, nCFe, agora, ac, true);
  // What a cancellation carries of the sale: the issuer without its tax regime fields,
  // the buyer's number, the total.
  xmlNodePtr emitente = add(out, "emit");
  for (xmlNodePtr c : elementos(filho(infOrig, "emit"))) {
    const QString n = nome(c);
    if (n != u"cRegTrib" && n != u"cRegTribISSQN" && n != u"indRatISSQN") copiar(emitente, c);
  }
  xmlNodePtr destOrig = filho(infOrig, "dest");
  xmlNodePtr dest = add(out, "dest");
  if (xmlNodePtr c = filho(destOrig, "CNPJ")) copiar(dest, c);
  if (xmlNodePtr c = filho(destOrig, "CPF")) copiar(dest, c);
  const QString vCFe = texto(filho(filho(infOrig, "total"), "vCFe"));
  add(add(out, "total"), "vCFe", vCFe);
  add(out, "infAdic");

  Emitido e;
  e.chave = k.chave;
  e.timeStamp = agora.toString(QStringLiteral("yyyyMMddHHmmss"));
  e.vCFe = vCFe;
  e.cpfCnpj = texto(filho(destOrig, "CNPJ"));
  if (e.cpfCnpj.isEmpty()) e.cpfCnpj = texto(filho(destOrig, "CPF"));
  e.nCFe = nCFe;
  e.assinaturaQr = assinarQr(chaves, k.chave, e.timeStamp, e.vCFe, e.cpfCnpj);
  definirQr(ide, e.assinaturaQr);
  assinarOuFalhar(saida.doc, out, id, chaves);
  e.xml = serializar(saida.doc);
  return e;
}

}  // namespace satemu
