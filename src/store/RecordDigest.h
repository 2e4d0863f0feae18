#pragma once
// Record digests: the signature text of a row (ConcatenarCampos) and its MD5,
// stored in the row's MD5 column so that altered rows can be told apart.
#include "store/firebird/Firebird.h"

#include <vector>

namespace ventara {

// The signature text of the values in order: each converted by its kind,
// appended without separators, the result trimmed at the end.
QString ConcatenarCampos(const std::vector<fb::Value>& values);
// Every column of a row, in column order.
QString ConcatenarCampos(const fb::Row& row);
// The named columns of a row, in the given order; absent columns are left out.
QString ConcatenarCampos(const fb::Row& row, const QStringList& columns);

// The record digest of a signature text: MD5 of its WIN1252 bytes, 32 upper-case hexadecimal characters.
QString md5Digest(const QString& text);

// Builders of values for rows that are not read from the database.
fb::Value textValue(const QString& v);
fb::Value integerValue(std::optional<int64_t> v);
fb::Value decimalValue(std::optional<Decimal> v);
fb::Value dateValue(const QDate& v);
fb::Value timeValue(const QTime& v);
fb::Value timestampValue(const QDateTime& v);

}  // namespace ventara
