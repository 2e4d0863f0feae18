#pragma once
// What the two sales-of-the-period files share: field values, the unit code, the
// CNPJ check of the participants, the file name and the buffered output that
// feeds the signer while it writes.
#include "common/Decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <memory>
#include <stdexcept>
#include <variant>

class QSaveFile;

namespace ventara {

class AssinaturaEad;

// A field value: empty, text, number, date or whole number. The record tables
// say how each kind is written.
using ValorCampo = std::variant<std::monostate, QString, Decimal, QDate, qint64>;

// A file that cannot be written: up to three lines for the operator.
class ErroArquivoPaf : public std::runtime_error {
 public:
  ErroArquivoPaf(QString linha1, QString linha2 = {}, QString linha3 = {});
  QString linha1, linha2, linha3;
};

// ---- field values into the bytes of a line (WIN1252) ----

// `texto` in WIN1252; characters the code page lacks become '?'.
void acrescentarWin1252(QByteArray& out, QStringView texto);
// A whole number in decimal digits ("-" first when negative).
void acrescentarInteiro(QByteArray& out, qint64 valor);
// `valor` with `casas` decimals (rounded half away from zero; places beyond the
// four a Decimal holds are zeros) after `separador`, no thousands separator.
void acrescentarDecimal(QByteArray& out, Decimal valor, int casas, char separador);
// ddMMyyyy (`anoPrimeiro` false) or yyyyMMdd; nothing for an invalid date.
void acrescentarData(QByteArray& out, const QDate& data, bool anoPrimeiro);

// ---- the fields of the fixed-width layouts (Sintegra and the PAF-ECF files) ----

enum class TipoCampoFixo { Numero, Texto, Data, Hora };

struct CampoFixo {
  const char* nome;
  TipoCampoFixo tipo;
  int largura;
  int decimais = 0;
};

// How a text field is cleaned before it is cut to its width: both remove the
// accents; `AsciiAparado` also trims the text and turns every character outside
// printable ASCII into a blank, `QuebrasEmBranco` only turns line breaks into blanks.
enum class TextoFixo { AsciiAparado, QuebrasEmBranco };

// Appends one field of a fixed-width record `registro`, exactly `c.largura` bytes:
//  - Numero: right-aligned with leading zeros and `c.decimais` implied decimals;
//    a text value gives its digits (identifiers: CNPJ, CEP, phone); empty is zeros;
//  - Texto: left-aligned with trailing blanks, cut to the width;
//  - Data: yyyyMMdd, zeros when empty; Hora: the digits of the text (hhmmss),
//    zeros when empty.
// A negative number or one with more digits than the width throws ErroArquivoPaf
// (the file is never written with a field cut short); a value of the wrong kind
// throws std::logic_error.
void acrescentarCampoFixo(QByteArray& out, const char* registro, const CampoFixo& c, const ValorCampo& valor,
                          TextoFixo texto);

// The unit code of a unit text: trimmed, then "CX" 0001, "DZ" 0002, "LT" 0003,
// "PC" 0004, "PT" 0005, "KG" 0006 (case-sensitive), anything else 0007.
QString codigoUnidade(QStringView unidade);

// The digits of `cnpj` when they form a valid CNPJ (14 digits, both check digits
// right), else "".
QString cnpjParticipante(QStringView cnpj);

// Report number used when the auxiliary data has none.
inline constexpr const char* kLaudoAusente = "XXX000";
// report number + yyyyMMddhhmmss + ".txt"; a blank number gives "XXX000".
QString nomeArquivoPeriodo(const QString& numeroLaudo, const QDateTime& agora);

// Lines out to a file that appears only when finished: written to a temporary
// file in buffered blocks (memory does not grow with the file), each line fed to
// the signer, and only `concluir` (signature line appended) puts the file in
// place. Destroyed unfinished, nothing is left behind. Text goes out in
// WIN1252, lines end in CR LF.
class SaidaArquivoPaf {
 public:
  // `assinatura` may be null (unsigned file, tests of the layouts).
  SaidaArquivoPaf(const QString& caminho, AssinaturaEad* assinatura);
  ~SaidaArquivoPaf();
  SaidaArquivoPaf(const SaidaArquivoPaf&) = delete;
  SaidaArquivoPaf& operator=(const SaidaArquivoPaf&) = delete;

  void linha(QStringView texto);
  // A line built in place, already in WIN1252: append its bytes to `linhaAberta()`
  // (no line break), then call `fecharLinha()`.
  QByteArray& linhaAberta() { return buffer_; }
  void fecharLinha();
  // One line that `escrever(QByteArray&)` appends in place; when it throws, what it
  // had appended is taken back, so no half line is left in the file.
  template <class Escrever>
  void linhaNoLugar(Escrever&& escrever) {
    QByteArray& out = linhaAberta();
    const qsizetype inicio = out.size();
    try {
      escrever(out);
    } catch (...) {
      out.truncate(inicio);
      throw;
    }
    fecharLinha();
  }
  // Whole lines already in WIN1252, each ending in CR LF.
  void linhasProntas(QByteArrayView bytes, qint64 quantidade);
  // Appends the signature line (when signing) and commits the file. Throws
  // ErroArquivoPaf when the disk refuses.
  void concluir();
  qint64 linhas() const { return linhas_; }

 private:
  void descarregar();
  std::unique_ptr<QSaveFile> arquivo_;
  AssinaturaEad* assinatura_;
  QByteArray buffer_;
  qint64 linhas_ = 0;
  QString caminho_;
};

}  // namespace ventara
