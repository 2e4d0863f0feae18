#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTime>
#include <type_traits>

#include "PdfText.h"
#include "common/Format.h"
#include "common/Paths.h"
#include "reports/ui/ImpressaoQt.h"
#include "reports/BandReport.h"

using namespace ventara;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The daily cash report's shape on A4 with 10 mm margins: page header 10 mm, title
// 8 mm, column header 5.8 mm, rows of 5 mm, summary 12 mm, page footer 10 mm. The
// body ends at 297 - 10 - 10 = 277 mm: page 1 holds 48 rows (from 33.8 mm), the
// next pages 50 (from 25.8 mm).
ReportDefinition cashReport(int rows) {
  ReportDefinition d;
  d.name = u8("Caixa diário");
  d.pageHeader.height = 10;
  d.pageHeader.text(QRectF(0, 0, 100, 5), QStringLiteral("LOJA MODELO"))
      .text(QRectF(140, 0, 25, 5), QStringLiteral("PAG.: {PAGE}"))
      .text(QRectF(165, 0, 25, 5), QStringLiteral("DE {PAGES}"));
  d.title.height = 8;
  d.title.text(QRectF(0, 0, 190, 8), u8("CAIXA DIÁRIO - 05/03/2024"), Qt::AlignCenter);
  d.columns = {
      {QStringLiteral("DATA"), 25},
      {QStringLiteral("HORA"), 20},
      {QStringLiteral("DESCRICAO"), 75},
      {QStringLiteral("TIPO"), 25},
      {QStringLiteral("CONTA"), 25},
      {QStringLiteral("VALOR"), 20, Qt::AlignRight, QStringLiteral("0.00"), false, true},
  };
  for (int i = 0; i < rows; ++i)
    d.rows.append({QDate(2024, 3, 5), QTime(8, 0).addSecs(60 * i), QStringLiteral("Movimento %1").arg(i),
                   QStringLiteral("DINHEIRO"), QStringLiteral("CREDITO"),
                   QVariant::fromValue(Decimal::fromInt(i) + *Decimal::parse(u"0,5"))});
  d.rowHeight = 5;
  d.summary.height = 12;
  d.summary.field(QRectF(0, 2, 190, 5), [](const ReportContext& c) {
    return QStringLiteral("Saldo Total: ") + formatMoney(c.sum(5));
  });
  d.pageFooter.height = 10;
  d.pageFooter.text(QRectF(0, 5, 190, 5), u8("Até aqui, nos ajudou o senhor!"), Qt::AlignCenter);
  return d;
}

int countOf(const QStringList& texts, const QString& t) { return int(texts.count(t)); }

// Sum of a range of the row values i + 0,5.
QString total(int rows) { return formatMoney(Decimal::fromInt(rows * (rows - 1) / 2) + Decimal::fromInt(rows) * *Decimal::parse(u"0,5")); }

}  // namespace

TEST(BandReport, PagesForTheRowCountReadBackFromThePdf) {
  QTemporaryDir dir;
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {46, 1}, {47, 2}, {49, 2}, {98, 3}, {120, 3}};
  for (const auto& [rows, pages] : cases) {
    SCOPED_TRACE(rows);
    const BandReport report(cashReport(rows));
    EXPECT_EQ(report.pageCount(), pages);
    const QString file = dir.filePath(QStringLiteral("caixa%1.pdf").arg(rows));
    QString error;
    ASSERT_TRUE(report.renderPdf(file, &error)) << error.toStdString();

    const QList<pdftext::Page> pdf = pdftext::readFile(file);
    ASSERT_EQ(pdf.size(), pages);
    for (int p = 0; p < pages; ++p) {
      const QStringList& t = pdf[p].texts;
      EXPECT_EQ(countOf(t, QStringLiteral("PAG.: %1").arg(p + 1)), 1) << p;
      EXPECT_EQ(countOf(t, QStringLiteral("DE %1").arg(pages)), 1) << p;
      EXPECT_EQ(countOf(t, u8("Até aqui, nos ajudou o senhor!")), 1) << p;
      EXPECT_EQ(countOf(t, u8("CAIXA DIÁRIO - 05/03/2024")), p == 0 ? 1 : 0) << p;
      EXPECT_NEAR(pdf[p].mediaBox.width(), 595, 1);
      EXPECT_NEAR(pdf[p].mediaBox.height(), 842, 1);
    }
    // The column titles head the first page, with or without rows.
    EXPECT_EQ(countOf(pdf[0].texts, QStringLiteral("DESCRICAO")), 1);
    // The summary closes the last page with the sum of every row.
    EXPECT_EQ(countOf(pdf.last().texts, QStringLiteral("Saldo Total: ") + total(rows)), 1);
  }
}

TEST(BandReport, RowsFlowAcrossPagesUnderRepeatedColumnTitles) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("caixa.pdf"));
  ASSERT_TRUE(BandReport(cashReport(120)).renderPdf(file));
  const QList<pdftext::Page> pdf = pdftext::readFile(file);
  ASSERT_EQ(pdf.size(), 3);
  auto pageOf = [&](const QString& text) {
    for (int p = 0; p < pdf.size(); ++p)
      if (pdf[p].texts.contains(text)) return p + 1;
    return 0;
  };
  EXPECT_EQ(pageOf(QStringLiteral("Movimento 0")), 1);
  EXPECT_EQ(pageOf(QStringLiteral("Movimento 47")), 1);
  EXPECT_EQ(pageOf(QStringLiteral("Movimento 48")), 2);
  EXPECT_EQ(pageOf(QStringLiteral("Movimento 97")), 2);
  EXPECT_EQ(pageOf(QStringLiteral("Movimento 119")), 3);
  for (const pdftext::Page& p : pdf) EXPECT_EQ(countOf(p.texts, QStringLiteral("VALOR")), 1);
  // Cells are formatted: date, time, money with the decimal comma.
  const QStringList& first = pdf[0].texts;
  const qsizetype at = first.indexOf(QStringLiteral("Movimento 1"));
  ASSERT_GE(at, 2);
  EXPECT_EQ(first.mid(at - 2, 6), QStringList({QStringLiteral("05/03/2024"), QStringLiteral("08:01:00"),
                                               QStringLiteral("Movimento 1"), QStringLiteral("DINHEIRO"),
                                               QStringLiteral("CREDITO"), QStringLiteral("1,50")}));

  // The same layout: the last row of page 1 ends at the body's bottom or above it.
  // A temporary report hands its pages out by value, so `l` outlives the report
  // (a reference into it read freed memory and crashed now and then).
  static_assert(std::is_same_v<decltype(BandReport(cashReport(120)).layout()), ReportLayout>);
  const ReportLayout& l = BandReport(cashReport(120)).layout();
  const QList<ReportItem> last = l.pages[0].find(QStringLiteral("Movimento 47"));
  ASSERT_EQ(last.size(), 1);
  EXPECT_NEAR(last[0].rect.bottom(), 33.8 + 48 * 5, 1e-6);
  EXPECT_LE(last[0].rect.bottom(), 277 + 1e-6);
}

TEST(BandReport, ReceiptFormatPageOfCustomSize) {
  // The narrow note: 80 mm × 234 mm, 3 mm margins; the page footer sits on the bottom margin.
  ReportDefinition d = cashReport(10);
  d.pageSize = ReportDefinition::customSize(80, 234);
  d.margins = QMarginsF(3, 3, 3, 3);
  d.columns = {{QStringLiteral("PRODUTO"), 40}, {QStringLiteral("TOTAL"), 34, Qt::AlignRight, {}, false, true}};
  for (QVariantList& row : d.rows) row = {row[2], row[5]};
  d.summary = ReportBand();
  d.summary.field(QRectF(0, 0, 74, 5), [](const ReportContext& c) { return QStringLiteral("TOTAL ==> ") + formatMoney(c.sum(1)); });
  d.pageFooter = ReportBand();
  d.pageFooter.text(QRectF(0, 0, 74, 6), u8("Não tem valor fiscal"), Qt::AlignCenter);
  d.pageHeader.elements.removeLast();
  d.pageHeader.elements.removeLast();
  d.pageHeader.text(QRectF(40, 5, 34, 5), QStringLiteral("PAG.: {PAGE} DE {PAGES}"));

  const BandReport report(d);
  ASSERT_EQ(report.pageCount(), 1);
  EXPECT_EQ(report.layout().paperMm, QSizeF(80, 234));
  const QList<ReportItem> footer = report.layout().pages[0].find(u8("Não tem valor fiscal"));
  ASSERT_EQ(footer.size(), 1);
  EXPECT_NEAR(footer[0].rect.bottom(), 231, 1e-6);

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("nota.pdf"));
  ASSERT_TRUE(report.renderPdf(file));
  const QList<pdftext::Page> pdf = pdftext::readFile(file);
  ASSERT_EQ(pdf.size(), 1);
  EXPECT_NEAR(pdf[0].mediaBox.width(), 80 / 25.4 * 72, 1);
  EXPECT_NEAR(pdf[0].mediaBox.height(), 234 / 25.4 * 72, 1);
  EXPECT_TRUE(pdf[0].texts.contains(QStringLiteral("TOTAL ==> 50,00")));
  EXPECT_TRUE(pdf[0].texts.contains(QStringLiteral("PAG.: 1 DE 1")));

  // Through the print system (a PDF printer here) the pages come out the same.
  const QString printed = dir.filePath(QStringLiteral("impressa.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(printed);
  QString error;
  ASSERT_TRUE(imprimirRelatorio(report, printer, &error)) << error.toStdString();
  const QList<pdftext::Page> again = pdftext::readFile(printed);
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0].mediaBox, pdf[0].mediaBox);
  EXPECT_EQ(again[0].texts, pdf[0].texts);

  // The preview window is set to the report's paper.
  const auto preview = criarPreview(report);
  ASSERT_TRUE(preview);
  const QSizeF previewPaper = preview->printer()->pageLayout().pageSize().size(QPageSize::Millimeter);
  EXPECT_NEAR(previewPaper.width(), 80, 0.1);
  EXPECT_NEAR(previewPaper.height(), 234, 0.1);
}

TEST(BandReport, CellsClipOrWrapPerColumn) {
  ReportDefinition d;
  d.pageSize = ReportDefinition::customSize(100, 100);
  d.margins = QMarginsF(0, 0, 0, 0);
  d.zebra = false;
  d.rowHeight = 5;
  d.showColumnHeader = false;
  d.columns = {{QStringLiteral("A"), 30}, {QStringLiteral("B"), 30}, {QStringLiteral("C"), 40}};
  const QString longText = QStringLiteral("WWWWWWWW WWWWWWWW WWWWWWWW");
  d.rows = {{longText, QString(), QString()}, {QStringLiteral("depois"), QString(), QString()}};

  {  // clipped: one line, and no ink past the column
    const BandReport report(d);
    const ReportPage& p = report.layout().pages[0];
    EXPECT_EQ(p.find(longText).size(), 1);
    EXPECT_NEAR(p.find(QStringLiteral("depois"))[0].rect.top(), 5, 1e-6);
    const QImage img = report.renderImage(0, 200);
    const double px = 200 / 25.4;
    int ink = 0, inkInColumn = 0;
    for (int y = 0; y < int(5 * px); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) (x < 30 * px ? inkInColumn : ink)++;
    EXPECT_GT(inkInColumn, 50);
    EXPECT_EQ(ink, 0);
  }
  {  // wrapped: three lines, the row grows, the next row follows it
    d.columns[0].wrap = true;
    const BandReport report(d);
    const ReportPage& p = report.layout().pages[0];
    EXPECT_EQ(p.find(QStringLiteral("WWWWWWWW")).size(), 3);
    ASSERT_EQ(p.find(QStringLiteral("depois")).size(), 1);
    EXPECT_NEAR(p.find(QStringLiteral("depois"))[0].rect.top(), 15, 1e-6);
  }
}

TEST(BandReport, AlternatingRowColoursAndLogo) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("bin")));
  const Paths paths(home.path());
  EXPECT_TRUE(BandReport::loadLogo(paths).isNull());  // no file: no logo
  QImage bmp(30, 10, QImage::Format_RGB32);
  bmp.fill(Qt::black);
  ASSERT_TRUE(bmp.save(paths.logoBmp(), "BMP"));
  EXPECT_EQ(BandReport::loadLogo(paths).size(), QSize(30, 10));  // the .bmp when there is no .jpg
  QImage jpg(40, 20, QImage::Format_RGB32);
  jpg.fill(Qt::black);
  ASSERT_TRUE(jpg.save(paths.logo(), "JPG"));
  const QImage logo = BandReport::loadLogo(paths);
  EXPECT_EQ(logo.size(), QSize(40, 20));  // the .jpg first

  ReportDefinition d = cashReport(3);
  d.pageHeader.image(QRectF(0, 0, 20, 10), logo);
  const BandReport report(d);
  const QImage page = report.renderImage(0, 96);
  const double px = 96 / 25.4;
  auto at = [&](double xMm, double yMm) { return QColor(page.pixel(int(xMm * px), int(yMm * px))); };
  // Logo: 20 × 10 mm box at the page header, black all over.
  EXPECT_LT(qGray(at(15, 15).rgb()), 20);
  // Rows start at 33.8 mm; a spot inside the left cell padding has no text.
  const double x = 10.3;
  EXPECT_EQ(at(x, 33.8 + 2.5), QColor(0xE6, 0xE6, 0xE6));
  EXPECT_EQ(at(x, 38.8 + 2.5), QColor(Qt::white));
  EXPECT_EQ(at(x, 43.8 + 2.5), QColor(0xE6, 0xE6, 0xE6));
  d.zebra = false;  // option ZEBRADO = "N"
  EXPECT_EQ(QColor(BandReport(d).renderImage(0, 96).pixel(int(x * px), int(36.3 * px))), QColor(Qt::white));
}

TEST(BandReport, GroupsSumsAndSummaryAtTheBottom) {
  ReportDefinition d = cashReport(0);
  const std::tuple<const char*, const char*, int> moves[] = {
      {"Suprimento", "CREDITO", 100}, {"Venda", "CREDITO", 50}, {"Sangria", "DEBITO", 30}};
  for (const auto& [desc, conta, value] : moves)
    d.rows.append({QDate(2024, 3, 5), QTime(9, 0), QString::fromUtf8(desc), QStringLiteral("DINHEIRO"),
                   QString::fromUtf8(conta), QVariant::fromValue(Decimal::fromInt(value))});
  d.groupKey = [](const QVariantList& row) { return row[4]; };
  d.groupHeader.field(QRectF(0, 0, 190, 5),
                      [](const ReportContext& c) { return QStringLiteral("Conta: ") + c.groupKey.toString(); });
  d.groupFooter.field(QRectF(0, 0, 190, 5), [](const ReportContext& c) {
    return QStringLiteral("Subtotal %1 (%2): %3").arg(c.groupKey.toString()).arg(c.groupRows).arg(formatMoney(c.groupSum(5)));
  });
  d.summaryAtBottom = true;  // totals at the bottom, the closing block as page footer

  const BandReport report(d);
  ASSERT_EQ(report.pageCount(), 1);
  const ReportPage& p = report.layout().pages[0];
  const QStringList t = p.texts();
  const QStringList order = {QStringLiteral("Conta: CREDITO"), QStringLiteral("Suprimento"), QStringLiteral("Venda"),
                             QStringLiteral("Subtotal CREDITO (2): 150,00"), QStringLiteral("Conta: DEBITO"),
                             QStringLiteral("Sangria"), QStringLiteral("Subtotal DEBITO (1): 30,00"),
                             QStringLiteral("Saldo Total: 180,00")};
  qsizetype last = -1;
  for (const QString& s : order) {
    const qsizetype i = t.indexOf(s);
    EXPECT_GT(i, last) << s.toStdString();
    last = i;
  }
  // The summary band (12 mm, its text 2 mm down) ends where the page footer begins.
  const QList<ReportItem> summary = p.find(QStringLiteral("Saldo Total: 180,00"));
  ASSERT_EQ(summary.size(), 1);
  EXPECT_NEAR(summary[0].rect.top(), 297 - 10 - 10 - 12 + 2, 1e-6);
}

TEST(BandReport, OversizedBandsAndBadOutputDoNotHang) {
  ReportDefinition d = cashReport(60);
  d.title.height = 400;  // taller than the page
  const BandReport report(d);
  EXPECT_GE(report.pageCount(), 2);
  EXPECT_LE(report.pageCount(), 4);

  ReportDefinition huge = cashReport(5);
  huge.rowHeight = 500;  // every row taller than the page: one row per page
  EXPECT_EQ(BandReport(huge).pageCount(), 6);

  QString error;
  EXPECT_FALSE(report.renderPdf(QStringLiteral("/nonexistent-folder/relatorio.pdf"), &error));
  EXPECT_FALSE(error.isEmpty());
}
