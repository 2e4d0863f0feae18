#pragma once
// Card payments through the Integrador (component "VFP-e"): the payment request to
// a POS, the status of the payment, and the fiscal response that tells the
// Integrador which fiscal document covered a payment. The validator access key and
// the POS request keys are secrets: marked as such in every request, never in a
// message or a log line.
#include <QString>

#include "common/Decimal.h"
#include "fiscal/integrador/IntegradorCliente.h"

namespace ventara::integrador {

// The fields of the answers, as this program and its simulator name them.
namespace campo {
inline constexpr const char* kIdPagamento = "IdPagamento";
inline constexpr const char* kMensagem = "Mensagem";
inline constexpr const char* kStatusPagamento = "StatusPagamento";
inline constexpr const char* kCodigoAutorizacao = "CodigoAutorizacao";
inline constexpr const char* kBin = "Bin";
inline constexpr const char* kDonoCartao = "DonoCartao";
inline constexpr const char* kDataExpiracao = "DataExpiracao";
inline constexpr const char* kInstituicaoFinanceira = "InstituicaoFinanceira";
inline constexpr const char* kParcelas = "Parcelas";
inline constexpr const char* kValorPagamento = "ValorPagamento";
inline constexpr const char* kTipo = "Tipo";
inline constexpr const char* kIdRespostaFiscal = "IdRespostaFiscal";
}  // namespace campo

// The card data of an approved payment, as the status query gives them (all text).
struct DadosCartao {
  QString autorizacao, bin, titular, validade, instituicao, parcelas, valor, tipo;
};

inline constexpr const char* kErro = "ERRO";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kRejeicao = "Rejeicao";

class PagamentoIntegrador {
 public:
  // `chaveValidador`: [Emit] CA; `cnpj`: [Emit] CNPJ.
  PagamentoIntegrador(Cliente& cliente, QString chaveValidador, QString cnpj)
      : cliente_(cliente), chaveValidador_(std::move(chaveValidador)), cnpj_(std::move(cnpj)) {}

  // The payment id as text, or "ERRO" with *mensagem = "Erro pagamento: " + the Integrador's message.
  QString EnviarPagamentoMFE(const QString& chaveRequisicao, const QString& estabelecimento,
                             const QString& serialPos, Decimal icmsBase, Decimal valorTotal, QString* mensagem);
  // "OK" with the card data kept (dadosCartao()) when the authorisation code is a
  // whole number; otherwise "Rejeicao".
  QString ConsultarPagamentoMFE(const QString& idPagamento);
  const DadosCartao& dadosCartao() const { return dados_; }

  // The response id when it is a whole number above 0; otherwise "ERRO".
  // `impressaoFiscal`: the extract's receipt-printer text (written as XML data).
  QString EnviarRespostaFiscal(const QString& idPagamento, const QString& chaveAcesso, const QString& numeroDocumento,
                               const QString& adquirente, const QString& bandeira, const QString& autorizacao,
                               const QString& bin, const QString& impressaoFiscal);
  // The same from the pending list: ImpressaoFiscal is the text "ImpressaoFiscal".
  QString EnviarRespostaFiscalPendente(const QString& idPagamento, const QString& chaveAcesso,
                                       const QString& numeroDocumento, const QString& adquirente,
                                       const QString& bandeira, const QString& autorizacao, const QString& bin);

  // The raw answer of the last exchange (the settings window's test buttons).
  const Resposta& ultimaResposta() const { return ultima_; }

  // Requests of the settings window's test buttons.
  Resposta enviar(Requisicao r);
  Requisicao requisicao(const char* metodo) const;

 private:
  Cliente& cliente_;
  QString chaveValidador_, cnpj_;
  DadosCartao dados_;
  Resposta ultima_;
};

// "PDV-" followed by 4 capital letters from "A" to "Y", from the system's random source.
QString GerarSerialPOS();
// "POS-" followed by 8 capital letters (the test buttons' proposal).
QString propostaSerialTeste();
// "0" when the text is not a whole number.
int idFila(const QString& idPagamento);

}  // namespace ventara::integrador
