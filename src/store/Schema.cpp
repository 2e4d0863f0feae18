#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace ventara {
namespace {

// Drops leading blanks and comments.
QString stripLeading(const QString& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  for (;;) {
    while (i < n && s[i].isSpace()) ++i;
    if (i + 1 < n && s[i] == u'-' && s[i + 1] == u'-') {
      qsizetype j = s.indexOf(u'\n', i);
      i = j < 0 ? n : j + 1;
    } else if (i + 1 < n && s[i] == u'/' && s[i + 1] == u'*') {
      qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
      i = j < 0 ? n : j + 2;
    } else {
      break;
    }
  }
  return s.mid(i);
}

// Splits "a, b(1,2), c" at top-level commas.
QStringList splitTopLevel(const QString& body) {
  QStringList parts;
  int depth = 0;
  QString cur;
  bool inStr = false;
  for (QChar c : body) {
    if (c == u'\'') inStr = !inStr;
    if (!inStr) {
      if (c == u'(') ++depth;
      else if (c == u')') --depth;
      else if (c == u',' && depth == 0) {
        parts << cur.trimmed();
        cur.clear();
        continue;
      }
    }
    cur += c;
  }
  if (!cur.trimmed().isEmpty()) parts << cur.trimmed();
  return parts;
}

QString removeComments(const QString& s) {
  static const QRegularExpression line(QStringLiteral("--[^\n]*"));
  static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
  QString out = s;
  out.remove(block);
  out.remove(line);
  return out;
}

}  // namespace

QStringList splitSqlScript(const QString& script) {
  QStringList out;
  QString term = QStringLiteral(";");
  QString cur;
  const qsizetype n = script.size();
  static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*(\\S+)?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  auto flush = [&](QString stmt) {
    QString body = stripLeading(stmt).trimmed();
    if (body.isEmpty()) return;
    auto m = setTerm.match(body);
    if (m.hasMatch()) {
      // "SET TERM ^ ;" ends with the old terminator, which has been cut off.
      term = m.captured(1);
      return;
    }
    out << body;
  };
  for (qsizetype i = 0; i < n; ++i) {
    if (qsizetype j = fb::sqlLiteralOrCommentEnd(script, i); j >= 0) {
      cur += script.mid(i, j - i + 1);
      i = j;
    } else if (QStringView(script).mid(i).startsWith(term)) {
      flush(cur);
      cur.clear();
      i += term.size() - 1;
    } else {
      cur += script[i];
    }
  }
  flush(cur);
  return out;
}

bool SchemaApplier::exists(fb::Transaction& tx, const QString& query, const QString& name) {
  fb::Statement st(tx, query);
  st.set(QStringLiteral("N"), name.toUpper());
  return st.first().has_value();
}

void SchemaApplier::applyStatement(fb::Transaction& tx, const QString& sql) {
  static const QRegularExpression createTable(QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)\\s*\\((.*)\\)\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression createSeq(QStringLiteral("^CREATE\\s+(?:SEQUENCE|GENERATOR)\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression createIdx(
      QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?(?:ASC\\w*\\s+|DESC\\w*\\s+)?INDEX\\s+(\\w+)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression addConstraint(
      QStringLiteral("^ALTER\\s+TABLE\\s+\\w+\\s+ADD\\s+CONSTRAINT\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression constraintItem(QStringLiteral("^(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);

  if (auto m = createTable.match(sql); m.hasMatch()) {
    QString table = m.captured(1).toUpper();
    if (!exists(tx, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = :n"), table)) {
      tx.executeImmediate(sql);
      ++run_;
      return;
    }
    for (const QString& item : splitTopLevel(removeComments(m.captured(2)))) {
      if (item.isEmpty() || constraintItem.match(item).hasMatch()) continue;
      // A quoted name keeps its case; a plain one is stored in upper case.
      QString column = item.startsWith(u'"') ? item.mid(1, item.indexOf(u'"', 1) - 1)
                                              : item.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
      fb::Statement st(tx, QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name = :t "
                                          "and rdb$field_name = :c"));
      st.set(QStringLiteral("t"), table).set(QStringLiteral("c"), column);
      if (!st.first()) {
        tx.executeImmediate(QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, item));
        ++run_;
      }
    }
    return;
  }
  if (auto m = createSeq.match(sql); m.hasMatch()) {
    if (exists(tx, QStringLiteral("select 1 from rdb$generators where rdb$generator_name = :n"), m.captured(1))) return;
  } else if (auto m2 = createIdx.match(sql); m2.hasMatch()) {
    if (exists(tx, QStringLiteral("select 1 from rdb$indices where rdb$index_name = :n"), m2.captured(1))) return;
  } else if (auto m3 = addConstraint.match(sql); m3.hasMatch()) {
    if (exists(tx, QStringLiteral("select 1 from rdb$relation_constraints where rdb$constraint_name = :n"),
               m3.captured(1)))
      return;
  }
  tx.executeImmediate(sql);
  ++run_;
}

void SchemaApplier::apply(const std::vector<SchemaScript>& scripts) {
  fb::Transaction tx(db_);
  for (const SchemaScript& script : scripts) {
    for (const QString& sql : splitSqlScript(script.text)) {
      try {
        applyStatement(tx, sql);
        tx.commit();
      } catch (const fb::Error& e) {
        tx.rollbackNoThrow();
        throw fb::Error(QStringLiteral("%1: %2\n--- %3").arg(script.name, e.message(), sql.left(300)), e.codes(),
                        e.sqlCode());
      }
    }
  }
}

std::vector<SchemaScript> SchemaApplier::scriptsIn(const QString& dir) {
  std::vector<SchemaScript> out;
  QDir d(dir);
  const QStringList files = d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  for (const QString& f : files) {
    QFile file(d.filePath(f));
    if (!file.open(QIODevice::ReadOnly)) throw fb::Error(QStringLiteral("Não foi possível ler %1").arg(file.fileName()));
    out.push_back({f, QString::fromUtf8(file.readAll())});
  }
  return out;
}

std::vector<SchemaScript> SchemaApplier::builtinScripts() { return scriptsIn(QStringLiteral(":/schema")); }

}  // namespace ventara
