#pragma once
// Literals of the tests: s("ç") a QString from UTF-8 source text; d("12.34") (or
// D) a Decimal from a well-formed number.
#include "common/Decimal.h"

#include <QString>

namespace ventara::test {

inline QString s(const char* t) { return QString::fromUtf8(t); }
inline Decimal d(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }
inline Decimal D(const char* t) { return d(t); }

}  // namespace ventara::test
