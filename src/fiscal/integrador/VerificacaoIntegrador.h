#pragma once
// The installation checks of the Integrador ("MFE Enviar Pagamento", "Verificar Status
// Validador", "Enviar Status Pagamento", "Resposta Fiscal"): fixed requests sent to the
// Integrador of the folders and time-out of the settings at the moment of each request,
// and the answer as the Integrador gave it. The test keys are settings of their own
// ([MFE] ChaveValidadorTeste, ChaveRequisicaoTeste; the published test values by
// default), never in an answer; the CNPJ is the issuer's.
#include <QString>
#include <functional>

#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"

namespace ventara {

inline constexpr const char* kChaveValidadorTeste = "25CFE38D-3B92-46C0-91CA-CFF751A82D3D";
inline constexpr const char* kChaveRequisicaoTeste = "26359854-5698-1365-9856-965478231456";

namespace integrador {

// What a check gives the operator: the message's title and the Integrador's answer
// (its code and message, then the method's fields; or why there was no answer).
struct RespostaVerificacao {
  QString titulo;
  QString texto;
};

class VerificacaoIntegrador {
 public:
  // `config`: the settings at the moment of each request.
  VerificacaoIntegrador(Paths paths, std::function<FiscalSettings()> config);

  // A test payment of 3,04 from the card terminal `serial`; its payment id is kept
  // for the other tests when approved.
  RespostaVerificacao enviarPagamento(const QString& serial);
  RespostaVerificacao verificarStatus();  // title "ok" when approved
  RespostaVerificacao enviarStatusPagamento();
  RespostaVerificacao respostaFiscal();

  // The payment id of the last approved test payment ("" before one).
  const QString& ultimoPagamento() const { return idPagamento_; }

 private:
  Paths paths_;
  std::function<FiscalSettings()> config_;
  QString idPagamento_;
};

}  // namespace integrador
}  // namespace ventara
