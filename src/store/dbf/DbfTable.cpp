#include "store/dbf/DbfTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <shapefil.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "store/dbf/Win1252.h"

namespace ventara {
namespace {

// Windows ANSI (code page 1252) language driver id of the dBase header.
constexpr const char* kCodePage = "LDID/87";

// shapelib names the file itself: it replaces the extension with ".dbf" when
// creating and tries ".dbf" then ".DBF" when opening. The work tables keep their
// historic names ("Tb001.DBF", "Tb003.dbf"), so the open hook sends any request
// for the table's own name, whatever the case of its extension, to the exact
// path. The hook has no user pointer, hence the thread-local target.
thread_local const QByteArray* tTarget = nullptr;
thread_local QString tLastError;
SAHooks gDefaultHooks;

QByteArray withoutExtension(const QByteArray& path) {
  qsizetype slash = path.lastIndexOf('/');
  qsizetype dot = path.lastIndexOf('.');
  return dot > slash ? path.left(dot) : path;
}

SAFile hookOpen(const char* filename, const char* access) {
  if (tTarget) {
    QByteArray name(filename);
    QByteArray ext = name.mid(withoutExtension(name).size()).toLower();
    if (ext == ".dbf" && withoutExtension(name) == withoutExtension(*tTarget))
      return gDefaultHooks.FOpen(tTarget->constData(), access);
  }
  return gDefaultHooks.FOpen(filename, access);
}

void hookError(const char* message) { tLastError = QString::fromLocal8Bit(message); }

SAHooks* hooks() {
  static SAHooks h = [] {
    SASetupDefaultHooks(&gDefaultHooks);
    SAHooks x = gDefaultHooks;
    x.FOpen = hookOpen;
    x.Error = hookError;
    return x;
  }();
  return &h;
}

struct TargetGuard {
  explicit TargetGuard(const QByteArray* p) {
    tTarget = p;
    tLastError.clear();
  }
  ~TargetGuard() { tTarget = nullptr; }
};

QString typeText(const DbfField& f) {
  return QStringLiteral("%1 %2,%3").arg(QChar(char(f.type))).arg(f.width).arg(f.decimals);
}

// Strict dBase number text: [sign] digits [. digits], blanks around. More than
// four decimals round half away from zero.
std::optional<Decimal> parseNumber(QByteArrayView text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  text = text.sliced(b, e - b);
  if (text.isEmpty()) return std::nullopt;
  bool neg = false;
  qsizetype i = 0;
  if (text[0] == '-' || text[0] == '+') {
    neg = text[0] == '-';
    ++i;
  }
  int64_t intPart = 0, frac = 0;
  int fracDigits = 0;
  bool any = false, inFrac = false, roundUp = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !inFrac) {
      inFrac = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    any = true;
    int d = c - '0';
    if (!inFrac) {
      if (intPart > (INT64_MAX / Decimal::kOne - d) / 10) return std::nullopt;
      intPart = intPart * 10 + d;
    } else if (fracDigits < Decimal::kScale) {
      frac = frac * 10 + d;
      ++fracDigits;
    } else if (fracDigits == Decimal::kScale) {
      roundUp = d >= 5;
      ++fracDigits;
    }
  }
  if (!any) return std::nullopt;
  for (; fracDigits < Decimal::kScale; ++fracDigits) frac *= 10;
  int64_t raw = intPart * Decimal::kOne + frac + (roundUp ? 1 : 0);
  return Decimal::fromRaw(neg ? -raw : raw);
}

bool isBlank(QByteArrayView field) {
  for (char c : field)
    if (c != ' ' && c != '\0') return false;
  return true;
}

// "yyyyMMdd"; anything else gives an invalid date.
QDate parseDate(QByteArrayView field) {
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (field[i] < '0' || field[i] > '9') return {};
    v[i] = field[i] - '0';
  }
  return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

int compareValues(const DbfValue& a, const DbfValue& b) {
  bool an = std::holds_alternative<std::monostate>(a), bn = std::holds_alternative<std::monostate>(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (auto* s = std::get_if<QString>(&a)) return QString::compare(*s, std::get<QString>(b));
  if (auto* d = std::get_if<Decimal>(&a)) {
    auto c = *d <=> std::get<Decimal>(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (auto* d = std::get_if<QDate>(&a)) {
    const QDate& e = std::get<QDate>(b);
    return *d < e ? -1 : (e < *d ? 1 : 0);
  }
  return int(std::get<bool>(a)) - int(std::get<bool>(b));
}

}  // namespace

// ---------------------------------------------------------------- DbfLayout

DbfLayout::DbfLayout(std::initializer_list<DbfField> fields) : fields_(fields) { validate(); }
DbfLayout::DbfLayout(std::vector<DbfField> fields) : fields_(std::move(fields)) { validate(); }

void DbfLayout::validate() {
  if (fields_.empty()) throw std::invalid_argument("dBase layout without fields");
  recordLength_ = 1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    DbfField& f = fields_[i];
    f.name = f.name.toUpper();
    bool nameOk = !f.name.isEmpty() && f.name.size() <= 10 && f.name[0].isLetter();
    for (QChar c : f.name) nameOk = nameOk && c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
    if (!nameOk) throw std::invalid_argument("bad dBase field name: " + f.name.toStdString());
    bool ok = false;
    switch (f.type) {
      case DbfType::Character: ok = f.width >= 1 && f.width <= 254 && f.decimals == 0; break;
      case DbfType::Numeric:
      case DbfType::Float:
        ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.width - 2);
        break;
      case DbfType::Date: ok = f.width == 8 && f.decimals == 0; break;
      case DbfType::Logical: ok = f.width == 1 && f.decimals == 0; break;
    }
    if (!ok) throw std::invalid_argument("bad dBase field definition: " + f.name.toStdString());
    for (size_t j = 0; j < i; ++j)
      if (fields_[j].name == f.name) throw std::invalid_argument("repeated dBase field: " + f.name.toStdString());
    recordLength_ += f.width;
  }
}

int DbfLayout::indexOf(QStringView name) const {
  for (int i = 0; i < size(); ++i)
    if (fields_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int DbfLayout::require(QStringView name) const {
  int i = indexOf(name);
  if (i < 0) throw DbfError(QStringLiteral("unknown dBase field %1").arg(name));
  return i;
}

// ---------------------------------------------------------------- DbfRecord

DbfRecord::DbfRecord(std::shared_ptr<const DbfLayout> layout, int row)
    : layout_(std::move(layout)), values_(size_t(layout_->size())), row_(row) {}

const DbfField& DbfRecord::checked(int i, DbfType a, DbfType b) const {
  if (i < 0 || i >= layout_->size()) throw DbfError(QStringLiteral("dBase field %1 out of range").arg(i));
  const DbfField& f = (*layout_)[i];
  if (f.type != a && f.type != b)
    throw DbfError(QStringLiteral("dBase field %1 (%2) used with the wrong kind of value").arg(f.name, typeText(f)));
  return f;
}

bool DbfRecord::isNull(int i) const { return std::holds_alternative<std::monostate>(values_.at(size_t(i))); }

QString DbfRecord::text(int i) const {
  checked(i, DbfType::Character, DbfType::Character);
  auto* v = std::get_if<QString>(&values_[size_t(i)]);
  return v ? *v : QString();
}

Decimal DbfRecord::number(int i) const {
  checked(i, DbfType::Numeric, DbfType::Float);
  auto* v = std::get_if<Decimal>(&values_[size_t(i)]);
  return v ? *v : Decimal();
}

QDate DbfRecord::date(int i) const {
  checked(i, DbfType::Date, DbfType::Date);
  auto* v = std::get_if<QDate>(&values_[size_t(i)]);
  return v ? *v : QDate();
}

bool DbfRecord::logical(int i) const {
  checked(i, DbfType::Logical, DbfType::Logical);
  auto* v = std::get_if<bool>(&values_[size_t(i)]);
  return v && *v;
}

void DbfRecord::setText(int i, const QString& v) {
  checked(i, DbfType::Character, DbfType::Character);
  values_[size_t(i)] = v;
}

void DbfRecord::setNumber(int i, Decimal v) {
  checked(i, DbfType::Numeric, DbfType::Float);
  values_[size_t(i)] = v;
}

void DbfRecord::setInteger(int i, int64_t v) {
  const DbfField& f = checked(i, DbfType::Numeric, DbfType::Float);
  if (v > INT64_MAX / Decimal::kOne || v < INT64_MIN / Decimal::kOne)
    throw DbfError(QStringLiteral("%1 does not fit in field %2 (%3)").arg(v).arg(f.name, typeText(f)));
  values_[size_t(i)] = Decimal::fromInt(v);
}

void DbfRecord::setDate(int i, const QDate& v) {
  checked(i, DbfType::Date, DbfType::Date);
  if (v.isValid())
    values_[size_t(i)] = v;
  else
    values_[size_t(i)] = std::monostate{};
}

void DbfRecord::setLogical(int i, bool v) {
  checked(i, DbfType::Logical, DbfType::Logical);
  values_[size_t(i)] = v;
}

void DbfRecord::setValue(int i, const DbfValue& v) {
  if (i < 0 || i >= layout_->size()) throw DbfError(QStringLiteral("dBase field %1 out of range").arg(i));
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) setNull(i);
        else if constexpr (std::is_same_v<T, QString>) setText(i, x);
        else if constexpr (std::is_same_v<T, Decimal>) setNumber(i, x);
        else if constexpr (std::is_same_v<T, QDate>) setDate(i, x);
        else setLogical(i, x);
      },
      v);
}

// ---------------------------------------------------------------- DbfTable

// Each handle caches the record count and writes it back to the header, so two
// handles on one file would overwrite each other's rows: a file is open through
// one table object at a time in this process.
struct DbfTable::Handle {
  DBFHandle dbf = nullptr;
  QString key;

  explicit Handle(const QString& path) : key(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {
    std::lock_guard lock(openMutex());
    if (openPaths().contains(key))
      throw DbfError(QStringLiteral("%1 is already open by another table object").arg(path));
    openPaths().insert(key);
  }
  ~Handle() {
    if (dbf) DBFClose(dbf);
    std::lock_guard lock(openMutex());
    openPaths().remove(key);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  static std::mutex& openMutex() {
    static std::mutex m;
    return m;
  }
  static QSet<QString>& openPaths() {
    static QSet<QString> s;
    return s;
  }
};

DbfTable::DbfTable(const QString& path, DbfLayout layout)
    : path_(path), layout_(std::make_shared<const DbfLayout>(std::move(layout))), h_(std::make_unique<Handle>(path)) {
  open();
}

DbfTable::~DbfTable() = default;
DbfTable::DbfTable(DbfTable&& other) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&& other) noexcept = default;

void DbfTable::close() {
  if (h_->dbf) {
    DBFClose(h_->dbf);
    h_->dbf = nullptr;
  }
}

void DbfTable::open() {
  QFileInfo info(path_);
  if (!info.exists()) {
    QDir().mkpath(info.absolutePath());
    create();
    openResult_ = OpenResult::Created;
    return;
  }
  QByteArray target = QFile::encodeName(path_);
  DBFHandle dbf = nullptr;
  {
    TargetGuard guard(&target);
    dbf = DBFOpenLL(target.constData(), "rb+", hooks());
  }
  QString reason;
  if (!dbf) {
    reason = QStringLiteral("not a readable dBase file");
    if (!tLastError.isEmpty()) reason += QStringLiteral(" (%1)").arg(tLastError);
  } else {
    const DbfLayout& want = *layout_;
    if (DBFGetFieldCount(dbf) != want.size()) {
      reason = QStringLiteral("%1 fields instead of %2").arg(DBFGetFieldCount(dbf)).arg(want.size());
    } else {
      for (int i = 0; i < want.size() && reason.isEmpty(); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        char type = DBFGetNativeFieldType(dbf, i);
        const DbfField& f = want[i];
        if (QString::fromLatin1(name).compare(f.name, Qt::CaseInsensitive) != 0 || type != char(f.type) ||
            width != f.width || (decimals != f.decimals && f.type != DbfType::Character))
          reason = QStringLiteral("field %1 is %2 (%3 %4,%5) instead of %6 (%7)")
                       .arg(QString::number(i + 1), QString::fromLatin1(name), QString(QChar(type ? type : '?')),
                            QString::number(width), QString::number(decimals), f.name, typeText(f));
      }
    }
    qint64 needed = qint64(dbf->nHeaderLength) + qint64(dbf->nRecords) * dbf->nRecordLength;
    if (reason.isEmpty() && (dbf->nRecords < 0 || info.size() < needed))
      reason = QStringLiteral("file holds %1 bytes, its header announces %2").arg(info.size()).arg(needed);
  }
  if (reason.isEmpty()) {
    h_->dbf = dbf;
    if (loadRows()) {
      QDate today = QDate::currentDate();
      DBFSetLastModifiedDate(dbf, today.year() - 1900, today.month(), today.day());
      openResult_ = OpenResult::Opened;
      return;
    }
    reason = QStringLiteral("row %1 cannot be read").arg(raws_.size());
    h_->dbf = nullptr;
  }
  if (dbf) DBFClose(dbf);
  create();
  openResult_ = OpenResult::Recreated;
  recreateReason_ = reason;
}

void DbfTable::create() {
  close();
  raws_.clear();
  decoded_.clear();
  live_ = 0;
  QByteArray target = QFile::encodeName(path_);
  DBFHandle dbf = nullptr;
  {
    TargetGuard guard(&target);
    dbf = DBFCreateLL(target.constData(), kCodePage, hooks());
  }
  if (!dbf) {
    QString why = tLastError.isEmpty() ? QStringLiteral("cannot write the file") : tLastError;
    throw DbfError(QStringLiteral("cannot create %1: %2").arg(path_, why));
  }
  for (const DbfField& f : layout_->fields()) {
    if (DBFAddNativeFieldType(dbf, f.name.toLatin1().constData(), char(f.type), f.width, f.decimals) < 0) {
      DBFClose(dbf);
      throw DbfError(QStringLiteral("cannot add field %1 to %2").arg(f.name, path_));
    }
  }
  QDate today = QDate::currentDate();
  DBFSetLastModifiedDate(dbf, today.year() - 1900, today.month(), today.day());
  h_->dbf = dbf;
  commit();  // writes the header: the empty file is complete on disk
}

void DbfTable::commit() {
  DBFUpdateHeader(h_->dbf);  // flushes the pending record, then the header, then the stream
}

QByteArray DbfTable::encode(const DbfRecord& record) const {
  if (record.layout_.get() != layout_.get() && record.layout_->fields() != layout_->fields())
    throw DbfError(QStringLiteral("record of another layout written to %1").arg(path_));
  const DbfLayout& l = *layout_;
  QByteArray out(l.recordLength(), ' ');
  int offset = 1;
  for (int i = 0; i < l.size(); ++i) {
    const DbfField& f = l[i];
    const DbfValue& v = record.values_[size_t(i)];
    char* dst = out.data() + offset;
    offset += f.width;
    if (std::holds_alternative<std::monostate>(v)) continue;  // blanks
    switch (f.type) {
      case DbfType::Character: {
        QByteArray bytes = win1252::encode(std::get<QString>(v));
        std::memcpy(dst, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), f.width)));
        break;
      }
      case DbfType::Numeric:
      case DbfType::Float: {
        Decimal d = std::get<Decimal>(v);
        QString s = d.toString(std::min(f.decimals, Decimal::kScale));
        if (f.decimals > Decimal::kScale) s += QString(f.decimals - Decimal::kScale, u'0');
        if (s.size() > f.width)
          throw DbfError(QStringLiteral("%1 does not fit in field %2 (%3) of %4")
                             .arg(s, f.name, typeText(f), QFileInfo(path_).fileName()));
        QByteArray a = s.toLatin1();
        std::memcpy(dst + (f.width - a.size()), a.constData(), size_t(a.size()));
        break;
      }
      case DbfType::Date: {
        const QDate& d = std::get<QDate>(v);
        if (d.year() < 1 || d.year() > 9999)
          throw DbfError(QStringLiteral("date %1 does not fit in field %2 of %3")
                             .arg(d.toString(Qt::ISODate), f.name, QFileInfo(path_).fileName()));
        QByteArray a = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(dst, a.constData(), 8);
        break;
      }
      case DbfType::Logical: *dst = std::get<bool>(v) ? 'T' : 'F'; break;
    }
  }
  return out;
}

DbfRecord DbfTable::decode(const char* raw, int row) const {
  const DbfLayout& l = *layout_;
  DbfRecord r(layout_, row);
  int offset = 1;
  for (int i = 0; i < l.size(); ++i) {
    const DbfField& f = l[i];
    QByteArrayView field(raw + offset, f.width);
    offset += f.width;
    DbfValue& v = r.values_[size_t(i)];
    switch (f.type) {
      case DbfType::Character: {
        qsizetype n = field.size();
        while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
        v = win1252::decode(field.first(n));
        break;
      }
      case DbfType::Numeric:
      case DbfType::Float: {
        if (isBlank(field)) break;
        auto d = parseNumber(field);
        if (!d)
          throw DbfError(QStringLiteral("unreadable number \"%1\" in field %2, row %3 of %4")
                             .arg(QString::fromLatin1(field.toByteArray()), f.name)
                             .arg(row)
                             .arg(path_));
        v = *d;
        break;
      }
      case DbfType::Date: {
        if (isBlank(field) || field == QByteArrayView("00000000")) break;
        QDate d = parseDate(field);
        if (!d.isValid())
          throw DbfError(QStringLiteral("unreadable date \"%1\" in field %2, row %3 of %4")
                             .arg(QString::fromLatin1(field.toByteArray()), f.name)
                             .arg(row)
                             .arg(path_));
        v = d;
        break;
      }
      case DbfType::Logical: {
        char c = field[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') v = true;
        else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') v = false;
        break;
      }
    }
  }
  return r;
}

// Reads every record of the file just opened into memory; false when one
// cannot be read.
bool DbfTable::loadRows() {
  const int n = DBFGetRecordCount(h_->dbf);
  const int length = layout_->recordLength();
  raws_.clear();
  raws_.reserve(size_t(n));
  live_ = 0;
  for (int row = 0; row < n; ++row) {
    const char* raw = DBFReadTuple(h_->dbf, row);
    if (!raw) return false;
    raws_.emplace_back(raw, length);
    live_ += raw[0] != '*';
  }
  decoded_.assign(raws_.size(), std::nullopt);
  return true;
}

void DbfTable::setRaw(int row, QByteArray raw) {
  const bool eraVivo = raws_[size_t(row)][0] != '*';
  const bool vivo = raw[0] != '*';
  raws_[size_t(row)] = std::move(raw);
  decoded_[size_t(row)].reset();
  live_ += int(vivo) - int(eraVivo);
}

const char* DbfTable::rawRow(int row) const {
  if (row < 0 || row >= physicalCount())
    throw DbfError(QStringLiteral("cannot read row %1 of %2").arg(row).arg(path_));
  return raws_[size_t(row)].constData();
}

void DbfTable::checkLiveRow(int row, const char* what) const {
  if (row < 0 || row >= physicalCount() || rawRow(row)[0] == '*')
    throw DbfError(QStringLiteral("cannot %1 row %2 of %3: no such row").arg(QLatin1String(what)).arg(row).arg(path_));
}

const DbfRecord* DbfTable::decoded(int row) const {
  const char* raw = rawRow(row);
  if (raw[0] == '*') return nullptr;
  std::optional<DbfRecord>& r = decoded_[size_t(row)];
  if (!r) r = decode(raw, row);
  return &*r;
}

int DbfTable::append(const DbfRecord& record) {
  QByteArray raw = encode(record);
  int row = DBFGetRecordCount(h_->dbf);
  if (!DBFWriteTuple(h_->dbf, row, raw.data()))
    throw DbfError(QStringLiteral("cannot append a row to %1").arg(path_));
  commit();
  raws_.push_back(std::move(raw));
  decoded_.emplace_back();
  ++live_;
  return row;
}

void DbfTable::update(int row, const DbfRecord& record) {
  QByteArray raw = encode(record);  // before touching the file: a value that does not fit changes nothing
  checkLiveRow(row, "update");
  if (!DBFWriteTuple(h_->dbf, row, raw.data()))
    throw DbfError(QStringLiteral("cannot write row %1 of %2").arg(row).arg(path_));
  commit();
  setRaw(row, std::move(raw));
}

void DbfTable::remove(int row) {
  checkLiveRow(row, "delete");
  if (!DBFMarkRecordDeleted(h_->dbf, row, 1))
    throw DbfError(QStringLiteral("cannot delete row %1 of %2").arg(row).arg(path_));
  commit();
  QByteArray raw = raws_[size_t(row)];
  raw[0] = '*';
  setRaw(row, std::move(raw));
}

DbfRecord DbfTable::read(int row) const {
  checkLiveRow(row, "read");
  return *decoded(row);
}

std::vector<DbfRecord> DbfTable::rows() const {
  std::vector<DbfRecord> out;
  out.reserve(size_t(live_));
  forEachRow([&](const DbfRecord& r) { out.push_back(r); });
  return out;
}

std::vector<DbfRecord> DbfTable::rowsOrderedBy(QStringView field) const {
  int i = layout_->require(field);
  std::vector<DbfRecord> out = rows();
  std::stable_sort(out.begin(), out.end(), [i](const DbfRecord& a, const DbfRecord& b) {
    return compareValues(a.value(i), b.value(i)) < 0;
  });
  return out;
}

std::optional<DbfRecord> DbfTable::find(QStringView field, const DbfValue& key) const {
  int i = layout_->require(field);
  DbfValue k = key;
  if (auto* s = std::get_if<QString>(&k)) {
    qsizetype n = s->size();
    while (n > 0 && s->at(n - 1) == u' ') --n;
    s->truncate(n);
  }
  // Equal keys keep physical order: the first match in the file is the first in the order.
  const int n = physicalCount();
  for (int row = 0; row < n; ++row)
    if (const DbfRecord* r = decoded(row); r && compareValues(r->value(i), k) == 0) return *r;
  return std::nullopt;
}

void DbfTable::empty() { create(); }

void DbfTable::pack() {
  std::vector<QByteArray> live;
  for (const QByteArray& raw : raws_)
    if (raw[0] != '*') live.push_back(raw);
  rewrite(live);
}

void DbfTable::replaceAll(const std::vector<DbfRecord>& records) {
  std::vector<QByteArray> raws;
  raws.reserve(records.size());
  for (const DbfRecord& r : records) raws.push_back(encode(r));
  rewrite(raws);
}

void DbfTable::rewrite(const std::vector<QByteArray>& raws) {
  create();
  for (size_t row = 0; row < raws.size(); ++row) {
    QByteArray raw = raws[row];
    if (!DBFWriteTuple(h_->dbf, int(row), raw.data()))
      throw DbfError(QStringLiteral("cannot write row %1 of %2").arg(row).arg(path_));
    raws_.push_back(std::move(raw));
    decoded_.emplace_back();
    live_ += raws_.back()[0] != '*';
  }
  commit();
}

}  // namespace ventara
