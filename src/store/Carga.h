#pragma once
// The loads of the back office: asking for a load (SOLICITA of the back-office
// general options), the "CARGA PENDENTE" indicator, and the load counters of
// the products sold (TBPRODCARGA), kept inside the sales transaction.
// The connection itself is DataModule::ConectarServidor.
#include "common/Decimal.h"
#include "store/ErrorCapture.h"
#include "store/Options.h"
#include "store/firebird/Firebird.h"

#include <QString>
#include <memory>

namespace ventara {

// Kinds of load request.
inline constexpr int kCargaEstoque = 1;    // "Solicitar carga no estoque"
inline constexpr int kCargaCrediario = 2;  // "Solicitar carga no crediário"
inline constexpr int kCargaDavPv = 4;      // "Solicitar carga DAV e PV"

// Adds `tipo` to SOLICITA of the back-office general options in a short
// transaction of its own, committed at once. Any error is ignored (the request
// is simply not made); answers whether it was stored. Kinds other than 1, 2, 4
// are not sent.
bool solicitarcarga(fb::Database& bdServer, int tipo);

// The fourth panel of status bar 2 after the options were (re)read: with the
// shop's CARGA "S", "CARGA PENDENTE" when the terminal's RCARGA is "S" and ""
// otherwise; with CARGA not "S", `painelAtual` unchanged.
QString indicadorCarga(const OptionsRow& opcoesGerais, const OptionsRow& opcoesTerminal,
                       const QString& painelAtual);

inline constexpr const char* kLugarContagemCarga = "frmPrincipal - Gravar qrProdutos em CodigoKeyPress()";
inline constexpr const char* kErroContagemCarga = "Erro 001";

// Load counting of item entry. Lives as long as the sales transaction it writes
// in (the counts are committed or rolled back with the sale).
class ContagemCarga {
 public:
  ContagemCarga(fb::Transaction& tsVendas, ErrorCapture& erros, QString caixa);
  ~ContagemCarga();

  // Adds `quantidade` to the terminal's row of `produto`: to ATACADO when the
  // item was priced as wholesale, else to QUANT. Nothing for a composite
  // product (`composto` "SIM") or when `cargaAtiva` is off. A product without a
  // row gets one (DESCRICAO = `descricao`). A failure is written to the error
  // log without a window ("Erro 001") and answers false; the sale goes on.
  bool contar(bool cargaAtiva, const QString& produto, const QString& descricao, const QString& composto,
              bool atacado, Decimal quantidade);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace ventara
