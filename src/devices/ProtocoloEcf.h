#pragma once
// The line protocol of the simulated fiscal printer (tools/ecfsim) and of the
// driver that talks to it (ImpressoraFiscalProtocolo). One request, one answer,
// each a line of UTF-8 text ended by LF, fields separated by '|':
//   request:  COMMAND|arg|arg...
//   answer:   OK|value|value...   or   ERRO|message
// A printer busy with a long command may send the line "TRABALHANDO" (once a
// second or so) before its answer: the command is under way, the wait goes on.
// Inside a field '\' is written "\\", '|' "\p", LF "\n" and CR "\r". Dates are
// yyyyMMdd, date-times yyyyMMddHHmmss, money has a decimal point and 2 places,
// the bytes of a file are one base64 field.
//
// Commands:
//   ESTADO                       -> OK|state code 0..9
//   LX                           -> OK (the X reading is printed)
//   PODEABRIR                    -> OK when a coupon could be opened now
//   GT                           -> OK|grand total
//   DATAHORA                     -> OK|date-time of the printer
//   LMF|D|di|df|S|P              fiscal-memory reading by dates, S = 1 simplified, printed -> OK
//   LMF|Z|ini|fim|S|P            the same by Z-counter range
//   LMF|D|di|df|S|E or C         ... to a file: E plain mirror, C Ato COTEPE 17/04 -> OK|base64
//   LMF|Z|ini|fim|S|E or C
//   MFD|D|di|df|E or C           MFD mirror (E) or MFD file (C) by dates -> OK|base64
//   MFD|C|ini|fim|E or C         ... by COO range
//   RMP|title|index|n|(form|date|value|kind) x n   payment-means report -> OK
//   RDAV|title|index|n|(number|coo|title|date|value) x n   DAVs-issued report -> OK
//   RG|index|line|line...        management report -> OK
#include "common/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace ventara::ecf {

QByteArray montarLinha(const QStringList& campos);
// The fields of a line (without its LF).
QStringList lerLinha(const QByteArray& linha);

QString data(const QDate& d);
QDate data(const QString& t);
QString dataHora(const QDateTime& d);
QDateTime dataHora(const QString& t);
QString valor(Decimal v);

}  // namespace ventara::ecf
