#pragma once
// The emulated SAT unit: one per process, its state in a folder
// (SATEMU_HOME, else $HOME/.local/share/satemu). Every command is answered
// as a "|"-separated line, as the published C functions return it.
#include <string>

namespace satemu {

std::string ativarSAT(int sessao, int subComando, const char* codigo, const char* cnpj, int cUF);
std::string comunicarCertificado(int sessao, const char* codigo, const char* certificado);
std::string enviarDadosVenda(int sessao, const char* codigo, const char* dados);
std::string cancelarUltimaVenda(int sessao, const char* codigo, const char* chave, const char* dados);
std::string consultarSAT(int sessao);
std::string testeFimAFim(int sessao, const char* codigo, const char* dados);
std::string consultarStatusOperacional(int sessao, const char* codigo);
std::string consultarNumeroSessao(int sessao, const char* codigo, int sessaoConsultada);
std::string consultarUltimaSessaoFiscal(int sessao, const char* codigo);
std::string configurarInterfaceDeRede(int sessao, const char* codigo, const char* dados);
std::string associarAssinatura(int sessao, const char* codigo, const char* cnpjValue, const char* assinatura);
std::string atualizarSoftwareSAT(int sessao, const char* codigo);
std::string extrairLogs(int sessao, const char* codigo);
std::string bloquearSAT(int sessao, const char* codigo);
std::string desbloquearSAT(int sessao, const char* codigo);
std::string trocarCodigoDeAtivacao(int sessao, const char* codigo, int opcao, const char* novo,
                                   const char* confirmacao);

}  // namespace satemu
