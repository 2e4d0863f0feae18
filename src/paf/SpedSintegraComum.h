#pragma once
// What the two sales-of-the-period files share: field values, the unit code, the
// CNPJ check of the participants, the file name and the buffered output that
// feeds the signer while it writes.
#include "common/Decimal.h"

#include <QByteArray>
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
