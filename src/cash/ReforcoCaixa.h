#pragma once
// A supply ("Suprimento", money put into the drawer) or a withdrawal ("Sangria",
// money taken out) without its window: the checks of "&Gravar", the supervisor
// authorisation of a withdrawal, and the cash row written with its log line in
// one transaction (LancarNoCaixa). The window FrmReforcoCaixa shows the texts
// kept here, forwards "&Gravar" and puts the focus where `foco()` says.
#include "cash/Contexto.h"
#include "common/Decimal.h"

#include <QString>

namespace ventara::cash {

enum class TipoMovimento { Suprimento, Sangria };

// The texts of the window.
QString legendaMovimento(TipoMovimento tipo);  // "Dorvali - Reforço de Caixa" / "Dorvali - Sangria de Caixa"
QString tituloMovimento(TipoMovimento tipo);   // "Reforço de Caixa" / "Sangria de Caixa"

// The title of the authorisation a withdrawal asks for.
inline constexpr const char* kAutorizarSangria = "Autorizar sangria de caixa";

// One row of TBCAIXA as the terminal writes it.
struct LancamentoCaixa {
  QString historico;
  QString tipo = QStringLiteral("DINHEIRO");
  QString venda = QStringLiteral("N");  // the sale flag
  QString conta;                        // "CREDITO" / "DEBITO"
  Decimal valor;
};

class ReforcoCaixa {
 public:
  enum class Campo { Historico, Valor };
  enum class Resultado {
    Gravado,  // recorded and committed: the window closes with OK
    Parado,   // a check or the authorisation stopped it: the window stays, focus to foco()
    Falhou    // the database refused the row: said so, nothing recorded, the window stays
  };

  ReforcoCaixa(Contexto& ctx, TipoMovimento tipo);

  TipoMovimento tipo() const { return tipo_; }
  QString legenda() const { return legendaMovimento(tipo_); }
  QString titulo() const { return tituloMovimento(tipo_); }
  Campo foco() const { return foco_; }
  // The code (TBCAIXA.COD) of the row recorded.
  const QString& codigoGravado() const { return codigo_; }

  // "&Gravar" with the history and the amount as typed.
  Resultado gravar(const QString& historico, const QString& valorDigitado);

  // Appends one row to TBCAIXA and its log line, in one transaction, and
  // commits. False (nothing recorded) after the failure was captured under
  // " - Gravar  qrCaixa em LancarNoCaixa()" / "Erro 0007 - ...".
  bool LancarNoCaixa(const LancamentoCaixa& l, const QString& usuarioLog);

 private:
  Resultado parar(Campo campo) {
    foco_ = campo;
    return Resultado::Parado;
  }

  Contexto& ctx_;
  TipoMovimento tipo_;
  Campo foco_ = Campo::Historico;
  QString codigo_;
};

}  // namespace ventara::cash
