/*
 * Builds a CF-e extract for a sale, a summary or a cancellation as one ordered list of layout
 * pieces, then renders that list in one of two forms: a receipt-printer document, encoded to
 * ESC/POS bytes and written to a printer port, or a page report that goes to a PDF file, a preview
 * or a printer. ExtratoConfig::from collects the settings the forms need. Montador appends the
 * pieces section by section, and layoutVenda and layoutCancelamento decide which sections appear
 * and in what order. paraBobina and paraRelatorio translate each kind of piece, and the public
 * Imprimir methods choose the form from usarFortes.
 */
#include "fiscal/ExtratoCFe.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include "common/Format.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "reports/CodigoBarras.h"
#include "reports/PrinterPort.h"

namespace ventara {

// ---- settings -------------------------------------------------------------------

ExtratoConfig ExtratoConfig::from(const FiscalSettings& s, const Paths* paths) {
  // Copies the page-form, printer and receipt settings one by one. With a null `paths` no logo is
  // loaded, so the logo stays null and cabecalho adds no Logo piece.
  ExtratoConfig c;
  c.usarFortes = s.fortes.UsarFortes;
  c.largura = s.fortes.Largura;
  c.margemTopo = s.fortes.MargemTopo;
  c.margemFundo = s.fortes.MargemFundo;
  c.margemEsquerda = s.fortes.MargemEsquerda;
  c.margemDireita = s.fortes.MargemDireita;
  c.preview = s.fortes.Preview;
  c.impressora = s.printer.Name;
  c.pos = PosPrinterSettings::fromSettings(s.posPrinter.Modelo, s.posPrinter.PaginaDeCodigo, s.posPrinter.Colunas,
                                           s.posPrinter.EspacoLinhas, s.posPrinter.LinhasEntreCupons);
  // The QR module size and error level are fixed here, whatever the printer settings hold;
  // paraRelatorio draws its QR image with the same 4 and 0.
  c.pos.qrModuleSize = 4;
  c.pos.qrErrorLevel = 0;
  c.porta = s.posPrinter.Porta;
  c.paramsString = s.posPrinter.ParamsString;
  c.itemUmaLinha = s.escPos.ImprimirItemUmaLinha;
  c.chaveUmaLinha = s.escPos.ImprimirChaveUmaLinha;
  c.logoLateral = s.escPos.LogoLateral;
  c.qrLateral = s.escPos.QRLateral;
  if (paths) c.logo = BandReport::loadLogo(*paths);
  return c;
}

// ---- the layout, once for both forms ------------------------------------------------

namespace {

// One piece of an extract; each form renders it in its own way.
struct Bloco {
  // `texto` holds the text line or the left side of a pair, and `direita` the right side.
  // `preenchimento` is the separator character, and `dados` carries the QR or bar-code payload.
  enum class Tipo { Texto, Par, Separador, Qr, Barra, Logo, Espaco };
  Tipo tipo = Tipo::Texto;
  QString texto, direita;
  bool negrito = false;
  bool centro = false;
  bool grande = false;
  QChar preenchimento = u'-';
  QByteArray dados;
};

// Each method appends exactly one piece and returns *this so calls can be chained; the order of
// the calls is the print order in both forms.
class Blocos {
 public:
  Blocos& texto(const QString& t, bool negrito = false, bool centro = false, bool grande = false) {
    Bloco b;
    b.texto = t;
    b.negrito = negrito;
    b.centro = centro;
    b.grande = grande;
    l_ << b;
    return *this;
  }
  Blocos& par(const QString& esq, const QString& dir, bool negrito = false) {
    Bloco b;
    b.tipo = Bloco::Tipo::Par;
    b.texto = esq;
    b.direita = dir;
    b.negrito = negrito;
    l_ << b;
    return *this;
  }
  Blocos& separador(QChar c = u'-') {
    Bloco b;
    b.tipo = Bloco::Tipo::Separador;
    b.preenchimento = c;
    l_ << b;
    return *this;
  }
  Blocos& qr(const QByteArray& d) {
    Bloco b;
    b.tipo = Bloco::Tipo::Qr;
    b.dados = d;
    l_ << b;
    return *this;
  }
  Blocos& barra(const QByteArray& d) {
    Bloco b;
    b.tipo = Bloco::Tipo::Barra;
    b.dados = d;
    l_ << b;
    return *this;
  }
  Blocos& logo() {
    Bloco b;
    b.tipo = Bloco::Tipo::Logo;
    l_ << b;
    return *this;
  }
  Blocos& espaco() {
    Bloco b;
    b.tipo = Bloco::Tipo::Espaco;
    l_ << b;
    return *this;
  }
  const QList<Bloco>& lista() const { return l_; }

 private:
  QList<Bloco> l_;
};

// Money values are shown with two decimals and digit grouping.
QString dinheiro(Decimal v) { return formatGrouped(v, 2); }

// Trims each part and drops the blank ones, so missing address fields leave no dangling
// separators. For example, {"Rua A", " ", "10"} joined with ", " gives "Rua A, 10".
QString juntar(const QStringList& partes, const QString& sep) {
  QStringList out;
  for (const QString& p : partes)
    if (!p.trimmed().isEmpty()) out << p.trimmed();
  return out.join(sep);
}

enum class Forma { Bobina, Relatorio };

class Montador {
 public:
  Montador(const ExtratoConfig& cfg, Forma forma) : cfg_(cfg), forma_(forma) {}

  // When given, `teste` replaces the document's own environment for the test banner; the
  // cancellation layout passes the cancelled sale's environment through it.
  void cabecalho(const DocumentoCFe& c, bool cancelamento, std::optional<bool> teste = std::nullopt) {
    const auto& e = c.emitente;
    if (!cfg_.logo.isNull()) b_.logo();
    if (!e.xFant.isEmpty()) b_.texto(e.xFant, true, true);
    if (!e.xNome.isEmpty()) b_.texto(e.xNome, false, true);
    QString cep = e.CEP;
    // Only an 8-character CEP gets the hyphen, so "01001000" becomes "01001-000"; any other length
    // is printed as stored.
    if (cep.size() == 8) cep = cep.left(5) + u'-' + cep.mid(5);
    const QString endereco =
        juntar({juntar({e.xLgr, e.nro, e.xCpl}, QStringLiteral(", ")), e.xBairro, e.xMun,
                cep.isEmpty() ? QString() : QStringLiteral("CEP: ") + cep},
               QStringLiteral(" - "));
    if (!endereco.isEmpty()) b_.texto(endereco, false, true);
    // The CNPJ line is always added, even when IE and IM are empty, which then leaves just the
    // formatted CNPJ.
    b_.texto(juntar({QStringLiteral("CNPJ: ") + ExtratoCFe::formatarDocumento(e.CNPJ),
                     e.IE.isEmpty() ? QString() : QStringLiteral("IE: ") + e.IE,
                     e.IM.isEmpty() ? QString() : QStringLiteral("IM: ") + e.IM},
                    QStringLiteral("  ")),
             false, true);
    b_.separador();
    b_.texto(QStringLiteral("Extrato No. ") + c.nCFe, true, true, true);
    b_.texto(QStringLiteral("CUPOM FISCAL ELETRÔNICO - SAT"), true, true, true);
    if (cancelamento) b_.texto(QStringLiteral("CANCELAMENTO"), true, true, true);
    // A test-environment document gets the banner and three '>' separator rows.
    if (teste.value_or(c.homologacao())) {
      b_.texto(QStringLiteral("= T E S T E ="), true, true);
      for (int i = 0; i < 3; ++i) b_.separador(u'>');
    }
    b_.separador();
  }

  void consumidor(const DocumentoCFe& c) {
    // Without a consumer document the line reads "Não informado"; the name line appears only when
    // a name is present.
    const QString doc = c.documentoConsumidor();
    b_.texto(QStringLiteral("CPF/CNPJ do Consumidor: ") +
             (doc.isEmpty() ? QStringLiteral("Não informado") : ExtratoCFe::formatarDocumento(doc)));
    if (!c.destNome.isEmpty()) b_.texto(QStringLiteral("Razão Social/Nome: ") + c.destNome);
  }

  void itens(const DocumentoCFe& c) {
    b_.separador();
    // The column heading, on two lines like each item below it.
    b_.texto(QStringLiteral("#|COD|DESC|"), true);
    b_.par(QStringLiteral("QTD|UN|VL UN R$|(VL TR R$)*|"), QStringLiteral("VL ITEM R$"), true);
    b_.separador();
    for (const auto& it : c.itens) {
      // The item number is zero-padded to three digits, so item 7 begins "007", followed by the
      // code and the description.
      const QString cabeca =
          QStringLiteral("%1 %2 %3").arg(it.nItem, 3, 10, QLatin1Char('0')).arg(it.cProd, it.xProd);
      QString valores = formatGrouped(it.qCom, cfg_.casasQuantidade) + u' ' + it.uCom + QStringLiteral(" X ") +
                        formatGrouped(it.vUnCom, cfg_.casasValorUnitario);
      // The optional approximate tax of the item goes in parentheses, matching the "(VL TR R$)*"
      // column of the heading.
      if (it.vItem12741) valores += QStringLiteral(" (") + dinheiro(*it.vItem12741) + u')';
      if (forma_ == Forma::Bobina && cfg_.itemUmaLinha) {
        // One line per item: the description gives way to the numbers.
        const QString direita = dinheiro(it.vProd);
        const QString meio = u' ' + valores;
        // This is the room left for the description after the item value, one space and the
        // quantity part. With 48 columns, a value "12,50" (5) and a quantity part of 20
        // characters, 48 - 5 - 1 - 20 = 22 characters of description remain. The result is clamped
        // at 0, so a very long quantity part drops the description entirely.
        const qsizetype cabe = qMax<qsizetype>(0, cfg_.pos.columns - direita.size() - 1 - meio.size());
        b_.par(cabeca.left(cabe).trimmed() + meio, direita);
      } else {
        b_.texto(cabeca);
        b_.par(QStringLiteral("     ") + valores, dinheiro(it.vProd));
      }
      // Item discounts and increases are left off the receipt form.
      if (forma_ == Forma::Relatorio) {
        // The discount is negated, so it prints as a negative amount.
        if (!it.vDesc.isZero()) b_.par(QStringLiteral("     Desconto sobre item"), dinheiro(-it.vDesc));
        if (!it.vOutro.isZero()) b_.par(QStringLiteral("     Acréscimo sobre item"), dinheiro(it.vOutro));
      }
    }
    b_.separador();
  }

  // Without `detalhados` (the summary and the cancellation) only the TOTAL line is printed.
  void totais(const DocumentoCFe& c, bool detalhados) {
    if (detalhados) {
      b_.par(QStringLiteral("Total bruto de itens"), dinheiro(c.vProd));
      if (forma_ == Forma::Relatorio && (!c.vDesc.isZero() || !c.vOutro.isZero()))
        b_.par(QStringLiteral("Total de descontos/acréscimos sobre item"), dinheiro(c.vOutro - c.vDesc));
      if (!c.vDescSubtot.isZero()) b_.par(QStringLiteral("Desconto sobre subtotal"), dinheiro(-c.vDescSubtot));
      if (!c.vAcresSubtot.isZero()) b_.par(QStringLiteral("Acréscimo sobre subtotal"), dinheiro(c.vAcresSubtot));
    }
    b_.par(QStringLiteral("TOTAL R$"), dinheiro(c.vCFe), true);
  }

  void pagamentos(const DocumentoCFe& c) {
    b_.espaco();
    for (const auto& p : c.pagamentos) b_.par(ExtratoCFe::descricaoMeioPagamento(p.cMP), dinheiro(p.vMP));
    // The change line is printed even when the change is zero.
    b_.par(QStringLiteral("Troco R$"), dinheiro(c.vTroco));
    b_.separador();
  }

  void observacoes(const DocumentoCFe& c) {
    if (c.temEntrega) {
      b_.texto(QStringLiteral("DADOS PARA ENTREGA"), true);
      b_.texto(QStringLiteral("Endereço: ") +
               juntar({juntar({c.entregaLgr, c.entregaNro, c.entregaCpl}, QStringLiteral(", ")), c.entregaBairro,
                       c.entregaMun, c.entregaUF},
                      QStringLiteral(" - ")));
      b_.separador();
    }
    b_.texto(QStringLiteral("OBSERVAÇÕES DO CONTRIBUINTE"), true);
    if (!c.infCpl.isEmpty()) {
      QString t = c.infCpl;
      // Carriage returns are removed so CRLF text keeps only line feeds, which quebrar splits on
      // in the page form.
      t.remove(u'\r');
      b_.texto(t);
    }
    tributos(c);
    for (const auto& o : c.obsFisco) b_.texto(o.xCampo + QStringLiteral(": ") + o.xTexto);
    b_.texto(QStringLiteral("*Valor aproximado dos tributos do item"));
    b_.separador();
  }

  void tributos(const DocumentoCFe& c) {
    b_.par(QStringLiteral("Valor aproximado dos tributos deste cupom R$"), dinheiro(c.vCFeLei12741));
    b_.texto(QStringLiteral("(conforme Lei Fed. 12.741/2012)"));
  }

  // SAT number, date, key, its bar codes and the QR code of one document.
  void rodapeSat(const QString& serie, const QDateTime& quando, const QString& chave, const QByteArray& qr) {
    // Shared footer: the SAT serial, the emission time (an invalid time leaves a blank centred
    // line), the key and then the codes.
    b_.texto(QStringLiteral("SAT No. ") + serie, true, true);
    b_.texto(quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss")) : QString(), false, true);
    // The key is printed unbroken only on the receipt form with chaveUmaLinha set; otherwise it is
    // split into groups of four.
    b_.texto(cfg_.chaveUmaLinha && forma_ == Forma::Bobina ? chave : ExtratoCFe::chaveEmGrupos(chave), false, true);
    // Only a 44-character key gets the two Code128 bars, each holding 22 characters.
    if (chave.size() == 44) {
      b_.barra(chave.left(22).toLatin1());
      b_.barra(chave.mid(22).toLatin1());
    }
    // An empty QR payload adds no QR piece.
    if (!qr.isEmpty()) b_.qr(qr);
  }

  void fim() {
    b_.texto(QStringLiteral("Consulte o QR Code deste extrato no site da SEFAZ: ") + cfg_.siteConsulta, false, true);
    b_.separador();
    b_.texto(cfg_.linhaSite, false, true);
    b_.texto(cfg_.linhaSistema, false, true);
  }

  Blocos& blocos() { return b_; }

 private:
  const ExtratoConfig& cfg_;
  Forma forma_;
  Blocos b_;
};

// The summary keeps the header, the consumer, the total and the taxes, but drops the items, the
// payments and the observations. Both variants end with the SAT footer and the closing lines.
Blocos layoutVenda(const ExtratoConfig& cfg, Forma forma, const DocumentoCFe& c, bool resumido) {
  Montador m(cfg, forma);
  m.cabecalho(c, false);
  m.consumidor(c);
  if (resumido) {
    m.blocos().separador();
    m.totais(c, false);
    m.tributos(c);
    m.blocos().separador();
  } else {
    m.itens(c);
    m.totais(c, true);
    m.pagamentos(c);
    m.observacoes(c);
  }
  m.rodapeSat(c.nserieSAT, c.emissao, c.chave, c.qrCode());
  m.fim();
  return m.blocos();
}

// Prints two SAT footers: first the cancelled sale, then the cancellation document itself.
Blocos layoutCancelamento(const ExtratoConfig& cfg, Forma forma, const DocumentoCFe& canc, const DocumentoCFe* venda) {
  Montador m(cfg, forma);
  // A cancellation document carries no environment: the sale it cancels tells it.
  const bool temVenda = venda && venda->chave == canc.chaveCancelada;
  m.cabecalho(canc, true, temVenda ? std::optional<bool>(venda->homologacao()) : std::nullopt);
  m.blocos().texto(QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"), true, true);
  m.consumidor(canc);
  m.totais(canc, false);
  m.blocos().separador();
  // The cancelled sale's time comes from the cancellation's own field, then from the matching
  // sale; if neither exists, an invalid time gives a blank line.
  m.rodapeSat(temVenda ? venda->nserieSAT : canc.nserieSAT,
              canc.emissaoCancelada.isValid() ? canc.emissaoCancelada : (temVenda ? venda->emissao : QDateTime()),
              canc.chaveCancelada, temVenda ? venda->qrCode() : QByteArray());
  m.blocos().separador();
  m.blocos().texto(QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"), true, true);
  m.rodapeSat(canc.nserieSAT, canc.emissao, canc.chave, canc.qrCode());
  m.fim();
  return m.blocos();
}

// ---- receipt form ---------------------------------------------------------------------

PosDocument paraBobina(const Blocos& blocos, const ExtratoConfig& cfg) {
  // Only bold and alignment carry over to the receipt form; the large flag is ignored. The
  // document always ends with a cut.
  PosDocument d;
  for (const Bloco& b : blocos.lista()) {
    PosStyle st;
    st.bold = b.negrito;
    st.align = b.centro ? PosAlign::Center : PosAlign::Left;
    switch (b.tipo) {
      case Bloco::Tipo::Texto: d.line(b.texto, st); break;
      case Bloco::Tipo::Par: d.pair(b.texto, b.direita, st); break;
      case Bloco::Tipo::Separador: d.separator(b.preenchimento); break;
      case Bloco::Tipo::Qr: d.qrCode(b.dados, cfg.qrLateral ? PosAlign::Left : PosAlign::Center); break;
      case Bloco::Tipo::Barra: d.barcode128(b.dados); break;
      case Bloco::Tipo::Logo: d.image(cfg.logo, cfg.logoLateral ? PosAlign::Left : PosAlign::Center); break;
      case Bloco::Tipo::Espaco: d.feed(1); break;
    }
  }
  d.cut();
  return d;
}

// ---- page form -------------------------------------------------------------------------

constexpr double kMedidaDpi = 1200.0;
// This is millimetres per pixel at 96 dpi; it turns pixel settings such as largura, alturaLogo and
// espacoFinal into mm. For example, 302 px gives about 79.9 mm.
constexpr double kPxMm = 25.4 / 96.0;

// A 1×1 image at 1200 dpi serves as the measuring device, so text widths do not depend on the
// screen. Device units are converted back to mm as units × 25.4 / 1200.
const QImage& dispositivoMedida() {
  static const QImage img = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    // Qt stores resolution as dots per metre, which is the dpi divided by 0.0254, here about
    // 47244.
    i.setDotsPerMeterX(qRound(kMedidaDpi / 0.0254));
    i.setDotsPerMeterY(qRound(kMedidaDpi / 0.0254));
    return i;
  }();
  return img;
}

double larguraMm(const QFont& f, const QString& t) {
  return QFontMetricsF(f, &dispositivoMedida()).horizontalAdvance(t) * 25.4 / kMedidaDpi;
}
double alturaLinhaMm(const QFont& f) {
  return QFontMetricsF(f, &dispositivoMedida()).lineSpacing() * 25.4 / kMedidaDpi;
}

// Greedy word wrap to a width in mm; a word wider than the line is split.
QStringList quebrar(const QString& texto, const QFont& f, double largura) {
  // Each '\n' starts a new paragraph. A word that fits on the current line is added to it; if not,
  // the line is flushed and the word starts the next one.
  QStringList out;
  // The 0.001 mm tolerance lets text that exactly fills the width still count as fitting.
  auto cabe = [&](const QString& s) { return larguraMm(f, s) <= largura + 0.001; };
  for (const QString& para : texto.split(u'\n')) {
    QString linha;
    for (QString palavra : para.split(u' ', Qt::SkipEmptyParts)) {
      const QString tentativa = linha.isEmpty() ? palavra : linha + u' ' + palavra;
      if (cabe(tentativa)) {
        linha = tentativa;
        continue;
      }
      if (!linha.isEmpty()) out << linha;
      linha.clear();
      while (!palavra.isEmpty() && !cabe(palavra)) {
        // At least one character is taken even when a single character is wider than the line, so
        // the split always advances.
        qsizetype n = 1;
        while (n < palavra.size() && cabe(palavra.left(n + 1))) ++n;
        out << palavra.left(n);
        palavra = palavra.mid(n);
      }
      linha = palavra;
    }
    // The last line of each paragraph is emitted even when empty, so blank lines in the text keep
    // a row.
    out << linha;
  }
  return out;
}

// Every piece is stacked into the single title band at a running y in mm. The page height is then
// set from the final y, so the page is exactly as long as its content.
ReportDefinition paraRelatorio(const Blocos& blocos, const ExtratoConfig& cfg, const QString& nome) {
  ReportDefinition def;
  def.name = nome;
  def.margins = QMarginsF(cfg.margemEsquerda, cfg.margemTopo, cfg.margemDireita, cfg.margemFundo);
  def.showColumnHeader = false;
  def.zebra = false;
  QFont fonte(QStringLiteral("Arial"), 7);
  fonte.setStyleHint(QFont::SansSerif);
  def.font = fonte;
  QFont negrito = fonte;
  negrito.setBold(true);
  QFont grande = negrito;
  grande.setPointSizeF(8.5);

  // The paper is at least 40 mm wide and the printable width at least 20 mm, whatever the margins
  // are.
  const double larguraPapel = qMax(40.0, cfg.largura * kPxMm);
  const double w = qMax(20.0, larguraPapel - cfg.margemEsquerda - cfg.margemDireita);
  ReportBand& band = def.title;
  double y = 0;

  for (const Bloco& b : blocos.lista()) {
    // The large font wins over bold, which wins over the plain font.
    const QFont& f = b.grande ? grande : b.negrito ? negrito : fonte;
    const double lh = alturaLinhaMm(f);
    switch (b.tipo) {
      case Bloco::Tipo::Texto: {
        const Qt::Alignment al = (b.centro ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        // Empty text still takes one line height, giving a blank row.
        const QStringList linhas = b.texto.isEmpty() ? QStringList{QString()} : quebrar(b.texto, f, w);
        for (const QString& l : linhas) {
          if (!l.isEmpty()) band.text(QRectF(0, y, w, lh), l, al, f);
          y += lh;
        }
        break;
      }
      case Bloco::Tipo::Par: {
        // The right text's width plus 1 mm is reserved at the right. The left text wraps into the
        // rest (at least 10 mm), and the right text is drawn only on the first row.
        const double dir = larguraMm(f, b.direita) + 1;
        const QStringList linhas = quebrar(b.texto, f, qMax(10.0, w - dir));
        for (qsizetype i = 0; i < linhas.size(); ++i) {
          if (!linhas[i].isEmpty()) band.text(QRectF(0, y, w - dir, lh), linhas[i], Qt::AlignLeft | Qt::AlignVCenter, f);
          if (i == 0) band.text(QRectF(w - dir, y, dir, lh), b.direita, Qt::AlignRight | Qt::AlignVCenter, f);
          y += lh;
        }
        break;
      }
      case Bloco::Tipo::Separador:
        // A '-' separator becomes a thin rule 2 mm tall. Any other character is repeated across
        // the width: with w = 70 and a character 1.5 mm wide, int(46.7) - 1 = 45 copies, at least
        // 1.
        if (b.preenchimento == u'-') {
          band.line(QPointF(0, y + 1), QPointF(w, y + 1), 0.2);
          y += 2;
        } else {
          const double cw = qMax(0.5, larguraMm(f, QString(b.preenchimento)));
          band.text(QRectF(0, y, w, lh), QString(qMax(1, int(w / cw) - 1), b.preenchimento), Qt::AlignLeft | Qt::AlignVCenter, f);
          y += lh;
        }
        break;
      case Bloco::Tipo::Qr: {
        const QImage qr = escpos::qrImage(b.dados, 4, 0);
        // The QR is a centred square of at most 35 mm, with 1 mm above and below it.
        const double lado = qMin(w, 35.0);
        band.image(QRectF((w - lado) / 2, y + 1, lado, lado), qr, Qt::AlignCenter);
        y += lado + 2;
        break;
      }
      case Bloco::Tipo::Barra: {
        const double alt = 8;
        // Each bar code spans the full width and is 8 mm tall, with 0.5 mm above and below it.
        band.image(QRectF(0, y + 0.5, w, alt), imagemCode128(b.dados, w, alt), Qt::AlignCenter);
        y += alt + 1;
        break;
      }
      case Bloco::Tipo::Logo: {
        // The logo height comes from the pixel setting alturaLogo, converted at 96 dpi.
        const double alt = cfg.alturaLogo * kPxMm;
        band.image(QRectF(0, y, w, alt), cfg.logo, Qt::AlignCenter);
        y += alt + 1;
        break;
      }
      case Bloco::Tipo::Espaco: y += lh; break;
    }
  }
  y += cfg.espacoFinal * kPxMm;
  band.height = y;
  // The page height is the content height plus both margins plus 1 mm.
  def.pageSize = ReportDefinition::customSize(larguraPapel, y + cfg.margemTopo + cfg.margemFundo + 1);
  return def;
}

}  // namespace

// ---- ExtratoCFe ------------------------------------------------------------------------

ExtratoCFe::ExtratoCFe(ExtratoConfig config, const Paths* paths) : cfg_(std::move(config)), paths_(paths) {}

// The receipt-form builds: full sale, summary and cancellation, each laid out for Bobina and then
// converted.
PosDocument ExtratoCFe::documentoVenda(const DocumentoCFe& cfe) const {
  return paraBobina(layoutVenda(cfg_, Forma::Bobina, cfe, false), cfg_);
}
PosDocument ExtratoCFe::documentoResumido(const DocumentoCFe& cfe) const {
  return paraBobina(layoutVenda(cfg_, Forma::Bobina, cfe, true), cfg_);
}
PosDocument ExtratoCFe::documentoCancelamento(const DocumentoCFe& canc, const DocumentoCFe* venda) const {
  return paraBobina(layoutCancelamento(cfg_, Forma::Bobina, canc, venda), cfg_);
}

// The page reports are named "CFe" plus the key for sales and "ADC" plus the cancellation key for
// cancellations.
ReportDefinition ExtratoCFe::relatorioVenda(const DocumentoCFe& cfe) const {
  return paraRelatorio(layoutVenda(cfg_, Forma::Relatorio, cfe, false), cfg_, QStringLiteral("CFe") + cfe.chave);
}
ReportDefinition ExtratoCFe::relatorioResumido(const DocumentoCFe& cfe) const {
  return paraRelatorio(layoutVenda(cfg_, Forma::Relatorio, cfe, true), cfg_, QStringLiteral("CFe") + cfe.chave);
}
ReportDefinition ExtratoCFe::relatorioCancelamento(const DocumentoCFe& canc, const DocumentoCFe* venda) const {
  return paraRelatorio(layoutCancelamento(cfg_, Forma::Relatorio, canc, venda), cfg_,
                       QStringLiteral("ADC") + canc.chave);
}

// Encodes with the receipt-printer settings from the config, including the fixed QR parameters.
QByteArray ExtratoCFe::bytes(const PosDocument& doc) const { return EscPosEncoder(cfg_.pos).encode(doc); }

// Gives the full sale receipt as plain text lines rather than printer bytes.
QStringList ExtratoCFe::texto(const DocumentoCFe& cfe) const {
  return EscPosEncoder(cfg_.pos).textLines(documentoVenda(cfe));
}

// usarFortes selects the page report; otherwise the receipt document is printed.
ResultadoExtrato ExtratoCFe::ImprimirExtrato(const DocumentoCFe& cfe, QWidget* parent) const {
  return cfg_.usarFortes ? imprimirRelatorio(relatorioVenda(cfe), parent) : imprimirPos(documentoVenda(cfe));
}
ResultadoExtrato ExtratoCFe::ImprimirExtratoResumido(const DocumentoCFe& cfe, QWidget* parent) const {
  return cfg_.usarFortes ? imprimirRelatorio(relatorioResumido(cfe), parent) : imprimirPos(documentoResumido(cfe));
}
ResultadoExtrato ExtratoCFe::ImprimirExtratoCancelamento(const DocumentoCFe& canc, const DocumentoCFe* venda,
                                                         QWidget* parent) const {
  return cfg_.usarFortes ? imprimirRelatorio(relatorioCancelamento(canc, venda), parent)
                         : imprimirPos(documentoCancelamento(canc, venda));
}

ResultadoExtrato ExtratoCFe::imprimirPos(const PosDocument& doc) const {
  // Writes the encoded bytes to the configured port using the parsed serial parameters and the
  // timeout. The port's ok flag and error message become the result.
  PrinterPort porta(cfg_.porta, paths_);
  porta.setSerialParams(SerialParams::parse(cfg_.paramsString));
  porta.setTimeoutMs(cfg_.tempoLimiteMs);
  const PortResult r = porta.write(bytes(doc));
  return ResultadoExtrato{r.ok, r.error};
}

ResultadoExtrato ExtratoCFe::imprimirRelatorio(const ReportDefinition& def, QWidget* parent) const {
  const BandReport rel(def);
  QString erro;
  // A configured PDF file takes precedence over preview and printing; the preview always answers
  // success.
  if (!cfg_.arquivoPdf.isEmpty()) {
    const bool ok = rel.renderPdf(cfg_.arquivoPdf, &erro);
    return ResultadoExtrato{ok, erro};
  }
  if (cfg_.preview) {
    rel.preview(parent);
    return ResultadoExtrato{true, {}};
  }
  const bool ok = rel.printTo(cfg_.impressora, &erro);
  return ResultadoExtrato{ok, erro};
}

QString ExtratoCFe::chaveEmGrupos(const QString& chave) {
  QStringList g;
  // Splits the key into groups of four characters, so 44 digits give 11 groups; a length not
  // divisible by four leaves a shorter last group.
  for (qsizetype i = 0; i < chave.size(); i += 4) g << chave.mid(i, 4);
  return g.join(u' ');
}

QString ExtratoCFe::descricaoMeioPagamento(const QString& cMP) {
  static const QHash<QString, QString> nomes{
      {QStringLiteral("01"), QStringLiteral("Dinheiro")},
      {QStringLiteral("02"), QStringLiteral("Cheque")},
      {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
      {QStringLiteral("04"), QStringLiteral("Cartão de Débito")},
      {QStringLiteral("05"), QStringLiteral("Crédito Loja")},
      {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
      {QStringLiteral("11"), QStringLiteral("Vale Refeição")},
      {QStringLiteral("12"), QStringLiteral("Vale Presente")},
      {QStringLiteral("13"), QStringLiteral("Vale Combustível")},
      {QStringLiteral("99"), QStringLiteral("Outros")},
  };
  // Any code not in the table, including an empty one, is shown as "Outros".
  return nomes.value(cMP, QStringLiteral("Outros"));
}

QString ExtratoCFe::formatarDocumento(const QString& d) {
  // The mask is chosen by length. Fourteen digits get the CNPJ mask, "12345678000190" →
  // "12.345.678/0001-90"; eleven digits get the CPF mask; any other length is returned unchanged.
  if (d.size() == 14)
    return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12);
  if (d.size() == 11) return d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9);
  return d;
}

}  // namespace ventara
