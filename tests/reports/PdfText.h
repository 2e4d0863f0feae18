#pragma once
// Reads back what the report engine wrote into a PDF of Qt's PDF writer: the
// pages in order, each with its media box and its texts (one per BT … ET text
// object, i.e. one per painted text), decoded through the fonts' ToUnicode maps.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace pdftext {

struct Page {
  QSizeF mediaBox;  // points
  QStringList texts;
};

// A FlateDecode stream: qUncompress takes zlib data after a 4-byte big-endian size hint
// (it grows its buffer when the hint is short).
inline QByteArray inflate(const QByteArray& in) {
  const quint32 hint = quint32(std::max<qsizetype>(4096, in.size() * 16));
  QByteArray framed;
  framed.append(char(hint >> 24)).append(char(hint >> 16)).append(char(hint >> 8)).append(char(hint));
  return qUncompress(framed + in);
}

class Reader {
 public:
  explicit Reader(const QByteArray& pdf) {
    static const QRegularExpression obj(QStringLiteral("(\\d+) 0 obj\\n(.*?)endobj"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromLatin1(pdf);
    for (auto it = obj.globalMatch(text); it.hasNext();) {
      auto m = it.next();
      objects_.insert(m.captured(1).toInt(), m.captured(2).toLatin1());
    }
  }

  QByteArray stream(int id) const {
    const QByteArray body = objects_.value(id);
    const qsizetype s = body.indexOf("stream\n");
    const qsizetype e = body.lastIndexOf("endstream");
    if (s < 0 || e < 0) return {};
    QByteArray data = body.mid(s + 7, e - s - 7);
    if (data.endsWith('\n')) data.chop(1);
    return body.contains("/FlateDecode") ? inflate(data) : data;
  }

  QList<Page> pages() const {
    QList<Page> out;
    int root = -1;
    for (auto it = objects_.begin(); it != objects_.end(); ++it)
      if (it.value().contains("/Type /Pages")) root = it.key();
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    const auto km = kids.match(QString::fromLatin1(objects_.value(root)));
    for (auto it = ref.globalMatch(km.captured(1)); it.hasNext();) out << page(it.next().captured(1).toInt());
    return out;
  }

 private:
  static int refOf(const QByteArray& body, const char* key) {
    const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral("\\s+(\\d+) 0 R"));
    const auto m = re.match(QString::fromLatin1(body));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  static QString utf16Hex(const QString& hex) {
    QString s;
    for (qsizetype i = 0; i + 3 < hex.size(); i += 4) s += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
    return s;
  }

  QHash<uint, QString> cmap(int fontId) const {
    QHash<uint, QString> map;
    const QString cm = QString::fromLatin1(stream(refOf(objects_.value(fontId), "/ToUnicode")));
    static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression chr(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto s = section.globalMatch(cm); s.hasNext();) {
      const auto sm = s.next();
      if (sm.captured(1) == u"bfchar") {
        for (auto it = chr.globalMatch(sm.captured(2)); it.hasNext();) {
          const auto m = it.next();
          map.insert(m.captured(1).toUInt(nullptr, 16), utf16Hex(m.captured(2)));
        }
        continue;
      }
      for (auto it = range.globalMatch(sm.captured(2)); it.hasNext();) {
        const auto m = it.next();
        const uint lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
        const QString dst = m.captured(3);
        if (dst.startsWith(u'[')) {
          uint code = lo;
          for (auto h = hex.globalMatch(dst); h.hasNext() && code <= hi; ++code)
            map.insert(code, utf16Hex(h.next().captured(1)));
        } else {
          const uint base = dst.mid(1, dst.size() - 2).toUInt(nullptr, 16);
          for (uint code = lo; code <= hi; ++code) map.insert(code, QString(QChar(char16_t(base + code - lo))));
        }
      }
    }
    return map;
  }

  Page page(int id) const {
    Page p;
    const QByteArray body = objects_.value(id);
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
    const auto bm = box.match(QString::fromLatin1(body));
    p.mediaBox = QSizeF(bm.captured(1).toDouble(), bm.captured(2).toDouble());

    // Fonts of the page's resources: name -> glyph -> text.
    QHash<QString, QHash<uint, QString>> fonts;
    const QString res = QString::fromLatin1(objects_.value(refOf(body, "/Resources")));
    static const QRegularExpression fontRef(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
    for (auto it = fontRef.globalMatch(res); it.hasNext();) {
      const auto m = it.next();
      fonts.insert(m.captured(1), cmap(m.captured(2).toInt()));
    }

    const QString content = QString::fromLatin1(stream(refOf(body, "/Contents")));
    static const QRegularExpression textObj(QStringLiteral("BT\\n(.*?)\\nET"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression op(QStringLiteral("/(F\\d+) [0-9.]+ Tf|<([0-9A-Fa-f]+)> Tj"));
    for (auto t = textObj.globalMatch(content); t.hasNext();) {
      const QString block = t.next().captured(1);
      const QHash<uint, QString>* font = nullptr;
      QString s;
      for (auto o = op.globalMatch(block); o.hasNext();) {
        const auto m = o.next();
        if (!m.captured(1).isEmpty()) {
          font = &fonts[m.captured(1)];
          continue;
        }
        const QString g = m.captured(2);
        for (qsizetype i = 0; i + 3 < g.size(); i += 4) {
          QString ch = font ? font->value(g.mid(i, 4).toUInt(nullptr, 16), QStringLiteral("?")) : QStringLiteral("?");
          s += ch == u"\t" ? QStringLiteral(" ") : ch;  // the space glyph is mapped to a tab
        }
      }
      p.texts << s;
    }
    return p;
  }

  QHash<int, QByteArray> objects_;
};

inline QList<Page> readFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return Reader(f.readAll()).pages();
}

}  // namespace pdftext
