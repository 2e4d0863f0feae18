#pragma once
// The answer line of a SAT/MFE command, taken apart.
//
// Layout: "sessao|EEEEE|[CCCC|]mensagem|cod|mensagemSEFAZ|campos..." where EEEEE is
// the five-digit answer code (06000, 08000 ...), CCCC the four-digit warning or
// rejection code that sale and cancellation answers carry, then the command's own
// fields. A successful sale or cancellation (6000/7000), end-to-end test (9000) and
// log extraction (15000) carry a base64 document as first own field; it is decoded
// into `documento`.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace ventara {

struct SatRetorno {
  // False for an empty, cut or unreadable line, and for a command that was not
  // answered (see `tempoEsgotado`); `erro` says why. What could be read stays filled.
  bool valido = false;
  QString erro;
  QString bruto;           // the line as received (decoded text)
  int sessao = 0;
  int codigo = 0;          // EEEEE as a number (6000); 0 when there is no answer
  QString codigoAlerta;    // CCCC ("0000", "1999"), empty when the line has none
  QString mensagem;
  QString codigoSefaz;     // "cod"
  QString mensagemSefaz;
  QStringList campos;      // the fields after mensagemSEFAZ
  QByteArray documento;    // decoded base64 document, when the answer has one
  bool tempoEsgotado = false;  // the device did not answer within the client's limit

  bool sucesso() const;  // valid and one of the success codes (4000, 5000 ... 18000)

  // Own fields of a sale (6000) or cancellation (7000) answer; of a test (9000)
  // the time stamp and key. Empty when the answer has no such field.
  QString timeStamp() const;       // AAAAMMDDHHMMSS
  QString chaveConsulta() const;   // "CFe" + 44 digits
  QString valorTotal() const;      // "10.50"
  QString cpfCnpj() const;
  QString assinaturaQRCode() const;
  QString numeroDocumento() const;  // 9000: numDocFiscal
};

// Never throws; any input gives a result (valido = false when it cannot be read).
SatRetorno parseRetorno(const QByteArray& linha);

// The operational status (answer 10000), field by field.
struct StatusOperacional {
  QString numeroSerie;    // NSERIE
  QString tipoLan;        // TIPO_LAN
  QString lanIp, lanMac, lanMascara, lanGateway, lanDns1, lanDns2;
  QString statusLan;      // "CONECTADO", "NAO_CONECTADO"
  QString nivelBateria;   // "ALTO", "MEDIO", "BAIXO"
  QString memoriaTotal, memoriaUsada;
  QDateTime dataHoraAtual;
  QString versaoSoftwareBasico, versaoLayout;
  QString ultimoCFe, listaInicial, listaFinal;  // 44-digit keys (without "CFe")
  QDateTime dataHoraCFe, dataHoraUltimaComunicacao;
  QDate emissaoCertificado, vencimentoCertificado;
  // "DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO",
  // "BLOQUEIO_DESATIVACAO" (from the numeric code 0..4 or the text itself).
  QString estadoOperacao;
};

// The status of a valid 10000 answer with its 23 fields; nullopt otherwise.
std::optional<StatusOperacional> parseStatusOperacional(const SatRetorno& r);

// The lines of a status answer as the status windows show them: with 10000 one line
// per field, label then value (date-times "dd/MM/yyyy HH:mm:ss", dates
// "dd/MM/yyyy"), then "TIMEOUT" when `timeout` is given and "IP" when `comIp`; any
// other answer gives the line as received.
QStringList linhasStatusOperacional(const SatRetorno& r, std::optional<int> timeout, bool comIp = false);

}  // namespace ventara
