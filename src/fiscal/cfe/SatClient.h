#pragma once
// A SAT unit reached through its library ([SAT] NomeDLL). Each command runs on a
// worker thread; when the library does not return within the time limit the
// client gives up and answers a time-out (codigo 0, tempoEsgotado, a message with
// "Timeout: M"), so a mute unit never freezes the terminal. The abandoned call
// finishes on its own; the library stays loaded until it does.
#include <QString>
#include <functional>
#include <memory>

#include "fiscal/cfe/SatDevice.h"
#include "fiscal/cfe/SatLibrary.h"

namespace ventara {

class SatClient final : public SatDevice {
 public:
  static constexpr int kTempoLimitePadraoMs = 30000;

  // Loads `biblioteca` at once; when it fails every command answers the load error.
  explicit SatClient(const QString& biblioteca, int tempoLimiteMs = kTempoLimitePadraoMs);

  bool carregada() const { return lib_ != nullptr; }
  QString erro() const { return erro_; }
  int tempoLimiteMs() const { return tempoLimiteMs_; }
  void setTempoLimiteMs(int ms) { tempoLimiteMs_ = ms; }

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

 private:
  SatRetorno chamar(const char* comando, std::function<char*(const SatLibrary&)> fn);

  std::shared_ptr<SatLibrary> lib_;
  QString erro_;
  int tempoLimiteMs_;
};

}  // namespace ventara
