#pragma once
// The Sintegra layout (Convênio ICMS 57/95) as far as the sales-of-the-period file
// uses it: one table of record definitions and a writer of fixed-width records
// of 126 characters, with the totals record type 90.
//
// Fields: numeric ones right-aligned with leading zeros and their decimals
// implied (no separator); text ones left-aligned with trailing blanks (cut to the
// width, accents removed); dates yyyyMMdd, as the published layout has them. A
// number that does not fit its width stops the file (never written cut short).
#include "paf/SpedSintegraComum.h"

#include <QString>
#include <initializer_list>
#include <span>
#include <vector>

namespace ventara {

using TipoCampoSintegra = TipoCampoFixo;
using CampoSintegra = CampoFixo;

struct RegistroSintegra {
  const char* tipo;                 // "10", "60M" ...
  std::vector<CampoSintegra> campos;  // after the type (and subtype); blanks fill to 126
};

inline constexpr int kLarguraSintegra = 126;

const std::vector<RegistroSintegra>& leiauteSintegra();
const RegistroSintegra* registroSintegra(QStringView tipo);
const RegistroSintegra* registroSintegra(const char* tipo);

class EscritorSintegra {
 public:
  explicit EscritorSintegra(SaidaArquivoPaf& saida) : saida_(saida) {}

  // One record; the values follow the fields of the table. Throws
  // std::logic_error for an unknown record or a wrong count, ErroArquivoPaf for a
  // number that does not fit.
  void registro(const char* tipo, std::initializer_list<ValorCampo> valores);
  void registro(const RegistroSintegra& r, std::span<const ValorCampo> valores);
  static QString formatar(const RegistroSintegra& r, std::span<const ValorCampo> valores);
  // The same line appended to `out` in WIN1252, without its line break.
  static void formatar(QByteArray& out, const RegistroSintegra& r, std::span<const ValorCampo> valores);

  // The type 90 records: the counts of types 50, 54 and 60 (every subtype), then
  // "99" with every record of the file (types 10, 11 and 90 included); nine pairs a
  // line, the number of type 90 lines in the last position.
  void encerrar(const QString& cnpj, const QString& ie);

  qint64 quantidade(const QString& tipo) const;

 private:
  SaidaArquivoPaf& saida_;
  qint64 n50_ = 0, n54_ = 0, n60_ = 0, total_ = 0;
};

}  // namespace ventara
