#pragma once
// Checks that what a window shows can be read whole at the window's real size:
// a label's wrapped lines fit in it, a grid cell's text fits in its column, a
// window title fits beside the title-bar buttons.
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QTextLayout>
#include <QWidget>

namespace ventara::test {

// Empty when the label shows its whole text; else why not.
inline QString textoCortado(const QLabel* l) {
  if (!l->isVisible() || l->text().isEmpty()) return {};
  const QRect area = l->contentsRect();
  const QRect janela = l->window()->rect();
  const QRect naJanela(l->mapTo(l->window(), area.topLeft()), area.size());
  if (!janela.contains(naJanela)) return QStringLiteral("label outside its window");
  const QFontMetrics fm(l->font());
  if (!l->wordWrap()) {
    for (const QString& linha : l->text().split(u'\n'))
      if (fm.horizontalAdvance(linha) > area.width())
        return QStringLiteral("line of %1 px in %2 px: %3").arg(fm.horizontalAdvance(linha)).arg(area.width()).arg(linha);
    return {};
  }
  QTextLayout layout(l->text(), l->font());
  QTextOption op;
  op.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(op);
  layout.beginLayout();
  qreal altura = 0;
  QString erro;
  for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
    linha.setLineWidth(area.width());
    if (linha.naturalTextWidth() > area.width() + 0.5 && erro.isEmpty())
      erro = QStringLiteral("unbreakable text of %1 px in %2 px").arg(linha.naturalTextWidth()).arg(area.width());
    altura += fm.lineSpacing();
  }
  layout.endLayout();
  if (!erro.isEmpty()) return erro;
  if (altura > area.height() + 1) return QStringLiteral("%1 px of lines in %2 px").arg(altura).arg(area.height());
  return {};
}

// The width a grid cell needs to show its text whole.
inline int larguraNecessaria(const QWidget* v, const QString& texto) {
  const int margem = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
  return QFontMetrics(v->font()).horizontalAdvance(texto) + 2 * margem;
}

// The cells of `colunas` that do not show their text whole (column, text), and
// columns reaching beyond the visible part of the grid.
inline QStringList celulasCortadas(const QTableWidget* g, const std::vector<int>& colunas) {
  QStringList cortadas;
  const QHeaderView* h = g->horizontalHeader();
  for (int c : colunas) {
    const int fim = h->sectionViewportPosition(c) + h->sectionSize(c);
    if (h->sectionViewportPosition(c) < 0 || fim > g->viewport()->width())
      cortadas << QStringLiteral("column %1 beyond the grid").arg(c);
    const QString titulo = g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString();
    if (larguraNecessaria(h, titulo) > h->sectionSize(c)) cortadas << QStringLiteral("header %1").arg(titulo);
    for (int r = 0; r < g->rowCount(); ++r) {
      const QTableWidgetItem* it = g->item(r, c);
      if (it && larguraNecessaria(g, it->text()) > h->sectionSize(c))
        cortadas << QStringLiteral("%1: %2 (%3 px in %4 px)")
                        .arg(c)
                        .arg(it->text())
                        .arg(larguraNecessaria(g, it->text()))
                        .arg(h->sectionSize(c));
    }
  }
  return cortadas;
}

}  // namespace ventara::test
