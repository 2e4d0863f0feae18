#pragma once
// A local dBase (III/IV, no memo) table over shapelib's DBF API.
//
// - Opening: the file is created when missing, and made anew (empty, with the
//   expected layout) when it cannot be read as a dBase file, when its fields
//   differ from the expected ones (name, type, width, decimals, order) or when it
//   is shorter than its header says (a write cut short). The work tables only
//   hold the data of the moment, so an old or damaged file is never worth
//   stopping the terminal for; `openResult()` and `recreateReason()` tell what
//   happened so the caller can log it.
// - Rows are addressed by their physical record number (0-based). `remove` sets
//   the dBase delete mark; marked rows are skipped by every read and dropped by
//   `empty` and `pack` (which renumbers the rows).
// - Every change is flushed to the operating system before the call returns (the
//   record, then the record count in the header): a crash of the program right
//   after a write leaves a readable file with that row. There is no fsync (it
//   would cost milliseconds per item); a power cut may lose the last writes,
//   which the start-up discards anyway.
// - The records are read from the file once, when it is opened, and kept in
//   memory: every change goes to the file first and then to the copy, so reads
//   never touch the disk and the file is always what the copy says. A record is
//   decoded the first time it is read and the values kept until it changes.
// - Orders ("indexes") are built in memory when read: rows sorted by one field,
//   equal keys in physical order. No index file is written.
// - Values: text as WIN1252 (cut to the field width, trailing blanks dropped on
//   read), N and F numbers as `Decimal` written and read as text with the
//   field's decimals (rounded half away from zero to them; a number that does
//   not fit the width throws `DbfError`), dates as QDate, logicals as bool.
//   A blank N/F/D/L field reads as null (0, invalid date, false).
//
// One table object per file at a time in the process (a second one throws
// DbfError: two handles would overwrite each other's record counts). Not
// thread-safe: one thread per table object. Reads return copies, so a snapshot
// can be handed to another thread.
#include <QDate>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "common/Decimal.h"

namespace ventara {

class DbfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit DbfError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class DbfType : char { Character = 'C', Numeric = 'N', Float = 'F', Date = 'D', Logical = 'L' };

struct DbfField {
  QString name;      // up to 10 ASCII characters, stored upper case
  DbfType type;
  int width = 0;     // C 1..254, N/F 1..20, D 8, L 1
  int decimals = 0;  // N/F only, below width - 1

  bool operator==(const DbfField&) const = default;
};

class DbfLayout {
 public:
  // Throws std::invalid_argument on a bad name, width, decimals or a repeated name.
  DbfLayout(std::initializer_list<DbfField> fields);
  explicit DbfLayout(std::vector<DbfField> fields);

  int size() const { return int(fields_.size()); }
  const DbfField& operator[](int i) const { return fields_[size_t(i)]; }
  const std::vector<DbfField>& fields() const { return fields_; }
  // Field position by name (any case), -1 when absent.
  int indexOf(QStringView name) const;
  // As indexOf, but an unknown name throws DbfError.
  int require(QStringView name) const;
  // Bytes of one record, the delete mark included.
  int recordLength() const { return recordLength_; }

 private:
  void validate();
  std::vector<DbfField> fields_;
  int recordLength_ = 1;
};

using DbfValue = std::variant<std::monostate, QString, Decimal, QDate, bool>;

// One row: a value (or null) per field of the layout.
class DbfRecord {
 public:
  explicit DbfRecord(std::shared_ptr<const DbfLayout> layout, int row = -1);

  // Physical record number the row was read from; -1 for a new record.
  int row() const { return row_; }
  const DbfLayout& layout() const { return *layout_; }

  // Typed access by field name or position. Asking a field for a kind of value
  // it cannot hold (text of a date field...) throws DbfError.
  bool isNull(QStringView field) const { return isNull(layout_->require(field)); }
  bool isNull(int i) const;
  QString text(QStringView field) const { return text(layout_->require(field)); }
  QString text(int i) const;                 // "" when null
  Decimal number(QStringView field) const { return number(layout_->require(field)); }
  Decimal number(int i) const;               // 0 when null
  QDate date(QStringView field) const { return date(layout_->require(field)); }
  QDate date(int i) const;                   // invalid when null
  bool logical(QStringView field) const { return logical(layout_->require(field)); }
  bool logical(int i) const;                 // false when null
  const DbfValue& value(int i) const { return values_[size_t(i)]; }

  void setText(QStringView field, const QString& v) { setText(layout_->require(field), v); }
  void setText(int i, const QString& v);
  void setNumber(QStringView field, Decimal v) { setNumber(layout_->require(field), v); }
  void setNumber(int i, Decimal v);
  void setInteger(QStringView field, int64_t v) { setInteger(layout_->require(field), v); }
  void setInteger(int i, int64_t v);         // throws DbfError when out of Decimal's range
  void setDate(QStringView field, const QDate& v) { setDate(layout_->require(field), v); }
  void setDate(int i, const QDate& v);       // an invalid date is stored as null
  void setLogical(QStringView field, bool v) { setLogical(layout_->require(field), v); }
  void setLogical(int i, bool v);
  void setNull(int i) { values_[size_t(i)] = std::monostate{}; }
  // Any value of the kind the field holds, or null.
  void setValue(int i, const DbfValue& v);

 private:
  friend class DbfTable;
  const DbfField& checked(int i, DbfType a, DbfType b) const;
  std::shared_ptr<const DbfLayout> layout_;
  std::vector<DbfValue> values_;
  int row_ = -1;
};

class DbfTable {
 public:
  enum class OpenResult { Opened, Created, Recreated };

  // Opens the file, creating or recreating it as described above. Throws
  // DbfError when the file can neither be opened nor written.
  DbfTable(const QString& path, DbfLayout layout);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;
  DbfTable(DbfTable&& other) noexcept;
  DbfTable& operator=(DbfTable&& other) noexcept;

  const QString& path() const { return path_; }
  const DbfLayout& layout() const { return *layout_; }
  OpenResult openResult() const { return openResult_; }
  // Why an existing file was made anew (empty unless openResult() is Recreated).
  const QString& recreateReason() const { return recreateReason_; }

  DbfRecord newRecord() const { return DbfRecord(layout_); }

  // Appends a row and returns its record number.
  int append(const DbfRecord& record);
  // Rewrites a live row.
  void update(int row, const DbfRecord& record);
  // Sets the delete mark of a live row.
  void remove(int row);

  // A live row; a deleted or missing one throws DbfError.
  DbfRecord read(int row) const;
  // Live rows in physical order.
  std::vector<DbfRecord> rows() const;
  // Live rows ordered by a field, ascending; equal keys keep physical order.
  std::vector<DbfRecord> rowsOrderedBy(QStringView field) const;
  // The first live row, in the order of `field`, whose value equals `key`
  // (text compared without trailing blanks).
  std::optional<DbfRecord> find(QStringView field, const DbfValue& key) const;
  // Calls `fn` with each live row in physical order, without copying it (the
  // reference is good for the call only).
  template <class Fn>
  void forEachRow(Fn&& fn) const {
    const int n = physicalCount();
    for (int row = 0; row < n; ++row)
      if (const DbfRecord* r = decoded(row)) fn(*r);
  }

  int count() const { return live_; }  // live rows
  int physicalCount() const { return int(raws_.size()); }  // rows in the file, deleted ones included

  // Removes every row by writing the file anew (fast whatever its size).
  void empty();
  // Empties the table and writes `records` as its only rows. Every record is
  // checked first: a value that does not fit leaves the table as it was.
  void replaceAll(const std::vector<DbfRecord>& records);
  // Rewrites the file without its deleted rows; live rows get new numbers.
  void pack();

 private:
  struct Handle;
  void open();
  void create();
  void close();  // the file only; the object stays registered as its owner
  void commit();  // flush the pending record and the header
  void rewrite(const std::vector<QByteArray>& raws);
  QByteArray encode(const DbfRecord& record) const;
  DbfRecord decode(const char* raw, int row) const;
  const char* rawRow(int row) const;
  void checkLiveRow(int row, const char* what) const;
  // The decoded live row (kept until it changes), nullptr for a deleted one.
  // An unreadable value throws DbfError.
  const DbfRecord* decoded(int row) const;
  bool loadRows();
  void setRaw(int row, QByteArray raw);

  QString path_;
  std::shared_ptr<const DbfLayout> layout_;
  std::unique_ptr<Handle> h_;
  OpenResult openResult_ = OpenResult::Opened;
  QString recreateReason_;
  // The file's records as written (delete mark included) and their decoding.
  std::vector<QByteArray> raws_;
  mutable std::vector<std::optional<DbfRecord>> decoded_;
  int live_ = 0;
};

}  // namespace ventara
