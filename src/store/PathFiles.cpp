#include "store/PathFiles.h"

#include <QFile>
#include <QSaveFile>

namespace ventara {
namespace {

QString field(const QStringList& fields, int i, int width) {
  if (i >= fields.size()) return {};
  QString f = fields[i].trimmed();
  if (f.size() >= 2 && f.startsWith(u'"') && f.endsWith(u'"')) f = f.mid(1, f.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
  return f.left(width).trimmed();
}

// Splits at semicolons outside double quotes.
QStringList splitRecord(const QString& line) {
  QStringList out;
  QString cur;
  bool quoted = false;
  for (QChar c : line) {
    if (c == u'"') quoted = !quoted;
    if (c == u';' && !quoted) {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << cur;
  return out;
}

}  // namespace

std::optional<PathRecord> readPathFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = f.read(64 * 1024);  // a path file is one short line
  // Files written by older tools are ANSI; take UTF-8 when it decodes cleanly.
  QString text = QString::fromUtf8(data);
  if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(data);
  for (const QString& raw : text.split(u'\n')) {
    QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    QStringList fields = splitRecord(line);
    PathRecord r;
    r.caminho = field(fields, 0, PathRecord::kCaminhoWidth);
    r.caixa = field(fields, 1, PathRecord::kCaixaWidth);
    r.caminhoImg = field(fields, 2, PathRecord::kCaminhoImgWidth);
    return r;
  }
  return std::nullopt;
}

bool writePathFile(const QString& file, const PathRecord& r) {
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QString line = r.caminho.left(PathRecord::kCaminhoWidth) + u';' + r.caixa.left(PathRecord::kCaixaWidth) + u';' +
                 r.caminhoImg.left(PathRecord::kCaminhoImgWidth) + QLatin1String("\r\n");
  f.write(line.toUtf8());
  return f.commit();
}

}  // namespace ventara
