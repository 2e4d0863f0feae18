#include "paf/SpedLeiaute.h"

#include "common/Text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ventara {

namespace {

using T = TipoCampoSped;
constexpr CampoSped C(const char* n) { return {n, T::Texto, 0}; }
constexpr CampoSped N(const char* n, int d) { return {n, T::Numero, d}; }
constexpr CampoSped D(const char* n) { return {n, T::Data, 0}; }

}  // namespace

const std::vector<RegistroSped>& leiauteSped() {
  static const std::vector<RegistroSped> t = {
      {"0000", {C("COD_VER"), C("COD_FIN"), D("DT_INI"), D("DT_FIN"), C("NOME"), C("CNPJ"), C("CPF"), C("UF"),
                C("IE"), C("COD_MUN"), C("IM"), C("SUFRAMA"), C("IND_PERFIL"), C("IND_ATV")}},
      {"0001", {C("IND_MOV")}},
      {"0005", {C("FANTASIA"), C("CEP"), C("END"), C("NUM"), C("COMPL"), C("BAIRRO"), C("FONE"), C("FAX"),
                C("EMAIL")}},
      {"0100", {C("NOME"), C("CPF"), C("CRC"), C("CNPJ"), C("CEP"), C("END"), C("NUM"), C("COMPL"), C("BAIRRO"),
                C("FONE"), C("FAX"), C("EMAIL"), C("COD_MUN")}},
      {"0150", {C("COD_PART"), C("NOME"), C("COD_PAIS"), C("CNPJ"), C("CPF"), C("IE"), C("COD_MUN"), C("SUFRAMA"),
                C("END"), C("NUM"), C("COMPL"), C("BAIRRO")}},
      {"0190", {C("UNID"), C("DESCR")}},
      {"0200", {C("COD_ITEM"), C("DESCR_ITEM"), C("COD_BARRA"), C("COD_ANT_ITEM"), C("UNID_INV"), C("TIPO_ITEM"),
                C("COD_NCM"), C("EX_IPI"), C("COD_GEN"), C("COD_LST"), N("ALIQ_ICMS", 2)}},
      {"0990", {C("QTD_LIN_0")}},
      {"C001", {C("IND_MOV")}},
      {"C400", {C("COD_MOD"), C("ECF_MOD"), C("ECF_FAB"), C("ECF_CX")}},
      {"C405", {D("DT_DOC"), C("CRO"), C("CRZ"), C("NUM_COO_FIN"), N("GT_FIN", 2), N("VL_BRT", 2)}},
      {"C420", {C("COD_TOT_PAR"), N("VLR_ACUM_TOT", 2), C("NR_TOT"), C("DESCR_NR_TOT")}},
      {"C425", {C("COD_ITEM"), N("QTD", 3), C("UNID"), N("VL_ITEM", 2), N("VL_PIS", 2), N("VL_COFINS", 2)}},
      {"C460", {C("COD_MOD"), C("COD_SIT"), C("NUM_DOC"), D("DT_DOC"), N("VL_DOC", 2), N("VL_PIS", 2),
                N("VL_COFINS", 2), C("CPF_CNPJ"), C("NOM_ADQ")}},
      {"C470", {C("COD_ITEM"), N("QTD", 3), N("QTD_CANC", 3), C("UNID"), N("VL_ITEM", 2), C("CST_ICMS"), C("CFOP"),
                N("ALIQ_ICMS", 2), N("VL_PIS", 2), N("VL_COFINS", 2)}},
      {"C490", {C("CST_ICMS"), C("CFOP"), N("ALIQ_ICMS", 2), N("VL_OPR", 2), N("VL_BC_ICMS", 2), N("VL_ICMS", 2),
                C("COD_OBS")}},
      {"C990", {C("QTD_LIN_C")}},
      {"H001", {C("IND_MOV")}},
      {"H005", {D("DT_INV"), N("VL_INV", 2)}},
      {"H010", {C("COD_ITEM"), C("UNID"), N("QTD", 3), N("VL_UNIT", 6), N("VL_ITEM", 2), C("IND_PROP"),
                C("COD_PART"), C("TXT_COMPL"), C("COD_CTA")}},
      {"H990", {C("QTD_LIN_H")}},
      {"9001", {C("IND_MOV")}},
      {"9900", {C("REG_BLC"), C("QTD_REG_BLC")}},
      {"9990", {C("QTD_LIN_9")}},
      {"9999", {C("QTD_LIN")}},
  };
  return t;
}

const RegistroSped* registroSped(QStringView reg) {
  for (const RegistroSped& r : leiauteSped())
    if (reg == QLatin1String(r.reg)) return &r;
  return nullptr;
}

const RegistroSped* registroSped(const char* reg) {
  for (const RegistroSped& r : leiauteSped())
    if (std::strcmp(reg, r.reg) == 0) return &r;
  return nullptr;
}

namespace {

bool branco(char16_t u) { return QChar::isSpace(u) || u == u'|'; }

// A text field: a pipe or a line break becomes a blank, then the text is
// trimmed (the blanks they became included).
void texto(QByteArray& out, QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && branco(s[b].unicode())) ++b;
  while (e > b && branco(s[e - 1].unicode())) --e;
  for (qsizetype i = b; i < e; ++i) {
    const char16_t u = s[i].unicode();
    if (u == u'|' || u == u'\r' || u == u'\n') out += ' ';
    else if (u < 0x80) out += char(u);
    else acrescentarWin1252(out, s.mid(i, 1));
  }
}

void campo(QByteArray& out, const CampoSped& c, const ValorCampo& v) {
  if (std::holds_alternative<std::monostate>(v)) return;
  switch (c.tipo) {
    case T::Numero:
      if (const Decimal* d = std::get_if<Decimal>(&v)) return acrescentarDecimal(out, *d, c.decimais, ',');
      if (const qint64* i = std::get_if<qint64>(&v))
        return acrescentarDecimal(out, Decimal::fromInt(*i), c.decimais, ',');
      break;
    case T::Data:
      if (const QDate* d = std::get_if<QDate>(&v)) return acrescentarData(out, *d, false);
      break;
    case T::Texto:
      if (const QString* s = std::get_if<QString>(&v)) return texto(out, *s);
      if (const qint64* i = std::get_if<qint64>(&v)) return acrescentarInteiro(out, *i);
      if (const Decimal* d = std::get_if<Decimal>(&v)) return acrescentarDecimal(out, *d, c.decimais, ',');
      break;
  }
  throw std::logic_error(std::string("valor de tipo errado no campo ") + c.nome);
}

}  // namespace

void EscritorSped::formatar(QByteArray& out, const RegistroSped& r, std::span<const ValorCampo> valores) {
  if (valores.size() != r.campos.size())
    throw std::logic_error(std::string("registro ") + r.reg + ": quantidade de campos errada");
  out += '|';
  out += r.reg;
  out += '|';
  for (size_t i = 0; i < valores.size(); ++i) {
    campo(out, r.campos[i], valores[i]);
    out += '|';
  }
}

QString EscritorSped::formatar(const RegistroSped& r, std::span<const ValorCampo> valores) {
  QByteArray b;
  formatar(b, r, valores);
  return fromWin1252(b);
}

void EscritorSped::contar(const RegistroSped& r, qint64 quantidade) {
  const auto& t = leiauteSped();
  if (&r < t.data() || &r >= t.data() + t.size())
    throw std::logic_error(std::string("registro fora do leiaute ") + r.reg);
  const size_t k = size_t(&r - t.data());
  if (contagem_.empty()) contagem_.assign(t.size(), 0);
  if (contagem_[k] == 0) ordem_.push_back(k);
  contagem_[k] += quantidade;
  total_ += quantidade;
  noBloco_ += quantidade;
}

void EscritorSped::registro(const RegistroSped& r, std::span<const ValorCampo> valores) {
  saida_.linhaNoLugar([&](QByteArray& out) { formatar(out, r, valores); });
  contar(r);
}

void EscritorSped::registro(const char* reg, std::initializer_list<ValorCampo> valores) {
  const RegistroSped* r = registroSped(reg);
  if (!r) throw std::logic_error(std::string("registro desconhecido ") + reg);
  registro(*r, std::span<const ValorCampo>(valores.begin(), valores.size()));
}

void EscritorSped::linhasProntas(const RegistroSped& r, QByteArrayView bytes, qint64 quantidade) {
  saida_.linhasProntas(bytes, quantidade);
  if (quantidade > 0) contar(r, quantidade);
}

void EscritorSped::abrirBloco(char bloco, bool comDados) {
  // Block 0 begins with the file's opening record 0000.
  noBloco_ = bloco == '0' ? total_ : 0;
  const std::string reg = std::string(1, bloco) + "001";
  registro(reg.c_str(), {QString::fromLatin1(comDados ? "0" : "1")});
}

void EscritorSped::fecharBloco(char bloco) {
  const std::string reg = std::string(1, bloco) + "990";
  registro(reg.c_str(), {noBloco_ + 1});
}

void EscritorSped::encerrar() {
  abrirBloco('9', true);
  // 9900 lines: every type so far, plus 9900, 9990 and 9999 themselves.
  const auto& t = leiauteSped();
  std::vector<std::pair<QString, qint64>> tipos;
  for (size_t k : ordem_) tipos.emplace_back(QString::fromLatin1(t[k].reg), contagem_[k]);
  const qint64 n9900 = qint64(tipos.size()) + 3;
  tipos.emplace_back(QStringLiteral("9900"), n9900);
  tipos.emplace_back(QStringLiteral("9990"), 1);
  tipos.emplace_back(QStringLiteral("9999"), 1);
  for (const auto& [reg, n] : tipos) registro("9900", {reg, n});
  registro("9990", {noBloco_ + 2});
  registro("9999", {total_ + 1});
}

}  // namespace ventara
