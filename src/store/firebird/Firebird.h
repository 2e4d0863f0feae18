#pragma once
// Thin layer over the Firebird 3 OO API (firebird/Interface.h).
//
// A `Database` is one attachment: a plain file path opens the embedded engine,
// "host:path" goes to a server. Transactions are explicit objects, several may
// be open on one attachment. `Statement` takes SQL with :named parameters
// (case-insensitive, a name may repeat) and reads rows with typed accessors.
// Exact numerics travel as `Decimal`, never through double.
#include "common/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace ventara::fb {

// A database failure with Firebird's error codes kept, so a lock conflict can
// be told from any other failure.
class Error : public std::runtime_error {
 public:
  Error(const QString& message, std::vector<long> codes = {}, int sqlCode = 0);
  const std::vector<long>& codes() const { return codes_; }
  long gdsCode() const { return codes_.empty() ? 0 : codes_.front(); }
  int sqlCode() const { return sqlCode_; }
  bool has(long code) const;
  // Another transaction holds the row (no-wait lock or update conflict).
  bool isLockConflict() const;
  bool isUniqueViolation() const;
  // A text holds a character the column's or the connection's set cannot.
  bool isTransliteration() const;
  // The attachment is gone (network down, server shut down).
  bool isConnectionLost() const;
  QString message() const { return QString::fromUtf8(what()); }

 private:
  std::vector<long> codes_;
  int sqlCode_ = 0;
};

// The character set texts travel in between the program and the engine. UTF-8
// carries any text; WIN1252 is the set a shop's database stores its texts in,
// and a connection in it spares the engine converting every text column of
// every row (a CHAR(n) also travels in n bytes instead of 4n). Over a WIN1252
// connection a text the set cannot hold is refused with the engine's own
// "cannot transliterate" error, as a WIN1252 column refuses it.
enum class CharacterSet { Utf8, Win1252 };

struct ConnectParams {
  QString user = QStringLiteral("SYSDBA");
  CharacterSet characterSet = CharacterSet::Utf8;
  QString password;  // ignored by the embedded engine
  QString role;
  // Page cache of the attachment in pages (0: the engine's default). A terminal
  // that scans the product table for "contains" searches wants it to hold the
  // whole table.
  int pageBuffers = 0;
};

struct CreateParams {
  QString charset = QStringLiteral("WIN1252");
  int pageSize = 8192;
  // Writes reach the disk before a commit returns. Only scratch databases
  // (tests, benchmarks) switch this off.
  bool forcedWrites = true;
};

// Transaction parameters. The default is what every transaction of the
// terminal uses: read committed, record versions, no wait, read-write.
struct TxParams {
  enum class Isolation { ReadCommitted, Snapshot, Consistency };
  Isolation isolation = Isolation::ReadCommitted;
  bool recordVersion = true;
  bool wait = false;
  bool readOnly = false;
};

class Transaction;

// When a string literal, quoted name or comment starts at `i` of `sql`, the
// index of its last character; otherwise -1.
qsizetype sqlLiteralOrCommentEnd(const QString& sql, qsizetype i);

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Throws Error when the database cannot be opened.
  void attach(const QString& path, const ConnectParams& params = {});
  void create(const QString& path, const ConnectParams& params = {}, const CreateParams& create = {});
  void detach() noexcept;
  // Drops the database file (attached first); used by tools that must not
  // leave a half-created database behind.
  void drop();
  bool isAttached() const { return att_ != nullptr; }
  const QString& path() const { return path_; }
  CharacterSet characterSet() const { return charset_; }
  // The text in the connection's character set; throws Error (the engine's
  // transliteration code) for a character the set cannot hold.
  QByteArray encode(const QString& text) const;

  // True when `path` names a remote database ("host:path", "host/port:path"),
  // false for a local file (a Windows drive letter "C:\..." is local).
  static bool isRemotePath(const QString& path);

  Firebird::IAttachment* handle() const;

 private:
  Firebird::IAttachment* att_ = nullptr;
  QString path_;
  CharacterSet charset_ = CharacterSet::Utf8;
};

class Transaction {
 public:
  explicit Transaction(Database& db, TxParams params = {});
  ~Transaction();  // rolls back when still active
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void start();  // (re)starts when not active; statements start it on demand
  bool isActive() const { return tra_ != nullptr; }
  void commit();
  void commitRetaining();
  void rollback();
  void rollbackRetaining();
  void rollbackNoThrow() noexcept;

  // Runs SQL without parameters or result (DDL, PSQL blocks).
  void executeImmediate(const QString& sql);

  Database& database() const { return db_; }
  Firebird::ITransaction* handle();

 private:
  Database& db_;
  TxParams params_;
  Firebird::ITransaction* tra_ = nullptr;
};

// Kind of a column, as needed by the callers that convert by type
// (record digests, exports).
enum class ColumnKind { Text, SmallInt, Integer, BigInt, Exact, Float, Date, Time, Timestamp, Blob, Boolean, Other };

struct Value {
  ColumnKind kind = ColumnKind::Other;
  bool null = true;
  QString text;      // Text, Blob (text)
  int64_t integer = 0;  // SmallInt, Integer, BigInt, Boolean
  Decimal decimal;   // Exact, Float (also set for integers)
  double real = 0;   // Float
  QDate date;        // Date, Timestamp
  QTime time;        // Time, Timestamp
};

// One row of a result. The row keeps the engine's message as it came and
// decodes a column the first time it is asked for (a read of the 80 columns of
// a product that uses five decodes five); blobs are read with the row, while
// their transaction is open.
class Row {
 public:
  int size() const { return present_ ? int(names_->names.size()) : 0; }
  // Column index by name (case-insensitive); -1 when absent.
  int indexOf(const QString& name) const;
  const QString& name(int i) const { return names_->names[i]; }
  const Value& at(int i) const;
  const Value& operator[](const QString& name) const;  // throws Error for an unknown column

  bool isNull(const QString& name) const { return (*this)[name].null; }
  // Conversions answer the column's value in the asked form; null answers the
  // given default.
  // CHAR values come without their padding blanks.
  QString text(const QString& name, const QString& def = {}) const;
  int64_t integer(const QString& name, int64_t def = 0) const;
  Decimal decimal(const QString& name, Decimal def = {}) const;
  QDate date(const QString& name) const;
  QTime time(const QString& name) const;
  QDateTime timestamp(const QString& name) const;
  QVariant variant(int i) const;

 private:
  friend class Statement;
  // Where a column lies in the result message, read once at the prepare.
  struct Campo {
    unsigned type = 0;  // without the nullable bit
    int scale = 0;
    unsigned offset = 0, nullOffset = 0, length = 0, charSet = 0;
    int subType = 0;
    ColumnKind kind = ColumnKind::Other;
  };
  // The columns of a statement, shared by every row it reads: names with an
  // index by upper-case name (the first of equal names), and the layout.
  struct Columns {
    QStringList names;
    QHash<QString, int> index;
    std::vector<Campo> campos;
    CharacterSet charset = CharacterSet::Utf8;
  };
  void decode(int i, Value& v) const;
  std::shared_ptr<const Columns> names_;
  std::shared_ptr<std::vector<unsigned char>> message_;
  bool present_ = false;
  mutable std::vector<Value> values_;        // empty until a column is asked for
  mutable std::vector<unsigned char> done_;  // per column: decoded into values_
};

class Statement {
 public:
  Statement(Transaction& tx, const QString& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters by name (without the colon, any case). Values stay bound
  // across executions until set again or cleared.
  Statement& set(const QString& name, const QString& v);
  Statement& set(const QString& name, const char* v) { return set(name, QString::fromUtf8(v)); }
  Statement& set(const QString& name, int v) { return set(name, int64_t(v)); }
  Statement& set(const QString& name, long long v) { return set(name, int64_t(v)); }
  Statement& set(const QString& name, int64_t v);
  Statement& set(const QString& name, Decimal v);
  Statement& set(const QString& name, double v);
  Statement& set(const QString& name, const QDate& v);
  Statement& set(const QString& name, const QTime& v);
  Statement& set(const QString& name, const QDateTime& v);
  Statement& setNull(const QString& name);
  Statement& setVariant(const QString& name, const QVariant& v);
  QStringList parameterNames() const;
  bool hasParameter(const QString& name) const;

  // Runs the statement. For a select the first fetch() reads the first row;
  // for EXECUTE PROCEDURE or a RETURNING clause the output row is available
  // through row() at once.
  void execute();
  bool fetch();  // next row of a select; false at the end
  const Row& row() const { return row_; }
  // Convenience: execute and answer the first row, if any.
  std::optional<Row> first();
  // Execute and read every row.
  std::vector<Row> all();
  void close();  // closes an open cursor

  QStringList columnNames() const;
  int64_t affectedRows() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  Row row_;
  void readRow();
};

}  // namespace ventara::fb
