#include "store/OperationLog.h"

namespace ventara {

void mostrarErroSuporte(Dialogs& dialogs, const QString& numero) {
  dialogs.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                QStringLiteral("ERRO N°: ") + numero);
}

OperationLog::OperationLog(fb::Database& db, Counters& counters, const Clock& clock, ErrorCapture& errors,
                           Dialogs& dialogs)
    : tx_(db), counters_(counters), clock_(clock), errors_(errors), dialogs_(dialogs) {}

OperationLog::~OperationLog() = default;

namespace {

const char* const kInsertLog =
    "insert into TBLOGPDV (COD, DATA, HORA, USR, DESCRICAO, AX1, AX2) values (:COD, :DATA, :HORA, :USR, :DESCRICAO, "
    ":AX1, :AX2)";

void gravarLinha(fb::Statement& insert, Counters& counters, const Clock& clock, const QString& operador,
                 const QString& descricao, Decimal ax1, Decimal ax2) {
  const QDateTime now = clock.now();
  const QString cod = counters.ProximoCodigo(QStringLiteral("logpdv"), 8);
  insert.set(QStringLiteral("COD"), cod)
      .set(QStringLiteral("DATA"), now.date())
      .set(QStringLiteral("HORA"), QTime(now.time().hour(), now.time().minute(), now.time().second()))
      .set(QStringLiteral("USR"), operador.left(OperationLog::kUsrWidth))
      .set(QStringLiteral("DESCRICAO"), descricao.left(OperationLog::kDescricaoWidth))
      .set(QStringLiteral("AX1"), ax1)
      .set(QStringLiteral("AX2"), ax2);
  insert.execute();
}

}  // namespace

void OperationLog::addLog(fb::Transaction& tx, Counters& counters, const Clock& clock, const QString& operador,
                          const QString& descricao, Decimal ax1, Decimal ax2) {
  fb::Statement insert(tx, QString::fromLatin1(kInsertLog));
  gravarLinha(insert, counters, clock, operador, descricao, ax1, ax2);
}

void OperationLog::addLog(const fb::Preparador& preparar, Counters& counters, const Clock& clock,
                          const QString& operador, const QString& descricao, Decimal ax1, Decimal ax2) {
  gravarLinha(preparar(QString::fromLatin1(kInsertLog)), counters, clock, operador, descricao, ax1, ax2);
}

bool OperationLog::addLog(const QString& descricao, Decimal ax1, Decimal ax2) {
  bool stored = false;
  try {
    errors_.setFormAtual(placeText(QStringLiteral("frmPrincipal"), QStringLiteral(" - Gravar qrLog em addLog()")));
    if (!insert_) insert_ = std::make_unique<fb::Statement>(tx_, QString::fromLatin1(kInsertLog));
    gravarLinha(*insert_, counters_, clock_, operador_, descricao, ax1, ax2);
    stored = true;
  } catch (const std::exception& e) {
    errors_.captureSilently(errors_.FormAtual(), QString::fromUtf8(e.what()));
    mostrarErroSuporte(dialogs_, QStringLiteral("0020"));
  }
  // The log transaction is committed after every row, also after a failed store.
  try {
    tx_.commit();
  } catch (const std::exception&) {
    tx_.rollbackNoThrow();
    stored = false;
  }
  return stored;
}

}  // namespace ventara
