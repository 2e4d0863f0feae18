#include "reports/BandReport.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "common/Format.h"
#include "common/Paths.h"
#include "reports/Impressao.h"

namespace ventara {
namespace {

// Texts are measured on a 1200 dpi device: close to what PDF and printers use,
// and the same whatever the output, so the pages break alike everywhere.
constexpr double kMeasureDpi = 1200.0;
constexpr double kEps = 1e-6;

const QImage& measureDevice() {
  static const QImage img = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    i.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
    i.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
    return i;
  }();
  return img;
}

double lineHeightMm(const QFont& f) { return QFontMetricsF(f, &measureDevice()).lineSpacing() * 25.4 / kMeasureDpi; }

// Greedy word wrap to a width in mm; a word wider than the line is split.
QStringList wrapMm(const QString& text, const QFont& font, double widthMm) {
  QStringList out;
  const QFontMetricsF fm(font, &measureDevice());
  const double limit = std::max(0.0, widthMm) * kMeasureDpi / 25.4 + 0.01;
  auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= limit; };
  for (const QString& para : text.split(u'\n')) {
    const QStringList words = para.split(u' ', Qt::SkipEmptyParts);
    QString line;
    for (QString word : words) {
      const QString candidate = line.isEmpty() ? word : line + u' ' + word;
      if (fits(candidate)) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) out << line;
      line.clear();
      while (!word.isEmpty() && !fits(word)) {
        qsizetype n = 1;
        while (n < word.size() && fits(word.left(n + 1))) ++n;
        out << word.left(n);
        word = word.mid(n);
      }
      line = word;
    }
    out << line;
  }
  return out;
}

bool isDecimal(const QVariant& v) { return v.metaType() == QMetaType::fromType<Decimal>(); }

Decimal toDecimal(const QVariant& v) {
  if (isDecimal(v)) return v.value<Decimal>();
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      return Decimal::fromInt(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
      return Decimal::fromDouble(v.toDouble());
    case QMetaType::QString: {
      const QString s = v.toString();
      if (auto d = parseDisplayed(s)) return *d;
      return Decimal::parse(s).value_or(Decimal());
    }
    default: return {};
  }
}

QString formatCell(const ReportColumn& c, const QVariant& v) {
  if (c.formatter) return c.formatter(v);
  if (!v.isValid() || v.isNull()) return {};
  if (isDecimal(v)) return formatFloat(c.format.isEmpty() ? u"#0.00" : QStringView(c.format), v.value<Decimal>());
  switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
      return formatFloat(c.format.isEmpty() ? u"#0.00" : QStringView(c.format), Decimal::fromDouble(v.toDouble()));
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      return c.format.isEmpty() ? v.toString() : formatFloat(c.format, Decimal::fromInt(v.toLongLong()));
    case QMetaType::QDate:
      return v.toDate().toString(c.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : c.format);
    case QMetaType::QTime:
      return v.toTime().toString(c.format.isEmpty() ? QStringLiteral("hh:mm:ss") : c.format);
    case QMetaType::QDateTime:
      return v.toDateTime().toString(c.format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : c.format);
    default: return v.toString();
  }
}

Qt::Alignment horizontal(Qt::Alignment a) { return a & Qt::AlignHorizontal_Mask ? a & Qt::AlignHorizontal_Mask : Qt::AlignLeft; }

// ---- layout ----

class Layouter {
 public:
  Layouter(const ReportDefinition& d, int pageCount) : d_(d) {
    const QSizeF paper = d.pageSize.size(QPageSize::Millimeter);
    out_.paperMm = paper;
    left_ = d.margins.left();
    top_ = d.margins.top();
    width_ = std::max(1.0, paper.width() - d.margins.left() - d.margins.right());
    bottom_ = paper.height() - d.margins.bottom();
    footerH_ = d.pageFooter.effectiveHeight();
    ctx_.pageCount = pageCount;
    ctx_.rowCount = int(d.rows.size());
    ctx_.sums = QList<Decimal>(d.columns.size());
    ctx_.groupSums = QList<Decimal>(d.columns.size());
    header_ = d.columnHeader.isEmpty() ? autoColumnHeader() : d.columnHeader;
  }

  ReportLayout run() {
    newPage();
    if (d_.showColumnHeader) place(header_);
    const bool grouped = bool(d_.groupKey);
    QVariant key;
    for (int i = 0; i < d_.rows.size(); ++i) {
      const QVariantList& row = d_.rows[i];
      if (grouped) {
        const QVariant k = d_.groupKey(row);
        if (i == 0 || k != key) {
          if (i > 0) groupFooter(i - 1);
          key = k;
          ctx_.groupKey = k;
          ctx_.groupRows = 0;
          std::fill(ctx_.groupSums.begin(), ctx_.groupSums.end(), Decimal());
          setRow(i);
          const double gh = d_.groupHeader.effectiveHeight();
          if (gh > 0) {
            ensure(gh + rowHeight(i), true);
            place(d_.groupHeader);
            body_ = true;
          }
        }
      }
      ensure(rowHeight(i), true);
      accumulate(i);
      setRow(i);
      placeDetail(i);
      body_ = true;
    }
    if (grouped && !d_.rows.isEmpty()) groupFooter(int(d_.rows.size()) - 1);

    const double sh = d_.summary.effectiveHeight();
    if (sh > 0) {
      setRow(-1);
      if (!fits(sh) && body_) newPage();
      if (d_.summaryAtBottom) y_ = std::max(y_, bodyBottom() - sh);
      place(d_.summary);
    }
    finishPage();
    return std::move(out_);
  }

 private:
  double bodyBottom() const { return bottom_ - footerH_; }
  bool fits(double h) const { return y_ + h <= bodyBottom() + kEps; }

  // A new page when `h` does not fit below what the page holds; a page that holds
  // only its headers takes the band anyway, so an oversized band cannot loop.
  void ensure(double h, bool withColumnHeader) {
    if (fits(h) || !body_) return;
    newPage();
    if (withColumnHeader && d_.showColumnHeader) place(header_);
  }

  void newPage() {
    if (!out_.pages.isEmpty()) finishPage();
    out_.pages.append(ReportPage());
    ctx_.page = int(out_.pages.size());
    y_ = top_;
    body_ = false;
    const QVariantList* row = ctx_.row;
    const int rowIndex = ctx_.rowIndex;
    setRow(-1);
    place(d_.pageHeader);
    if (ctx_.page == 1) place(d_.title);
    ctx_.row = row;
    ctx_.rowIndex = rowIndex;
  }

  void finishPage() {
    if (footerH_ <= 0) return;
    const double saved = y_;
    y_ = bottom_ - footerH_;
    place(d_.pageFooter);
    y_ = saved;
  }

  void setRow(int i) {
    ctx_.rowIndex = i;
    ctx_.row = i >= 0 ? &d_.rows[i] : nullptr;
  }

  void accumulate(int i) {
    const QVariantList& row = d_.rows[i];
    for (int c = 0; c < d_.columns.size(); ++c) {
      if (!d_.columns[c].sum || c >= row.size()) continue;
      const Decimal v = toDecimal(row[c]);
      ctx_.sums[c] += v;
      ctx_.groupSums[c] += v;
    }
    ++ctx_.groupRows;
  }

  void groupFooter(int lastRow) {
    const double h = d_.groupFooter.effectiveHeight();
    if (h <= 0) return;
    setRow(lastRow);
    ensure(h, false);
    place(d_.groupFooter);
    body_ = true;
  }

  ReportBand autoColumnHeader() const {
    ReportBand b;
    QFont bold = d_.font;
    bold.setBold(true);
    double x = 0;
    for (const ReportColumn& c : d_.columns) {
      b.text(QRectF(x + d_.cellPadding, 0, std::max(0.0, c.width - 2 * d_.cellPadding), d_.rowHeight), c.caption,
             horizontal(c.align) | Qt::AlignVCenter, bold);
      x += c.width;
    }
    if (!d_.columns.isEmpty()) b.line(QPointF(0, d_.rowHeight + 0.3), QPointF(std::min(x, width_), d_.rowHeight + 0.3));
    b.height = d_.columns.isEmpty() ? 0 : d_.rowHeight + 0.8;
    return b;
  }

  QList<QStringList> cellLines(int i) const {
    QList<QStringList> cells;
    const QVariantList& row = d_.rows[i];
    for (int c = 0; c < d_.columns.size(); ++c) {
      const ReportColumn& col = d_.columns[c];
      const QString text = formatCell(col, c < row.size() ? row[c] : QVariant());
      cells << (col.wrap ? wrapMm(text, d_.font, col.width - 2 * d_.cellPadding)
                         : QStringList{QString(text).replace(u'\n', u' ')});
    }
    return cells;
  }

  double rowHeight(int i) const {
    if (!d_.detail.isEmpty()) return d_.detail.effectiveHeight();
    int lines = 1;
    for (const QStringList& l : cellLines(i)) lines = std::max(lines, int(l.size()));
    return lines * d_.rowHeight;
  }

  void placeDetail(int i) {
    const QColor shade = d_.zebra ? d_.zebraColors[i % 2] : QColor();
    if (!d_.detail.isEmpty()) {
      ReportBand band = d_.detail;
      if (shade.isValid()) band.background = shade;
      place(band);
      return;
    }
    const double h = rowHeight(i);
    if (shade.isValid()) addFill(QRectF(left_, y_, width_, h), shade);
    const QList<QStringList> cells = cellLines(i);
    double x = left_;
    for (int c = 0; c < d_.columns.size(); ++c) {
      const ReportColumn& col = d_.columns[c];
      for (int k = 0; k < cells[c].size(); ++k) {
        ReportItem it;
        it.rect = QRectF(x + d_.cellPadding, y_ + k * d_.rowHeight, std::max(0.0, col.width - 2 * d_.cellPadding),
                         d_.rowHeight);
        it.text = cells[c][k];
        it.font = d_.font;
        it.align = horizontal(col.align) | Qt::AlignVCenter;
        page().items << it;
      }
      x += col.width;
    }
    y_ += h;
  }

  void addFill(const QRectF& r, const QColor& c) {
    ReportItem it;
    it.kind = ReportItem::Kind::Rect;
    it.rect = r;
    it.fill = c;
    it.penWidth = 0;
    page().items << it;
  }

  QString resolve(const ReportElement& e) const {
    QString s = e.compute ? e.compute(ctx_) : e.text;
    s.replace(QStringLiteral("{PAGE}"), QString::number(ctx_.page));
    s.replace(QStringLiteral("{PAGES}"), ctx_.pageCount > 0 ? QString::number(ctx_.pageCount) : QStringLiteral("0"));
    return s;
  }

  void place(const ReportBand& band) {
    const double h = band.effectiveHeight();
    if (h <= 0) return;
    if (band.background.isValid()) addFill(QRectF(left_, y_, width_, h), band.background);
    for (const ReportElement& e : band.elements) {
      const QRectF r = e.rect.translated(left_, y_);
      ReportItem it;
      it.rect = r;
      it.color = e.color;
      it.penWidth = e.penWidth;
      it.align = e.align;
      switch (e.kind) {
        case ReportElement::Kind::Text: {
          it.font = e.font.value_or(d_.font);
          const QString text = resolve(e);
          const QStringList lines = e.wrap ? wrapMm(text, it.font, r.width()) : text.split(u'\n');
          if (lines.size() <= 1) {
            it.text = lines.value(0);
            page().items << it;
            break;
          }
          const double lh = lineHeightMm(it.font);
          for (int k = 0; k < lines.size(); ++k) {
            const double top = r.top() + k * lh;
            if (k > 0 && top + lh > r.bottom() + kEps) break;  // past the element: cut
            ReportItem line = it;
            line.rect = QRectF(r.left(), top, r.width(), lh);
            line.text = lines[k];
            line.align = horizontal(e.align) | Qt::AlignVCenter;
            page().items << line;
          }
          break;
        }
        case ReportElement::Kind::Image:
          it.kind = ReportItem::Kind::Image;
          it.image = e.image;
          if (!it.image.isNull()) page().items << it;
          break;
        case ReportElement::Kind::Line:
          it.kind = ReportItem::Kind::Line;
          page().items << it;
          break;
        case ReportElement::Kind::Rect:
          it.kind = ReportItem::Kind::Rect;
          it.fill = e.fill;
          page().items << it;
          break;
      }
    }
    y_ += h;
  }

  ReportPage& page() { return out_.pages.last(); }

  const ReportDefinition& d_;
  ReportLayout out_;
  ReportContext ctx_;
  ReportBand header_;
  double left_ = 0, top_ = 0, width_ = 0, bottom_ = 0, footerH_ = 0, y_ = 0;
  bool body_ = false;  // the page holds more than its headers
};

QPageLayout pageLayoutOf(const ReportDefinition& d) {
  return QPageLayout(d.pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

// ---- bands ----

double ReportBand::effectiveHeight() const {
  if (height > 0) return height;
  double h = 0;
  for (const ReportElement& e : elements) h = std::max({h, e.rect.top(), e.rect.bottom()});
  return h;
}

ReportBand& ReportBand::text(const QRectF& rect, const QString& text, Qt::Alignment align, std::optional<QFont> font) {
  ReportElement e;
  e.rect = rect;
  e.text = text;
  e.align = align;
  e.font = std::move(font);
  elements << e;
  return *this;
}

ReportBand& ReportBand::field(const QRectF& rect, std::function<QString(const ReportContext&)> compute,
                              Qt::Alignment align, std::optional<QFont> font) {
  ReportElement e;
  e.rect = rect;
  e.compute = std::move(compute);
  e.align = align;
  e.font = std::move(font);
  elements << e;
  return *this;
}

ReportBand& ReportBand::image(const QRectF& rect, const QImage& image, Qt::Alignment align) {
  ReportElement e;
  e.kind = ReportElement::Kind::Image;
  e.rect = rect;
  e.image = image;
  e.align = align;
  elements << e;
  return *this;
}

ReportBand& ReportBand::line(const QPointF& from, const QPointF& to, double penWidth) {
  ReportElement e;
  e.kind = ReportElement::Kind::Line;
  e.rect = QRectF(from, to);
  e.penWidth = penWidth;
  elements << e;
  return *this;
}

ReportBand& ReportBand::box(const QRectF& rect, double penWidth, const QColor& fill) {
  ReportElement e;
  e.kind = ReportElement::Kind::Rect;
  e.rect = rect;
  e.penWidth = penWidth;
  e.fill = fill;
  elements << e;
  return *this;
}

QPageSize ReportDefinition::customSize(double widthMm, double heightMm) {
  return QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QFont ReportDefinition::defaultFont() {
  QFont f(QStringLiteral("Arial"), 8);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

// ---- pages ----

QStringList ReportPage::texts() const {
  QStringList out;
  for (const ReportItem& it : items)
    if (it.kind == ReportItem::Kind::Text) out << it.text;
  return out;
}

QList<ReportItem> ReportPage::find(const QString& text) const {
  QList<ReportItem> out;
  for (const ReportItem& it : items)
    if (it.kind == ReportItem::Kind::Text && it.text == text) out << it;
  return out;
}

// ---- report ----

BandReport::BandReport(ReportDefinition definition) : def_(std::move(definition)) {}
BandReport::~BandReport() = default;

ReportLayout BandReport::layout() const&& { return static_cast<const BandReport&>(*this).layout(); }

const ReportLayout& BandReport::layout() const& {
  if (!layout_) {
    // First pass counts the pages; the second resolves "{PAGES}" with the count.
    const int pages = int(Layouter(def_, 0).run().pages.size());
    layout_ = std::make_unique<ReportLayout>(Layouter(def_, pages).run());
  }
  return *layout_;
}

void BandReport::paintPage(QPainter& painter, int page) const {
  const ReportLayout& l = layout();
  if (page < 0 || page >= l.pages.size()) return;
  QPaintDevice* dev = painter.device();
  const double sx = dev ? dev->logicalDpiX() / 25.4 : 1.0;
  const double sy = dev ? dev->logicalDpiY() / 25.4 : 1.0;
  auto px = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const ReportItem& it : l.pages[page].items) {
    switch (it.kind) {
      case ReportItem::Kind::Text: {
        if (it.text.isEmpty()) break;
        const QRectF r = px(it.rect);
        painter.save();
        painter.setClipRect(r);
        painter.setFont(it.font);
        painter.setPen(it.color);
        painter.drawText(r, int(it.align) | Qt::TextSingleLine, it.text);
        painter.restore();
        break;
      }
      case ReportItem::Kind::Image: {
        const QRectF box = px(it.rect);
        QSizeF size = QSizeF(it.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        double x = box.left(), y = box.top();
        if (it.align & Qt::AlignHCenter) x += (box.width() - size.width()) / 2;
        else if (it.align & Qt::AlignRight) x += box.width() - size.width();
        if (it.align & Qt::AlignVCenter) y += (box.height() - size.height()) / 2;
        else if (it.align & Qt::AlignBottom) y += box.height() - size.height();
        painter.drawImage(QRectF(QPointF(x, y), size), it.image);
        break;
      }
      case ReportItem::Kind::Line: {
        painter.setPen(QPen(it.color, std::max(0.0, it.penWidth) * sx));
        painter.drawLine(QPointF(it.rect.left() * sx, it.rect.top() * sy),
                         QPointF(it.rect.right() * sx, it.rect.bottom() * sy));
        break;
      }
      case ReportItem::Kind::Rect: {
        if (it.penWidth > 0) painter.setPen(QPen(it.color, it.penWidth * sx));
        else painter.setPen(Qt::NoPen);
        painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(px(it.rect));
        painter.setBrush(Qt::NoBrush);
        break;
      }
    }
  }
  painter.restore();
}

bool BandReport::renderPdf(const QString& file, QString* error) const {
  QPdfWriter writer(file);
  writer.setTitle(def_.name);
  writer.setCreator(QStringLiteral("Ventara"));
  writer.setResolution(int(kMeasureDpi));
  writer.setPageLayout(pageLayoutOf(def_));
  QPainter painter;
  if (!painter.begin(&writer)) {
    if (error) *error = QString::fromUtf8("Não foi possível gravar o PDF ") + file;
    return false;
  }
  for (int i = 0; i < pageCount(); ++i) {
    if (i > 0) writer.newPage();
    paintPage(painter, i);
  }
  painter.end();
  return true;
}

QPageLayout BandReport::pageLayout() const { return pageLayoutOf(def_); }

bool BandReport::printTo(const QString& printerName, QString* error) const {
  return impressaoRelatorios().imprimir(*this, printerName, error);
}

QImage BandReport::renderImage(int page, double dpi) const {
  const QSizeF mm = layout().paperMm;
  QImage img(qMax(1, qRound(mm.width() * dpi / 25.4)), qMax(1, qRound(mm.height() * dpi / 25.4)),
             QImage::Format_RGB32);
  img.setDotsPerMeterX(qRound(dpi / 0.0254));
  img.setDotsPerMeterY(qRound(dpi / 0.0254));
  img.fill(Qt::white);
  QPainter painter(&img);
  paintPage(painter, page);
  painter.end();
  return img;
}

int BandReport::preview(QWidget* parent) const { return impressaoRelatorios().visualizar(*this, parent); }

QImage BandReport::loadLogo(const Paths& paths) { return loadFirstImage({paths.logo(), paths.logoBmp()}); }

QImage BandReport::loadFirstImage(const QStringList& files) {
  for (const QString& f : files) {
    if (f.isEmpty() || !QFileInfo(f).isFile()) continue;
    QImage img(f);
    if (!img.isNull()) return img;
  }
  return {};
}

}  // namespace ventara
