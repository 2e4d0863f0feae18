#include "common/Md5.h"

#include <QCryptographicHash>

#include "common/Text.h"

namespace ventara {

QString md5Hex(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
}

QString md5HexText(QStringView text) { return md5Hex(toWin1252(text)); }

bool md5Matches(QStringView stored, QStringView text) {
  return stored.trimmed().compare(md5HexText(text), Qt::CaseInsensitive) == 0;
}

}  // namespace ventara
