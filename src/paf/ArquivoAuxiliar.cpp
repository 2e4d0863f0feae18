#include "paf/ArquivoAuxiliar.h"

#include <QFile>
#include <QSaveFile>

namespace ventara {

namespace {
const QByteArray kCabecalho = "VENTARA-AAC 1";

QByteArray embaralhar(QByteArray bytes, const QString& chave) {
  const QByteArray k = chave.toLatin1();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = k[i % k.size()];
    if (bytes[i] != c) bytes[i] = char(bytes[i] ^ c);
  }
  return bytes;
}

struct Rotulo {
  const char* campo;
  const char* rotulo;
};
const Rotulo kRotulos[] = {
    {"NUMERO_LAUDO", "Laudo"},        {"SH_CNPJ", "CNPJ"},           {"SH_RAZAO_SOCIAL", "Razão Social"},
    {"SH_ENDERECO", "Endereço"},      {"SH_TELEFONE", "Telefone"},   {"SH_CONTATO", "Contato"},
    {"PAF_NOME", "Nome Comercial"},   {"PAF_VERSAO", "Versão"},      {"PAF_EXECUTAVEL", "Executável"},
    {"PAF_MD5", "MD5"},               {"ER_VERSAO", "Versão da ER"},
};
}  // namespace

QString ArquivoAuxiliar::valor(QStringView nome) const {
  for (const auto& [n, v] : campos)
    if (n == nome) return v;
  return {};
}

QStringList ArquivoAuxiliar::linhasIdentificacao() const {
  QStringList l;
  l << QStringLiteral("IDENTIFICAÇÃO DO PAF-ECF");
  for (const auto& [n, v] : campos) {
    QString rotulo = n;
    for (const Rotulo& r : kRotulos)
      if (n == QLatin1String(r.campo)) rotulo = QString::fromUtf8(r.rotulo);
    l << rotulo + QStringLiteral(": ") + v;
  }
  return l;
}

ArquivoAuxiliar ArquivoAuxiliar::demonstracao() {
  ArquivoAuxiliar a;
  a.campos = {{QStringLiteral("NUMERO_LAUDO"), QStringLiteral("VEN0012024")},
              {QStringLiteral("SH_CNPJ"), QStringLiteral("11444777000161")},
              {QStringLiteral("SH_RAZAO_SOCIAL"), QStringLiteral("VENTARA SISTEMAS LTDA")},
              {QStringLiteral("SH_ENDERECO"), QStringLiteral("RUA DO COMERCIO, 100 - CENTRO - FORTALEZA/CE")},
              {QStringLiteral("SH_TELEFONE"), QStringLiteral("8530000000")},
              {QStringLiteral("SH_CONTATO"), QStringLiteral("SUPORTE")},
              {QStringLiteral("PAF_NOME"), QStringLiteral("VENTARA")},
              {QStringLiteral("PAF_VERSAO"), QStringLiteral("1.01")},
              {QStringLiteral("PAF_EXECUTAVEL"), QStringLiteral("ventara")},
              {QStringLiteral("PAF_MD5"), QString()},
              {QStringLiteral("ER_VERSAO"), QStringLiteral("01.06")}};
  return a;
}

bool chaveAuxiliarValida(QStringView chave) {
  if (chave.size() != 4) return false;
  for (QChar c : chave)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QByteArray cifrarArquivoAuxiliar(const ArquivoAuxiliar& a, const QString& chave) {
  QByteArray texto = kCabecalho + '\n';
  for (const auto& [n, v] : a.campos) {
    QString valor = v;
    valor.replace(u'\n', u' ').replace(u'\r', u' ');
    texto += n.toUtf8() + '=' + valor.toUtf8() + '\n';
  }
  const QByteArray hex = embaralhar(texto, chave).toHex().toUpper();
  QByteArray out;
  for (qsizetype i = 0; i < hex.size(); i += 64) out += hex.mid(i, 64) + "\r\n";
  return out;
}

std::optional<ArquivoAuxiliar> decifrarArquivoAuxiliar(const QByteArray& conteudo, const QString& chave,
                                                      QString* erro) {
  if (!chaveAuxiliarValida(chave)) {
    if (erro) *erro = QStringLiteral("A chave do arquivo auxiliar ([PAF] ChaveArquivoAuxiliar) deve ter 4 dígitos");
    return std::nullopt;
  }
  QByteArray hex = conteudo;
  hex.replace("\r", "").replace("\n", "").replace(" ", "");
  const auto decodificado = QByteArray::fromHex(hex);
  const QByteArray texto = embaralhar(decodificado, chave);
  const QList<QByteArray> linhas = texto.split('\n');
  if (hex.isEmpty() || decodificado.size() * 2 != hex.size() || linhas.isEmpty() || linhas[0] != kCabecalho) {
    if (erro) *erro = QStringLiteral("Arquivo auxiliar ilegível (chave errada ou arquivo danificado)");
    return std::nullopt;
  }
  ArquivoAuxiliar a;
  for (qsizetype i = 1; i < linhas.size(); ++i) {
    if (linhas[i].isEmpty()) continue;
    const qsizetype eq = linhas[i].indexOf('=');
    if (eq <= 0) continue;
    a.campos.append({QString::fromUtf8(linhas[i].left(eq)), QString::fromUtf8(linhas[i].mid(eq + 1))});
  }
  return a;
}

std::optional<ArquivoAuxiliar> lerArquivoAuxiliar(const QString& caminho, const QString& chave, QString* erro) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) {
    if (erro) *erro = QStringLiteral("Arquivo auxiliar não encontrado: %1").arg(caminho);
    return std::nullopt;
  }
  return decifrarArquivoAuxiliar(f.readAll(), chave, erro);
}

bool gravarArquivoAuxiliar(const QString& caminho, const ArquivoAuxiliar& a, const QString& chave, QString* erro) {
  if (!chaveAuxiliarValida(chave)) {
    if (erro) *erro = QStringLiteral("A chave do arquivo auxiliar deve ter 4 dígitos");
    return false;
  }
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly) || f.write(cifrarArquivoAuxiliar(a, chave)) < 0 || !f.commit()) {
    if (erro) *erro = QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, f.errorString());
    return false;
  }
  return true;
}

}  // namespace ventara
