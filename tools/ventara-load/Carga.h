#pragma once
// Many registers against one sale database on a Firebird server: the database
// prepared for them, one register ringing up and closing its sales headless
// (the terminal's own item entry, payment session and closing, with scripted
// operator answers), the run of N register processes, and the checks of the
// database afterwards.
#include "store/firebird/Firebird.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace ventara::carga {

// Identifier of register i (1-based): "01", "02", ...
QString idCaixa(int i);

// The few customers every register sells to on credit (the same ones, so that
// their balances are written by several registers at once), and the shared
// pool of exchange vouchers the registers spend (each worth kValorTroca).
extern const char* const kClientesCarga[3];
inline constexpr int kValorTroca = 1;
int trocasDoPool(int caixas, int vendas);

// A new sale database at `conexao` (created through the server): the schema,
// the demo shop, registers 01..`caixas`, a stock count that lasts the run, the
// credit customers and `trocas` pending vouchers.
void prepararBanco(const QString& conexao, int caixas, int trocas = 0);

// One register: home folder `home` (its settings, work tables and SAT unit
// state), terminal `caixa`, until `vendas` sales of this register are recorded.
// The sales mix cash, credit (installments of a shared customer, whole or the
// rest after a cash down payment), a voucher from the shared pool, and parked
// sales (parked, another sale served, then taken back and closed; now and then
// one left parked). Each closing's time in ms is appended to
// home/latencias.txt, each parked sale to home/andamento.txt ("guardada ID",
// "retomada ID" once its sale is recorded). Exit codes: 0
// done; 2 the database cannot be reached; 3 a closing did not end recorded
// (the register must start again: start-up recovers the interrupted closing).
int rodarCaixa(const QString& conexao, const QString& caixa, const QString& home, int vendas);

// The parked sales of a run as the registers wrote them down.
struct Andamentos {
  std::vector<int64_t> guardadas, retomadas;  // VENDASA.ID
};

// Everything wrong in the database after `caixas` registers × `vendas` sales
// (empty: all whole, nothing lost or duplicated).
QStringList verificarBanco(fb::Database& db, int caixas, int vendas, const Andamentos& andamentos = {});

struct ResultadoCarga {
  int caixas = 0, vendas = 0;
  double segundos = 0;
  std::vector<double> latencias;  // ms, every closing of every register (F to "CAIXA LIVRE")
  std::vector<double> semUnidade;  // the same less the SAT unit's own time on its commands
  int conflitos = 0;              // lock conflicts met and retried
  int trocasDisputadas = 0;       // vouchers another register took first (the operator chose another)
  int crediariosRecusados = 0;    // credit amounts refused with a message (paid in cash instead)
  int guardadas = 0, retomadas = 0;  // parked sales, and those taken back and recorded
  QMap<QString, int> pagamentos;     // payment rows recorded by kind (DINHEIRO, CREDIARIO, TROCA)
  int reinicios = 0;              // register processes started again
  bool completa = false;          // every register finished within the time limit
  QStringList problemas;          // verificarBanco + what the run saw
  double percentil(double p, bool semAUnidade = false) const;
  QString resumo() const;
};

// Runs `caixas` register processes of `programa` (this tool) under `pasta`,
// restarting any that stops before its sales are done, until all are done or
// `limiteSegundos` pass; then checks the database.
ResultadoCarga executarCarga(const QString& programa, const QString& conexao, const QString& pasta, int caixas,
                             int vendas, int limiteSegundos);

}  // namespace ventara::carga
