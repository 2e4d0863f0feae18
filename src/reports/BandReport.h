#pragma once
// The band-report engine for the page documents (daily cash report, credit-sale
// documents, DAV, report extract). A ReportDefinition describes the page and the
// bands; BandReport lays it out in two passes (the second knows the page count,
// for "PAG.: n" / "DE m") and paints the pages with QPainter to PDF or to an
// image; the print system's printers and the print preview are reached through
// reports/Impressao.h (their Qt side lives in reports/ui).
//
// Order of the bands on a page: page header (every page), title (first page),
// column header (every page that starts with rows, and the first page), group
// header, detail rows (alternating colours), group footer, summary (after the
// last row, or at the bottom of the last page), page footer (bottom of every page).
// Lengths are millimetres; positions inside a band are relative to its top-left
// corner at the left margin.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "common/Decimal.h"

class QPageLayout;
class QPainter;
class QWidget;

namespace ventara {

class Paths;

// What a computed text sees when its band is placed.
struct ReportContext {
  int page = 0;       // 1-based
  int pageCount = 0;  // 0 in the first layout pass
  int rowCount = 0;   // rows of the report
  int rowIndex = -1;  // detail: the row; group header: its first row; group footer: its last row
  const QVariantList* row = nullptr;
  QList<Decimal> sums;       // per column, running totals of the rows placed so far
  QList<Decimal> groupSums;  // per column, totals of the current group
  int groupRows = 0;
  QVariant groupKey;

  QVariant value(int column) const { return row && column >= 0 && column < row->size() ? row->at(column) : QVariant(); }
  Decimal sum(int column) const { return column >= 0 && column < sums.size() ? sums[column] : Decimal(); }
  Decimal groupSum(int column) const {
    return column >= 0 && column < groupSums.size() ? groupSums[column] : Decimal();
  }
};

struct ReportColumn {
  ReportColumn() = default;
  ReportColumn(QString caption, double width, Qt::Alignment align = Qt::AlignLeft, QString format = {},
               bool wrap = false, bool sum = false)
      : caption(std::move(caption)), width(width), align(align), format(std::move(format)), wrap(wrap), sum(sum) {}

  QString caption;
  double width = 20;  // mm
  Qt::Alignment align = Qt::AlignLeft;
  // Decimal and numbers: a FormatFloat pattern ("0.00", "R$ 0.00"; empty: "#0.00" for
  // Decimal and double, plain digits for integers); QDate/QTime/QDateTime: a Qt date
  // pattern (empty: "dd/MM/yyyy", "hh:mm:ss", both).
  QString format;
  bool wrap = false;  // false: one line, clipped at the column; true: word-wrapped, the row grows
  bool sum = false;   // totalled into ReportContext::sums / groupSums
  std::function<QString(const QVariant&)> formatter;  // wins over `format`
};

struct ReportElement {
  enum class Kind { Text, Image, Line, Rect };
  Kind kind = Kind::Text;
  QRectF rect;  // mm inside the band; a Line goes from topLeft to bottomRight
  // Text: "{PAGE}" and "{PAGES}" become the page number and the page count.
  QString text;
  std::function<QString(const ReportContext&)> compute;  // when set, gives the text
  std::optional<QFont> font;                               // none: the report's font
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  bool wrap = false;  // word-wrapped inside rect (lines past its bottom are cut)
  QColor color = Qt::black;
  QColor fill;          // Rect: fill colour (invalid = none)
  QImage image;         // Image: scaled into rect keeping its proportions; null draws nothing
  double penWidth = 0.2;  // mm, Line and Rect
};

struct ReportBand {
  double height = 0;  // mm; 0: down to the lowest element
  QColor background;  // invalid: none
  QList<ReportElement> elements;

  double effectiveHeight() const;
  bool isEmpty() const { return elements.isEmpty() && height <= 0; }

  ReportBand& text(const QRectF& rect, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
                   std::optional<QFont> font = {});
  ReportBand& field(const QRectF& rect, std::function<QString(const ReportContext&)> compute,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, std::optional<QFont> font = {});
  ReportBand& image(const QRectF& rect, const QImage& image, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
  ReportBand& line(const QPointF& from, const QPointF& to, double penWidth = 0.2);
  ReportBand& box(const QRectF& rect, double penWidth = 0.2, const QColor& fill = {});
};

struct ReportDefinition {
  QString name;  // document name (PDF title, print job)

  QPageSize pageSize = QPageSize(QPageSize::A4);
  QMarginsF margins{10, 10, 10, 10};  // mm: left, top, right, bottom
  QFont font = defaultFont();

  ReportBand pageHeader;
  ReportBand title;
  ReportBand columnHeader;  // empty: the column captions in bold with a rule below
  bool showColumnHeader = true;
  ReportBand groupHeader;
  ReportBand groupFooter;
  ReportBand detail;  // empty: the columns' cells; otherwise this band per row
  ReportBand summary;
  bool summaryAtBottom = false;  // summary at the bottom of the last page, above the page footer
  ReportBand pageFooter;

  QList<ReportColumn> columns;
  QList<QVariantList> rows;
  std::function<QVariant(const QVariantList&)> groupKey;  // empty: no groups

  double rowHeight = 4.5;  // mm per line of a detail row
  bool zebra = true;       // alternate the detail rows' background
  QColor zebraColors[2] = {QColor(0xE6, 0xE6, 0xE6), QColor(Qt::white)};
  double cellPadding = 0.8;  // mm inside each cell, left and right

  // A custom paper size in millimetres (e.g. 80 × 234 for receipt-format pages).
  static QPageSize customSize(double widthMm, double heightMm);
  static QFont defaultFont();
};

// One resolved thing to paint, in mm from the paper's top-left corner.
struct ReportItem {
  enum class Kind { Text, Image, Line, Rect };
  Kind kind = Kind::Text;
  QRectF rect;
  QString text;  // one line, clipped to rect
  QFont font;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  QColor color = Qt::black;
  QColor fill;
  QImage image;
  double penWidth = 0.2;
};

struct ReportPage {
  QList<ReportItem> items;
  QStringList texts() const;                     // the texts in painting order
  QList<ReportItem> find(const QString& text) const;  // text items equal to `text`
};

struct ReportLayout {
  QSizeF paperMm;
  QList<ReportPage> pages;
};

class BandReport {
 public:
  explicit BandReport(ReportDefinition definition);
  ~BandReport();

  const ReportDefinition& definition() const { return def_; }
  // The pages with everything resolved (computed once).
  const ReportLayout& layout() const&;
  // On a temporary report (`BandReport(d).layout()`) the pages are handed out
  // by value: a reference would dangle once the report is gone.
  ReportLayout layout() const&&;
  int pageCount() const { return int(layout().pages.size()); }

  // Paints one page; the painter's device may be any (PDF, printer, image), its
  // resolution gives the scale. The painter's origin must be the paper's corner.
  void paintPage(QPainter& painter, int page) const;
  // PDF file (QPdfWriter); false with the reason in *error.
  bool renderPdf(const QString& file, QString* error = nullptr) const;
  // The paper and margins as the print system takes them.
  QPageLayout pageLayout() const;
  // Prints to the printer of that name; empty: the system's default printer
  // (through the program's ImpressaoRelatorios).
  bool printTo(const QString& printerName, QString* error = nullptr) const;
  // One page as an image at `dpi`, on white.
  QImage renderImage(int page, double dpi = 96) const;
  // Shows the preview modally (through the program's ImpressaoRelatorios); the
  // operator prints from it. Returns the dialog's result.
  int preview(QWidget* parent = nullptr) const;

  // The shop logo: the first of the files that exists and loads (".\bin\logobranco.jpg",
  // then ".\bin\logobranco.bmp"); a null image when none does.
  static QImage loadLogo(const Paths& paths);
  static QImage loadFirstImage(const QStringList& files);

 private:
  ReportDefinition def_;
  mutable std::unique_ptr<ReportLayout> layout_;
};

}  // namespace ventara
