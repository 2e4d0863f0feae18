#pragma once
// An NFC-e cancellation that answers what the test scripts and keeps every request.
#include "fiscal/nfce/CanceladorNFCe.h"

#include <vector>

namespace ventara::test {

class CanceladorNFCeFalso final : public CanceladorNFCe {
 public:
  RespostaCancelamentoNFCe resposta;
  std::vector<PedidoCancelamentoNFCe> pedidos;

  // The state registered it: cStat 135 with an event protocol.
  static RespostaCancelamentoNFCe registrado(const QString& protocolo = QStringLiteral("123240000004321")) {
    RespostaCancelamentoNFCe r;
    r.registrado = true;
    r.cStat = QStringLiteral("135");
    r.motivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    r.protocolo = protocolo;
    r.xml = "<procEventoNFe><retEvento><infEvento><cStat>135</cStat><nProt>" + protocolo.toUtf8() +
            "</nProt></infEvento></retEvento></procEventoNFe>";
    return r;
  }
  static RespostaCancelamentoNFCe recusado(const QString& cStat, const QString& motivo) {
    RespostaCancelamentoNFCe r;
    r.cStat = cStat;
    r.motivo = motivo;
    return r;
  }

  RespostaCancelamentoNFCe cancelar(const PedidoCancelamentoNFCe& pedido) override {
    pedidos.push_back(pedido);
    return resposta;
  }
};

}  // namespace ventara::test
