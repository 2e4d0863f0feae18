#pragma once
// The fiscal device as the terminal sees it: the published SAT commands, each
// with the session number and the activation code, answering a SatRetorno.
// A SAT unit is reached through its library (SatClient); the MFE goes through
// the Integrador behind the same interface.
#include <QByteArray>
#include <QString>

#include "fiscal/cfe/SatRetorno.h"

namespace ventara {

class SatDevice {
 public:
  virtual ~SatDevice() = default;

  virtual SatRetorno AtivarSAT(int sessao, int subComando, const QString& codigoAtivacao,
                               const QString& cnpj, int cUF) = 0;
  virtual SatRetorno ComunicarCertificadoICPBRASIL(int sessao, const QString& codigoAtivacao,
                                                   const QString& certificado) = 0;
  virtual SatRetorno EnviarDadosVenda(int sessao, const QString& codigoAtivacao,
                                      const QByteArray& dadosVenda) = 0;
  // `chave`: "CFe" + the 44 digits of the sale to cancel.
  virtual SatRetorno CancelarUltimaVenda(int sessao, const QString& codigoAtivacao, const QString& chave,
                                         const QByteArray& dadosCancelamento) = 0;
  virtual SatRetorno ConsultarSAT(int sessao) = 0;
  virtual SatRetorno TesteFimAFim(int sessao, const QString& codigoAtivacao,
                                  const QByteArray& dadosVenda) = 0;
  virtual SatRetorno ConsultarStatusOperacional(int sessao, const QString& codigoAtivacao) = 0;
  virtual SatRetorno ConsultarNumeroSessao(int sessao, const QString& codigoAtivacao,
                                           int sessaoConsultada) = 0;
  virtual SatRetorno ConfigurarInterfaceDeRede(int sessao, const QString& codigoAtivacao,
                                               const QByteArray& dadosConfiguracao) = 0;
  // `cnpjValue`: software-house CNPJ followed by the taxpayer's (28 digits).
  virtual SatRetorno AssociarAssinatura(int sessao, const QString& codigoAtivacao, const QString& cnpjValue,
                                        const QString& assinaturaCNPJs) = 0;
  virtual SatRetorno AtualizarSoftwareSAT(int sessao, const QString& codigoAtivacao) = 0;
  // The log comes decoded in `documento`.
  virtual SatRetorno ExtrairLogs(int sessao, const QString& codigoAtivacao) = 0;
  virtual SatRetorno BloquearSAT(int sessao, const QString& codigoAtivacao) = 0;
  virtual SatRetorno DesbloquearSAT(int sessao, const QString& codigoAtivacao) = 0;
  // opcao 1: `codigoAtivacao` is the current code; 2: it is the emergency code.
  virtual SatRetorno TrocarCodigoDeAtivacao(int sessao, const QString& codigoAtivacao, int opcao,
                                            const QString& novoCodigo, const QString& confNovoCodigo) = 0;
};

}  // namespace ventara
