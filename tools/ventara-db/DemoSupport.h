#pragma once
// Shared pieces of the demo shop and of the generated data sets: a fixed-seed
// random source, document numbers with valid check digits, the demo resources
// (db/demo/*.sql, *.csv), terminal option rows and record counters.
#include "store/firebird/Firebird.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace ventara::demo {

// splitmix64: small, fast and the same on every platform, so a seed always
// gives the same data.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next();
  // Uniform integer in [lo, hi] (inclusive).
  int64_t range(int64_t lo, int64_t hi);
  // True with the given chance in percent.
  bool chance(int percent) { return range(0, 99) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[size_t(range(0, int64_t(v.size()) - 1))];
  }

 private:
  uint64_t s_;
};

// Twelve digits followed by their EAN-13 check digit.
QString ean13(const QString& twelveDigits);
// A CPF / CNPJ with valid check digits built from the random source.
QString randomCpf(Rng& rng);
QString randomCnpj(Rng& rng);
// A state registration of Ceará (9 digits, "06" first, mod-11 check digit).
QString inscricaoCeara(const QString& eightDigits);
// A 44-digit CF-e access key (cUF, AAMM, CNPJ, model 59, device serial, number,
// random code, mod-11 check digit).
QString chaveCFe(const QDate& data, const QString& cnpj, const QString& serie, int numero, int codigo);

// A resource of the demo ("cidades_ce.csv" -> ":/demo/cidades_ce.csv") as text.
QString resourceText(const QString& name);
// The data lines of a ';' separated CSV resource, header dropped, each split.
std::vector<QStringList> csvResource(const QString& name);
// Runs each statement of a SQL resource.
void runSqlResource(fb::Transaction& tx, const QString& name);

// Approximate tax rate of each NCM of db/demo/ncm.csv (federal + state + municipal).
QHash<QString, Decimal> tributosPorNcm();

// Current value of a counter of TBCODIGOS2 (0 when it has no row).
qint64 counterValue(fb::Transaction& tx, const QString& name);
// Raises a counter to `value` (never lowers it); creates its row when missing.
void raiseCounter(fb::Transaction& tx, const QString& name, qint64 value);

// Terminal option row and payment forms of one terminal; nothing is written
// when the terminal already has its TBOPCOES row. Answers true when it added it.
bool addTerminal(fb::Transaction& tx, const QString& caixa, const QString& letra);

// Highest numeric value of an 8-character code column ("select max(...)"),
// 0 for an empty table. Codes with a letter in front count their digits.
qint64 maxCode(fb::Transaction& tx, const QString& table, const QString& column);

}  // namespace ventara::demo
