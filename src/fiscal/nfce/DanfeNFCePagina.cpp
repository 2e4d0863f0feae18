/*
 * Renders the receipt-printer document of a DANFE as a page of the band report. Each element of
 * documentoDanfeNFCe is placed top to bottom in the title band. Text, columns and pairs are split
 * into lines by the ESC/POS encoder in text mode, so wrapping and spacing match the printer's. The
 * band and the page grow to the height reached. imprimirDanfe reads the XML first, then chooses
 * between this page and raw ESC/POS bytes on a configured port.
 */
#include "fiscal/nfce/DanfeNFCePagina.h"

#include "reports/PrinterPort.h"

#include <algorithm>
#include <variant>

namespace ventara::nfce {

namespace {

// Report pixels to millimetres: 96 pixels make 25.4 mm.
constexpr double kPxMm = 25.4 / 96.0;  // a pixel of the report settings at 96 dpi
constexpr double kPtMm = 25.4 / 72.0;
constexpr double kLarguraMonoEm = 0.6;  // advance of a fixed-width character, in em

// One element alone, so the text layout of the receipt printer gives its lines.
PosDocument soEle(const PosDocument::Element& e) {
  PosDocument d;
  // Any other kind of element gives an empty document, and so no lines.
  if (auto t = std::get_if<PosDocument::Text>(&e)) d.line(t->text, t->style);
  else if (auto c = std::get_if<PosDocument::Columns>(&e)) d.columns(c->cells, c->style);
  else if (auto p = std::get_if<PosDocument::Pair>(&e)) d.pair(p->left, p->right, p->style);
  return d;
}

Qt::Alignment alinhamento(PosAlign a) {
  // Vertical centring places each line in the middle of its row.
  const Qt::Alignment h = a == PosAlign::Center ? Qt::AlignHCenter : a == PosAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
  return h | Qt::AlignVCenter;
}

}  // namespace

ReportDefinition relatorioDanfeNFCe(const DanfeNFCe& nota, const ExtratoConfig& cfg) {
  const PosDocument doc = documentoDanfeNFCe(nota, cfg);
  ReportDefinition def;
  def.name = QStringLiteral("NFCe") + nota.chave;
  def.margins = QMarginsF(cfg.margemEsquerda, cfg.margemTopo, cfg.margemDireita, cfg.margemFundo);
  def.showColumnHeader = false;
  def.zebra = false;

  // Floors of 20 columns, 40 mm of paper and 20 mm of usable width keep the font computation away
  // from zero or negative sizes.
  const int colunas = std::max(20, cfg.pos.columns);
  const double larguraPapel = std::max(40.0, cfg.largura * kPxMm);
  // For example, with w at 72 mm and 48 columns, each point of font takes 48 × 0.6 × 0.353 ≈ 10.16
  // mm of line. The size is then 0.95 × 72 / 10.16 ≈ 6.7 pt, below the 8 pt cap.
  const double w = std::max(20.0, larguraPapel - cfg.margemEsquerda - cfg.margemDireita);
  // The font that fits the receipt's columns across the width.
  const double pontos = std::min(8.0, 0.95 * w / (colunas * kLarguraMonoEm * kPtMm));
  QFont fonte(QStringLiteral("DejaVu Sans Mono"));
  fonte.setStyleHint(QFont::Monospace);
  fonte.setFixedPitch(true);
  fonte.setPointSizeF(pontos);
  def.font = fonte;
  QFont negrito = fonte;
  negrito.setBold(true);
  // Each row is 1.3 font heights in millimetres; at 6.7 pt that is about 3.1 mm.
  const double lh = pontos * kPtMm * 1.3;

  PosPrinterSettings texto = cfg.pos;
  // The text model at the computed column count makes textLines split each element at the same
  // width the font was sized for.
  texto.model = PosPrinterModel::ppTexto;
  texto.columns = colunas;
  const EscPosEncoder enc(texto);

  ReportBand& band = def.title;
  double y = 0;
  for (const PosDocument::Element& e : doc.elements()) {
    if (auto t = std::get_if<PosDocument::Text>(&e)) {
      // A paragraph: each line in its place of the width, as the printer aligns it.
      for (const QString& l : enc.textLines(soEle(e))) {
        // Blank lines are not drawn but still advance y, keeping the receipt's vertical spacing.
        if (!l.trimmed().isEmpty())
          band.text(QRectF(0, y, w, lh), l.trimmed(), alinhamento(t->style.align), t->style.bold ? negrito : fonte);
        y += lh;
      }
    } else if (std::holds_alternative<PosDocument::Columns>(e) || std::holds_alternative<PosDocument::Pair>(e)) {
      // Columns keep the receipt's spacing: the fixed-width font lines them up.
      const bool bold = std::holds_alternative<PosDocument::Columns>(e) ? std::get<PosDocument::Columns>(e).style.bold
                                                                        : std::get<PosDocument::Pair>(e).style.bold;
      // Only trailing blanks are dropped; leading ones stay, because in the fixed-width font they
      // are the column offsets.
      for (QString l : enc.textLines(soEle(e))) {
        while (l.endsWith(u' ')) l.chop(1);
        if (!l.isEmpty()) band.text(QRectF(0, y, w, lh), l, Qt::AlignLeft | Qt::AlignVCenter, bold ? negrito : fonte);
        y += lh;
      }
    } else if (std::holds_alternative<PosDocument::Separator>(e)) {
      // A separator is a thin rule across the middle of one row.
      band.line(QPointF(0, y + lh / 2), QPointF(w, y + lh / 2), 0.2);
      y += lh;
    } else if (auto f = std::get_if<PosDocument::Feed>(&e)) {
      y += lh * f->lines;
    } else if (auto q = std::get_if<PosDocument::QrCode>(&e)) {
      // The QR code is a square of at most 35 mm, smaller when the printable width is less.
      const double lado = std::min(w, 35.0);
      // For example, with w at 72 mm a centred code starts at (72 − 35) / 2 = 18.5 mm.
      const double x = q->align == PosAlign::Left ? 0 : q->align == PosAlign::Right ? w - lado : (w - lado) / 2;
      band.image(QRectF(x, y + 1, lado, lado), escpos::qrImage(q->data, 4, 0), Qt::AlignCenter);
      y += lado + 2;
    } else if (auto im = std::get_if<PosDocument::Image>(&e)) {
      const double alt = cfg.alturaLogo * kPxMm;
      band.image(QRectF(0, y, w, alt), im->image, alinhamento(im->align));
      y += alt + 1;
    }
    // Bar codes, cuts and the drawer pulse have no place on a page.
  }
  // The final spacing, the margins and 1 mm more set the page height, so the page ends where the
  // receipt does.
  y += cfg.espacoFinal * kPxMm;
  band.height = y;
  def.pageSize = ReportDefinition::customSize(larguraPapel, y + cfg.margemTopo + cfg.margemFundo + 1);
  return def;
}

ResultadoExtrato imprimirDanfeNFCePagina(const DanfeNFCe& nota, const ExtratoConfig& cfg, QWidget* parent) {
  const BandReport rel(relatorioDanfeNFCe(nota, cfg));
  QString erro;
  // A PDF file name takes precedence over the preview and the printer.
  if (!cfg.arquivoPdf.isEmpty()) {
    const bool ok = rel.renderPdf(cfg.arquivoPdf, &erro);
    return ResultadoExtrato{ok, erro};
  }
  if (cfg.preview) {
    rel.preview(parent);
    return ResultadoExtrato{true, {}};
  }
  const bool ok = rel.printTo(cfg.impressora, &erro);
  return ResultadoExtrato{ok, erro};
}

bool imprimirDanfe(const QByteArray& xml, const ExtratoConfig& config, const Paths& paths, QWidget* parent,
                   QString* erro) {
  const std::optional<DanfeNFCe> nota = lerDanfeNFCe(xml, erro);
  if (!nota) return false;
  // An empty port means there is no receipt printer, so the page report is used. Otherwise the
  // ESC/POS bytes of the same document go to the port with its serial parameters and time limit.
  if (config.porta.trimmed().isEmpty()) {
    const ResultadoExtrato r = imprimirDanfeNFCePagina(*nota, config, parent);
    if (!r.ok && erro) *erro = r.erro;
    return r.ok;
  }
  PrinterPort porta(config.porta, &paths);
  porta.setSerialParams(SerialParams::parse(config.paramsString));
  porta.setTimeoutMs(config.tempoLimiteMs);
  const PortResult r = porta.write(ExtratoCFe(config, &paths).bytes(documentoDanfeNFCe(*nota, config)));
  if (!r && erro) *erro = r.error;
  return bool(r);
}

}  // namespace ventara::nfce
