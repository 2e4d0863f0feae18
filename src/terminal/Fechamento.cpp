/*
 * Closes a sale at the checkout and recovers closings that stopped midway. FinalizarVenda checks
 * the sale, parks a copy of its items (estacionar) and runs Fechamento, which shows the payment
 * window and then calls FecharVenda. FecharVenda writes the items and the header into the sale's
 * transaction, has the CF-e device or the NFC-e issuer produce the document, and commits once.
 * While this runs, the record file FechamentoEmCurso.txt holds the sale code, the parked copy, the
 * header columns and the stored items, and the CFeNaoGravados folder keeps issued documents whose
 * sale could not be committed. recuperarFechamento and resolverDocumentoPendente read these files
 * back, record what was issued and undo what was not.
 */
#include "terminal/Fechamento.h"

#include "fiscal/nfce/ConfigurarNFCe.h"
#include "fiscal/nfce/EmissaoNFCe.h"
#include "fiscal/nfce/NFCeVenda.h"
#include "fiscal/nfce/NumeracaoNFCe.h"
#include "fiscal/nfce/RecuperacaoNFCe.h"
#include "fiscal/nfce/TransporteIntegradorNFCe.h"

#include "paf/PreVenda.h"

#include "common/ArquivoInteiro.h"
#include "common/Format.h"
#include "common/Ini.h"
#include "common/Rounding.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/SatDevice.h"
#include "store/OperationLog.h"
#include "store/RecordDigest.h"
#include "store/dbf/Tb001.h"
#include "terminal/ColunasItem.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/PagamentoTerminal.h"
#include "terminal/Venda.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <stdexcept>

namespace ventara {
namespace {

// Wraps a UTF-8 literal; the messages with accented letters are built through it.
QString s(const char* t) { return QString::fromUtf8(t); }

// A CHAR(n) value as the database layer gives it back: cut to n, without the padding.
QString fixo(const QString& v, int n) {
  // Example: "AB  " with n = 8 comes back as "AB", and "ABCDEFGHIJ" as "ABCDEFGH". Only trailing
  // spaces are removed, so leading spaces stay part of the value and of the signature.
  QString t = v.left(n);
  while (t.endsWith(u' ')) t.chop(1);
  return t;
}
// A NUMERIC(18,3) value as stored.
Decimal tres(Decimal v) { return roundHalfEven(v, 3); }

// The signature columns of a stored item, in their order (nulls included).
std::vector<fb::Value> assinatura(const ItemGravado& l) {
  // Order and count matter: these values feed ConcatenarCampos and the MD5 stored with each row,
  // so moving, adding or dropping one changes every digest. Texts pass through fixo and amounts
  // through tres, so the digest is built from the values as the columns give them back; e.g. a
  // price of 1.2345 enters as 1.234 (half-even). Each nulo fills a column position the item does
  // not carry.
  const fb::Value nulo = textValue(QString());
  return {textValue(fixo(l.cod, 8)),        textValue(fixo(l.venda, 8)),        textValue(fixo(l.produto, 14)),
          dateValue(l.data),                decimalValue(tres(l.preco)),        decimalValue(tres(l.liquido)),
          decimalValue(tres(l.quantidade)), decimalValue(tres(l.totalBruto)),   decimalValue(tres(l.desconto)),
          decimalValue(tres(l.total)),      textValue(fixo(l.cancelada, 1)),    integerValue(l.iten),
          decimalValue(tres(l.alicota)),    nulo,                               nulo,
          textValue(l.alic.left(10)),       textValue(l.und.left(2)),           textValue(fixo(l.promocao, 1)),
          timeValue(l.hora),                nulo,                               textValue(fixo(l.atacado, 1)),
          decimalValue(tres(l.custo)),      nulo,                               textValue(fixo(l.tipoDoc, 1)),
          decimalValue(std::nullopt),       textValue(fixo(l.davCancelado, 1)), nulo,
          nulo,                             textValue(l.codGrade.left(8))};
}

// Passes the same time to itemGravado for every item, so all rows of one closing share one HORA.
std::vector<ItemGravado> itensGravados(const std::vector<ItemVenda>& itens, const QTime& hora) {
  std::vector<ItemGravado> r;
  r.reserve(itens.size());
  for (const ItemVenda& i : itens) r.push_back(itemGravado(i, hora));
  return r;
}

// A character percent-encoding leaves as it is.
bool naoReservado(QChar ch) {
  // The unreserved set in ASCII only: letters, digits and - . _ ~. Any other character, comma and
  // percent sign included, forces the whole field to be encoded.
  const char16_t c = ch.unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'.' || c == u'_' || c == u'~';
}

// The fields of a record line: each percent-encoded, joined by commas, so any text fits.
QString juntarCampos(const QStringList& campos) {
  // A field made only of unreserved characters goes raw. Such a field cannot hold a comma or a
  // percent sign, so splitting on commas and percent-decoding give it back unchanged. Any other
  // field is encoded from its UTF-8 bytes, and its commas become %2C. An empty field stays empty,
  // so a list of n fields always has n - 1 commas.
  QString r;
  for (qsizetype i = 0; i < campos.size(); ++i) {
    if (i > 0) r += u',';
    const QString& c = campos[i];
    // Codes and amounts need no escape: they go as they are.
    if (std::all_of(c.cbegin(), c.cend(), naoReservado))
      r += c;
    else
      r += QString::fromLatin1(c.toUtf8().toPercentEncoding());
  }
  return r;
}

QStringList separarCampos(const QString& linha) {
  QStringList c;
  // The inverse of juntarCampos. split keeps empty parts, so an empty line gives one empty field.
  // Each part is percent-decoded from its Latin-1 bytes and then read as UTF-8.
  for (const QString& campo : linha.split(u','))
    c << QString::fromUtf8(QByteArray::fromPercentEncoding(campo.toLatin1()));
  return c;
}

// A stored item as one line of the record: its fields percent-encoded, joined by commas.
QString linhaDoItem(const ItemGravado& l) {
  // Twenty-two fields in a fixed order: eleven texts, the date, the time, eight amounts and the
  // item number. itemDaLinha reads them back by position, so both lists must change together. The
  // time is written with whole seconds only.
  const QStringList campos = {l.cod, l.venda, l.produto, l.cancelada, l.alic, l.und, l.promocao, l.atacado,
                              l.tipoDoc, l.davCancelado, l.codGrade, l.data.toString(Qt::ISODate),
                              l.hora.toString(QStringLiteral("HH:mm:ss")), l.preco.toString(), l.liquido.toString(),
                              l.quantidade.toString(), l.totalBruto.toString(), l.desconto.toString(),
                              l.total.toString(), l.alicota.toString(), l.custo.toString(), QString::number(l.iten)};
  return juntarCampos(campos);
}

std::optional<ItemGravado> itemDaLinha(const QString& linha) {
  const QStringList c = separarCampos(linha);
  // A line of any other length is no item. This covers a line that was cut short, and also a
  // missing key, whose empty text splits into a single field.
  if (c.size() != 22) return std::nullopt;
  auto valor = [&](int i) { return Decimal::parse(c[i]); };
  ItemGravado l;
  l.cod = c[0];
  l.venda = c[1];
  l.produto = c[2];
  l.cancelada = c[3];
  l.alic = c[4];
  l.und = c[5];
  l.promocao = c[6];
  l.atacado = c[7];
  l.tipoDoc = c[8];
  l.davCancelado = c[9];
  l.codGrade = c[10];
  l.data = QDate::fromString(c[11], Qt::ISODate);
  l.hora = QTime::fromString(c[12], QStringLiteral("HH:mm:ss"));
  bool ok = false;
  l.iten = c[21].toInt(&ok);
  // Positions 13 to 20 hold the eight amounts in the order linhaDoItem wrote them; one unparsable
  // amount rejects the whole line.
  Decimal* destinos[] = {&l.preco, &l.liquido, &l.quantidade, &l.totalBruto, &l.desconto, &l.total, &l.alicota, &l.custo};
  for (int i = 0; i < 8; ++i) {
    const std::optional<Decimal> v = valor(13 + i);
    if (!v) return std::nullopt;
    *destinos[i] = *v;
  }
  // Checked after the amounts: an item needs a parsable number, a code, and a valid date and time.
  // For example, a time written as "25:00:00" rejects the line.
  if (!ok || l.cod.isEmpty() || !l.data.isValid() || !l.hora.isValid()) return std::nullopt;
  return l;
}

// An item of the parked copy as one line of the record: its fields percent-encoded, joined by commas.
QString linhaDaCopia(const ItemVenda& i) {
  // Twenty-three fields, which itemDaLinhaDaCopia reads back by position: the item code and
  // number, the sale, the product and the date, then amounts and texts mixed, with DESCRAT last.
  const QStringList campos = {QString::number(i.COD), QString::number(i.ITEN), i.VENDA, i.PRODUTO,
                              i.DATA.toString(Qt::ISODate), i.PRECO.toString(), i.LIQUIDO.toString(),
                              i.TOTALBRUTO.toString(), i.TOTAL.toString(), i.DESCONTO.toString(),
                              i.ALICOTA.toString(), i.CANCELADA, i.DESCRICAO, i.BARRAS, i.ALIC, i.UND, i.PROMOCAO,
                              i.QUANTIDADE.toString(), i.ATACADO, i.CUSTO.toString(), i.CANCEL, i.CODGRADE,
                              i.DESCRAT.toString()};
  return juntarCampos(campos);
}

std::optional<ItemVenda> itemDaLinhaDaCopia(const QString& linha) {
  const QStringList c = separarCampos(linha);
  // Unlike a stored item, no text here has to be non-empty; only the two numbers, the date and the
  // nine amounts must parse.
  if (c.size() != 23) return std::nullopt;
  ItemVenda i;
  bool okCod = false, okIten = false;
  i.COD = c[0].toLongLong(&okCod);
  i.ITEN = c[1].toInt(&okIten);
  i.VENDA = c[2];
  i.PRODUTO = c[3];
  i.DATA = QDate::fromString(c[4], Qt::ISODate);
  i.CANCELADA = c[11];
  i.DESCRICAO = c[12];
  i.BARRAS = c[13];
  i.ALIC = c[14];
  i.UND = c[15];
  i.PROMOCAO = c[16];
  i.ATACADO = c[18];
  i.CANCEL = c[20];
  i.CODGRADE = c[21];
  // The positions of the nine amounts in a line written by linhaDaCopia; the other positions are
  // the texts assigned above.
  const std::pair<int, Decimal*> valores[] = {{5, &i.PRECO},       {6, &i.LIQUIDO},     {7, &i.TOTALBRUTO},
                                              {8, &i.TOTAL},       {9, &i.DESCONTO},    {10, &i.ALICOTA},
                                              {17, &i.QUANTIDADE}, {19, &i.CUSTO},      {22, &i.DESCRAT}};
  for (const auto& [n, destino] : valores) {
    const std::optional<Decimal> v = Decimal::parse(c[n]);
    if (!v) return std::nullopt;
    *destino = *v;
  }
  if (!okCod || !okIten || !i.DATA.isValid()) return std::nullopt;
  return i;
}

// A waiter that does not wait (no waiter was given: tests, benchmarks).
class SemEspera final : public Waiter {
 public:
  // Returns at once, so retry loops and waits run without any pause.
  void Aguardar(int) override {}
};

// What the header of a sale needs from a returned CF-e when the closing's
// record has no header columns (a record left by an older version).
struct TotaisCFe {
  // Left invalid (date, time) or zero (amounts) when the document lacks the element or it does not
  // parse; registrarEmitida then falls back to the clock.
  QDate data;
  QTime hora;
  Decimal vCFe, vDescSubtot;
};

TotaisCFe lerTotais(const QByteArray& xml) {
  // Reads both kinds of document: a CF-e gives dEmi, hEmi, vCFe and vDescSubtot; an NFC-e gives
  // dhEmi, vNF and the vDesc inside ICMSTot. The first emission date and time found are kept. Each
  // total takes the last occurrence read, and once ICMSTot starts every later vDesc overwrites the
  // discount, because emTotal is never cleared.
  TotaisCFe t;
  QXmlStreamReader r(xml);
  QString dEmi, hEmi;
  bool emTotal = false;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    const QStringView n = r.name();
    if (n == u"dEmi" && dEmi.isEmpty()) dEmi = r.readElementText().trimmed();
    else if (n == u"hEmi" && hEmi.isEmpty()) hEmi = r.readElementText().trimmed();
    else if (n == u"vCFe") t.vCFe = Decimal::parse(r.readElementText().trimmed()).value_or(Decimal());
    else if (n == u"vDescSubtot") t.vDescSubtot = Decimal::parse(r.readElementText().trimmed()).value_or(Decimal());
    // An NFC-e: its emission time, and the totals of ICMSTot (the items' vDesc come before it).
    else if (n == u"dhEmi" && dEmi.isEmpty()) {
      // Turns the ISO date-time into the compact yyyyMMdd and HHmmss forms, so both kinds go
      // through the same parsing below. An unparsable dhEmi leaves both strings empty, and the
      // date and time end up invalid.
      const QDateTime dh = QDateTime::fromString(r.readElementText().trimmed(), Qt::ISODate);
      dEmi = dh.toString(QStringLiteral("yyyyMMdd"));
      hEmi = dh.toString(QStringLiteral("HHmmss"));
    } else if (n == u"vNF") t.vCFe = Decimal::parse(r.readElementText().trimmed()).value_or(Decimal());
    else if (n == u"ICMSTot") emTotal = true;
    else if (n == u"vDesc" && emTotal) t.vDescSubtot = Decimal::parse(r.readElementText().trimmed()).value_or(Decimal());
  }
  // Only the compact forms parse; any other text gives an invalid date or time.
  t.data = QDate::fromString(dEmi, QStringLiteral("yyyyMMdd"));
  t.hora = QTime::fromString(hEmi, QStringLiteral("HHmmss"));
  return t;
}

// Builds an INI section name from a Latin-1 literal.
QString seq(const char* secao) { return QString::fromLatin1(secao); }

void gravarColunas(IniFile& ini, const ColunasCabecalho& h) {
  // Writes every header column as text to [Cabecalho], under the same keys lerColunas reads. HORA
  // keeps its milliseconds, so a header rebuilt from the record has exactly the time the closing
  // computed.
  const QString s = seq("Cabecalho");
  ini.writeString(s, QStringLiteral("COD"), h.COD);
  ini.writeString(s, QStringLiteral("CAIXA"), h.CAIXA);
  ini.writeString(s, QStringLiteral("CLIENTE"), h.CLIENTE);
  ini.writeString(s, QStringLiteral("VENDEDOR"), h.VENDEDOR);
  ini.writeString(s, QStringLiteral("TIPO"), h.TIPO);
  ini.writeString(s, QStringLiteral("CANCELADA"), h.CANCELADA);
  ini.writeString(s, QStringLiteral("COMISSAOPAGA"), h.COMISSAOPAGA);
  ini.writeString(s, QStringLiteral("CONTACORRENTE"), h.CONTACORRENTE);
  ini.writeString(s, QStringLiteral("VENCIDA"), h.VENCIDA);
  ini.writeString(s, QStringLiteral("DATA"), h.DATA.toString(Qt::ISODate));
  ini.writeString(s, QStringLiteral("HORA"), h.HORA.toString(QStringLiteral("HH:mm:ss.zzz")));
  ini.writeString(s, QStringLiteral("VALORBRUTO"), h.VALORBRUTO.toString());
  ini.writeString(s, QStringLiteral("DESCONTO"), h.DESCONTO.toString());
  ini.writeString(s, QStringLiteral("COMISSAO"), h.COMISSAO.toString());
  ini.writeString(s, QStringLiteral("ENTRADA"), h.ENTRADA.toString());
  ini.writeString(s, QStringLiteral("VALORLIQUIDO"), h.VALORLIQUIDO.toString());
}

std::optional<ColunasCabecalho> lerColunas(const IniFile& ini) {
  const QString s = seq("Cabecalho");
  // No section means the record was written without header columns; the callers then rebuild the
  // header from the document.
  if (!ini.sectionExists(s)) return std::nullopt;
  // An unparsable amount reads as zero and does not reject the header; only an empty COD discards
  // it.
  ColunasCabecalho h;
  auto texto = [&](const char* k) { return ini.readString(s, QString::fromLatin1(k), {}); };
  auto valor = [&](const char* k) { return Decimal::parse(texto(k)).value_or(Decimal()); };
  h.COD = texto("COD");
  h.CAIXA = texto("CAIXA");
  h.CLIENTE = texto("CLIENTE");
  h.VENDEDOR = texto("VENDEDOR");
  h.TIPO = texto("TIPO");
  h.CANCELADA = texto("CANCELADA");
  h.COMISSAOPAGA = texto("COMISSAOPAGA");
  h.CONTACORRENTE = texto("CONTACORRENTE");
  h.VENCIDA = texto("VENCIDA");
  h.DATA = QDate::fromString(texto("DATA"), Qt::ISODate);
  h.HORA = QTime::fromString(texto("HORA"), QStringLiteral("HH:mm:ss.zzz"));
  h.VALORBRUTO = valor("VALORBRUTO");
  h.DESCONTO = valor("DESCONTO");
  h.COMISSAO = valor("COMISSAO");
  h.ENTRADA = valor("ENTRADA");
  h.VALORLIQUIDO = valor("VALORLIQUIDO");
  if (h.COD.isEmpty()) return std::nullopt;
  return h;
}

void gravarItensIni(IniFile& ini, const std::vector<ItemGravado>& itens) {
  const QString s = seq("Itens");
  // The section is erased first, so a shorter list leaves no old numbered lines behind. Lines are
  // keyed 1..N, and N holds the count.
  ini.eraseSection(s);
  ini.writeInteger(s, QStringLiteral("N"), int(itens.size()));
  for (size_t i = 0; i < itens.size(); ++i) ini.writeString(s, QString::number(i + 1), linhaDoItem(itens[i]));
}

void gravarCopiaIni(IniFile& ini, const CopiaEstacionada& copia) {
  const QString s = QStringLiteral("Andamento");
  ini.eraseSection(s);
  ini.writeString(s, QStringLiteral("Valor"), copia.valor.toString());
  ini.writeString(s, QStringLiteral("Quando"), copia.quando.toString(Qt::ISODateWithMs));
  ini.writeInteger(s, QStringLiteral("N"), int(copia.itens.size()));
  for (size_t i = 0; i < copia.itens.size(); ++i)
    ini.writeString(s, QString::number(i + 1), linhaDaCopia(copia.itens[i]));
}

// The parked copy kept in a record; none when any part of it cannot be read back.
std::optional<CopiaEstacionada> lerCopiaIni(const IniFile& ini) {
  const QString s = QStringLiteral("Andamento");
  if (!ini.sectionExists(s)) return std::nullopt;
  CopiaEstacionada c;
  const std::optional<Decimal> valor = Decimal::parse(ini.readString(s, QStringLiteral("Valor"), {}));
  c.quando = QDateTime::fromString(ini.readString(s, QStringLiteral("Quando"), {}), Qt::ISODateWithMs);
  // Any bad part discards the whole copy: an unparsable value or moment, or one line that cannot
  // be read.
  if (!valor || !c.quando.isValid()) return std::nullopt;
  c.valor = *valor;
  const int n = ini.readInteger(s, QStringLiteral("N"), 0);
  for (int i = 1; i <= n; ++i) {
    std::optional<ItemVenda> item = itemDaLinhaDaCopia(ini.readString(s, QString::number(i), {}));
    if (!item) return std::nullopt;
    c.itens.push_back(std::move(*item));
  }
  // A copy without items counts as no copy, so restaurarCopia is never asked to write an empty
  // one.
  if (c.itens.empty()) return std::nullopt;
  return c;
}

// The stored items kept in a record; none when any of them cannot be read back
// (the parked copy serves then).
std::vector<ItemGravado> lerItensIni(const IniFile& ini, const QString& cod) {
  const QString s = seq("Itens");
  // A missing N reads as 0 and gives no items. One unreadable line, or a line that names a sale
  // other than cod, empties the whole list, so callers never record part of a sale or mix items of
  // two sales.
  const int n = ini.readInteger(s, QStringLiteral("N"), 0);
  std::vector<ItemGravado> r;
  for (int i = 1; i <= n; ++i) {
    std::optional<ItemGravado> l = itemDaLinha(ini.readString(s, QString::number(i), {}));
    if (!l || l->venda != cod) return {};
    r.push_back(std::move(*l));
  }
  return r;
}

// The closing's record as found on disk.
struct RegistroFechamento {
  // cod is empty when there is no file or the file names no sale. The header is kept only when its
  // COD matches cod, and the items and the copy are read only when cod is known.
  QString cod;
  std::optional<ColunasCabecalho> cabecalho;
  std::vector<ItemGravado> itens;
  std::optional<CopiaEstacionada> copia;
};

RegistroFechamento lerRegistro(const QString& arquivo) {
  RegistroFechamento r;
  // No file gives an empty record, which recuperarFechamento treats as no closing under way.
  if (!QFile::exists(arquivo)) return r;
  IniFile ini(arquivo);
  // The code is cut to eight characters, as it is when written to the item and header columns.
  r.cod = ini.readString(seq("Fechamento"), QStringLiteral("Venda"), {}).trimmed().left(8);
  if (r.cod.isEmpty()) {
    // An older record holds only the sale code.
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly)) {
      const QString texto = QString::fromUtf8(f.readAll()).trimmed();
      // A file that starts with '[' is an INI whose Venda key was empty, not a bare code, so it
      // gives no sale.
      if (!texto.startsWith(u'[')) r.cod = texto.left(8);
    }
  }
  r.cabecalho = lerColunas(ini);
  // A header of another sale is dropped, so recovery never records it under this sale's code.
  if (r.cabecalho && r.cabecalho->COD != r.cod) r.cabecalho.reset();
  if (!r.cod.isEmpty()) {
    r.itens = lerItensIni(ini, r.cod);
    r.copia = lerCopiaIni(ini);
  }
  return r;
}

QByteArray lerArquivo(const QString& nome) {
  QFile f(nome);
  // An empty name, or a file that cannot be opened, gives empty bytes; callers take empty as "no
  // document".
  if (nome.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Shared by FecharVenda's prepared statement and by the per-transaction inserts, so every path
// writes the same columns.
QString sqlInsercaoItem() {
  return QStringLiteral(
      "insert into TBVENDASDET (COD, ITEN, VENDA, DESCONTO, PRODUTO, ALIC, ALICOTA, UND, DATA, PRECO, LIQUIDO, "
      "QUANTIDADE, TOTALBRUTO, TOTAL, CANCELADA, PROMOCAO, ATACADO, CUSTO, CODGRADE, DAV_CANCELADO, TIPO_DOC, HORA, "
      "MD5) values (:COD, :ITEN, :VENDA, :DESCONTO, :PRODUTO, :ALIC, :ALICOTA, :UND, :DATA, :PRECO, :LIQUIDO, "
      ":QUANTIDADE, :TOTALBRUTO, :TOTAL, :CANCELADA, :PROMOCAO, :ATACADO, :CUSTO, :CODGRADE, :DAV_CANCELADO, "
      ":TIPO_DOC, :HORA, :MD5)");
}

// The header columns that every way of recording a sale writes alike.
void colunasComuns(fb::Statement& st, const ColunasCabecalho& h) {
  // COD is not bound here; each caller binds it. The texts are cut to the lengths the code writes
  // everywhere: eight characters for CLIENTE, VENDEDOR and CAIXA, and fifteen for TIPO.
  st.set(QStringLiteral("DATA"), h.DATA)
      .set(QStringLiteral("HORA"), h.HORA)
      .set(QStringLiteral("CLIENTE"), h.CLIENTE.left(8))
      .set(QStringLiteral("VENDEDOR"), h.VENDEDOR.left(8))
      .set(QStringLiteral("TIPO"), h.TIPO.left(15))
      .set(QStringLiteral("VALORBRUTO"), h.VALORBRUTO)
      .set(QStringLiteral("DESCONTO"), h.DESCONTO)
      .set(QStringLiteral("COMISSAO"), h.COMISSAO)
      .set(QStringLiteral("ENTRADA"), h.ENTRADA)
      .set(QStringLiteral("VALORLIQUIDO"), h.VALORLIQUIDO)
      .set(QStringLiteral("CANCELADA"), h.CANCELADA)
      .set(QStringLiteral("COMISSAOPAGA"), h.COMISSAOPAGA)
      .set(QStringLiteral("CONTACORRENTE"), h.CONTACORRENTE)
      .set(QStringLiteral("VENCIDA"), h.VENCIDA)
      .set(QStringLiteral("CAIXA"), h.CAIXA.left(8));
}

// An issued CF-e whose sale could not be recorded yet: data/CFeNaoGravados/<sale>.ini
// with the document ([Documento]) and the header's columns ([Cabecalho]).
struct NaoGravada {
  // arquivo is the .ini path, removed once the sale is recorded. doc.xml is read from
  // doc.arquivoXml and is empty when that file is gone.
  QString arquivo, cod;
  DocumentoEmitido doc;
  std::optional<ColunasCabecalho> cabecalho;
  std::vector<ItemGravado> itens;
};

QString pastaNaoGravadas(const Paths& paths) {
  // The folder under the data directory that holds one .ini for each issued sale still to be
  // recorded.
  return QDir(paths.dataDir()).filePath(QStringLiteral("CFeNaoGravados"));
}

bool guardarNaoGravada(const Paths& paths, const QString& cod, const DocumentoEmitido& doc,
                       const std::optional<ColunasCabecalho>& cab, const std::vector<ItemGravado>& itens) {
  // The file is named after the sale code, and setText empties it before writing, so saving again
  // for the same sale replaces its content. The header and items sections are written only when
  // known; without them registrarEmitida rebuilds the header from the document and takes the items
  // from the database. Answers whether the file was saved.
  const QString pasta = pastaNaoGravadas(paths);
  QDir().mkpath(pasta);
  IniFile ini(QDir(pasta).filePath(cod + QStringLiteral(".ini")));
  ini.setText(QString());
  const QString s = seq("Documento");
  ini.writeString(s, QStringLiteral("Venda"), cod);
  ini.writeString(s, QStringLiteral("Chave"), doc.chave);
  ini.writeString(s, QStringLiteral("nCFe"), doc.nCFe);
  ini.writeString(s, QStringLiteral("Arquivo"), doc.arquivoXml);
  if (cab) gravarColunas(ini, *cab);
  if (!itens.empty()) gravarItensIni(ini, itens);
  return ini.save();
}

std::vector<NaoGravada> lerNaoGravadas(const Paths& paths) {
  std::vector<NaoGravada> r;
  const QDir pasta(pastaNaoGravadas(paths));
  // Files are taken in name order, that is, by sale code.
  for (const QString& nome : pasta.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
    NaoGravada n;
    n.arquivo = pasta.filePath(nome);
    IniFile ini(n.arquivo);
    const QString s = seq("Documento");
    n.cod = ini.readString(s, QStringLiteral("Venda"), {}).trimmed();
    n.doc.chave = ini.readString(s, QStringLiteral("Chave"), {}).trimmed();
    n.doc.nCFe = ini.readString(s, QStringLiteral("nCFe"), {}).trimmed();
    n.doc.arquivoXml = ini.readString(s, QStringLiteral("Arquivo"), {}).trimmed();
    n.doc.xml = lerArquivo(n.doc.arquivoXml);
    n.cabecalho = lerColunas(ini);
    // As in lerRegistro, a header that names another sale is dropped.
    if (n.cabecalho && n.cabecalho->COD != n.cod) n.cabecalho.reset();
    n.itens = lerItensIni(ini, n.cod);
    // An entry without a sale code or a key is not returned, so gravarNaoGravadas never removes
    // its file.
    if (!n.cod.isEmpty() && !n.doc.chave.isEmpty()) r.push_back(std::move(n));
  }
  return r;
}

}  // namespace

QString arquivoFechamentoEmCurso(const Paths& paths) {
  // The single record of the closing under way; each gravarRegistro rewrites it from scratch.
  return QDir(paths.dataDir()).filePath(QStringLiteral("FechamentoEmCurso.txt"));
}

FechamentoVenda::FechamentoVenda(PecasVenda p, Venda& venda, DispositivoFiscal& fiscal, CapturaDocumento* captura)
    : dados_(p.dados), caixa_(p.caixa), dialogs_(p.dialogs), clock_(p.clock), posto_(p.posto), venda_(venda), fiscal_(fiscal),
      captura_(captura), guarda_(p.clock) {}
FechamentoVenda::~FechamentoVenda() = default;

JanelasFechamento& FechamentoVenda::janelas() {
  // The windows are attached after construction; a step that needs them and runs before that
  // throws logic_error.
  if (!janelas_) throw std::logic_error("the closing has no windows");
  return *janelas_;
}

// ---- the record of a closing under way ----

bool FechamentoVenda::gravarRegistro(const QString& codVenda, const ColunasCabecalho* cab,
                                     const std::vector<ItemGravado>* itens) {
  // Rewrites the record from scratch. The sale code is always written, the parked copy when one is
  // pending, and the header columns and stored items when they are given. FecharVenda passes both;
  // estacionar passes neither, so its record holds only the sale and the copy. A save failure is
  // logged silently, and the answer is false.
  const QString arquivo = arquivoFechamentoEmCurso(dados_.paths());
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  IniFile ini(arquivo);
  ini.setText(QString());
  ini.writeString(seq("Fechamento"), QStringLiteral("Venda"), codVenda);
  if (copia_) gravarCopiaIni(ini, *copia_);
  if (cab) gravarColunas(ini, *cab);
  if (itens) gravarItensIni(ini, *itens);
  if (ini.save()) return true;
  dados_.erros().captureSilently(QStringLiteral("Fechamento"), QStringLiteral("Não foi possível gravar ") + arquivo);
  return false;
}

void FechamentoVenda::estacionar() {
  // Parks the items before the payment window. With a positive total, it writes the record, puts
  // the copy into tsVendas without committing, and sets COPIA_VENDA after it, so confirmarCopia
  // can later undo what the closing wrote and keep the copy. If the savepoint fails, the copy is
  // committed instead. If the record cannot be saved or that commit fails, or the total is zero or
  // less, GravarEmAndamento does the parking. A refused copy returns without any of these.
  Caixa& c = caixa_;
  copia_.reset();
  if (c.totalCalculado > Decimal()) {
    copia_ = CopiaEstacionada{c.totalCalculado, clock_.now(), posto_.tabelaItens().itemsByCod()};
    if (gravarRegistro(c.codVenda, nullptr)) {
      fb::Transaction& tx = venda_.tsVendas();
      // The copy goes into tsVendas with its last argument false, and the transaction stays open
      // for the rest of the closing.
      if (!venda_.gravarCopia(c.codVenda, copia_->itens, copia_->valor, copia_->quando, false)) {
        // Refused (and said so): the record forgets it.
        copia_.reset();
        gravarRegistro(c.codVenda, nullptr);
        return;
      }
      try {
        // What the closing writes next can be taken back without the copy.
        tx.executeImmediate(QStringLiteral("SAVEPOINT COPIA_VENDA"));
        return;
      } catch (const std::exception& e) {
        dados_.erros().captureSilently(QStringLiteral("Fechamento"), QString::fromUtf8(e.what()));
      }
      // No savepoint: the copy is committed now.
      copia_.reset();
      try {
        // With the copy committed, copia_ is already empty, so Fechamento names the sale in the
        // record itself, and confirmarCopia later rolls the whole transaction back.
        tx.commit();
        return;
      } catch (const std::exception& e) {
        dados_.erros().captureSilently(QStringLiteral("Fechamento"), QString::fromUtf8(e.what()));
        tx.rollbackNoThrow();
      }
    }
    // Reached when the record could not be saved or the commit failed: nothing stays pending, and
    // the copy is written below on its own.
    copia_.reset();
  }
  // No record, no copy yet: the copy on its own, committed now.
  venda_.GravarEmAndamento();
}

void FechamentoVenda::confirmarCopia() {
  // Ends the sale's transaction after a closing that issued nothing. Without a pending copy,
  // everything is rolled back. With one, the transaction goes back to COPIA_VENDA and commits, so
  // only the parked copy remains. copia_ is cleared before the attempt, so a second call only
  // rolls back.
  fb::Transaction& tx = venda_.tsVendas();
  if (!copia_) {
    try {
      tx.rollback();
    } catch (const std::exception& e) {
      // A transaction the failure already ended: nothing of it is needed any more.
      dados_.erros().captureSilently(QStringLiteral("Desfazer venda ") + caixa_.codVenda, QString::fromUtf8(e.what()));
    }
    return;
  }
  const CopiaEstacionada copia = std::move(*copia_);
  copia_.reset();
  try {
    tx.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT COPIA_VENDA"));
    tx.commit();
    return;
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Desfazer venda ") + caixa_.codVenda, QString::fromUtf8(e.what()));
  }
  // The savepoint path failed: everything is rolled back, and the copy is written again from the
  // values held here, through gravarCopia with its last argument true.
  tx.rollbackNoThrow();
  venda_.gravarCopia(caixa_.codVenda, copia.itens, copia.valor, copia.quando, true);
}

void FechamentoVenda::restaurarCopia(const QString& cod, const CopiaEstacionada& copia) {
  // Writes a stopped closing's parked copy again, unless VENDASA already has a row with that sale
  // code. When that check cannot run, the error is logged and nothing is written.
  try {
    fb::Transaction tx(dados_.bdGerente());
    fb::Statement q(tx, QStringLiteral("select first 1 ID from VENDASA where COD = :COD"));
    q.set(QStringLiteral("COD"), cod.left(8));
    if (q.first()) return;
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Fechamento"), QString::fromUtf8(e.what()));
    return;
  }
  venda_.gravarCopia(cod, copia.itens, copia.valor, copia.quando, true);
}

void FechamentoVenda::desmarcar() { QFile::remove(arquivoFechamentoEmCurso(dados_.paths())); }

// Removes the sale's rows through ExcluirDadosVenda and, on success, sets the payment form to
// EXCLUIDA. A failure is logged and answered false; callers then keep the record for a later try.
bool FechamentoVenda::excluirDadosVenda(const QString& codVenda) {
  try {
    ExcluirDadosVenda(dados_.bdGerente(), codVenda);
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("PC_EXCLUIR_DADOS_VENDA"), QString::fromUtf8(e.what()));
    return false;
  }
  caixa_.formaVenda = QStringLiteral("EXCLUIDA");
  return true;
}

// Finds out whether a pending CF-e was issued. It first looks for the returned file saved under
// the key. Then, when there is a device and a session number, it asks the device for that session;
// the document must give a 44-character key, and it is saved under that name when the file is
// missing. A session the device never had, with no key known, means not issued. A known key
// without a document still counts as issued; anything else is unknown. doc is reset on entry and
// holds what was found.
FechamentoVenda::EstadoDocumento FechamentoVenda::documentoPendente(const PendenciaCFe& p, DocumentoEmitido& doc) {
  const Paths& paths = dados_.paths();
  doc = DocumentoEmitido{};
  doc.chave = p.chave;
  doc.nCFe = p.nCFe;
  if (!p.chave.isEmpty()) {
    // Accepted: the returned document was saved under its key.
    doc.arquivoXml = QDir(paths.vendasDir()).filePath(QStringLiteral("AD") + p.chave + QStringLiteral(".xml"));
    doc.xml = lerArquivo(doc.arquivoXml);
    if (!doc.xml.isEmpty()) return EstadoDocumento::Emitido;
  }
  // The device keeps the answer of each session.
  DispositivoFiscal& fiscal = fiscal_;
  SatDevice* sat = fiscal.sat();
  if (sat && p.sessao > 0) {
    try {
      const SatRetorno r =
          sat->ConsultarNumeroSessao(fiscal.proximaSessao(), fiscal.configuracao().sat.CodigoAtivacao, p.sessao);
      // Only the two answer codes tested here, with a document attached, count as issued.
      if (r.valido && (r.codigo == 6000 || r.codigo == 11000) && !r.documento.isEmpty()) {
        const QString chave = FecharVendaCFe::chaveCFe(r.documento);
        if (chave.size() == 44) {
          doc.chave = chave;
          doc.nCFe = FecharVendaCFe::numeroCFe(r.documento);
          doc.xml = r.documento;
          doc.arquivoXml = QDir(paths.vendasDir()).filePath(QStringLiteral("AD") + chave + QStringLiteral(".xml"));
          if (!QFile::exists(doc.arquivoXml)) substituirArquivo(doc.arquivoXml, doc.xml);
          return EstadoDocumento::Emitido;
        }
      }
      if (r.valido && p.chave.isEmpty() && r.codigo == 11003) return EstadoDocumento::NaoEmitido;  // no such session
    } catch (const std::exception& e) {
      // A device error falls through to the key test below, like an answer that settles nothing.
      dados_.erros().captureSilently(QStringLiteral("ConsultarNumeroSessao"), QString::fromUtf8(e.what()));
    }
  }
  // Accepted, but neither the file nor the device gives the document back: the
  // sale is recorded with its key and number.
  if (!p.chave.isEmpty()) return EstadoDocumento::Emitido;
  return EstadoDocumento::Desconhecido;
}

bool FechamentoVenda::registrarEmitida(const QString& cod, const std::optional<ColunasCabecalho>& cab,
                                       const DocumentoEmitido& doc, const std::vector<ItemGravado>& itensDoRegistro) {
  // Records a sale whose document was issued, in one transaction. A header already there means the
  // sale is recorded, and the answer is true, so repeated calls do no harm. The items are the rows
  // TBVENDASDET already has; without those, the record's items; without either, the parked rows in
  // TBVENDASADET. The header comes from cab, or is rebuilt from the document's totals. It answers
  // true or throws, so the caller's retries handle every failure.
  fb::Transaction tx(dados_.bdGerente());
  bool existe = false;
  {
    fb::Statement q(tx, QStringLiteral("select COD from TBVENDAS where COD = :COD"));
    q.set(QStringLiteral("COD"), cod);
    existe = q.first().has_value();
  }
  if (existe) {
    tx.commit();
    return true;  // recorded already
  }
  // The stored items: those committed already, those of the closing's record, or the parked copy.
  {
    fb::Statement q(tx, QStringLiteral("select count(*) as N from TBVENDASDET where VENDA = :V"));
    q.set(QStringLiteral("V"), cod);
    const std::optional<fb::Row> n = q.first();
    // A missing count row counts as no items. Rows that already exist are never added to, so a
    // sale whose items were committed before the stop does not get them twice.
    if ((!n || n->integer(QStringLiteral("N"), 0) == 0) && !itensDoRegistro.empty()) {
      inserirItens(tx, itensDoRegistro);
    } else if (!n || n->integer(QStringLiteral("N"), 0) == 0) {
      // Only the columns listed below are copied; the other members keep the values of a
      // default-constructed ItemVenda.
      fb::Statement pq(tx, QStringLiteral(
                               "select D.* from TBVENDASADET D join VENDASA A on A.ID = D.ID_VENDA_ABT "
                               "where A.COD = :V order by D.ITEN"));
      pq.set(QStringLiteral("V"), cod);
      std::vector<ItemVenda> itens;
      for (const fb::Row& r : pq.all()) {
        ItemVenda i;
        i.COD = r.text(QStringLiteral("COD")).trimmed().toLongLong();
        i.VENDA = cod;
        i.PRODUTO = r.text(QStringLiteral("PRODUTO")).trimmed();
        i.DATA = r.date(QStringLiteral("DATA"));
        i.PRECO = r.decimal(QStringLiteral("PRECO"));
        i.LIQUIDO = r.decimal(QStringLiteral("LIQUIDO"));
        i.QUANTIDADE = r.decimal(QStringLiteral("QUANTIDADE"));
        i.TOTALBRUTO = r.decimal(QStringLiteral("TOTALBRUTO"));
        i.TOTAL = r.decimal(QStringLiteral("TOTAL"));
        i.DESCONTO = r.decimal(QStringLiteral("DESCONTO"));
        i.ITEN = int(r.integer(QStringLiteral("ITEN"), 0));
        i.ALICOTA = r.decimal(QStringLiteral("ALICOTA"));
        i.CANCELADA = r.text(QStringLiteral("CANCELADA")).trimmed();
        i.ALIC = r.text(QStringLiteral("ALIC")).trimmed();
        i.UND = r.text(QStringLiteral("UND")).trimmed();
        i.ATACADO = r.text(QStringLiteral("PROMOCAO")).trimmed();  // the parked copy keeps the wholesale flag there
        itens.push_back(i);
      }
      // The items get the header's time, or the current time when the header has none, cut to
      // whole seconds: 10:15:30.742 becomes 10:15:30.
      const QTime hora = cab && cab->HORA.isValid() ? cab->HORA : clock_.now().time();
      inserirItens(tx, itensGravados(itens, QTime(hora.hour(), hora.minute(), hora.second())));
    }
  }
  ColunasCabecalho h;
  if (cab) {
    h = *cab;
  } else {
    // Only the document: its totals and time, the anonymous customer, no seller.
    const TotaisCFe tot = lerTotais(doc.xml);
    h.COD = cod;
    // Each value the document lacks falls back: today's date, the current time, the station's
    // CAIXA option or the current box, and DINHEIRO when there is no payment row.
    h.DATA = tot.data.isValid() ? tot.data : clock_.today();
    h.HORA = tot.hora.isValid() ? tot.hora : clock_.now().time();
    h.CAIXA = posto_.opcoes().text(QStringLiteral("CAIXA"), caixa_.caixaAtual).trimmed();
    h.CLIENTE = QString::fromLatin1(kClienteAvulso);
    h.VENDEDOR = QString::fromLatin1(kSemVendedor);
    fb::Statement q(tx, QStringLiteral("select FORMA from TBVENDASPAG where VENDA = :V order by ID desc"));
    q.set(QStringLiteral("V"), cod);
    // Payment rows are read newest first, so the last one recorded gives the sale's payment type.
    const std::optional<fb::Row> ultima = q.first();
    h.TIPO = ultima ? ultima->text(QStringLiteral("FORMA")).trimmed() : QStringLiteral("DINHEIRO");
    h.DESCONTO = tot.vDescSubtot;
    h.VALORLIQUIDO = tot.vCFe;
    // The gross value is the net value plus the subtotal discount: vCFe 90 and vDescSubtot 10 give
    // VALORBRUTO 100, DESCONTO 10 and VALORLIQUIDO 90.
    h.VALORBRUTO = tot.vCFe + tot.vDescSubtot;
    h.CANCELADA = QStringLiteral("N");
    h.COMISSAOPAGA = QStringLiteral("N");
    h.CONTACORRENTE = QStringLiteral("S");
    h.VENCIDA = QStringLiteral("N");
  }
  // An NFC-e keeps its own fiscal columns (as its closing writes them), a CF-e the device's.
  const bool nfce = nfce::chaveNFCe(doc.chave);
  // The literals differ by kind. An NFC-e fills the device columns with NFCE, binds COO to its
  // number and writes model '60'; a CF-e fills them with MFE and writes '59'. Each branch supplies
  // thirteen values, which together with the common part match the thirty-one columns listed.
  fb::Statement st(tx, QStringLiteral(
      "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VENDEDOR, TIPO, VALORBRUTO, DESCONTO, COMISSAO, ENTRADA, "
      "VALORLIQUIDO, CANCELADA, COMISSAOPAGA, CONTACORRENTE, VENCIDA, CAIXA, DT, CUPON, DAV_ECF_MODELO, "
      "DAV_ECF_MARCA, DAV_ECF_COO, COO, CCF, MD5, ECF, DOC_TIPO, XML_PATH, XML, NUMDOC, CHAVE_DOC, MODELO) values "
      "(:COD, :DATA, :HORA, :CLIENTE, :VENDEDOR, :TIPO, :VALORBRUTO, :DESCONTO, :COMISSAO, :ENTRADA, :VALORLIQUIDO, "
      ":CANCELADA, :COMISSAOPAGA, :CONTACORRENTE, :VENCIDA, :CAIXA, 'S', 'MFE', ") +
      (nfce ? QStringLiteral("'NFCE', 'NFCE', 'NFCE', :COO, 'nfce', 'NFEC', :ECF, 'V', :XML_PATH, :XML, :NUMDOC, "
                             ":CHAVE_DOC, '60')")
            : QStringLiteral("'MFE', 'MFE', 'MFE', 'MFE', 'MFE', 'MFE', :ECF, 'V', :XML_PATH, :XML, :NUMDOC, "
                             ":CHAVE_DOC, '59')")));
  colunasComuns(st, h);
  st.set(QStringLiteral("COD"), cod)
      .set(QStringLiteral("ECF"), nfce ? QStringLiteral("NFCE") : fiscal_.configuracao().sat.SerieMFE)
      .set(QStringLiteral("NUMDOC"), doc.nCFe)
      .set(QStringLiteral("CHAVE_DOC"), doc.chave);
  // Only the NFC-e text has a :COO parameter, so it is bound only then.
  if (nfce) st.set(QStringLiteral("COO"), doc.nCFe);
  // A document whose file could not be read is recorded with null XML columns; its key and number
  // still identify it.
  if (doc.xml.isEmpty()) {
    st.setNull(QStringLiteral("XML_PATH")).setNull(QStringLiteral("XML"));
  } else {
    // An NFC-e stores only the file name, a CF-e the full path.
    st.set(QStringLiteral("XML_PATH"), nfce ? QFileInfo(doc.arquivoXml).fileName() : doc.arquivoXml)
        .set(QStringLiteral("XML"), QString::fromUtf8(doc.xml));
  }
  st.execute();
  // The log line of the closing goes with its sale; a closing that stopped before the
  // commit did not store it (an older version stored it in its own transaction).
  {
    const QString texto = QStringLiteral("VENDA FINALIZADA ") + cod;
    // Looks for the closing's log line from the day before the sale date on, so a sale recorded
    // after midnight still finds the line its closing wrote. Only when none is found does
    // logFinalizada run, inside this transaction.
    fb::Statement q(tx, QStringLiteral("select first 1 COD from TBLOGPDV where DATA >= :D and DESCRICAO = :T"));
    q.set(QStringLiteral("D"), (h.DATA.isValid() ? h.DATA : clock_.today()).addDays(-1)).set(QStringLiteral("T"), texto);
    if (!q.first()) {
      fb::Preparados preparados(tx);
      logFinalizada(preparados.preparador(), cod, h.VALORBRUTO, h.VALORLIQUIDO);
    }
  }
  tx.commit();
  return true;
}

// Writes the line through the preparer it is given: FecharVenda passes the sale's preparer, and
// registrarEmitida passes one built on its own transaction.
void FechamentoVenda::logFinalizada(const fb::Preparador& preparar, const QString& cod, Decimal total,
                                    Decimal liquido) {
  OperationLog::addLog(preparar, dados_.counters(), clock_, caixa_.operadorAtual, QStringLiteral("VENDA FINALIZADA ") + cod,
                       total, liquido);
}

bool FechamentoVenda::registrarComTentativas(const QString& cod, const std::optional<ColunasCabecalho>& cab,
                                             const DocumentoEmitido& doc, const std::vector<ItemGravado>& itens) {
  // Three attempts with a one-second wait and a reconnection between them, and none after the
  // last, so a sale that fails every time costs two waits. Each attempt is a fresh
  // registrarEmitida, which stops at a header an earlier attempt committed. Without a waiter, the
  // attempts follow each other at once.
  constexpr int kTentativas = 3;
  SemEspera semEspera;
  Waiter& espera = venda_.espera() ? *venda_.espera() : static_cast<Waiter&>(semEspera);
  for (int i = 0; i < kTentativas; ++i) {
    try {
      etapa(kEtapaRegistro);
      if (registrarEmitida(cod, cab, doc, itens)) return true;
    } catch (const std::exception& e) {
      dados_.erros().captureSilently(QStringLiteral("Gravar venda emitida ") + cod,
                                                QString::fromUtf8(e.what()));
    }
    if (i + 1 < kTentativas) {
      espera.Aguardar(1000);
      try {
        posto_.Reconectar();
      } catch (const std::exception& e) {
        dados_.erros().captureSilently(QStringLiteral("Reconectar"), QString::fromUtf8(e.what()));
      }
    }
  }
  return false;
}

std::vector<FechamentoVenda::NaoGravadaAinda> FechamentoVenda::gravarNaoGravadas() {
  // Tries each kept document in turn. A recorded one has its file removed and is logged; the
  // others are returned, with their sale code and document, for the caller to report or ask about.
  std::vector<NaoGravadaAinda> restantes;
  for (const NaoGravada& n : lerNaoGravadas(dados_.paths())) {
    if (registrarComTentativas(n.cod, n.cabecalho, n.doc, n.itens)) {
      removerArquivo(n.arquivo);
      posto_.addLog(QStringLiteral("CFE GRAVADO ") + n.cod, Decimal(), Decimal());
    } else {
      restantes.push_back({n.cod, n.doc});
    }
  }
  return restantes;
}

QString FechamentoVenda::recuperarFechamento() {
  // Settles what a stopped closing left, in this order: the parked copy, a pending CF-e, a pending
  // NFC-e, the kept unrecorded documents, and last the record's sale, whose data are deleted when
  // it has no committed header. Answers the code of the sale it deleted, or empty. When a pending
  // document belongs to the record's sale and ends recorded or kept apart, recovery returns early
  // with the record removed, so that sale is not deleted.
  const Paths& paths = dados_.paths();
  Dialogs& d = dialogs_;
  ErrorCapture& erros = dados_.erros();
  QString limpa;
  const RegistroFechamento reg = lerRegistro(arquivoFechamentoEmCurso(paths));
  // Each call opens its own transaction; a committed header is the test for a recorded sale.
  auto temCabecalho = [this](const QString& cod) {
    fb::Transaction tx(dados_.bdGerente());
    fb::Statement q(tx, QStringLiteral("select COD from TBVENDAS where COD = :COD"));
    q.set(QStringLiteral("COD"), cod);
    return q.first().has_value();
  };
  auto naoGravada = [&](const QString& cod, const DocumentoEmitido& doc) {
    d.aviso(QStringLiteral("O CF-e nº ") + doc.nCFe + QStringLiteral(" foi emitido, mas a venda ") + cod +
                s(" ainda não pôde ser gravada"),
            s("Ela será gravada na próxima venda ou ao reiniciar; não registre aqueles itens de novo"),
            QStringLiteral("Chave: ") + doc.chave);
  };

  // The parked copy of a closing that stopped before committing it.
  if (!reg.cod.isEmpty() && reg.copia) restaurarCopia(reg.cod, *reg.copia);

  // Any exception below ends recovery: it is logged, the CF-e warning is shown when a pending CF-e
  // is still on disk, and the record file stays for the next try.
  try {
    // 1. A document sent to the device by a closing that did not end.
    if (std::optional<PendenciaCFe> p = verificarPendencia(paths)) {
      // The record's header and items belong to the pending document only when both name the same
      // sale; otherwise registrarEmitida gets none and rebuilds the sale from the document and the
      // database.
      const bool doRegistro = reg.cod == p->codVenda;
      // A header already committed makes the pending record stale, so it is only removed.
      if (!p->codVenda.isEmpty() && temCabecalho(p->codVenda)) {
        removerPendencia(paths);
        posto_.addLog(QStringLiteral("CFE JA GRAVADO ") + p->codVenda, Decimal(), Decimal());
      } else {
        DocumentoEmitido doc;
        switch (documentoPendente(*p, doc)) {
          case EstadoDocumento::Emitido: {
            const std::optional<ColunasCabecalho> cab = doRegistro ? reg.cabecalho : std::nullopt;
            const std::vector<ItemGravado> itens = doRegistro ? reg.itens : std::vector<ItemGravado>{};
            if (registrarComTentativas(p->codVenda, cab, doc, itens)) {
              posto_.addLog(QStringLiteral("CFE GRAVADO NO INICIO ") + p->codVenda, Decimal(), Decimal());
              d.aviso(QStringLiteral("A venda ") + p->codVenda + QStringLiteral(" foi gravada ao reiniciar"),
                      QStringLiteral("CF-e nº ") + doc.nCFe + s(" emitido antes da interrupção"),
                      QStringLiteral("Chave: ") + doc.chave);
            } else {
              // Kept apart, so that the next closing does not write over it.
              if (!guardarNaoGravada(paths, p->codVenda, doc, cab, itens)) {
                // Nothing could be saved apart: the operator is told, and recovery stops with the
                // pending record and the closing record left on disk for the next try.
                naoGravada(p->codVenda, doc);
                return {};
              }
              posto_.addLog(QStringLiteral("CFE SEM VENDA GRAVADA ") + p->codVenda, Decimal(), Decimal());
              naoGravada(p->codVenda, doc);
            }
            // The document is settled either way (recorded or kept apart), so its pending record
            // goes.
            removerPendencia(paths);
            // This is the record's own sale, so step 3 must not delete its data; recovery ends
            // here.
            if (doRegistro) {
              desmarcar();
              return {};
            }
            break;
          }
          case EstadoDocumento::NaoEmitido:
            // Not issued: the pending record goes, and step 3 deletes the sale's data when the
            // record names that sale.
            removerPendencia(paths);
            posto_.addLog(QStringLiteral("CFE NAO EMITIDO ") + p->codVenda, Decimal(), Decimal());
            break;
          case EstadoDocumento::Desconhecido: {
            // The device cannot say: the operator checks the session on it. Told once.
            const QStringList linhas = p->aviso();
            d.aviso(linhas.value(0), linhas.value(1), linhas.value(2));
            removerPendencia(paths);
            // The session number is logged in the line's first amount.
            posto_.addLog(QStringLiteral("CFE A CONFERIR ") + p->codVenda, Decimal::fromInt(p->sessao), Decimal());
            break;
          }
        }
      }
    }

    // 1b. An NFC-e sent by a closing that did not end.
    if (std::optional<nfce::PendenciaNFCe> p = nfce::verificarPendenciaNFCe(nfce::arquivoPendenciaNFCe(paths.dataDir()))) {
      // recuperarNFCe answers true when the note is recorded or kept apart; for the record's own
      // sale this ends recovery before step 3.
      const bool doRegistro = reg.cod == p->codVenda;
      if (recuperarNFCe(*p, doRegistro ? reg.cabecalho : std::nullopt,
                        doRegistro ? reg.itens : std::vector<ItemGravado>{}) &&
          doRegistro) {
        desmarcar();
        return {};
      }
    }

    // 2. Issued documents whose sales could not be recorded before.
    for (const NaoGravadaAinda& n : gravarNaoGravadas()) naoGravada(n.cod, n.doc);

    // 3. A closing that stopped before the device issued anything: nothing of it stays.
    if (!reg.cod.isEmpty()) {
      // A committed header means the sale was recorded; only an unrecorded sale is deleted.
      if (!temCabecalho(reg.cod)) {
        avisarCartoesDaVendaExcluida(dados_.bdGerente(), d, reg.cod);
        if (!excluirDadosVenda(reg.cod)) return {};  // the record stays for the next start
        // Clears the EXCLUIDA that excluirDadosVenda set.
        caixa_.formaVenda.clear();
        limpa = reg.cod;
        posto_.addLog(QStringLiteral("DESIST. DA VENDA ") + reg.cod, Decimal(), Decimal());
      }
    }
    // Reached once every step succeeded or was settled: the record is removed.
    desmarcar();
  } catch (const std::exception& e) {
    erros.captureSilently(QStringLiteral("Recuperar fechamento"), QString::fromUtf8(e.what()));
    if (std::optional<PendenciaCFe> p = verificarPendencia(paths)) {
      const QStringList linhas = p->aviso();
      d.aviso(linhas.value(0), linhas.value(1), linhas.value(2));
    }
    return {};
  }
  // Empty unless step 3 deleted a sale.
  return limpa;
}

bool FechamentoVenda::resolverDocumentoPendente() {
  // Runs before each closing: it records what it can of the kept documents, then asks about each
  // one still not recorded. A key the operator released once is skipped while this object lives.
  // One refusal stops the closing; each release is logged.
  const std::vector<NaoGravadaAinda> restantes = gravarNaoGravadas();
  for (const NaoGravadaAinda& n : restantes) {
    if (liberadas_.contains(n.doc.chave)) continue;
    // Still not recorded: another document only on the operator's explicit word.
    const bool seguir = dialogs_.pergunta(
        nfce::chaveNFCe(n.doc.chave)
            ? QStringLiteral("A NFC-e nº ") + n.doc.nCFe + QStringLiteral(" da venda ") + n.cod +
                  s(" foi emitida e ainda não está gravada")
            : QStringLiteral("O CF-e nº ") + n.doc.nCFe + QStringLiteral(" da venda ") + n.cod +
                  s(" foi emitido e ainda não está gravado"),
        s("Não registre de novo os itens daquele cupom"), QStringLiteral("Finalizar outra venda mesmo assim?"),
        false);
    if (!seguir) return false;
    liberadas_ << n.doc.chave;
    posto_.addLog(QStringLiteral("CFE NAO GRAVADO LIBERADO ") + n.cod, Decimal(), Decimal());
  }
  return true;
}

// ---- the finishing sequence ----

bool FechamentoVenda::pesquisarvendedor() {
  // A cancelled choice stops the closing; otherwise the chosen seller's code and name go into the
  // box state.
  const std::optional<VendedorEscolhido> v = janelas().escolherVendedor();
  if (!v) return false;
  Caixa& c = caixa_;
  c.vendedorVenda = v->cod;
  c.nomeVendedor = v->nome;
  return true;
}

void FechamentoVenda::FinalizarVenda() {
  // The F key. Every check that fails returns before estacionar, so nothing of the sale has been
  // written yet; the device check alone may park the items first. From estacionar on, the sale's
  // transaction holds the copy, and Fechamento ends it.
  Caixa& c = caixa_;
  // While porReferencia answers true, F does nothing.
  if (c.porReferencia()) return;
  Dialogs& d = dialogs_;
  Venda& venda = venda_;
  SemEspera semEspera;
  Waiter& espera = venda.espera() ? *venda.espera() : static_cast<Waiter&>(semEspera);

  // A CF-e issued before whose sale is not recorded yet.
  if (!resolverDocumentoPendente()) return;

  // 1. The device must be in operation (CF-e only).
  if (!fiscal_.configuracao().nfce.Habilitar) {
    // Only a CF-e needs the device, so this check is skipped when NFC-e is enabled. A device that
    // is not in operation gets the items parked through GravarEmAndamento, so they can be
    // recovered, and the closing stops.
    d.waitShow(QStringLiteral("Verificando MFE..."));
    const bool pronto = fiscal_.emOperacao();
    if (!pronto) {
      d.waitClose();
      d.aviso(s("Não foi possível a comunicação com o MFE"), QStringLiteral("Verifique se o monitor MFE está verde"),
              QStringLiteral("Os itens da venda poderam ser recupedos"));
      if (posto_.tabelaItens().count() > 0) venda.GravarEmAndamento();
      espera.Aguardar(40);
      return;
    }
    espera.Aguardar(40);
    d.waitClose();
  }

  // 2. Nothing to close.
  if (posto_.tabelaItens().count() == 0) return;

  // 3. The displayed total and the computed one agree within 3 %.
  const Decimal T = c.totalVenda();
  const Decimal C = c.totalCalculado;
  // Example with the 3 % named here: T = 100 gives a margin of 3, so C from 97 to 103 passes and
  // 103.01 stops the closing. The margin grows with T, so a displayed total of zero accepts only a
  // computed total of zero.
  const Decimal margem = T * Decimal::fromRaw(300);  // 3 % of T
  if (T > C + margem || T + margem < C) {
    d.aviso(QStringLiteral("Erro no calculo dos produtos"));
    return;
  }

  // 4. The unregistered buyer of 200 or more is identified.
  if (T >= Decimal::fromInt(200) && c.painelNaoCadastrado()) {
    if (c.naoCadastrado.nome().trimmed().isEmpty()) {
      d.aviso(QStringLiteral("Informe o nome do comprador"));
      return;
    }
    const QString doc = ClienteNaoCadastrado::somenteDigitos(c.naoCadastrado.documento());
    if (doc.isEmpty() || !ClienteNaoCadastrado::documentoValido(doc)) {
      d.aviso(s("Numéro do documento inválido"));
      return;
    }
  }

  // 5. The customer of the sale.
  clienteDados_ = DadosClienteVenda{};
  // clienteDados_ was reset just above, so a previous customer's data never carry over into this
  // sale.
  if (c.painelCliente()) {
    const PainelCliente& p = c.painelDadosCliente();
    // A non-VIP customer whose available limit is below the total sets acimaLimite; it is cleared
    // again only after a payment that went through.
    if (p.vip.trimmed() == QLatin1String("N") && p.limiteDisponivel < T) c.acimaLimite = true;
    clienteDados_.tipo = p.tipo;
    clienteDados_.codigo = p.cod;
    clienteDados_.nome = p.nome;
    clienteDados_.endereco = p.endereco;
  }

  // 6. The seller.
  if (posto_.opcoesGerais().text(QStringLiteral("COMISSAO")).trimmed() != QLatin1String("S")) {
    c.vendedorVenda = QString::fromLatin1(kSemVendedor);
  } else if (!pesquisarvendedor()) {
    return;
  }

  // 7. A parked copy, so the items survive whatever happens next.
  estacionar();
  // From here, Fechamento ends the sale's transaction: a commit on issue, confirmarCopia on a
  // cancel or a failure.
  etapa(kEtapaAntesDoPagamento);

  // 8. Payment and recording.
  if (!Fechamento()) {
    // Fechamento answers false only when the payment window was cancelled. The withdrawal is
    // logged with the total, and with the customer code when the customer panel is shown.
    QString texto = QStringLiteral("DESIST. DA VENDA ") + c.codVenda;
    if (c.painelCliente()) texto += QStringLiteral(" CLI ") + c.painelDadosCliente().cod;
    posto_.addLog(texto, T, Decimal());
    return;
  }

  // 9-10.
  c.acimaLimite = false;
  // The credit slip is printed only for a sale whose document was issued, under the issued sale's
  // code.
  if (emitida_ && c.formaVenda == QLatin1String("CREDIARIO")) janelas().imprimirCrediario(codVendaEmitida_);
}

// Runs the payment window and then the fiscal closing. Answers false only when payment was
// cancelled. A failed issue still answers true, and reconstruida_ then tells whether the items
// were entered again as a new sale. emitida_, reconstruida_ and resultado_ are reset first, so no
// earlier closing shows through.
bool FechamentoVenda::Fechamento() {
  Caixa& c = caixa_;
  Venda& venda = venda_;
  const Decimal T = c.totalVenda();
  emitida_ = false;
  reconstruida_ = false;
  resultado_.reset();

  // 1-2. The payment window's values.
  EntradaPagamento e;
  e.codVenda = c.codVenda;
  e.caixa = c.caixaAtual;
  e.letraCaixa = posto_.opcoes().text(QStringLiteral("CX")).trimmed();
  e.vendedor = c.vendedorVenda;
  e.nomeVendedor = c.nomeVendedor;
  e.bruto = T;
  Decimal descontoCliente;
  try {
    // The customer's discount percentage; a missing customer or a database error means no
    // discount.
    fb::Statement& q = venda.preparado(QStringLiteral("select DESCONTO from TBCLIENTES where COD = :COD"));
    q.set(QStringLiteral("COD"), c.clienteVenda());
    if (std::optional<fb::Row> r = q.first()) descontoCliente = r->decimal(QStringLiteral("DESCONTO"));
  } catch (const std::exception&) {
    descontoCliente = Decimal();
  }
  // Example: 5 % of 123.45 is 6.1725, rounded half-even to 6.17.
  e.desconto = roundHalfEven(descontoCliente * T / Decimal::fromInt(100), 2);
  e.cliente = c.clienteVenda();
  // A registered customer whose panel is not loaded goes to the window as the anonymous customer.
  if (c.clienteVenda() != QLatin1String(kClienteAvulso)) {
    if (c.painelCliente() && !c.painelDadosCliente().nome.isEmpty()) {
      e.nomeCliente = c.painelDadosCliente().nome;
      e.vip = c.painelDadosCliente().vip;
      e.limite = c.painelDadosCliente().limiteDisponivel;
      e.tipoCliente = c.painelDadosCliente().tipo;
    } else {
      c.setClienteVenda(QString::fromLatin1(kClienteAvulso));
      e.cliente = c.clienteVenda();
    }
  }

  // 3. The payment window.
  ValoresPagamento valores;
  valores.vendedorVenda = c.vendedorVenda;
  valores.nomeVendedor = c.nomeVendedor;
  valores.clienteVenda = c.clienteVenda();
  // The record names the sale (estacionar wrote it already when a copy is pending).
  if (!copia_) marcar(c.codVenda);
  const bool pago = janelas().pagamento(e, valores);
  // The window's values are copied back even when payment was cancelled, so the box state ends
  // with what the window last held.
  c.descontoVenda = valores.descontoVenda;
  c.entradaVenda = valores.entradaVenda;
  c.trocoVenda = valores.trocoVenda;
  c.formaVenda = valores.formaVenda;
  c.ultimaFormaRecebida = valores.ultimaFormaRecebida;
  c.vendedorVenda = valores.vendedorVenda;
  c.nomeVendedor = valores.nomeVendedor;
  c.setClienteVenda(valores.clienteVenda);
  cartaoRegistrado_ = valores.cartaoRegistrado;
  codigoCredenciadora_ = valores.codigoCredenciadora;
  credenciadoras_ = valores.credenciadoras;
  if (!pago) {
    // A sale cancelled from the window is off the screen already.
    confirmarCopia();
    // The record is removed only when the sale's rows were deleted; otherwise recovery deals with
    // them later.
    if (excluirDadosVenda(e.codVenda)) desmarcar();
    c.setClienteVenda(QString::fromLatin1(kClienteAvulso));
    return false;
  }
  // 4. A captured pre-sale stays finalised with the paid sale.
  if (captura_ && !c.numeroPrevenda.isEmpty() && c.numeroPrevenda != QLatin1String("00"))
    captura_->confirmarNoFechamento();

  // 5. esperaMs.
  if (Waiter* w = venda.espera(); w && c.esperaMs > 0) w->Aguardar(c.esperaMs);

  // 6-7. The fiscal document.
  const bool ok = FecharVenda(T);
  // A rebuilt sale keeps the total its new entries gave; in any other case the displayed total
  // goes to zero.
  if (!reconstruida_) c.setTotalVenda(Decimal());

  if (ok) {
    // The summary starts from the balance shown before the panels are hidden.
    const Decimal saldoAntes = c.saldoAntes;
    // 8.1
    c.numeroPrevenda = QStringLiteral("00");
    c.numeroDAV = QStringLiteral("00");
    limparTela();
    // 8.2-8.3
    reconectar();
    // 8.4 The account summary of a registered customer (the options were
    // brought up to date with the connection).
    if (c.clienteVenda() != QLatin1String(kClienteAvulso)) {
      if (std::optional<FigurasResumo> r = resumoAposVenda(dados_.bdGerente(), posto_.opcoesGerais(),
                                                           posto_.opcoes(), c.clienteVenda(), saldoAntes)) {
        c.setResumo(r->textos());
        c.mostrarResumo();
      }
    }
    // Back to the anonymous customer once the summary was built for the registered one.
    c.setClienteVenda(QString::fromLatin1(kClienteAvulso));
    c.saldosAbertos = false;
    // The extract, once the sale is recorded and the screen shows the change and
    // the summary; each of them stays its full time after the printing ended.
    const QString legenda = c.descricao();
    const bool resumo = c.painelResumo();
    imprimirExtrato(codVendaEmitida_);
    if (legenda.contains(QLatin1String("T R O C O"))) c.mostrarTroco(legenda);
    if (resumo) c.mostrarResumo();
  } else if (!reconstruida_) {
    // 9. The sale could not be rebuilt: the screen is reset and the items stay
    // in the table for F11.
    limparTela();
    reconectar();
  }
  // Also true after a failed issue: the payment went through, so FinalizarVenda logs no
  // withdrawal.
  return true;
}

// Resets the totals and the entry values of the screen after a closing.
void FechamentoVenda::limparTela() {
  // The wholesale indicator gets its F10 text only when wholesale mode was on, and the mode is
  // cleared after that test.
  Caixa& c = caixa_;
  c.totalCalculado = Decimal();
  c.setTotalVenda(Decimal());
  c.setTotalItem(Decimal());
  c.setPrecoItem(Decimal());
  c.legendaLivre();
  c.setCodigo(QString());
  c.limiteLiberado = false;
  c.setIndicador(Caixa::kPainelCredito, QString());
  if (c.modoAtacado) c.setIndicador(Caixa::kPainelAtacado, QStringLiteral("F10 - Autorizar Limite"));
  c.modoAtacado = false;
}

// Commits what is open, connects the sale database again and hides the customer panels.
void FechamentoVenda::reconectar() {
  // Each of the three steps runs even when an earlier one throws; the failures are only logged.
  // Fechamento calls this after every closing that did not rebuild the sale.
  Caixa& c = caixa_;
  try {
    venda_.tsVendas().commit();
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Reconectar"), QString::fromUtf8(e.what()));
  }
  try {
    dados_.confirmar();
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Reconectar"), QString::fromUtf8(e.what()));
  }
  try {
    posto_.renovarConexao();
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Reconectar"), QString::fromUtf8(e.what()));
  }
  c.fecharCliente();
}

// ---- recording ----

// Each row in its own statement: a row the database refuses is captured and the next one is written.
void FechamentoVenda::inserirItens(fb::Transaction& tx, const std::vector<ItemGravado>& itens) {
  // A fresh statement on tx, for items committed on their own or written by recovery, outside the
  // sale's prepared statement.
  fb::Statement st(tx, sqlInsercaoItem());
  inserirItens(st, itens);
}

void FechamentoVenda::inserirItens(fb::Statement& st, const std::vector<ItemGravado>& itens) {
  ErrorCapture& erros = dados_.erros();
  // One refused row does not stop the others, so a sale can end with fewer rows than it had; the
  // error is only logged.
  for (const ItemGravado& l : itens) {
    try {
      // The columns set after vincularColunasItem are cut to their lengths here, and MD5 is the
      // digest of the signature columns that assinatura builds.
      vincularColunasItem(st, l);
      st.set(QStringLiteral("COD"), l.cod.left(8))
          .set(QStringLiteral("VENDA"), l.venda.left(8))
          .set(QStringLiteral("PROMOCAO"), l.promocao.left(1))
          .set(QStringLiteral("DAV_CANCELADO"), l.davCancelado.left(1))
          .set(QStringLiteral("TIPO_DOC"), l.tipoDoc)
          .set(QStringLiteral("MD5"), md5Digest(ConcatenarCampos(assinatura(l))));
      st.execute();
    } catch (const std::exception& e) {
      erros.captureSilently(QStringLiteral("Erro 005"),
                            QStringLiteral("frmPrincipal - Gravar tbitens2 em Detalhes() - ") + QString::fromUtf8(e.what()));
    }
  }
}

// Commission applies only with the COMISSAO option on, and any payment form other than DINHEIRO
// takes the deferred rate. Code, date, time and box come from the sale's header when it has a
// code; otherwise from the clock now and the station's CAIXA option. Net is total minus discount:
// 100 and 5 give 95.
ColunasCabecalho FechamentoVenda::colunasCabecalho(Decimal total) {
  Caixa& c = caixa_;
  const OptionsRow& g = posto_.opcoesGerais();
  ColunasCabecalho h;
  if (g.text(QStringLiteral("COMISSAO")).trimmed() == QLatin1String("S"))
    h.COMISSAO = g.decimal(c.ultimaFormaRecebida != QLatin1String("DINHEIRO") ? QStringLiteral("COMISSAOAPRAZO")
                                                                              : QStringLiteral("COMISSAOAVISTA"));
  CabecalhoVenda v = venda_.cabecalho().value_or(CabecalhoVenda{});
  if (v.COD.isEmpty()) {
    v.COD = c.codVenda;
    const QDateTime agora = clock_.now();
    v.DATA = agora.date();
    v.HORA = agora.time();
    v.CAIXA = posto_.opcoes().text(QStringLiteral("CAIXA"), c.caixaAtual).trimmed();
  }
  h.COD = v.COD;
  h.DATA = v.DATA;
  h.HORA = v.HORA;
  h.CAIXA = v.CAIXA;
  h.CANCELADA = v.CANCELADA;
  h.COMISSAOPAGA = v.COMISSAOPAGA;
  h.CONTACORRENTE = v.CONTACORRENTE;
  h.VENCIDA = v.VENCIDA;
  h.CLIENTE = c.clienteVenda();
  h.VENDEDOR = c.vendedorVenda;
  h.TIPO = c.ultimaFormaRecebida;
  h.VALORBRUTO = total;
  h.DESCONTO = c.descontoVenda;
  h.ENTRADA = c.entradaVenda;
  h.VALORLIQUIDO = total - c.descontoVenda;
  return h;
}

bool FechamentoVenda::gravarCabecalho(const ColunasCabecalho& h) {
  // Uses the sale's prepared statement, so the header joins the open transaction. A refusal is
  // logged, shows error 0003 and answers false.
  try {
    fb::Statement& st = venda_.preparado(QStringLiteral(
        "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VENDEDOR, TIPO, VALORBRUTO, DESCONTO, COMISSAO, ENTRADA, "
        "VALORLIQUIDO, CANCELADA, COMISSAOPAGA, CONTACORRENTE, VENCIDA, CAIXA, DT) values (:COD, :DATA, :HORA, "
        ":CLIENTE, :VENDEDOR, :TIPO, :VALORBRUTO, :DESCONTO, :COMISSAO, :ENTRADA, :VALORLIQUIDO, :CANCELADA, "
        ":COMISSAOPAGA, :CONTACORRENTE, :VENCIDA, :CAIXA, 'S')"));
    colunasComuns(st, h);
    st.set(QStringLiteral("COD"), h.COD);
    st.execute();
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Erro 0003"), QString::fromUtf8(e.what()));
    dialogs_.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                              s("ERRO N°: 0003"));
    return false;
  }
  return true;
}

// The fiscal closing: it writes the record, the log line, the items and the header, has the
// document issued, and commits once. A failure before the issue goes through depoisDaFalha and
// answers false. Once the document is issued, the answer is true even when the sale could not be
// recorded; the sale is then kept apart for gravarNaoGravadas.
bool FechamentoVenda::FecharVenda(Decimal total) {
  Caixa& c = caixa_;
  Venda& venda = venda_;
  Dialogs& d = dialogs_;
  const Paths& paths = dados_.paths();
  const QString cod = c.codVenda;
  ResultadoFecharVenda r;

  const bool nfce = fiscal_.configuracao().nfce.Habilitar;

  // The box is set free first, so every exit below leaves it free.
  c.setEstado(EstadoCaixa::Livre);
  const std::vector<ItemVenda> itens = posto_.tabelaItens().itemsByCod();
  const std::vector<ItemGravado> gravados =
      itensGravados(itens, QTime::fromMSecsSinceStartOfDay(clock_.now().time().msecsSinceStartOfDay() / 1000 * 1000));
  const ColunasCabecalho cabecalho = colunasCabecalho(total);
  // From here on the record holds what the sale needs (the header's columns and
  // the stored items): a document the device issues can be recorded even when
  // this program does not get to commit it. The log line, the items and the
  // header then go into the sale's transaction, committed once with the
  // document; without the record the items are committed first, on their own.
  const bool registrado = gravarRegistro(cod, &cabecalho, &gravados);
  try {
    // A log failure is only captured; the closing goes on without the line.
    logFinalizada(venda.preparador(), cod, total, total - c.descontoVenda);
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("frmPrincipal - Gravar qrLog em addLog()"), QString::fromUtf8(e.what()));
  }
  try {
    // With the record saved, the items join the open transaction. Without it, they are committed
    // on their own at once, so they are in the database before the document is issued.
    if (registrado) {
      inserirItens(venda.preparado(sqlInsercaoItem()), gravados);
    } else {
      fb::Transaction tx(dados_.bdGerente());
      inserirItens(tx, gravados);
      tx.commit();
    }
  } catch (const std::exception& e) {
    // The header is refused next in the same way, and the closing ends as a failure.
    dados_.erros().captureSilently(QStringLiteral("Erro 005"), QStringLiteral("frmPrincipal - Gravar tbitens2 em Detalhes() - ") +
                                                                   QString::fromUtf8(e.what()));
  }
  etapa(kEtapaItensGravados);
  // A refused header ends the closing before the device is asked for anything.
  if (!gravarCabecalho(cabecalho)) {
    r.situacao = ResultadoFecharVenda::Situacao::ErroGravacao;
    depoisDaFalha(r, total);
    return false;
  }

  DispositivoFiscal& fiscal = fiscal_;
  SatDevice* sat = nfce ? nullptr : fiscal.sat();
  // With CF-e configured and no device object, the sale is cancelled, and the device's error text
  // is shown for support.
  if (!nfce && !sat) {
    d.aviso(QStringLiteral("Erro na venda"), QStringLiteral("A venda foi cancelada e precisará ser realizada novamente"),
            QStringLiteral("Informe ao suporte: ") + fiscal.erro());
    r.situacao = ResultadoFecharVenda::Situacao::NaoGerada;
    depoisDaFalha(r, total);
    return false;
  }

  SemEspera semEspera;
  Waiter& espera = venda.espera() ? *venda.espera() : static_cast<Waiter&>(semEspera);
  CFeContexto contexto;
  contexto.descontoVenda = c.descontoVenda;
  contexto.trocoVenda = c.trocoVenda;
  contexto.linhaOperador = c.sessao(Caixa::kPainelOperador);
  contexto.codigoCredenciadora = codigoCredenciadora_;
  contexto.credenciadoras = credenciadoras_;
  contexto.avulsoVisivel = c.painelNaoCadastrado();
  contexto.documentoDigitado = c.naoCadastrado.documento();
  contexto.nomeDigitado = c.naoCadastrado.nome();
  contexto.cadastradoVisivel = c.painelCliente();
  contexto.clienteCadastrado = c.painelCliente() ? c.painelDadosCliente().cod : QString();

  etapa(kEtapaAntesDoEnvio);
  // The record of a note under way, removed once its sale is committed.
  const QString pendenciaNFCe = nfce::arquivoPendenciaNFCe(paths.dataDir());
  // Either emitter writes into tsVendas and answers a ResultadoFecharVenda; only Emitida and
  // EmitidaSemGravar go on to recording.
  if (nfce) {
    r = emitirNFCe(cod, itens, contexto, espera, pendenciaNFCe);
  } else {
    LogSat log(paths.logDir(), clock_);
    AmbienteCFe ambiente{paths,
                         fiscal.configuracao(),
                         *sat,
                         fiscal.sessao(),
                         clock_,
                         espera,
                         janelas().progresso(),
                         d,
                         log,
                         // The extract is printed from the recorded sale, after the commit.
                         nullptr,
                         venda.preparador()};
    FecharVendaCFe cfe(ambiente);
    r = cfe.FecharVenda(venda.tsVendas(), cod, itens, contexto);
  }
  resultado_ = r;
  using S = ResultadoFecharVenda::Situacao;
  if (r.situacao != S::Emitida && r.situacao != S::EmitidaSemGravar) {
    depoisDaFalha(r, total);
    return false;
  }

  // The device issued the document: from here the sale ends recorded.
  DocumentoEmitido doc{r.chave, r.nCFe, r.arquivoXml, r.xml};
  if (doc.chave.isEmpty() && !nfce) {
    // The device answered that it issued the document, but the answer could not be
    // read: ask it again for that session. Either way the sale is recorded (the
    // items have their document) and is never offered to the device again.
    if (std::optional<PendenciaCFe> p = verificarPendencia(paths)) {
      DocumentoEmitido consultado;
      if (documentoPendente(*p, consultado) == EstadoDocumento::Emitido && !consultado.chave.isEmpty())
        doc = consultado;
      else
        posto_.addLog(QStringLiteral("CFE A CONFERIR ") + cod, Decimal::fromInt(p->sessao), Decimal());
    }
  }
  // A missing file name is derived from the key, as AD<key>.xml in the sales folder, and the
  // returned file is written only when it does not exist yet.
  if (doc.arquivoXml.isEmpty() && !doc.chave.isEmpty())
    doc.arquivoXml = QDir(paths.vendasDir()).filePath(QStringLiteral("AD") + r.chave + QStringLiteral(".xml"));
  if (!doc.xml.isEmpty() && !QFile::exists(doc.arquivoXml)) substituirArquivo(doc.arquivoXml, doc.xml);
  bool gravada = false;
  // The single commit of the items, header, log line and document happens only when r.ok() answers
  // true. Otherwise, or when the commit throws, confirmarCopia ends the open transaction and
  // registrarComTentativas records the whole sale again in new transactions.
  if (r.ok()) {
    try {
      etapa(kEtapaEmitida);
      venda.tsVendas().commit();
      copia_.reset();  // committed with the sale
      gravada = true;
    } catch (const std::exception& e) {
      dados_.erros().captureSilently(QStringLiteral("Gravar venda emitida ") + cod,
                                                QString::fromUtf8(e.what()));
    }
  }
  if (!gravada) {
    // The whole sale again, in a transaction of its own.
    confirmarCopia();
    gravada = registrarComTentativas(cod, cabecalho, doc, gravados);
  }
  if (nfce) {
    // The state authorised the number: it is used whatever happens to the sale row.
    try {
      numeracao_->ConfirmarNumeroNFCe();
    } catch (const std::exception& e) {
      dados_.erros().captureSilently(QStringLiteral("Confirmar número NFC-e ") + r.nCFe, QString::fromUtf8(e.what()));
    }
    // The NFC-e pending record goes only when the sale is recorded; otherwise it stays, unless the
    // sale is kept apart below.
    if (gravada) nfce::removerPendenciaNFCe(pendenciaNFCe);
  }
  // Set whatever happened to the recording: the document exists, and the credit slip and the
  // extract use this code and document.
  emitida_ = true;
  codVendaEmitida_ = cod;
  documento_ = doc;
  venda.encerrarVenda();
  if (!gravada) {
    // Everything needed stays on disk (the record, the pending document and the
    // returned file); the next F or the next start records it. The items are
    // not offered again: they have their document.
    r.situacao = S::EmitidaSemGravar;
    resultado_ = r;
    // The pending records and the closing record are removed only when the kept file was saved;
    // otherwise they stay for recuperarFechamento.
    if (guardarNaoGravada(paths, cod, doc, cabecalho, gravados)) {
      removerPendencia(paths);
      if (nfce) nfce::removerPendenciaNFCe(pendenciaNFCe);
      desmarcar();
    }
    posto_.addLog(QStringLiteral("CFE SEM VENDA GRAVADA ") + cod, total, total - c.descontoVenda);
    d.aviso((nfce ? QStringLiteral("A NFC-e nº ") + r.nCFe + QStringLiteral(" foi emitida, mas a venda ")
                  : QStringLiteral("O CF-e nº ") + r.nCFe + QStringLiteral(" foi emitido, mas a venda ")) + cod +
                s(" não pôde ser gravada"),
            s("Ela será gravada na próxima venda ou ao reiniciar; não registre estes itens de novo"),
            QStringLiteral("Chave: ") + r.chave);
    return true;
  }
  // Recorded: nothing is left pending.
  removerPendencia(paths);
  desmarcar();
  etapa(kEtapaConfirmada);
  // Fiscal answers are sent only when the payment registered a card.
  if (cartaoRegistrado_) {
    enviarRespostasFiscaisDaVenda(fiscal, paths, dados_.bdGerente(), janelas().progresso(), cod, doc.chave, doc.nCFe,
                                  doc.xml, nfce ? QStringLiteral("Falha ao enviar resposta fiscal")
                                                : QStringLiteral("Falha ao enviar esposta fiscal"));
  }
  return true;
}

// Settles a note a closing left pending. A sale already recorded with that key only needs its
// number confirmed and the pending record removed. Otherwise a transport is built to ask the
// state, unless the note is already marked authorised. Answers true when the sale is recorded or
// kept apart, and false when the note was not authorised or its state is unknown.
bool FechamentoVenda::recuperarNFCe(const nfce::PendenciaNFCe& p, const std::optional<ColunasCabecalho>& cab,
                                    const std::vector<ItemGravado>& itens) {
  using E = nfce::NotaPendenteResolvida::Estado;
  const Paths& paths = dados_.paths();
  const QString arquivo = nfce::arquivoPendenciaNFCe(paths.dataDir());
  auto confirmarNumero = [&] {
    // Only a key that nfce::chaveNFCe accepts gives a series and number to confirm.
    if (!nfce::chaveNFCe(p.chave)) return;
    try {
      nfce::confirmarNumeroAutorizado(dados_.bdGerente(), nfce::serieDaChave(p.chave), nfce::numeroDaChave(p.chave));
    } catch (const std::exception& e) {
      dados_.erros().captureSilently(QStringLiteral("Confirmar número NFC-e ") + p.numero, QString::fromUtf8(e.what()));
    }
  };
  bool gravada = false;
  {
    fb::Transaction tx(dados_.bdGerente());
    fb::Statement q(tx, QStringLiteral("select COD from TBVENDAS where COD = :COD and CHAVE_DOC = :C"));
    q.set(QStringLiteral("COD"), p.codVenda).set(QStringLiteral("C"), p.chave);
    gravada = q.first().has_value();
  }
  if (gravada) {
    // Committed before the stop: only the number and the record were left.
    confirmarNumero();
    nfce::removerPendenciaNFCe(arquivo);
    posto_.addLog(QStringLiteral("NFCE JA GRAVADA ") + p.codVenda, Decimal(), Decimal());
    return true;
  }

  std::unique_ptr<nfce::TransporteNFCe> transporte;
  // A note marked authorised needs no query. A transport that cannot be built leaves the pointer
  // empty, so resolverNotaPendente gets nullptr.
  if (!p.autorizada) {
    try {
      transporte = nfce::criarTransporteNFCe(
          nfce::ConfigurarNFCe(paths, fiscal_.configuracao(), clock_.today()).transporte, fiscal_.integrador());
    } catch (const std::exception& e) {
      dados_.erros().captureSilently(QStringLiteral("Consultar NFC-e ") + p.chave, QString::fromUtf8(e.what()));
    }
  }
  const nfce::NotaPendenteResolvida r = nfce::resolverNotaPendente(p, transporte.get());
  switch (r.estado) {
    case E::Autorizada: {
      confirmarNumero();
      DocumentoEmitido doc{p.chave, p.numero, r.arquivoXml, r.xml};
      if (registrarComTentativas(p.codVenda, cab, doc, itens)) {
        nfce::removerPendenciaNFCe(arquivo);
        posto_.addLog(QStringLiteral("NFCE GRAVADA NO INICIO ") + p.codVenda, Decimal(), Decimal());
        dialogs_.aviso(QStringLiteral("A venda ") + p.codVenda + QStringLiteral(" foi gravada ao reiniciar"),
                       QStringLiteral("NFC-e nº ") + p.numero + s(" autorizada antes da interrupção"),
                       QStringLiteral("Chave: ") + p.chave);
        return true;
      }
      // Kept apart: the next closing or start records it.
      if (guardarNaoGravada(paths, p.codVenda, doc, cab, itens)) nfce::removerPendenciaNFCe(arquivo);
      posto_.addLog(QStringLiteral("NFCE SEM VENDA GRAVADA ") + p.codVenda, Decimal(), Decimal());
      dialogs_.aviso(QStringLiteral("A NFC-e nº ") + p.numero + QStringLiteral(" foi emitida, mas a venda ") + p.codVenda +
                         s(" ainda não pôde ser gravada"),
                     s("Ela será gravada na próxima venda ou ao reiniciar; não registre aqueles itens de novo"),
                     QStringLiteral("Chave: ") + p.chave);
      return true;
    }
    case E::NaoAutorizada:
      // The state never had it: the sale is undone like any other that was not issued.
      nfce::removerPendenciaNFCe(arquivo);
      posto_.addLog(QStringLiteral("NFCE NAO EMITIDA ") + p.codVenda, Decimal(), Decimal());
      return false;
    case E::Desconhecida: {
      dados_.erros().captureSilently(QStringLiteral("Consultar NFC-e ") + p.chave, r.motivo);
      const QStringList linhas = p.aviso();
      dialogs_.aviso(linhas.value(0), linhas.value(1), linhas.value(2));
      // The pending record is archived under the key rather than removed, so this warning is shown
      // once.
      nfce::arquivarPendenciaNFCe(arquivo, p.chave);
      posto_.addLog(QStringLiteral("NFCE A CONFERIR ") + p.codVenda, Decimal(), Decimal());
      return false;
    }
  }
  return false;
}

ResultadoFecharVenda FechamentoVenda::emitirNFCe(const QString& cod, const std::vector<ItemVenda>& itens,
                                                 const CFeContexto& contexto, Waiter& espera,
                                                 const QString& pendencia) {
  const Paths& paths = dados_.paths();
  const FiscalSettings& config = fiscal_.configuracao();
  // Set up again for each note; a setup warning is shown but does not stop the issue.
  nfce::PreparoNFCe prep = nfce::ConfigurarNFCe(paths, config, clock_.today());
  if (prep.aviso) dialogs_.aviso(prep.aviso->linha1, prep.aviso->linha2);
  const std::unique_ptr<nfce::TransporteNFCe> viaSefaz = nfce::criarTransporteNFCe(prep.transporte, fiscal_.integrador());
  nfce::TransporteNFCe& transporte = *viaSefaz;
  // One numbering for the program's life: it holds the number drawn until the state answers.
  const int serie = nfce::configDe(config).serie;
  // Replaced only when the configured series changes; from then on, numbers are drawn from the new
  // series.
  if (!numeracao_ || numeracao_->serie() != serie)
    numeracao_ = std::make_unique<nfce::NumeracaoNFCe>(dados_.bdGerente(), serie);
  nfce::FecharVendaNFCe emissor(nfce::AmbienteNFCe{config, *numeracao_, transporte,
                                                   prep.certificado ? &*prep.certificado : nullptr,
                                                   prep.erroCertificado, clock_, espera, janelas().progresso(),
                                                   dialogs_, paths.vendasDir(), {},
                                                   QStringLiteral("Ventara " VENTARA_VERSION), pendencia});
  return emissor.FecharVenda(venda_.tsVendas(), cod, itens, contexto);
}

// Prints from the committed XML column, falling back to the document kept from the closing, and
// prints nothing when both are empty. An NFC-e prints a DANFE; a CF-e prints an extract from an
// answer built here as valid with code 6000. Printing errors are caught, logged and shown.
void FechamentoVenda::imprimirExtrato(const QString& cod) {
  // What was committed is what is printed; the document as returned when the
  // sale could not be read back (or not recorded).
  SatRetorno venda;
  try {
    fb::Statement& q = dados_.preparado(QStringLiteral("select XML from TBVENDAS where COD = :COD"));
    q.set(QStringLiteral("COD"), cod);
    // The column is a binary blob: its bytes are the document as the device returned it.
    if (std::optional<fb::Row> r = q.first()) venda.documento = r->text(QStringLiteral("XML")).toLatin1();
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Extrato ") + cod, QString::fromUtf8(e.what()));
  }
  if (venda.documento.isEmpty()) venda.documento = documento_.xml;
  if (venda.documento.isEmpty()) return;
  if (fiscal_.configuracao().nfce.Habilitar) {
    etapa(kEtapaExtrato);
    try {
      janelas().imprimirDanfe(venda.documento);
    } catch (const std::exception& e) {
      dados_.erros().captureSilently(QStringLiteral("DANFE ") + cod, QString::fromUtf8(e.what()));
      dialogs_.aviso(QStringLiteral("Erro ao imprimir o DANFE"), QString::fromUtf8(e.what()));
    }
    return;
  }
  venda.valido = true;
  venda.codigo = 6000;
  etapa(kEtapaExtrato);
  try {
    janelas().imprimirExtrato(venda);
  } catch (const std::exception& e) {
    // The sale is recorded: a printing failure only says so.
    dados_.erros().captureSilently(QStringLiteral("Extrato ") + cod, QString::fromUtf8(e.what()));
    dialogs_.aviso(QStringLiteral("Erro ao imprimir o extrato"), QString::fromUtf8(e.what()));
  }
}

// The document was not issued (or not recorded): nothing of the sale stays in
// the database, and the items are entered again as a new sale, so that the
// table, the list and the totals agree and F can issue it.
void FechamentoVenda::depoisDaFalha(const ResultadoFecharVenda& r, Decimal total) {
  // Order matters. confirmarCopia ends the sale's transaction first; the attempt is logged;
  // avisarCartoesDaVendaExcluida runs before the rows are deleted; and the record is removed only
  // when the deletion succeeded. With items still in the table, restauraritens2 enters them again
  // and reconstruida_ holds its answer; with none, the sale is simply ended.
  Caixa& c = caixa_;
  Venda& venda = venda_;
  const QString cod = c.codVenda;
  // The sale's records are deleted next in any case.
  confirmarCopia();
  // The attempt stays in the operation log, as every closing's.
  posto_.addLog(QStringLiteral("VENDA FINALIZADA ") + cod, total, total - c.descontoVenda);
  avisarCartoesDaVendaExcluida(dados_.bdGerente(), dialogs_, cod);
  if (excluirDadosVenda(cod)) desmarcar();
  (void)r;
  if (posto_.tabelaItens().count() > 0) {
    reconstruida_ = venda.restauraritens2();
  } else {
    venda.encerrarVenda();
  }
}

}  // namespace ventara
