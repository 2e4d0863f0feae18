#pragma once
// The MFE of Ceará reached through the state Integrador (component "MF-e"): the
// same commands and answer lines as a SAT unit, carried by request and answer files.
// An exchange that fails (no answer within the time-out, an unreadable answer, a
// refusal by the Integrador) answers codigo 0, valido false, with the reason in `erro`;
// a time-out also sets `tempoEsgotado`.
#include "fiscal/cfe/SatDevice.h"
#include "fiscal/integrador/IntegradorCliente.h"

namespace ventara {

class MfeIntegrador final : public SatDevice {
 public:
  explicit MfeIntegrador(integrador::Cliente& cliente) : cliente_(cliente) {}

  integrador::Cliente& cliente() { return cliente_; }

  SatRetorno AtivarSAT(int sessao, int subComando, const QString& codigoAtivacao, const QString& cnpj,
                       int cUF) override;
  SatRetorno ComunicarCertificadoICPBRASIL(int sessao, const QString& codigoAtivacao,
                                           const QString& certificado) override;
  SatRetorno EnviarDadosVenda(int sessao, const QString& codigoAtivacao, const QByteArray& dadosVenda) override;
  SatRetorno CancelarUltimaVenda(int sessao, const QString& codigoAtivacao, const QString& chave,
                                 const QByteArray& dadosCancelamento) override;
  SatRetorno ConsultarSAT(int sessao) override;
  SatRetorno TesteFimAFim(int sessao, const QString& codigoAtivacao, const QByteArray& dadosVenda) override;
  SatRetorno ConsultarStatusOperacional(int sessao, const QString& codigoAtivacao) override;
  SatRetorno ConsultarNumeroSessao(int sessao, const QString& codigoAtivacao, int sessaoConsultada) override;
  SatRetorno ConfigurarInterfaceDeRede(int sessao, const QString& codigoAtivacao,
                                       const QByteArray& dadosConfiguracao) override;
  SatRetorno AssociarAssinatura(int sessao, const QString& codigoAtivacao, const QString& cnpjValue,
                                const QString& assinaturaCNPJs) override;
  SatRetorno AtualizarSoftwareSAT(int sessao, const QString& codigoAtivacao) override;
  SatRetorno ExtrairLogs(int sessao, const QString& codigoAtivacao) override;
  SatRetorno BloquearSAT(int sessao, const QString& codigoAtivacao) override;
  SatRetorno DesbloquearSAT(int sessao, const QString& codigoAtivacao) override;
  SatRetorno TrocarCodigoDeAtivacao(int sessao, const QString& codigoAtivacao, int opcao,
                                    const QString& novoCodigo, const QString& confNovoCodigo) override;

  // The answer of an "MF-e" exchange as a device answer (also for tests).
  static SatRetorno retornoDe(const integrador::Resposta& r);

 private:
  SatRetorno chamar(const QString& metodo, int sessao, const QString* codigoAtivacao,
                    QList<integrador::Parametro> outros);

  integrador::Cliente& cliente_;
};

}  // namespace ventara
