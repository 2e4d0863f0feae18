// The exported C functions of the emulated unit, with the names and parameters of
// the published SAT library interface (cdecl here; the Windows libraries use
// __stdcall). The returned text stays valid until the next call on the same thread.
#include <string>

#include "Emulador.h"

#define SATEMU_API extern "C" __attribute__((visibility("default")))

namespace {
thread_local std::string tResposta;

char* devolver(std::string s) {
  tResposta = std::move(s);
  return tResposta.data();
}
}  // namespace

SATEMU_API char* AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao,
                           const char* CNPJ, int cUF) {
  return devolver(satemu::ativarSAT(numeroSessao, subComando, codigoDeAtivacao, CNPJ, cUF));
}

SATEMU_API char* ComunicarCertificadoICPBRASIL(int numeroSessao, const char* codigoDeAtivacao,
                                               const char* certificado) {
  return devolver(satemu::comunicarCertificado(numeroSessao, codigoDeAtivacao, certificado));
}

SATEMU_API char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
  return devolver(satemu::enviarDadosVenda(numeroSessao, codigoDeAtivacao, dadosVenda));
}

SATEMU_API char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                     const char* dadosCancelamento) {
  return devolver(satemu::cancelarUltimaVenda(numeroSessao, codigoDeAtivacao, chave, dadosCancelamento));
}

SATEMU_API char* ConsultarSAT(int numeroSessao) { return devolver(satemu::consultarSAT(numeroSessao)); }

SATEMU_API char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
  return devolver(satemu::testeFimAFim(numeroSessao, codigoDeAtivacao, dadosVenda));
}

SATEMU_API char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao) {
  return devolver(satemu::consultarStatusOperacional(numeroSessao, codigoDeAtivacao));
}

SATEMU_API char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao) {
  return devolver(satemu::consultarNumeroSessao(numeroSessao, codigoDeAtivacao, cNumeroDeSessao));
}

SATEMU_API char* ConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigoDeAtivacao) {
  return devolver(satemu::consultarUltimaSessaoFiscal(numeroSessao, codigoDeAtivacao));
}

SATEMU_API char* ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                           const char* dadosConfiguracao) {
  return devolver(satemu::configurarInterfaceDeRede(numeroSessao, codigoDeAtivacao, dadosConfiguracao));
}

SATEMU_API char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                    const char* assinaturaCNPJs) {
  return devolver(satemu::associarAssinatura(numeroSessao, codigoDeAtivacao, CNPJvalue, assinaturaCNPJs));
}

SATEMU_API char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return devolver(satemu::atualizarSoftwareSAT(numeroSessao, codigoDeAtivacao));
}

SATEMU_API char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao) {
  return devolver(satemu::extrairLogs(numeroSessao, codigoDeAtivacao));
}

SATEMU_API char* BloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return devolver(satemu::bloquearSAT(numeroSessao, codigoDeAtivacao));
}

SATEMU_API char* DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return devolver(satemu::desbloquearSAT(numeroSessao, codigoDeAtivacao));
}

SATEMU_API char* TrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacao, int opcao,
                                        const char* novoCodigo, const char* confNovoCodigo) {
  return devolver(satemu::trocarCodigoDeAtivacao(numeroSessao, codigoDeAtivacao, opcao, novoCodigo,
                                                 confNovoCodigo));
}
