#pragma once
// MD5 record digests: 32 hexadecimal characters. The Delphi programs that share
// these databases hash the text as an AnsiString
// (WIN1252 bytes) and write the hex with Delphi's BinToHex, i.e. UPPER case. Both are
// followed here so the terminal's digests equal those of the Delphi programs. Stored
// digests are compared case-insensitively all the same.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ventara {

// MD5 of the bytes, 32 upper-case hex characters.
QString md5Hex(const QByteArray& data);
// MD5 of a text as the Delphi program hashed it: its WIN1252 bytes (characters outside
// the code page become '?'). The record digest of a ConcatenarCampos text.
QString md5HexText(QStringView text);
// Stored digest equals the digest of `text` (case-insensitive, surrounding spaces ignored).
bool md5Matches(QStringView stored, QStringView text);

}  // namespace ventara
