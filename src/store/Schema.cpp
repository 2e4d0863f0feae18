#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <optional>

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
      } else {
        st.close();
        widen(tx, table, column, item);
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

namespace {

// A declared integer or exact numeric type: its Firebird storage rank
// (SMALLINT 1, INTEGER 2, BIGINT/NUMERIC(10..18) 3) and scale.
struct TipoNumerico {
  int rank = 0;
  int escala = 0;
  QString texto;
};

std::optional<TipoNumerico> tipoDeclarado(const QString& item) {
  static const QRegularExpression re(
      QStringLiteral("^\\S+\\s+(SMALLINT|INTEGER|BIGINT|(?:NUMERIC|DECIMAL)\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(item);
  if (!m.hasMatch()) return std::nullopt;
  const QString t = m.captured(1).toUpper();
  if (t == QLatin1String("SMALLINT")) return TipoNumerico{1, 0, t};
  if (t == QLatin1String("INTEGER")) return TipoNumerico{2, 0, t};
  if (t == QLatin1String("BIGINT")) return TipoNumerico{3, 0, t};
  const int precisao = m.captured(2).toInt();
  return TipoNumerico{precisao <= 4 ? 1 : precisao <= 9 ? 2 : 3, m.captured(3).toInt(), t};
}

}  // namespace

// A column that exists with a narrower integer type, or with fewer decimals,
// than declared is widened with its data: integer keys keep their primary-key
// and unique constraints (dropped and made again around the change); a numeric
// with more decimals is rebuilt (copied to a new column of the declared type),
// which needs a column no procedure or view depends on.
void SchemaApplier::widen(fb::Transaction& tx, const QString& table, const QString& column, const QString& item) {
  const std::optional<TipoNumerico> novo = tipoDeclarado(item);
  if (!novo) return;
  fb::Statement st(tx, QStringLiteral(
                           "select f.rdb$field_type T, f.rdb$field_scale E, r.rdb$field_position P "
                           "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                           "where r.rdb$relation_name = :t and r.rdb$field_name = :c"));
  st.set(QStringLiteral("t"), table).set(QStringLiteral("c"), column);
  const std::optional<fb::Row> atual = st.first();
  st.close();
  if (!atual) return;
  const int64_t tipo = atual->integer(QStringLiteral("T"));
  const int rank = tipo == 7 ? 1 : tipo == 8 ? 2 : tipo == 16 ? 3 : 0;
  if (rank == 0) return;
  const int escala = int(-atual->integer(QStringLiteral("E")));

  if (novo->escala == escala && novo->rank > rank) {
    // The key constraints on the column, to be made again after the change.
    struct Restricao {
      QString nome, tipo;
      QStringList campos;
    };
    std::vector<Restricao> restricoes;
    {
      fb::Statement rc(tx, QStringLiteral(
                               "select distinct rc.rdb$constraint_name N, rc.rdb$constraint_type T, rc.rdb$index_name I "
                               "from rdb$relation_constraints rc join rdb$index_segments s on s.rdb$index_name = "
                               "rc.rdb$index_name where rc.rdb$relation_name = :t and s.rdb$field_name = :c "
                               "and rc.rdb$constraint_type in ('PRIMARY KEY', 'UNIQUE')"));
      rc.set(QStringLiteral("t"), table).set(QStringLiteral("c"), column);
      for (const fb::Row& r : rc.all()) {
        Restricao x{r.text(QStringLiteral("N")).trimmed(), r.text(QStringLiteral("T")).trimmed(), {}};
        fb::Statement seg(tx, QStringLiteral("select rdb$field_name F from rdb$index_segments where rdb$index_name = :i "
                                             "order by rdb$field_position"));
        seg.set(QStringLiteral("i"), r.text(QStringLiteral("I")).trimmed());
        for (const fb::Row& f : seg.all()) x.campos << f.text(QStringLiteral("F")).trimmed();
        restricoes.push_back(x);
      }
    }
    for (const Restricao& r : restricoes) {
      tx.executeImmediate(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, r.nome));
      tx.commit();
    }
    tx.executeImmediate(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, novo->texto));
    tx.commit();
    for (const Restricao& r : restricoes) {
      tx.executeImmediate(
          QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3 (%4)").arg(table, r.nome, r.tipo, r.campos.join(u',')));
      tx.commit();
    }
    ++run_;
    return;
  }

  if (novo->escala > escala && novo->rank == 3) {
    fb::Statement dep(tx, QStringLiteral("select first 1 rdb$dependent_name D from rdb$dependencies "
                                         "where rdb$depended_on_name = :t and rdb$field_name = :c"));
    dep.set(QStringLiteral("t"), table).set(QStringLiteral("c"), column);
    if (auto d = dep.first())
      throw fb::Error(QStringLiteral("%1.%2 não pode receber mais casas decimais: %3 depende dela")
                          .arg(table, column, d->text(QStringLiteral("D")).trimmed()));
    dep.close();
    const QString tmp = (QStringLiteral("W_") + column).left(31);
    const int64_t posicao = atual->integer(QStringLiteral("P"));
    tx.executeImmediate(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, tmp, novo->texto));
    tx.commit();
    tx.executeImmediate(QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, tmp, column));
    tx.commit();
    tx.executeImmediate(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, column));
    tx.commit();
    tx.executeImmediate(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TO %3").arg(table, tmp, column));
    tx.commit();
    tx.executeImmediate(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 POSITION %3").arg(table, column).arg(posicao + 1));
    tx.commit();
    ++run_;
  }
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
