#pragma once
// The EFD ICMS/IPI layout (Ato COTEPE/ICMS 09/08, layout version 005) as far as
// the sales-of-the-period file uses it: one table of record definitions (fields,
// kinds, decimals) and a writer that formats a record from its values and keeps
// the counts of the totals records.
//
// Lines: "|REG|field|...|" with an opening and a closing pipe; numbers with a
// decimal comma, the table's decimals and no thousands separator; dates ddMMyyyy;
// an empty value is an empty field. A pipe or a line break inside a text is
// written as a blank.
#include "paf/SpedSintegraComum.h"

#include <QString>
#include <initializer_list>
#include <span>
#include <vector>

namespace ventara {

enum class TipoCampoSped { Texto, Numero, Data };

struct CampoSped {
  const char* nome;
  TipoCampoSped tipo = TipoCampoSped::Texto;
  int decimais = 0;  // Numero
};

struct RegistroSped {
  const char* reg;
  std::vector<CampoSped> campos;  // after REG
};

// Every record this program writes, in file order.
const std::vector<RegistroSped>& leiauteSped();
const RegistroSped* registroSped(QStringView reg);
const RegistroSped* registroSped(const char* reg);

class EscritorSped {
 public:
  explicit EscritorSped(SaidaArquivoPaf& saida) : saida_(saida) {}

  // One record; the values follow the fields of the table (all of them).
  // Throws std::logic_error for a record or a count the table does not have.
  void registro(const char* reg, std::initializer_list<ValorCampo> valores);
  void registro(const RegistroSped& r, std::span<const ValorCampo> valores);
  // The line a record would have (no counting).
  static QString formatar(const RegistroSped& r, std::span<const ValorCampo> valores);
  // The same line appended to `out` in WIN1252, without its line break.
  static void formatar(QByteArray& out, const RegistroSped& r, std::span<const ValorCampo> valores);
  // `quantidade` lines of the record `r` made by formatar, each ending in CR LF,
  // written and counted.
  void linhasProntas(const RegistroSped& r, QByteArrayView bytes, qint64 quantidade);

  // X001 (IND_MOV 0 with data, 1 without) and X990 with the lines of the block
  // (block 0 counts the 0000 written before its 0001).
  void abrirBloco(char bloco, bool comDados);
  void fecharBloco(char bloco);
  // Block 9: 9001, one 9900 per record type (in order of first appearance,
  // block 9's own records included), 9990 and 9999.
  void encerrar();

  qint64 linhas() const { return total_; }

 private:
  void contar(const RegistroSped& r, qint64 quantidade = 1);
  SaidaArquivoPaf& saida_;
  std::vector<qint64> contagem_;  // by position in the table
  std::vector<size_t> ordem_;      // positions in order of first appearance
  qint64 total_ = 0, noBloco_ = 0;
};

}  // namespace ventara
