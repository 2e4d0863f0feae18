#pragma once
// At start-up, a note left pending by a program that stopped between the state and the
// database (NFCePendente.ini): what became of it. The saved note tells when its
// protocol was added; otherwise the state is asked by the key (NFeConsultaProtocolo4).
#include <QByteArray>
#include <QString>

#include "fiscal/nfce/EmissaoNFCe.h"

namespace ventara::fb {
class Database;
}

namespace ventara::nfce {

struct NotaPendenteResolvida {
  enum class Estado {
    Autorizada,     // `xml` is the note with its protocol (saved in `arquivoXml`)
    NaoAutorizada,  // the state does not have it: nothing was issued
    Desconhecida,   // no answer: the operator checks the key at the state
  };
  Estado estado = Estado::Desconhecida;
  QByteArray xml;
  QString arquivoXml;  // the saved note
  QString motivo;      // the state's answer or why it could not be asked
};

// `transporte` may be null (the state cannot be asked).
NotaPendenteResolvida resolverNotaPendente(const PendenciaNFCe& pendencia, TransporteNFCe* transporte);

// The series and the number written in an access key (model 65).
int serieDaChave(const QString& chave);
int numeroDaChave(const QString& chave);
bool chaveNFCe(const QString& chave);  // 44 digits of model 65

// The number of an authorised note is used: the series' stored number goes up to it
// (never down). Throws fb::Error.
void confirmarNumeroAutorizado(fb::Database& db, int serie, int numero);

// The pending record put aside (the operator was told), so that it is not told again.
void arquivarPendenciaNFCe(const QString& arquivo, const QString& chave);

}  // namespace ventara::nfce
