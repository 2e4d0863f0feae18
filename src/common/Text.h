#pragma once
// Plain string utilities ("not specified further") and the WIN1252
// code page of the Delphi files (INI, dBase, record-digest texts).
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ventara {

// Delphi Trim: removes leading and trailing characters <= ' ' (spaces and controls).
QString delphiTrim(QStringView s);

// Portuguese (WIN1252) accented letters to their ASCII base letter: "Ação" -> "Acao",
// "ÑÝºª" -> "NYoa". Other characters are kept.
QString removerAcentos(QStringView s);

// Upper case of letters, accented ones included ("ação" -> "AÇÃO").
QString upperCase(QStringView s);

// Pads to `width` with `fill`; a longer text is kept whole unless `truncate`, which
// keeps the first `width` characters (padLeft keeps the first ones too).
QString padLeft(QStringView s, qsizetype width, QChar fill = u' ', bool truncate = false);
QString padRight(QStringView s, qsizetype width, QChar fill = u' ', bool truncate = false);

// Delphi Copy(s, index, count): 1-based; out-of-range parts give what exists
// (index < 1 counts from 1; count < 0 gives empty).
QString copy(QStringView s, qsizetype index, qsizetype count);

// Delphi Pos(sub, s) > 0; an empty `sub` is not contained (Pos gives 0).
bool contains(QStringView s, QStringView sub);

// Keeps only the characters of s that appear in `set`, in their order.
QString keepOnly(QStringView s, QStringView set);

// Only the ASCII digits '0'..'9' of s.
QString somenteDigitos(QStringView s);

// True when s is not empty and holds only the ASCII digits '0'..'9'.
bool soDigitos(QStringView s);

// Code page 1252 <-> Unicode. fromWin1252 maps every byte (the five undefined
// bytes 0x81,0x8D,0x8F,0x90,0x9D to the same code point, as Windows does);
// toWin1252 writes '?' for characters the code page lacks.
QString fromWin1252(const QByteArray& bytes);
QByteArray toWin1252(QStringView s);

// UTF-8 when the bytes are valid UTF-8 (a leading BOM is dropped), else WIN1252.
QString decodeUtf8OrWin1252(const QByteArray& bytes);

}  // namespace ventara
