#pragma once
// The day's cash of a terminal: the movements of TBCAIXA and their totals per
// account side and kind. One computation serves the cash window, its printed
// report and the withdrawal's available cash, so they always agree.
//
// Two rows the plain sums would get wrong are handled here:
//   - a sale cancelled after it was paid (TBVENDAS.CANCELADA "S") gave its money
//     back: its rows are listed, marked, and count in no sum;
//   - a change row ("TROCO DO CLIENTE") takes the change of its sale out of the
//     cash once. The receipts written from the payment rows already carry the
//     amount applied to the sale, the change left out; a change row of such a
//     sale would take it out a second time. So the change of a sale counts only
//     for the part its receipts exceed the sale's net value (all of it when the
//     receipts were recorded with the amount handed over, none when they were
//     recorded net); a sale that cannot be found counts its change rows whole.
#include "common/Decimal.h"
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace ventara::cash {

inline constexpr const char* kCredito = "CREDITO";
inline constexpr const char* kDebito = "DEBITO";
inline constexpr const char* kDinheiro = "DINHEIRO";
inline constexpr const char* kCheque = "CHEQUE";
inline constexpr const char* kCartao = "CARTAO";
inline constexpr const char* kTrocoDoCliente = "TROCO DO CLIENTE";

// One row of TBCAIXA, with what the totals need of its sale.
struct Movimento {
  int64_t id = 0;
  QString caixa, descricao, tipo, conta, codVenda;
  QDate data;
  QTime hora;
  Decimal valor;
  bool venda = false;  // VENDA "S"
  // Of the sale CODVENDA (TBVENDAS), when found.
  bool vendaCancelada = false;
  std::optional<Decimal> liquidoVenda;

  // Filled by apurar(): the amount this row adds to the sums of its side, and
  // why a row counts less than its value.
  Decimal contado;
  enum class Motivo { Contado, VendaCancelada, TrocoJaDescontado };
  Motivo motivo = Motivo::Contado;

  bool credito() const;
  bool debito() const;
  bool troco() const;  // the description contains "TROCO DO CLIENTE" (any case)

 private:
  mutable signed char troco_ = -1;  // troco() once per row (-1: not yet known)
};

// The figures of the cash window and report. Sums over no rows are 0.
struct Totais {
  Decimal creditos;     // "Créditos:"
  Decimal debitos;      // "Débitos:"
  Decimal cheques;      // "Cheques:" (cheque rows of both sides)
  Decimal dinheiro;     // "Dinheiro:" cash credits - cash debits
  Decimal cartao;       // "Cartão:" card credits - card debits
  Decimal cartaoCreditos;  // card credits alone
  Decimal saldo() const { return creditos - debitos; }  // "Saldo total:"
  // Credits - debits per kind, in the order first met (the chart of the report).
  struct PorTipo {
    QString tipo;
    Decimal valor;
  };
  std::vector<PorTipo> porTipo;
  // Rows of cancelled sales left out of every sum, and their amount.
  int canceladas = 0;
  Decimal valorCanceladas;
};

// Fills each row's `contado` and `motivo` and answers the totals.
Totais apurar(std::vector<Movimento>& movimentos);

// The rows of a date, of one terminal (`caixa`) or of all (empty `caixa`), in
// the order they were written (ID), each with its sale's state.
std::vector<Movimento> lerMovimentos(fb::Transaction& tx, const QString& caixa, const QDate& data);

// The cash in the drawer of a terminal on a date ("Dinheiro:").
Decimal dinheiroEmCaixa(fb::Transaction& tx, const QString& caixa, const QDate& data);

// A kind as shown to people ("DINHEIRO" -> "Dinheiro", "CARTAO" -> "Cartão").
QString nomeDoTipo(const QString& tipo);

}  // namespace ventara::cash
