#include "paf/SpedLeiaute.h"

#include <algorithm>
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

namespace {

QString texto(const QString& s) {
  QString t = s;
  for (QChar& c : t)
    if (c == u'|' || c == u'\r' || c == u'\n') c = u' ';
  return t.trimmed();
}

QString numero(Decimal v, int decimais) {
  // Decimal holds four places: more are zeros.
  QString s = v.toString(std::min(decimais, Decimal::kScale));
  if (decimais > Decimal::kScale) s += QString(decimais - Decimal::kScale, u'0');
  s.replace(u'.', u',');
  return s;
}

QString campo(const CampoSped& c, const ValorCampo& v) {
  if (std::holds_alternative<std::monostate>(v)) return {};
  switch (c.tipo) {
    case T::Numero:
      if (const Decimal* d = std::get_if<Decimal>(&v)) return numero(*d, c.decimais);
      if (const qint64* i = std::get_if<qint64>(&v)) return numero(Decimal::fromInt(*i), c.decimais);
      break;
    case T::Data:
      if (const QDate* d = std::get_if<QDate>(&v)) return d->isValid() ? d->toString(QStringLiteral("ddMMyyyy")) : QString();
      break;
    case T::Texto:
      if (const QString* s = std::get_if<QString>(&v)) return texto(*s);
      if (const qint64* i = std::get_if<qint64>(&v)) return QString::number(*i);
      if (const Decimal* d = std::get_if<Decimal>(&v)) return numero(*d, c.decimais);
      break;
  }
  throw std::logic_error(std::string("valor de tipo errado no campo ") + c.nome);
}

}  // namespace

QString EscritorSped::formatar(const RegistroSped& r, std::span<const ValorCampo> valores) {
  if (valores.size() != r.campos.size())
    throw std::logic_error(std::string("registro ") + r.reg + ": quantidade de campos errada");
  QString linha;
  linha.reserve(128);
  linha += u'|';
  linha += QLatin1String(r.reg);
  linha += u'|';
  for (size_t i = 0; i < valores.size(); ++i) {
    linha += campo(r.campos[i], valores[i]);
    linha += u'|';
  }
  return linha;
}

void EscritorSped::contar(const char* reg) {
  const QString k = QString::fromLatin1(reg);
  auto it = indice_.constFind(k);
  if (it == indice_.constEnd()) {
    indice_.insert(k, qsizetype(contagem_.size()));
    contagem_.emplace_back(k, 1);
  } else {
    ++contagem_[size_t(*it)].second;
  }
  ++total_;
  ++noBloco_;
}

void EscritorSped::registro(const char* reg, std::initializer_list<ValorCampo> valores) {
  const RegistroSped* r = registroSped(QString::fromLatin1(reg));
  if (!r) throw std::logic_error(std::string("registro desconhecido ") + reg);
  saida_.linha(formatar(*r, std::span<const ValorCampo>(valores.begin(), valores.size())));
  contar(reg);
}

void EscritorSped::linhaPronta(const char* reg, const QString& linha) {
  saida_.linha(linha);
  contar(reg);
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
  std::vector<std::pair<QString, qint64>> tipos = contagem_;
  const qint64 n9900 = qint64(tipos.size()) + 3;
  tipos.emplace_back(QStringLiteral("9900"), n9900);
  tipos.emplace_back(QStringLiteral("9990"), 1);
  tipos.emplace_back(QStringLiteral("9999"), 1);
  for (const auto& [reg, n] : tipos) registro("9900", {reg, n});
  registro("9990", {noBloco_ + 2});
  registro("9999", {total_ + 1});
}

}  // namespace ventara
