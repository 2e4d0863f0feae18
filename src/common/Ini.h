#pragma once
// INI files with the Delphi TIniFile conventions (the fiscal settings INI named like
// the program, "NFCeCFG.ini", "C:\ECF.INI", the [Paths] overrides).
//
// - Sections and keys are case-insensitive; the first occurrence wins.
// - Values are trimmed; a value wrapped in matching quotes loses them (as Windows reads).
// - readInteger: decimal, "$1F" or "0x1F", else the default; readBool: any non-zero
//   integer is true, a text that is no integer gives the default; writeBool: "1"/"0".
// - readFloat/writeFloat on Decimal: "0,07" and "0.07" both read; written with the
//   decimal comma and no trailing zeros (Delphi FloatToStr in pt_BR: "0,07", "2").
// - Writes change memory; save() writes the whole file atomically (temporary file +
//   rename), keeping every line it did not change: comments, blank lines, unknown keys.
// - Encoding: read as UTF-8 when the bytes are valid UTF-8 (BOM dropped), else as
//   WIN1252 (files left by the Delphi program are ANSI). Written as UTF-8 without BOM:
//   only this program reads these files, UTF-8 keeps every character, and ASCII files
//   (nearly all of them) stay byte-identical. Line ends: those of the file read
//   (CRLF or LF), LF for a new file (CRLF on Windows).
#include <QString>
#include <QStringList>
#include <vector>

#include "common/Decimal.h"

namespace ventara {

class IniFile {
 public:
  // Reads `path` when it exists; a missing file is an empty INI (not an error).
  explicit IniFile(const QString& path);

  QString path() const { return path_; }
  // Re-reads the file (discarding unsaved writes). False when it exists but cannot be read.
  bool load();
  // Writes the file atomically, creating its folder. False on failure (file unchanged).
  bool save();
  bool isDirty() const { return dirty_; }
  bool readAsWin1252() const { return win1252_; }
  // The file text as save() would write it.
  QString text() const;
  // Replaces the content (as if read from a file).
  void setText(const QString& text);

  QString readString(const QString& section, const QString& key, const QString& def) const;
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;
  Decimal readFloat(const QString& section, const QString& key, Decimal def) const;

  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);
  void writeFloat(const QString& section, const QString& key, Decimal value);

  bool sectionExists(const QString& section) const;
  bool valueExists(const QString& section, const QString& key) const;
  QStringList readSections() const;                       // in file order, first spelling
  QStringList readSection(const QString& section) const;  // its keys, in file order
  void eraseSection(const QString& section);
  void deleteKey(const QString& section, const QString& key);

  // Delphi StrToIntDef / FloatToStr rules used above, for callers with their own texts.
  static std::optional<int> parseInteger(const QString& text);
  static QString floatText(Decimal value);

 private:
  struct Found {
    qsizetype line = -1;         // the key's line, -1 when missing
    qsizetype sectionEnd = -1;   // insertion point in the first matching section, -1 when none
  };
  Found find(const QString& section, const QString& key) const;
  const QString* rawValue(const QString& section, const QString& key, QString* storage) const;

  QString path_;
  std::vector<QString> lines_;
  QString eol_;
  bool win1252_ = false;
  bool dirty_ = false;
};

}  // namespace ventara
