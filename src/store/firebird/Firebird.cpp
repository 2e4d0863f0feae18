#include "store/firebird/Firebird.h"

#include <firebird/Interface.h>

#include <QHash>
#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace ventara::fb {
namespace {

constexpr unsigned kCsNone = 0;
constexpr unsigned kCsOctets = 1;
constexpr unsigned kCsUtf8 = 4;
constexpr unsigned kCsWin1252 = 53;
constexpr unsigned kSqlBoolean = 32764;
constexpr unsigned kSqlNull = 32766;
constexpr unsigned kBlobSegment = 32 * 1024;

struct Api {
  IMaster* master = fb_get_master_interface();
  IProvider* provider = master->getDispatcher();
  IUtil* util = master->getUtilInterface();
};

Api& api() {
  static Api a;  // lives as long as the process: the client library is never unloaded
  return a;
}

// Status wrapper for one call; disposed on every path.
struct Status {
  ThrowStatusWrapper w{api().master->getStatus()};
  ~Status() { w.dispose(); }
  ThrowStatusWrapper* operator&() { return &w; }
};

Error toError(const FbException& e) {
  const IStatus* status = e.getStatus();
  char buf[2048];
  api().util->formatStatus(buf, sizeof buf, const_cast<IStatus*>(status));
  std::vector<long> codes;
  const intptr_t* v = status->getErrors();
  for (int i = 0; v && v[i] != isc_arg_end && i < 60;) {
    intptr_t type = v[i];
    if (type == isc_arg_gds) codes.push_back(long(v[i + 1]));
    i += (type == isc_arg_cstring) ? 3 : 2;
  }
  int sqlCode = v ? int(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(v))) : 0;
  return Error(QString::fromUtf8(buf), std::move(codes), sqlCode);
}

template <class F>
auto guarded(F&& f) -> decltype(f(std::declval<ThrowStatusWrapper*>())) {
  try {
    Status st;
    return f(&st);
  } catch (const FbException& e) {
    throw toError(e);
  }
}

// WIN1252 differs from Latin-1 only at 0x80-0x9F. The five bytes Windows
// leaves undefined there map to the control characters of the same number, so
// every byte comes back as it went.
constexpr char16_t kWin1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWin1252(const char* p, qsizetype len) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  qsizetype i = 0;
  while (i < len && (b[i] < 0x80 || b[i] > 0x9F)) ++i;
  if (i == len) return QString::fromLatin1(p, len);
  QString s(len, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(s.data());
  for (qsizetype k = 0; k < len; ++k) out[k] = (b[k] >= 0x80 && b[k] <= 0x9F) ? kWin1252Alto[b[k] - 0x80] : char16_t(b[k]);
  return s;
}

[[noreturn]] void throwUntransliterable(QChar c) {
  throw Error(QStringLiteral("Cannot transliterate character between character sets: U+%1 is not in WIN1252")
                  .arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper(),
              {isc_arith_except, isc_transliteration_failed}, -802);
}

// The text in WIN1252; nullopt (with the first character it cannot hold) when
// the set cannot hold it.
std::optional<QByteArray> encodeWin1252(const QString& text, QChar* falta = nullptr) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* o = out.data();
  const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t c = u[k];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      o[k] = char(c);
      continue;
    }
    const char16_t* f = std::find(std::begin(kWin1252Alto), std::end(kWin1252Alto), c);
    if (f == std::end(kWin1252Alto)) {
      if (falta) *falta = QChar(c);
      return std::nullopt;
    }
    o[k] = char(0x80 + (f - std::begin(kWin1252Alto)));
  }
  return out;
}

// A text of the result in the character set it came in.
QString decodeText(unsigned charSet, CharacterSet conexao, const char* p, qsizetype len) {
  switch (charSet) {
    case kCsOctets:
      return QString::fromLatin1(p, len);
    case kCsWin1252:
      return decodeWin1252(p, len);
    case kCsNone:
      return conexao == CharacterSet::Win1252 ? decodeWin1252(p, len) : QString::fromUtf8(p, len);
    default:
      return QString::fromUtf8(p, len);
  }
}

// The text in the connection's set; nullopt (with the character) when the set cannot hold it.
std::optional<QByteArray> encodeFor(CharacterSet conexao, const QString& text, QChar* falta = nullptr) {
  if (conexao == CharacterSet::Win1252) return encodeWin1252(text, falta);
  return text.toUtf8();
}

unsigned charSetId(CharacterSet c) { return c == CharacterSet::Win1252 ? kCsWin1252 : kCsUtf8; }

// Builds a DPB/TPB with the util's builder and hands its bytes to `use`.
template <class F>
auto withXpb(unsigned kind, F&& fill) {
  return guarded([&](ThrowStatusWrapper* st) {
    IXpbBuilder* b = api().util->getXpbBuilder(st, kind, nullptr, 0);
    struct Rel {
      IXpbBuilder* b;
      ~Rel() { b->dispose(); }
    } rel{b};
    fill(st, b);
    return std::vector<unsigned char>(b->getBuffer(st), b->getBuffer(st) + b->getBufferLength(st));
  });
}

std::vector<unsigned char> makeDpb(const ConnectParams& p, const CreateParams* create) {
  return withXpb(IXpbBuilder::DPB, [&](ThrowStatusWrapper* st, IXpbBuilder* b) {
    b->insertString(st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty()) b->insertString(st, isc_dpb_password, p.password.toUtf8().constData());
    if (!p.role.isEmpty()) b->insertString(st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    b->insertString(st, isc_dpb_lc_ctype, p.characterSet == CharacterSet::Win1252 ? "WIN1252" : "UTF8");
    b->insertInt(st, isc_dpb_sql_dialect, 3);
    if (p.pageBuffers > 0) b->insertInt(st, isc_dpb_num_buffers, p.pageBuffers);
    if (create) {
      b->insertString(st, isc_dpb_set_db_charset, create->charset.toUtf8().constData());
      b->insertInt(st, isc_dpb_page_size, create->pageSize);
      b->insertInt(st, isc_dpb_force_write, create->forcedWrites ? 1 : 0);
    }
  });
}

}  // namespace

// ---------------------------------------------------------------- Error

Error::Error(const QString& message, std::vector<long> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), codes_(std::move(codes)), sqlCode_(sqlCode) {}

bool Error::has(long code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

bool Error::isLockConflict() const {
  return has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_deadlock);
}

bool Error::isUniqueViolation() const { return has(isc_unique_key_violation) || has(isc_no_dup); }

bool Error::isTransliteration() const { return has(isc_transliteration_failed); }

bool Error::isConnectionLost() const {
  return has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err) || has(isc_shutdown) ||
         has(isc_att_shutdown) || has(isc_conn_lost) || has(isc_bad_db_handle);
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database() { detach(); }

bool Database::isRemotePath(const QString& path) {
  QString p = path.trimmed();
  if (p.startsWith(QLatin1String("inet"), Qt::CaseInsensitive) && p.contains(QLatin1String("://"))) return true;
  qsizetype colon = p.indexOf(u':');
  if (colon <= 1) return false;  // no host, or a drive letter "C:\..."
  return true;
}

void Database::attach(const QString& path, const ConnectParams& params) {
  detach();
  auto dpb = makeDpb(params, nullptr);
  att_ = guarded([&](ThrowStatusWrapper* st) {
    return api().provider->attachDatabase(st, path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
  });
  path_ = path;
  charset_ = params.characterSet;
}

void Database::create(const QString& path, const ConnectParams& params, const CreateParams& create) {
  detach();
  auto dpb = makeDpb(params, &create);
  att_ = guarded([&](ThrowStatusWrapper* st) {
    return api().provider->createDatabase(st, path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
  });
  path_ = path;
  charset_ = params.characterSet;
}

void Database::detach() noexcept {
  if (!att_) return;
  try {
    Status st;
    att_->detach(&st);  // releases on success
  } catch (const FbException&) {
    att_->release();
  }
  att_ = nullptr;
}

void Database::drop() {
  if (!att_) throw Error(QStringLiteral("database not attached"));
  guarded([&](ThrowStatusWrapper* st) { att_->dropDatabase(st); });
  att_ = nullptr;
}

QByteArray Database::encode(const QString& text) const {
  QChar falta;
  std::optional<QByteArray> b = encodeFor(charset_, text, &falta);
  if (!b) throwUntransliterable(falta);
  return std::move(*b);
}

IAttachment* Database::handle() const {
  if (!att_) throw Error(QStringLiteral("Banco de dados não conectado"), {isc_bad_db_handle});
  return att_;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, TxParams params) : db_(db), params_(params) {}

Transaction::~Transaction() { rollbackNoThrow(); }

void Transaction::start() {
  if (tra_) return;
  auto tpb = withXpb(IXpbBuilder::TPB, [&](ThrowStatusWrapper* st, IXpbBuilder* b) {
    switch (params_.isolation) {
      case TxParams::Isolation::ReadCommitted:
        b->insertTag(st, isc_tpb_read_committed);
        b->insertTag(st, params_.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
      case TxParams::Isolation::Snapshot:
        b->insertTag(st, isc_tpb_concurrency);
        break;
      case TxParams::Isolation::Consistency:
        b->insertTag(st, isc_tpb_consistency);
        break;
    }
    b->insertTag(st, params_.wait ? isc_tpb_wait : isc_tpb_nowait);
    b->insertTag(st, params_.readOnly ? isc_tpb_read : isc_tpb_write);
  });
  IAttachment* att = db_.handle();
  tra_ = guarded([&](ThrowStatusWrapper* st) { return att->startTransaction(st, unsigned(tpb.size()), tpb.data()); });
}

ITransaction* Transaction::handle() {
  start();
  return tra_;
}

void Transaction::commit() {
  if (!tra_) return;
  guarded([&](ThrowStatusWrapper* st) { tra_->commit(st); });
  tra_ = nullptr;
}

void Transaction::commitRetaining() {
  if (!tra_) return;
  guarded([&](ThrowStatusWrapper* st) { tra_->commitRetaining(st); });
}

void Transaction::rollback() {
  if (!tra_) return;
  ITransaction* t = tra_;
  tra_ = nullptr;
  try {
    guarded([&](ThrowStatusWrapper* st) { t->rollback(st); });
  } catch (...) {
    t->release();
    throw;
  }
}

void Transaction::rollbackRetaining() {
  if (!tra_) return;
  guarded([&](ThrowStatusWrapper* st) { tra_->rollbackRetaining(st); });
}

void Transaction::rollbackNoThrow() noexcept {
  try {
    rollback();
  } catch (...) {
    // Called on paths that already carry the error that matters; the server
    // discards the transaction with the attachment.
  }
}

void Transaction::executeImmediate(const QString& sql) {
  ITransaction* t = handle();
  IAttachment* att = db_.handle();
  QByteArray text = db_.encode(sql);
  guarded([&](ThrowStatusWrapper* st) {
    att->execute(st, t, unsigned(text.size()), text.constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
  });
}

// ---------------------------------------------------------------- Row

int Row::indexOf(const QString& name) const {
  if (!names_) return -1;
  if (auto it = names_->index.constFind(name); it != names_->index.constEnd()) return *it;
  if (auto it = names_->index.constFind(name.toUpper()); it != names_->index.constEnd()) return *it;
  const QStringList& names = names_->names;
  for (int i = 0; i < int(names.size()); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

const Value& Row::operator[](const QString& name) const {
  int i = indexOf(name);
  if (i < 0) throw Error(QStringLiteral("Campo não encontrado: %1").arg(name));
  return at(i);
}

const Value& Row::at(int i) const {
  if (!present_ || i < 0 || i >= int(names_->campos.size())) throw std::out_of_range("Row::at");
  if (values_.empty()) {
    values_.resize(names_->campos.size());
    done_.assign(names_->campos.size(), 0);
  }
  if (!done_[size_t(i)]) {
    decode(i, values_[size_t(i)]);
    done_[size_t(i)] = 1;
  }
  return values_[size_t(i)];
}

QString Row::text(const QString& name, const QString& def) const {
  const Value& v = (*this)[name];
  if (v.null) return def;
  switch (v.kind) {
    case ColumnKind::Text:
    case ColumnKind::Blob:
      return v.text;
    case ColumnKind::SmallInt:
    case ColumnKind::Integer:
    case ColumnKind::BigInt:
    case ColumnKind::Boolean:
      return QString::number(v.integer);
    case ColumnKind::Exact:
    case ColumnKind::Float:
      return v.decimal.toString();
    case ColumnKind::Date:
      return v.date.toString(Qt::ISODate);
    case ColumnKind::Time:
      return v.time.toString(QStringLiteral("HH:mm:ss"));
    case ColumnKind::Timestamp:
      return QDateTime(v.date, v.time).toString(Qt::ISODate);
    default:
      return v.text;
  }
}

int64_t Row::integer(const QString& name, int64_t def) const {
  const Value& v = (*this)[name];
  if (v.null) return def;
  switch (v.kind) {
    case ColumnKind::Exact:
    case ColumnKind::Float:
      return v.decimal.integerPart();
    case ColumnKind::Text:
    case ColumnKind::Blob: {
      bool ok = false;
      qlonglong n = v.text.trimmed().toLongLong(&ok);
      return ok ? n : def;
    }
    default:
      return v.integer;
  }
}

Decimal Row::decimal(const QString& name, Decimal def) const {
  const Value& v = (*this)[name];
  if (v.null) return def;
  if (v.kind == ColumnKind::Text || v.kind == ColumnKind::Blob) return Decimal::parse(v.text).value_or(def);
  return v.decimal;
}

QDate Row::date(const QString& name) const {
  const Value& v = (*this)[name];
  return v.null ? QDate() : v.date;
}

QTime Row::time(const QString& name) const {
  const Value& v = (*this)[name];
  return v.null ? QTime() : v.time;
}

QDateTime Row::timestamp(const QString& name) const {
  const Value& v = (*this)[name];
  if (v.null) return {};
  return QDateTime(v.date, v.kind == ColumnKind::Date ? QTime(0, 0) : v.time);
}

QVariant Row::variant(int i) const {
  const Value& v = at(i);
  if (v.null) return {};
  switch (v.kind) {
    case ColumnKind::SmallInt:
    case ColumnKind::Integer:
    case ColumnKind::BigInt:
      return QVariant::fromValue<qlonglong>(v.integer);
    case ColumnKind::Boolean:
      return v.integer != 0;
    case ColumnKind::Exact:
      return v.decimal.toString();
    case ColumnKind::Float:
      return v.real;
    case ColumnKind::Date:
      return v.date;
    case ColumnKind::Time:
      return v.time;
    case ColumnKind::Timestamp:
      return QDateTime(v.date, v.time);
    default:
      return v.text;
  }
}

// ---------------------------------------------------------------- SQL text

qsizetype sqlLiteralOrCommentEnd(const QString& sql, qsizetype i) {
  const qsizetype n = sql.size();
  const QChar c = sql[i];
  if (c == u'\'' || c == u'"') {
    qsizetype j = i + 1;
    while (j < n) {
      if (sql[j] == c) {
        if (j + 1 < n && sql[j + 1] == c) {  // doubled quote inside the literal
          j += 2;
          continue;
        }
        return j;
      }
      ++j;
    }
    return n - 1;
  }
  if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
    qsizetype j = sql.indexOf(u'\n', i);
    return j < 0 ? n - 1 : j;
  }
  if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
    qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
    return j < 0 ? n - 1 : j + 1;
  }
  return -1;
}

// ---------------------------------------------------------------- Statement

namespace {

enum class BindKind { Null, Text, Int, Dec, Real, Date, Time, Timestamp };

struct Bound {
  BindKind kind = BindKind::Null;
  bool set = false;
  QByteArray text;  // in the connection's character set
  // The text as given: a binary blob keeps it in UTF-8 whatever the
  // connection's set, and a text the set cannot hold is refused only when it
  // goes to anything else.
  QString original;
  bool foraDoConjunto = false;
  int64_t i = 0;
  double real = 0;
  QDate date;
  QTime time;
};

// Replaces :name by ? outside literals and comments; answers the names in order.
QString parseNamed(const QString& sql, QStringList& order) {
  QString out;
  out.reserve(sql.size());
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (qsizetype j = sqlLiteralOrCommentEnd(sql, i); j >= 0) {
      out += sql.mid(i, j - i + 1);
      i = j;
    } else if (sql[i] == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
      qsizetype k = i + 1;
      while (k < n && (sql[k].isLetterOrNumber() || sql[k] == u'_' || sql[k] == u'$')) ++k;
      order << sql.mid(i + 1, k - i - 1).toUpper();
      out += u'?';
      i = k - 1;
    } else {
      out += sql[i];
    }
  }
  return out;
}

ColumnKind kindOf(unsigned type, int scale) {
  switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
      return ColumnKind::Text;
    case SQL_SHORT:
      return scale < 0 ? ColumnKind::Exact : ColumnKind::SmallInt;
    case SQL_LONG:
      return scale < 0 ? ColumnKind::Exact : ColumnKind::Integer;
    case SQL_INT64:
      return scale < 0 ? ColumnKind::Exact : ColumnKind::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return ColumnKind::Float;
    case SQL_TYPE_DATE:
      return ColumnKind::Date;
    case SQL_TYPE_TIME:
      return ColumnKind::Time;
    case SQL_TIMESTAMP:
      return ColumnKind::Timestamp;
    case SQL_BLOB:
      return ColumnKind::Blob;
    case kSqlBoolean:
      return ColumnKind::Boolean;
    default:
      return ColumnKind::Other;
  }
}

QTime decodeTime(ISC_TIME t) {
  unsigned h, m, s, f;
  api().util->decodeTime(t, &h, &m, &s, &f);
  return QTime(int(h), int(m), int(s), int(f / 10));
}

QDate decodeDate(ISC_DATE d) {
  unsigned y, m, day;
  api().util->decodeDate(d, &y, &m, &day);
  return QDate(int(y), int(m), int(day));
}

template <class T>
void readInteger(Value& v, const unsigned char* p, int scale) {
  T n;
  std::memcpy(&n, p, sizeof n);
  v.integer = n;
  v.decimal = Decimal::fromScaled(n, -scale);
}

template <class T>
void readFloat(Value& v, const unsigned char* p) {
  T f;
  std::memcpy(&f, p, sizeof f);
  v.real = f;
  v.decimal = Decimal::fromDouble(f);
  v.integer = int64_t(f);
}

ISC_DATE encodeDate(const QDate& d) { return api().util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }

ISC_TIME encodeTime(const QTime& t) {
  return api().util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec() * 10));
}

}  // namespace

struct Statement::Impl {
  Transaction& tx;
  QString sql;
  IStatement* stmt = nullptr;
  IResultSet* cursor = nullptr;
  IMessageMetadata* outMeta = nullptr;
  IMessageMetadata* inMetaOrig = nullptr;
  IMessageMetadata* inMeta = nullptr;  // built from the bound values
  std::vector<BindKind> inSignature;
  std::vector<unsigned char> inBuf, outBuf;
  unsigned type = 0;
  QStringList names;       // unique, upper case
  std::vector<int> positions;  // per '?': index into names
  std::vector<Bound> bound;
  std::shared_ptr<const Row::Columns> columns;
  bool temBlob = false;  // a row reads its blobs at once
  // Per '?': the original type, and the offsets in the input message built from the bound values.
  std::vector<unsigned> inTipos;
  std::vector<int> inSubTipos;
  std::vector<unsigned> inOffsets, inNullOffsets, inLengths;

  Impl(Transaction& t) : tx(t) {}

  ~Impl() {
    closeCursor();
    if (inMeta) inMeta->release();
    if (inMetaOrig) inMetaOrig->release();
    if (outMeta) outMeta->release();
    if (stmt) stmt->release();
  }

  void closeCursor() {
    if (!cursor) return;
    try {
      Status st;
      cursor->close(&st);  // releases on success
    } catch (const FbException&) {
      cursor->release();
    }
    cursor = nullptr;
  }

  int slotOf(const QString& name) const {
    int i = int(names.indexOf(name.toUpper()));
    if (i < 0) throw Error(QStringLiteral("Parâmetro desconhecido: %1").arg(name));
    return i;
  }

  void writeBlob(ThrowStatusWrapper* st, ITransaction* t, ISC_QUAD* id, const QByteArray& data) {
    IBlob* blob = tx.database().handle()->createBlob(st, t, id, 0, nullptr);
    try {
      for (qsizetype off = 0; off < data.size(); off += kBlobSegment) {
        unsigned len = unsigned(std::min<qsizetype>(kBlobSegment, data.size() - off));
        blob->putSegment(st, len, data.constData() + off);
      }
      blob->close(st);
    } catch (...) {
      blob->release();
      throw;
    }
  }

  QByteArray readBlob(ThrowStatusWrapper* st, ITransaction* t, ISC_QUAD* id) {
    IBlob* blob = tx.database().handle()->openBlob(st, t, id, 0, nullptr);
    QByteArray out;
    try {
      char buf[kBlobSegment];
      for (;;) {
        unsigned got = 0;
        int r = blob->getSegment(st, sizeof buf, buf, &got);
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
          out.append(buf, qsizetype(got));
          continue;
        }
        break;
      }
      blob->close(st);
    } catch (...) {
      blob->release();
      throw;
    }
    return out;
  }

  // Describes each parameter by the value bound to it, so the engine does the
  // conversion to the column's type (text to number, exact to float, ...).
  void buildInput(ThrowStatusWrapper* st, ITransaction* t) {
    const unsigned count = unsigned(positions.size());
    if (count == 0) return;
    std::vector<BindKind> sig;
    sig.reserve(count);
    for (int s : positions) sig.push_back(bound[s].kind);
    bool sameShape = inMeta && sig == inSignature;
    if (sameShape) {
      // Text lengths are part of the message layout.
      for (unsigned i = 0; i < count && sameShape; ++i)
        if (sig[i] == BindKind::Text && inTipos[i] != SQL_BLOB && inLengths[i] < unsigned(bound[positions[i]].text.size()))
          sameShape = false;
    }
    if (!sameShape) {
      if (inMeta) inMeta->release();
      inMeta = nullptr;
      IMetadataBuilder* b = inMetaOrig->getBuilder(st);
      struct Rel {
        IMetadataBuilder* b;
        ~Rel() { b->release(); }
      } rel{b};
      const unsigned charSet = charSetId(tx.database().characterSet());
      for (unsigned i = 0; i < count; ++i) {
        const Bound& v = bound[positions[i]];
        unsigned orig = inTipos[i];
        switch (v.kind) {
          case BindKind::Null:
            if (orig == kSqlNull) b->setType(st, i, SQL_VARYING + 1), b->setLength(st, i, 1), b->setCharSet(st, i, charSet);
            else b->setType(st, i, orig + 1);
            break;
          case BindKind::Text:
            if (orig == SQL_BLOB) {
              b->setType(st, i, SQL_BLOB + 1);
              b->setSubType(st, i, 1);
              b->setLength(st, i, sizeof(ISC_QUAD));
            } else {
              b->setType(st, i, SQL_VARYING + 1);
              b->setLength(st, i, unsigned(std::max<qsizetype>(v.text.size(), 1)));
              b->setCharSet(st, i, charSet);
            }
            break;
          case BindKind::Int:
            b->setType(st, i, SQL_INT64 + 1);
            b->setLength(st, i, sizeof(int64_t));
            b->setScale(st, i, 0);
            break;
          case BindKind::Dec:
            b->setType(st, i, SQL_INT64 + 1);
            b->setLength(st, i, sizeof(int64_t));
            b->setScale(st, i, -Decimal::kScale);
            break;
          case BindKind::Real:
            b->setType(st, i, SQL_DOUBLE + 1);
            b->setLength(st, i, sizeof(double));
            b->setScale(st, i, 0);
            break;
          case BindKind::Date:
            b->setType(st, i, SQL_TYPE_DATE + 1);
            b->setLength(st, i, sizeof(ISC_DATE));
            break;
          case BindKind::Time:
            b->setType(st, i, SQL_TYPE_TIME + 1);
            b->setLength(st, i, sizeof(ISC_TIME));
            break;
          case BindKind::Timestamp:
            b->setType(st, i, SQL_TIMESTAMP + 1);
            b->setLength(st, i, sizeof(ISC_TIMESTAMP));
            break;
        }
      }
      inMeta = b->getMetadata(st);
      inSignature = sig;
      inBuf.assign(inMeta->getMessageLength(st), 0);
      inOffsets.resize(count);
      inNullOffsets.resize(count);
      inLengths.resize(count);
      for (unsigned i = 0; i < count; ++i) {
        inOffsets[i] = inMeta->getOffset(st, i);
        inNullOffsets[i] = inMeta->getNullOffset(st, i);
        inLengths[i] = inMeta->getLength(st, i);
      }
    }
    for (unsigned i = 0; i < count; ++i) {
      const Bound& v = bound[positions[i]];
      unsigned char* p = inBuf.data() + inOffsets[i];
      auto* nullInd = reinterpret_cast<short*>(inBuf.data() + inNullOffsets[i]);
      *nullInd = v.kind == BindKind::Null ? -1 : 0;
      // A text bound to a blob parameter is the only kind whose message type is not its own.
      const bool typBlob = v.kind == BindKind::Text && inTipos[i] == SQL_BLOB;
      switch (v.kind) {
        case BindKind::Null:
          break;
        case BindKind::Text:
          if (typBlob && inSubTipos[i] != 1) {
            writeBlob(st, t, reinterpret_cast<ISC_QUAD*>(p), v.original.toUtf8());
          } else if (v.foraDoConjunto) {
            tx.database().encode(v.original);  // throws the transliteration error
          } else if (typBlob) {
            writeBlob(st, t, reinterpret_cast<ISC_QUAD*>(p), v.text);
          } else {
            auto len = uint16_t(v.text.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + sizeof len, v.text.constData(), size_t(v.text.size()));
          }
          break;
        case BindKind::Int:
        case BindKind::Dec:
          std::memcpy(p, &v.i, sizeof v.i);
          break;
        case BindKind::Real:
          std::memcpy(p, &v.real, sizeof v.real);
          break;
        case BindKind::Date: {
          ISC_DATE d = encodeDate(v.date);
          std::memcpy(p, &d, sizeof d);
          break;
        }
        case BindKind::Time: {
          ISC_TIME tm = encodeTime(v.time);
          std::memcpy(p, &tm, sizeof tm);
          break;
        }
        case BindKind::Timestamp: {
          ISC_TIMESTAMP ts{encodeDate(v.date), encodeTime(v.time)};
          std::memcpy(p, &ts, sizeof ts);
          break;
        }
      }
    }
  }
};

Statement::Statement(Transaction& tx, const QString& sql) : d(std::make_unique<Impl>(tx)) {
  QStringList order;
  d->sql = parseNamed(sql, order);
  for (const QString& n : order) {
    int i = int(d->names.indexOf(n));
    if (i < 0) {
      d->names << n;
      i = int(d->names.size()) - 1;
    }
    d->positions.push_back(i);
  }
  d->bound.resize(size_t(d->names.size()));
  QByteArray text = tx.database().encode(d->sql);
  guarded([&](ThrowStatusWrapper* st) {
    d->stmt = tx.database().handle()->prepare(st, tx.handle(), unsigned(text.size()), text.constData(), SQL_DIALECT_V6,
                                              IStatement::PREPARE_PREFETCH_METADATA);
    d->type = d->stmt->getType(st);
    d->inMetaOrig = d->stmt->getInputMetadata(st);
    d->outMeta = d->stmt->getOutputMetadata(st);
    d->outBuf.assign(d->outMeta->getMessageLength(st), 0);
    auto cols = std::make_shared<Row::Columns>();
    const unsigned n = d->outMeta->getCount(st);
    cols->campos.resize(n);
    cols->charset = tx.database().characterSet();
    for (unsigned i = 0; i < n; ++i) {
      cols->names << QString::fromUtf8(d->outMeta->getAlias(st, i));
      const QString chave = cols->names.back().toUpper();
      if (!cols->index.contains(chave)) cols->index.insert(chave, int(i));  // the first of equal names
      Row::Campo& c = cols->campos[i];
      c.type = d->outMeta->getType(st, i) & ~1u;
      c.scale = d->outMeta->getScale(st, i);
      c.offset = d->outMeta->getOffset(st, i);
      c.nullOffset = d->outMeta->getNullOffset(st, i);
      c.length = d->outMeta->getLength(st, i);
      c.charSet = d->outMeta->getCharSet(st, i);
      c.subType = d->outMeta->getSubType(st, i);
      c.kind = kindOf(c.type, c.scale);
      if (c.type == SQL_BLOB) d->temBlob = true;
    }
    d->columns = cols;
    const unsigned nIn = d->inMetaOrig->getCount(st);
    d->inTipos.resize(nIn);
    d->inSubTipos.resize(nIn);
    for (unsigned i = 0; i < nIn; ++i) {
      d->inTipos[i] = d->inMetaOrig->getType(st, i) & ~1u;
      d->inSubTipos[i] = d->inMetaOrig->getSubType(st, i);
    }
  });
  row_.names_ = d->columns;
}

Statement::~Statement() = default;

#define VENTARA_BIND(KIND, ASSIGN)      \
  Bound& b = d->bound[d->slotOf(name)]; \
  b = Bound{};                          \
  b.kind = KIND;                        \
  b.set = true;                         \
  ASSIGN;                               \
  return *this;

Statement& Statement::set(const QString& name, const QString& v) {
  std::optional<QByteArray> texto = encodeFor(d->tx.database().characterSet(), v);
  VENTARA_BIND(BindKind::Text, (b.original = v, b.foraDoConjunto = !texto, b.text = texto ? std::move(*texto) : QByteArray()))
}
Statement& Statement::set(const QString& name, int64_t v) { VENTARA_BIND(BindKind::Int, b.i = v) }
Statement& Statement::set(const QString& name, Decimal v) { VENTARA_BIND(BindKind::Dec, b.i = v.raw()) }
Statement& Statement::set(const QString& name, double v) { VENTARA_BIND(BindKind::Real, b.real = v) }
Statement& Statement::set(const QString& name, const QDate& v) {
  if (!v.isValid()) return setNull(name);
  VENTARA_BIND(BindKind::Date, b.date = v)
}
Statement& Statement::set(const QString& name, const QTime& v) {
  if (!v.isValid()) return setNull(name);
  VENTARA_BIND(BindKind::Time, b.time = v)
}
Statement& Statement::set(const QString& name, const QDateTime& v) {
  if (!v.isValid()) return setNull(name);
  VENTARA_BIND(BindKind::Timestamp, (b.date = v.date(), b.time = v.time()))
}
Statement& Statement::setNull(const QString& name) { VENTARA_BIND(BindKind::Null, (void)0) }
#undef VENTARA_BIND

Statement& Statement::setVariant(const QString& name, const QVariant& v) {
  if (v.isNull() || !v.isValid()) return setNull(name);
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
      return set(name, int64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return set(name, v.toDouble());
    case QMetaType::QDate:
      return set(name, v.toDate());
    case QMetaType::QTime:
      return set(name, v.toTime());
    case QMetaType::QDateTime:
      return set(name, v.toDateTime());
    default:
      return set(name, v.toString());
  }
}

QStringList Statement::parameterNames() const { return d->names; }

bool Statement::hasParameter(const QString& name) const { return d->names.contains(name.toUpper()); }

QStringList Statement::columnNames() const { return d->columns->names; }

void Statement::execute() {
  d->closeCursor();
  for (int s : d->positions)
    if (!d->bound[s].set) throw Error(QStringLiteral("Parâmetro sem valor: %1").arg(d->names[s]));
  guarded([&](ThrowStatusWrapper* st) {
    ITransaction* t = d->tx.handle();
    d->buildInput(st, t);
    IMessageMetadata* in = d->positions.empty() ? nullptr : d->inMeta;
    void* inBuf = d->positions.empty() ? nullptr : d->inBuf.data();
    if (d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd) {
      d->cursor = d->stmt->openCursor(st, t, in, inBuf, d->outMeta, 0);
      row_.present_ = false;
    } else {
      bool hasOut = d->outMeta->getCount(st) > 0;
      d->stmt->execute(st, t, in, inBuf, hasOut ? d->outMeta : nullptr, hasOut ? d->outBuf.data() : nullptr);
      if (hasOut) readRow();
      else row_.present_ = false;
    }
  });
}

bool Statement::fetch() {
  if (!d->cursor) return false;
  bool ok = guarded([&](ThrowStatusWrapper* st) { return d->cursor->fetchNext(st, d->outBuf.data()) == IStatus::RESULT_OK; });
  if (!ok) {
    d->closeCursor();
    row_.present_ = false;
    return false;
  }
  readRow();
  return true;
}

void Row::decode(int i, Value& v) const {
  const Campo& c = names_->campos[size_t(i)];
  const unsigned char* msg = message_->data();
  const unsigned char* p = msg + c.offset;
  const int scale = c.scale;
  v.kind = c.kind;
  v.null = *reinterpret_cast<const short*>(msg + c.nullOffset) != 0;
  if (v.null) return;
  switch (c.type) {
    case SQL_TEXT: {
      qsizetype len = c.length;
      while (len > 0 && p[len - 1] == ' ') --len;  // CHAR padding
      v.text = decodeText(c.charSet, names_->charset, reinterpret_cast<const char*>(p), len);
      break;
    }
    case SQL_VARYING: {
      uint16_t len;
      std::memcpy(&len, p, sizeof len);
      v.text = decodeText(c.charSet, names_->charset, reinterpret_cast<const char*>(p + 2), len);
      break;
    }
    case SQL_SHORT:
      readInteger<int16_t>(v, p, scale);
      break;
    case SQL_LONG:
      readInteger<int32_t>(v, p, scale);
      break;
    case SQL_INT64:
      readInteger<int64_t>(v, p, scale);
      break;
    case SQL_FLOAT:
      readFloat<float>(v, p);
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      readFloat<double>(v, p);
      break;
    case SQL_TYPE_DATE: {
      ISC_DATE dt;
      std::memcpy(&dt, p, sizeof dt);
      v.date = decodeDate(dt);
      break;
    }
    case SQL_TYPE_TIME: {
      ISC_TIME tm;
      std::memcpy(&tm, p, sizeof tm);
      v.time = decodeTime(tm);
      break;
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, p, sizeof ts);
      v.date = decodeDate(ts.timestamp_date);
      v.time = decodeTime(ts.timestamp_time);
      break;
    }
    case kSqlBoolean:
      v.integer = *p ? 1 : 0;
      break;
    default:  // blobs are read with the row
      break;
  }
}

void Statement::readRow() {
  // The message goes to a buffer of its own unless no copy of the last row holds it.
  if (!row_.message_ || row_.message_.use_count() > 1)
    row_.message_ = std::make_shared<std::vector<unsigned char>>(d->outBuf);
  else
    std::memcpy(row_.message_->data(), d->outBuf.data(), d->outBuf.size());
  row_.names_ = d->columns;
  row_.present_ = true;
  row_.values_.clear();
  row_.done_.clear();
  if (!d->temBlob) return;
  const auto& campos = d->columns->campos;
  for (size_t i = 0; i < campos.size(); ++i) {
    const Row::Campo& c = campos[i];
    if (c.type != SQL_BLOB) continue;
    if (row_.values_.empty()) {
      row_.values_.resize(campos.size());
      row_.done_.assign(campos.size(), 0);
    }
    Value& v = row_.values_[i];
    row_.done_[i] = 1;
    v.kind = c.kind;
    v.null = *reinterpret_cast<const short*>(d->outBuf.data() + c.nullOffset) != 0;
    if (v.null) continue;
    ISC_QUAD id;
    std::memcpy(&id, d->outBuf.data() + c.offset, sizeof id);
    QByteArray data = guarded([&](ThrowStatusWrapper* st) { return d->readBlob(st, d->tx.handle(), &id); });
    v.text = c.subType == 1 ? decodeText(c.charSet, d->columns->charset, data.constData(), data.size())
                            : QString::fromLatin1(data);
  }
}

std::optional<Row> Statement::first() {
  execute();
  if (d->cursor) {
    if (!fetch()) return std::nullopt;
    Row r = row_;
    close();
    return r;
  }
  if (!row_.present_) return std::nullopt;
  return row_;
}

std::vector<Row> Statement::all() {
  execute();
  std::vector<Row> rows;
  if (!d->cursor) {
    if (row_.present_) rows.push_back(row_);
    return rows;
  }
  while (fetch()) rows.push_back(row_);
  return rows;
}

void Statement::close() { d->closeCursor(); }

int64_t Statement::affectedRows() const {
  return guarded([&](ThrowStatusWrapper* st) { return int64_t(d->stmt->getAffectedRecords(st)); });
}

}  // namespace ventara::fb
