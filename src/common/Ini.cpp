#include "common/Ini.h"

#include <QFile>
#include <QStringDecoder>

#include "common/ArquivoInteiro.h"
#include "common/Text.h"

namespace ventara {
namespace {

QString defaultEol() {
#ifdef Q_OS_WIN
  return QStringLiteral("\r\n");
#else
  return QStringLiteral("\n");
#endif
}

// The look-ups below run once per line for every key read or written: they only
// look at the line, they copy nothing.
// "[Name]" -> Name (trimmed); false when the line is no section header.
bool sectionView(QStringView line, QStringView* name) {
  QStringView t = line.trimmed();
  if (!t.startsWith(u'[')) return false;
  qsizetype close = t.indexOf(u']');
  if (close < 0) return false;
  *name = t.mid(1, close - 1).trimmed();
  return true;
}

// The key of a key=value line; false for comments, blanks and lines without '='.
bool keyView(QStringView line, QStringView* key) {
  QStringView t = line.trimmed();
  if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'[')) return false;
  qsizetype eq = t.indexOf(u'=');
  if (eq <= 0) return false;
  *key = t.left(eq).trimmed();
  return true;
}

// "[Name]" -> Name (trimmed); null when the line is no section header.
QString sectionName(const QString& line) {
  QStringView name;
  if (!sectionView(line, &name)) return {};
  return name.isEmpty() ? QStringLiteral("") : name.toString();
}

// key=value lines; false for comments, blanks and lines without '='.
bool splitKey(const QString& line, QString* key, QString* value) {
  QStringView k;
  if (!keyView(line, &k)) return false;
  if (key) *key = k.toString();
  if (value) {
    QStringView t = QStringView(line).trimmed();
    *value = t.mid(t.indexOf(u'=') + 1).trimmed().toString();
  }
  return true;
}

QString unquote(const QString& v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

QString quoteIfNeeded(QString v) {
  v.replace(u'\r', u' ');
  v.replace(u'\n', u' ');
  bool edgeSpace = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace());
  bool looksQuoted = v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
  return (edgeSpace || looksQuoted) ? u'"' + v + u'"' : v;
}

bool same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

IniFile::IniFile(const QString& path) : path_(path), eol_(defaultEol()) { load(); }

bool IniFile::load() {
  lines_.clear();
  dirty_ = false;
  win1252_ = false;
  eol_ = defaultEol();
  QFile f(path_);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = f.readAll();
  QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(body);
  win1252_ = utf8.hasError();
  setText(win1252_ ? fromWin1252(body) : s);
  return true;
}

void IniFile::setText(const QString& text) {
  lines_.clear();
  if (text.contains(QStringLiteral("\r\n"))) eol_ = QStringLiteral("\r\n");
  else if (text.contains(u'\n')) eol_ = QStringLiteral("\n");
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\r', u'\n');
  if (t.endsWith(u'\n')) t.chop(1);
  if (!t.isEmpty() || text.contains(u'\n'))
    for (const QString& l : t.split(u'\n')) lines_.push_back(l);
}

QString IniFile::text() const {
  QString out;
  for (const QString& l : lines_) out += l + eol_;
  return out;
}

bool IniFile::save() {
  if (!substituirArquivo(path_, text().toUtf8())) return false;
  dirty_ = false;
  win1252_ = false;
  return true;
}

IniFile::Found IniFile::find(const QString& section, const QString& key) const {
  Found r;
  bool in = false;
  int matched = 0;             // matching sections seen so far
  qsizetype lastContent = -1;  // last non-blank line of the first matching section
  for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
    const QStringView line = lines_[size_t(i)];
    QStringView name;
    if (sectionView(line, &name)) {
      if (in && matched == 1 && r.sectionEnd < 0) r.sectionEnd = lastContent + 1;
      in = same(name, section);
      if (in && ++matched == 1) lastContent = i;
      continue;
    }
    if (!in) continue;
    if (matched == 1 && !line.trimmed().isEmpty()) lastContent = i;
    QStringView k;
    if (keyView(line, &k) && same(k, key)) {
      r.line = i;
      return r;
    }
  }
  if (in && matched == 1 && r.sectionEnd < 0) r.sectionEnd = lastContent + 1;
  return r;
}

const QString* IniFile::rawValue(const QString& section, const QString& key, QString* storage) const {
  Found f = find(section, key);
  if (f.line < 0) return nullptr;
  QString v;
  splitKey(lines_[size_t(f.line)], nullptr, &v);
  *storage = unquote(v);
  return storage;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  QString s;
  const QString* v = rawValue(section, key, &s);
  return v ? *v : def;
}

std::optional<int> IniFile::parseInteger(const QString& text) {
  QString t = text.trimmed();
  bool ok = false;
  qlonglong v = 0;
  bool neg = t.startsWith(u'-');
  QString body = (neg || t.startsWith(u'+')) ? t.mid(1) : t;
  if (body.startsWith(u'$')) v = body.mid(1).toLongLong(&ok, 16);
  else if (body.startsWith(u"0x", Qt::CaseInsensitive)) v = body.mid(2).toLongLong(&ok, 16);
  else if (!body.isEmpty() && body[0].isDigit()) v = body.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int(v);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  QString s;
  const QString* v = rawValue(section, key, &s);
  if (!v) return def;
  return parseInteger(*v).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

Decimal IniFile::readFloat(const QString& section, const QString& key, Decimal def) const {
  QString s;
  const QString* v = rawValue(section, key, &s);
  if (!v) return def;
  return Decimal::parse(*v).value_or(def);
}

QString IniFile::floatText(Decimal value) {
  QString t = value.toString(Decimal::kScale);
  if (t.contains(u'.')) {
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
  }
  t.replace(u'.', u',');
  return t == u"-0" ? QStringLiteral("0") : t;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  QString line = key.trimmed() + u'=' + quoteIfNeeded(value);
  Found f = find(section, key);
  if (f.line >= 0) {
    QString existing;  // the key keeps the spelling it has in the file
    splitKey(lines_[size_t(f.line)], &existing, nullptr);
    line = existing + u'=' + quoteIfNeeded(value);
    if (lines_[size_t(f.line)] == line) return;
    lines_[size_t(f.line)] = line;
  } else if (f.sectionEnd >= 0) {
    lines_.insert(lines_.begin() + f.sectionEnd, line);
  } else {
    if (!lines_.empty() && !lines_.back().trimmed().isEmpty()) lines_.push_back(QString());
    lines_.push_back(u'[' + section.trimmed() + u']');
    lines_.push_back(line);
  }
  dirty_ = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, Decimal value) {
  writeString(section, key, floatText(value));
}

bool IniFile::sectionExists(const QString& section) const {
  for (const QString& l : lines_) {
    QString n = sectionName(l);
    if (!n.isNull() && same(n, section)) return true;
  }
  return false;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
  return find(section, key).line >= 0;
}

QStringList IniFile::readSections() const {
  QStringList out;
  for (const QString& l : lines_) {
    QString n = sectionName(l);
    if (n.isNull()) continue;
    bool seen = false;
    for (const QString& o : out) seen = seen || same(o, n);
    if (!seen) out << n;
  }
  return out;
}

QStringList IniFile::readSection(const QString& section) const {
  QStringList out;
  bool in = false;
  for (const QString& l : lines_) {
    QString n = sectionName(l);
    if (!n.isNull()) {
      in = same(n, section);
      continue;
    }
    QString k;
    if (in && splitKey(l, &k, nullptr)) {
      bool seen = false;
      for (const QString& o : out) seen = seen || same(o, k);
      if (!seen) out << k;
    }
  }
  return out;
}

void IniFile::eraseSection(const QString& section) {
  std::vector<QString> kept;
  bool in = false, changed = false;
  for (const QString& l : lines_) {
    QString n = sectionName(l);
    if (!n.isNull()) in = same(n, section);
    if (in) changed = true;
    else kept.push_back(l);
  }
  if (changed) {
    lines_ = std::move(kept);
    dirty_ = true;
  }
}

void IniFile::deleteKey(const QString& section, const QString& key) {
  Found f = find(section, key);
  if (f.line < 0) return;
  lines_.erase(lines_.begin() + f.line);
  dirty_ = true;
}

}  // namespace ventara
