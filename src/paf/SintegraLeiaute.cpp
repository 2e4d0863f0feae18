#include "paf/SintegraLeiaute.h"

#include "common/Text.h"

#include <cstring>
#include <stdexcept>

namespace ventara {

namespace {
using T = TipoCampoFixo;
constexpr CampoSintegra N(const char* n, int w, int d = 0) { return {n, T::Numero, w, d}; }
constexpr CampoSintegra X(const char* n, int w) { return {n, T::Texto, w, 0}; }
constexpr CampoSintegra D(const char* n) { return {n, T::Data, 8, 0}; }
}  // namespace

const std::vector<RegistroSintegra>& leiauteSintegra() {
  static const std::vector<RegistroSintegra> t = {
      {"10", {N("CNPJ", 14), X("IE", 14), X("NOME_CONTRIBUINTE", 35), X("MUNICIPIO", 30), X("UF", 2), N("FAX", 10),
              D("DATA_INICIAL"), D("DATA_FINAL"), X("COD_CONVENIO", 1), X("COD_NATUREZA", 1), X("COD_FINALIDADE", 1)}},
      {"11", {X("LOGRADOURO", 34), N("NUMERO", 5), X("COMPLEMENTO", 22), X("BAIRRO", 15), N("CEP", 8),
              X("CONTATO", 28), N("TELEFONE", 12)}},
      {"50", {N("CNPJ", 14), X("IE", 14), D("DATA"), X("UF", 2), N("MODELO", 2), X("SERIE", 3), N("NUMERO", 6),
              N("CFOP", 4), X("EMITENTE", 1), N("VALOR_TOTAL", 13, 2), N("BASE_ICMS", 13, 2), N("VALOR_ICMS", 13, 2),
              N("ISENTA", 13, 2), N("OUTRAS", 13, 2), N("ALIQUOTA", 4, 2), X("SITUACAO", 1)}},
      {"54", {N("CNPJ", 14), N("MODELO", 2), X("SERIE", 3), N("NUMERO", 6), N("CFOP", 4), X("CST", 3),
              N("NUMERO_ITEM", 3), X("CODIGO_PRODUTO", 14), N("QUANTIDADE", 11, 3), N("VALOR_PRODUTO", 12, 2),
              N("DESCONTO", 12, 2), N("BASE_ICMS", 12, 2), N("BASE_ICMS_ST", 12, 2), N("VALOR_IPI", 12, 2),
              N("ALIQUOTA", 4, 2)}},
      {"60M", {D("DATA"), X("NUMERO_SERIE", 20), N("NUMERO_ORDEM", 3), X("MODELO", 2), N("COO_INICIAL", 6),
               N("COO_FINAL", 6), N("CRZ", 6), N("CRO", 3), N("VENDA_BRUTA", 16, 2), N("GT_FINAL", 16, 2)}},
      {"60A", {D("DATA"), X("NUMERO_SERIE", 20), X("ALIQUOTA", 4), N("VALOR", 12, 2)}},
      {"60D", {D("DATA"), X("NUMERO_SERIE", 20), X("CODIGO_PRODUTO", 14), N("QUANTIDADE", 13, 3),
               N("VALOR", 16, 2), N("BASE_ICMS", 16, 2), X("ALIQUOTA", 4), N("VALOR_ICMS", 13, 2)}},
  };
  return t;
}

const RegistroSintegra* registroSintegra(QStringView tipo) {
  for (const RegistroSintegra& r : leiauteSintegra())
    if (tipo == QLatin1String(r.tipo)) return &r;
  return nullptr;
}

const RegistroSintegra* registroSintegra(const char* tipo) {
  for (const RegistroSintegra& r : leiauteSintegra())
    if (std::strcmp(tipo, r.tipo) == 0) return &r;
  return nullptr;
}

void EscritorSintegra::formatar(QByteArray& out, const RegistroSintegra& r, std::span<const ValorCampo> valores) {
  if (valores.size() != r.campos.size())
    throw std::logic_error(std::string("registro ") + r.tipo + ": quantidade de campos errada");
  const qsizetype inicio = out.size();
  out += r.tipo;
  for (size_t i = 0; i < valores.size(); ++i)
    acrescentarCampoFixo(out, r.tipo, r.campos[i], valores[i], TextoFixo::AsciiAparado);
  const qsizetype largura = out.size() - inicio;
  if (largura > kLarguraSintegra) throw std::logic_error(std::string("registro ") + r.tipo + " longo demais");
  out.append(kLarguraSintegra - largura, ' ');
}

QString EscritorSintegra::formatar(const RegistroSintegra& r, std::span<const ValorCampo> valores) {
  QByteArray b;
  formatar(b, r, valores);
  return QString::fromLatin1(b);  // printable ASCII only
}

void EscritorSintegra::registro(const RegistroSintegra& r, std::span<const ValorCampo> valores) {
  saida_.linhaNoLugar([&](QByteArray& out) { formatar(out, r, valores); });
  ++total_;
  const char* tipo = r.tipo;
  if (tipo[0] == '5' && tipo[1] == '0') ++n50_;
  else if (tipo[0] == '5' && tipo[1] == '4') ++n54_;
  else if (tipo[0] == '6' && tipo[1] == '0') ++n60_;
}

void EscritorSintegra::registro(const char* tipo, std::initializer_list<ValorCampo> valores) {
  const RegistroSintegra* r = registroSintegra(tipo);
  if (!r) throw std::logic_error(std::string("registro desconhecido ") + tipo);
  registro(*r, std::span<const ValorCampo>(valores.begin(), valores.size()));
}

qint64 EscritorSintegra::quantidade(const QString& tipo) const {
  if (tipo == QLatin1String("50")) return n50_;
  if (tipo == QLatin1String("54")) return n54_;
  if (tipo == QLatin1String("60")) return n60_;
  return total_;
}

void EscritorSintegra::encerrar(const QString& cnpj, const QString& ie) {
  std::vector<std::pair<QString, qint64>> pares;
  if (n50_) pares.emplace_back(QStringLiteral("50"), n50_);
  if (n54_) pares.emplace_back(QStringLiteral("54"), n54_);
  if (n60_) pares.emplace_back(QStringLiteral("60"), n60_);
  constexpr int kPorLinha = 9;
  // "99" goes last; its count includes the type 90 lines themselves.
  const qint64 linhas90 = (qint64(pares.size()) + 1 + kPorLinha - 1) / kPorLinha;
  pares.emplace_back(QStringLiteral("99"), total_ + linhas90);
  static const RegistroSintegra cabeca{"90", {N("CNPJ", 14), X("IE", 14)}};
  for (qint64 l = 0; l < linhas90; ++l) {
    const ValorCampo v[] = {cnpj, ie};
    QString linha = formatar(cabeca, v).left(30);
    for (qsizetype k = l * kPorLinha; k < qsizetype(pares.size()) && k < (l + 1) * kPorLinha; ++k) {
      const auto& [tipo, n] = pares[size_t(k)];
      const QString q = QString::number(n);
      if (q.size() > 8) throw ErroArquivoPaf(QStringLiteral("Registro 90: total de registros grande demais"));
      linha += tipo + q.rightJustified(8, u'0');
    }
    linha = linha.leftJustified(kLarguraSintegra - 1, u' ') + QString::number(linhas90);
    saida_.linha(linha);
  }
  total_ += linhas90;
}

}  // namespace ventara
