#pragma once
// What the device does with the application's XML: checks it and completes it
// into a signed CF-e (sale, end-to-end test) or a signed cancellation CF-e.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace satemu {

class Chaves;

// The taxpayer the device belongs to and the device's own data (satemu.ini and state).
struct Parametros {
  QString cnpj, ie, xNome, xFant, xLgr, nro, xCpl, xBairro, xMun, cep;
  QString cUF = QStringLiteral("23");
  QString cRegTrib = QStringLiteral("1");
  QString numeroSerie;
  QString tpAmb = QStringLiteral("2");
  QStringList versoes;  // accepted versaoDadosEnt
  QString versaoSB = QStringLiteral("010000");
  // Pair accepted without an association (the developer kit's test values).
  QString cnpjSwHTeste, assinaturaTeste;
  // Pair recorded by AssociarAssinatura; when set, only it (and the test pair) passes.
  QString cnpjSwHVinculado, assinaturaVinculada;
};

// A refusal of the content. `vinculacao`: the software house / signature pair
// does not match the association (06004); otherwise a content error with its
// own four-digit code `cccc` and text.
struct Rejeicao {
  QString cccc;
  QString mensagem;
  bool vinculacao = false;
};

struct Emitido {
  QByteArray xml;         // the signed document, UTF-8
  QString chave;          // 44 digits
  QString timeStamp;      // AAAAMMDDHHMMSS of the emission
  QString vCFe;           // "10.50"
  QString cpfCnpj;        // buyer's number, may be empty
  QString assinaturaQr;   // base64
  QString nCFe;           // six digits
};

// Sale data -> CF-e number `nCFe`, issued at `agora`. Throws Rejeicao.
Emitido emitirVenda(const QByteArray& dados, const Parametros& p, int nCFe, const QDateTime& agora,
                    const Chaves& chaves);

// Cancellation data for the sale `original` (its signed XML), with key `chave`
// as given to the command ("CFe" + 44 digits). Throws Rejeicao.
Emitido emitirCancelamento(const QByteArray& dados, const QString& chave, const QByteArray& original,
                           const Parametros& p, int nCFe, const QDateTime& agora,
                           const Chaves& chaves);

// The mod-11 check digit of the first 43 digits of an access key.
int digitoChave(const QString& digitos43);

// Fourteen digits with both CNPJ check digits right.
bool cnpjValido(const QString& cnpj);
bool cpfValido(const QString& cpf);

}  // namespace satemu
