#pragma once
// Windows-1252 text of the dBase work tables. Qt 6 has no codec for it without
// ICU, so the table lives here: Latin-1 everywhere except 0x80-0x9F, which holds
// the euro sign, typographic quotes, dashes and a few letters (Š, Œ, Ž ...).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ventara::win1252 {

// One byte per character. Characters Windows-1252 cannot show become '?'
// (a character outside the BMP gives a single '?', never a split pair).
QByteArray encode(QStringView text);

// Every byte maps to a character; the five bytes that Windows-1252 leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) come back as the C1 control of the
// same number, as Windows itself decodes them.
QString decode(QByteArrayView bytes);

}  // namespace ventara::win1252
