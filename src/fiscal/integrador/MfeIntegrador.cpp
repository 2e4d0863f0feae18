/*
 * Carries each SatDevice command as an "MF-e" request through cliente_. Each request starts with
 * numeroSessao, then the optional secret codigoDeAtivacao, then the command's own parameters.
 * retornoDe turns the returned Resposta into a SatRetorno by finding the device's answer line and
 * handing it to parseRetorno. Every other outcome becomes a SatRetorno made by falha.
 */
#include "fiscal/integrador/MfeIntegrador.h"

namespace ventara {

using integrador::Parametro;

namespace {

// Puts the same text in erro and mensagem; every other field keeps its default.
SatRetorno falha(const QString& erro) {
  SatRetorno r;
  r.erro = erro;
  r.mensagem = erro;
  return r;
}

Parametro texto(const char* nome, const QString& v) { return {QString::fromLatin1(nome), v}; }
Parametro numero(const char* nome, int v) { return {QString::fromLatin1(nome), QString::number(v)}; }
// Marked cdata, so the XML payload is written verbatim inside a CDATA section.
Parametro xml(const char* nome, const QByteArray& v) { return {QString::fromLatin1(nome), QString::fromUtf8(v), true}; }

}  // namespace

// Decides in order: no answer, refused answer, then an approved answer whose line is parsed.
SatRetorno MfeIntegrador::retornoDe(const integrador::Resposta& r) {
  if (!r.recebida) {
    SatRetorno s = falha(r.erro);
    // Only the no-answer text counts as a time-out; an unreadable answer does not.
    s.tempoEsgotado = r.erro == QLatin1String(integrador::kSemResposta);
    return s;
  }
  if (!r.aprovada()) {
    const QString m = r.mensagemOperador();
    // With codigo "EE" and no message at all, this gives "Integrador: EE".
    return falha(QStringLiteral("Integrador: ") + (m.isEmpty() ? r.codigo : m));
  }
  // A field named "retorno" (any case) is preferred even when empty. An empty one then fails below
  // rather than falling back to the bare text.
  const QString linha = r.tem(QStringLiteral("retorno")) ? r.campo(QStringLiteral("retorno")) : r.texto;
  if (linha.trimmed().isEmpty()) return falha(QString::fromUtf8(integrador::kRespostaInvalida));
  // The line is trimmed and converted to UTF-8 before the SAT answer parser reads it.
  return parseRetorno(linha.trimmed().toUtf8());
}

// Parameter order is fixed: numeroSessao, then the activation code if given, then outros.
SatRetorno MfeIntegrador::chamar(const QString& metodo, int sessao, const QString* codigoAtivacao,
                                 QList<Parametro> outros) {
  integrador::Requisicao req;
  req.componente = QString::fromLatin1(integrador::kComponenteMfe);
  req.metodo = metodo;
  req.parametros.append(numero("numeroSessao", sessao));
  // Marked secret so descricao() shows "***" in place of the code.
  if (codigoAtivacao) req.parametros.append({QStringLiteral("codigoDeAtivacao"), *codigoAtivacao, false, true});
  req.parametros.append(outros);
  return retornoDe(cliente_.enviar(req));
}

SatRetorno MfeIntegrador::AtivarSAT(int sessao, int subComando, const QString& codigoAtivacao, const QString& cnpj,
                                    int cUF) {
  return chamar(QStringLiteral("AtivarSAT"), sessao, &codigoAtivacao,
                {numero("subComando", subComando), texto("CNPJ", cnpj), numero("cUF", cUF)});
}

SatRetorno MfeIntegrador::ComunicarCertificadoICPBRASIL(int sessao, const QString& codigoAtivacao,
                                                        const QString& certificado) {
  return chamar(QStringLiteral("ComunicarCertificadoICPBRASIL"), sessao, &codigoAtivacao,
                {texto("certificado", certificado)});
}

SatRetorno MfeIntegrador::EnviarDadosVenda(int sessao, const QString& codigoAtivacao, const QByteArray& dadosVenda) {
  return chamar(QStringLiteral("EnviarDadosVenda"), sessao, &codigoAtivacao, {xml("dadosVenda", dadosVenda)});
}

SatRetorno MfeIntegrador::CancelarUltimaVenda(int sessao, const QString& codigoAtivacao, const QString& chave,
                                              const QByteArray& dadosCancelamento) {
  return chamar(QStringLiteral("CancelarUltimaVenda"), sessao, &codigoAtivacao,
                {texto("chave", chave), xml("dadosCancelamento", dadosCancelamento)});
}

// The only command sent without an activation code, so its request holds just numeroSessao.
SatRetorno MfeIntegrador::ConsultarSAT(int sessao) { return chamar(QStringLiteral("ConsultarSAT"), sessao, nullptr, {}); }

SatRetorno MfeIntegrador::TesteFimAFim(int sessao, const QString& codigoAtivacao, const QByteArray& dadosVenda) {
  return chamar(QStringLiteral("TesteFimAFim"), sessao, &codigoAtivacao, {xml("dadosVenda", dadosVenda)});
}

SatRetorno MfeIntegrador::ConsultarStatusOperacional(int sessao, const QString& codigoAtivacao) {
  return chamar(QStringLiteral("ConsultarStatusOperacional"), sessao, &codigoAtivacao, {});
}

SatRetorno MfeIntegrador::ConsultarNumeroSessao(int sessao, const QString& codigoAtivacao, int sessaoConsultada) {
  return chamar(QStringLiteral("ConsultarNumeroSessao"), sessao, &codigoAtivacao,
                {numero("cNumeroDeSessao", sessaoConsultada)});
}

SatRetorno MfeIntegrador::ConfigurarInterfaceDeRede(int sessao, const QString& codigoAtivacao,
                                                    const QByteArray& dadosConfiguracao) {
  return chamar(QStringLiteral("ConfigurarInterfaceDeRede"), sessao, &codigoAtivacao,
                {xml("dadosConfiguracao", dadosConfiguracao)});
}

SatRetorno MfeIntegrador::AssociarAssinatura(int sessao, const QString& codigoAtivacao, const QString& cnpjValue,
                                             const QString& assinaturaCNPJs) {
  return chamar(QStringLiteral("AssociarAssinatura"), sessao, &codigoAtivacao,
                {texto("CNPJvalue", cnpjValue), texto("assinaturaCNPJs", assinaturaCNPJs)});
}

SatRetorno MfeIntegrador::AtualizarSoftwareSAT(int sessao, const QString& codigoAtivacao) {
  return chamar(QStringLiteral("AtualizarSoftwareSAT"), sessao, &codigoAtivacao, {});
}

SatRetorno MfeIntegrador::ExtrairLogs(int sessao, const QString& codigoAtivacao) {
  return chamar(QStringLiteral("ExtrairLogs"), sessao, &codigoAtivacao, {});
}

SatRetorno MfeIntegrador::BloquearSAT(int sessao, const QString& codigoAtivacao) {
  return chamar(QStringLiteral("BloquearSAT"), sessao, &codigoAtivacao, {});
}

SatRetorno MfeIntegrador::DesbloquearSAT(int sessao, const QString& codigoAtivacao) {
  return chamar(QStringLiteral("DesbloquearSAT"), sessao, &codigoAtivacao, {});
}

SatRetorno MfeIntegrador::TrocarCodigoDeAtivacao(int sessao, const QString& codigoAtivacao, int opcao,
                                                 const QString& novoCodigo, const QString& confNovoCodigo) {
  // Both new codes are marked secret as well; opcao is not.
  return chamar(QStringLiteral("TrocarCodigoDeAtivacao"), sessao, &codigoAtivacao,
                {numero("opcao", opcao), {QStringLiteral("novoCodigo"), novoCodigo, false, true},
                 {QStringLiteral("confNovoCodigo"), confNovoCodigo, false, true}});
}

}  // namespace ventara
