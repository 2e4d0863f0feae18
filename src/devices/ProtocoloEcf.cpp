#include "devices/ProtocoloEcf.h"

namespace ventara::ecf {

QByteArray montarLinha(const QStringList& campos) {
  QString linha;
  for (qsizetype i = 0; i < campos.size(); ++i) {
    if (i) linha += u'|';
    for (QChar c : campos[i]) {
      if (c == u'\\') linha += QStringLiteral("\\\\");
      else if (c == u'|') linha += QStringLiteral("\\p");
      else if (c == u'\n') linha += QStringLiteral("\\n");
      else if (c == u'\r') linha += QStringLiteral("\\r");
      else linha += c;
    }
  }
  return linha.toUtf8();
}

QStringList lerLinha(const QByteArray& bruta) {
  QByteArray b = bruta;
  while (b.endsWith('\n') || b.endsWith('\r')) b.chop(1);
  const QString linha = QString::fromUtf8(b);
  QStringList campos;
  QString atual;
  for (qsizetype i = 0; i < linha.size(); ++i) {
    const QChar c = linha[i];
    if (c == u'|') {
      campos << atual;
      atual.clear();
    } else if (c == u'\\' && i + 1 < linha.size()) {
      const QChar n = linha[++i];
      atual += n == u'p' ? QChar(u'|') : n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
    } else {
      atual += c;
    }
  }
  campos << atual;
  return campos;
}

QString data(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
QDate data(const QString& t) { return QDate::fromString(t, QStringLiteral("yyyyMMdd")); }
QString dataHora(const QDateTime& d) { return d.toString(QStringLiteral("yyyyMMddHHmmss")); }
QDateTime dataHora(const QString& t) { return QDateTime::fromString(t, QStringLiteral("yyyyMMddHHmmss")); }
QString valor(Decimal v) { return v.toString(2); }

}  // namespace ventara::ecf
