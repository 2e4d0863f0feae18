#pragma once
// Pending pre-sales and DAV quotes of the demo shop, as the shop's issuing
// programs leave them (with their record digests).
#include "store/firebird/Firebird.h"

#include <QDate>

namespace ventara::demo {

// Pre-sale numbers (DAV_NUM) and what each shows.
inline constexpr const char* kPrevendaSemCliente = "1001";   // two items, no customer
inline constexpr const char* kPrevendaComCliente = "1002";   // customer 00000002, a grade item (PRETA P)
inline constexpr const char* kPrevendaAntiga = "1003";       // dated 10 days ago: listed after moving the date back
// DAV numbers.
inline constexpr const char* kDavSemCliente = "2001";        // no customer, an item cancelled, an item without stock
inline constexpr const char* kDavComCliente = "2002";        // company customer, an item of a deactivated product
inline constexpr const char* kDavCapturado = "2003";         // already captured by terminal 02 (not pending)

// Writes the documents in `tx` (no commit). Answers how many were written.
int loadDemoDocuments(fb::Transaction& tx, const QDate& hoje);

}  // namespace ventara::demo
