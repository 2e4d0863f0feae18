#include "payment/credito/Documentos.h"

#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/Text.h"
#include "reports/PrinterPort.h"
#include "store/Produtos.h"


namespace ventara {

namespace {

const QString kRodapeNota = QStringLiteral("Até aqui, nos ajudou o senhor!");

QString reais(Decimal v) { return formatFloat(u"R$ 0.00", v); }
QString dataBr(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QFont fonte(double pontos, bool negrito = false) {
  QFont f = ReportDefinition::defaultFont();
  f.setPointSizeF(pontos);
  f.setBold(negrito);
  return f;
}

QVariant dec(Decimal d) { return QVariant::fromValue(d); }


// A text element whose value is column `i` of the row, formatted.
std::function<QString(const ReportContext&)> coluna(int i) {
  return [i](const ReportContext& c) { return c.value(i).toString(); };
}

}  // namespace

// ---- outputs ----

void SaidaImpressora::visualizar(const BandReport& relatorio) { relatorio.preview(parent_); }

bool SaidaImpressora::imprimir(const BandReport& relatorio) { return relatorio.printTo(impressora_); }

PosPrinterSettings configuracaoRascunho() {
  PosPrinterSettings s;
  s.model = PosPrinterModel::ppTexto;
  s.codePage = PosCodePage::pc850;
  s.columns = 80;
  s.linesBetweenReceipts = 2;
  return s;
}

bool SaidaImpressora::imprimirTexto(const PosDocument& documento) {
  return bool(PrinterPort(portaTexto_).write(EscPosEncoder(configuracaoRascunho()).encode(documento)));
}

// ---- options and data ----

OpcoesDocumento OpcoesDocumento::de(const OptionsRow& t, const OptionsRow& g) {
  OpcoesDocumento o;
  o.lidas = t.exists();
  o.loja = t.text(QStringLiteral("LOJA")).trimmed();
  o.cab1 = t.text(QStringLiteral("CAB1")).trimmed();
  o.cab2 = t.text(QStringLiteral("CAB2")).trimmed();
  o.rdp1 = t.text(QStringLiteral("RDP1")).trimmed();
  o.rdp2 = t.text(QStringLiteral("RDP2")).trimmed();
  if (t.exists() && t.row()->indexOf(QStringLiteral("FOLHA")) >= 0 && !t.row()->isNull(QStringLiteral("FOLHA")))
    o.folha = t.decimal(QStringLiteral("FOLHA"));
  o.portaNaoFiscal = upperCase(t.text(QStringLiteral("PORTANAOFISCAL")).trimmed());
  o.impGrafica = upperCase(t.text(QStringLiteral("IMPGRAFICA")).trimmed()) != QLatin1String("N");
  o.similtanea = upperCase(t.text(QStringLiteral("SIMILTANEA")).trimmed());
  o.flutuante = t.on(QStringLiteral("FLUTUANTE"));
  o.parcelamento = g.on(QStringLiteral("PARCELAMENTO"));
  o.parcelamentoCarne = g.on(QStringLiteral("PARCELAMENTO_CARNE"));
  o.visualizar = g.on(QStringLiteral("VISUALIZARIMPRESAO"));
  return o;
}

double OpcoesDocumento::folhaMm() const {
  if (!folha || *folha <= Decimal()) return 140.0;
  return folha->toDouble();
}

Decimal DadosCrediarioVenda::valorParcelado() const {
  Decimal s;
  for (const ParcelaDocumento& p : parcelas) s += p.valor;
  return s;
}

Decimal DadosNota::total() const {
  Decimal s;
  for (const LinhaNota& l : linhas) s += l.total;
  return s;
}

std::optional<DadosCrediarioVenda> lerCrediarioVenda(fb::Transaction& tx, const QString& codVenda) {
  DadosCrediarioVenda d;
  d.codVenda = codVenda;
  bool achou = false;
  {
    fb::Statement v(tx, QStringLiteral("select * from TBVENDAS where cod = :VEND"));
    v.set(QStringLiteral("VEND"), codVenda);
    if (auto r = v.first()) {
      achou = true;
      d.cliente = r->text(QStringLiteral("CLIENTE")).trimmed();
      d.valorBruto = r->decimal(QStringLiteral("VALORBRUTO"));
      d.desconto = r->decimal(QStringLiteral("DESCONTO"));
      d.entrada = r->decimal(QStringLiteral("ENTRADA"));
    }
  }
  {
    fb::Statement p(tx, QStringLiteral("select * from TBCREDIARIO where NUMERODOC = :COD order by COD"));
    p.set(QStringLiteral("COD"), codVenda);
    for (const fb::Row& r : p.all()) {
      ParcelaDocumento x;
      x.cod = r.text(QStringLiteral("COD")).trimmed();
      x.historico = r.text(QStringLiteral("HISTORICO"));
      x.documento = r.text(QStringLiteral("DOCUMENTO")).trimmed();
      x.data = r.date(QStringLiteral("DATA"));
      x.vencimento = r.date(QStringLiteral("VENCIMENTO"));
      x.valor = r.decimal(QStringLiteral("VALOR"));
      x.juros = r.decimal(QStringLiteral("JUROS"));
      if (d.cliente.isEmpty()) d.cliente = r.text(QStringLiteral("CLIENTE")).trimmed();
      d.parcelas.push_back(std::move(x));
    }
  }
  if (!achou && d.parcelas.empty()) return std::nullopt;
  if (!d.cliente.isEmpty() && d.cliente.size() <= 8) {
    fb::Statement c(tx, QStringLiteral("select * from TBCLIENTES WHERE COD = :CLIENTE"));
    c.set(QStringLiteral("CLIENTE"), d.cliente);
    if (auto r = c.first()) d.nomeCliente = r->text(QStringLiteral("NOME")).trimmed();
  }
  return d;
}

std::optional<DadosNota> lerNota(fb::Transaction& tx, int64_t andamentoId) {
  DadosNota n;
  {
    fb::Statement v(tx, QStringLiteral("select * from VENDASA where ID = :ID"));
    v.set(QStringLiteral("ID"), andamentoId);
    auto r = v.first();
    if (!r) return std::nullopt;
    n.id = andamentoId;
    n.cod = r->text(QStringLiteral("COD")).trimmed();
    n.nome = r->text(QStringLiteral("NOME")).trimmed();
    n.data = r->date(QStringLiteral("DATA"));
  }
  // The lines of this parked sale grouped per product and unit.
  fb::Statement l(tx, QStringLiteral("select produto, sum(quantidade) as QNT, SUM(total) as TOTAL, und "
                                     "from tbvendasadet where ID_VENDA_ABT = :ID group by produto, und"));
  l.set(QStringLiteral("ID"), andamentoId);
  DescricaoProduto descricao(tx);
  for (const fb::Row& r : l.all()) {
    LinhaNota x;
    x.produto = r.text(QStringLiteral("PRODUTO")).trimmed();
    x.und = r.text(QStringLiteral("UND")).trimmed();
    x.quantidade = r.decimal(QStringLiteral("QNT"));
    x.total = r.decimal(QStringLiteral("TOTAL"));
    x.valor = x.quantidade.isZero() ? Decimal() : x.total / x.quantidade;
    x.descricao = descricao(x.produto).trimmed();
    n.linhas.push_back(std::move(x));
  }
  return n;
}

// ---- booklet ----

ReportDefinition FrmRelCarne::definicao(const DadosCrediarioVenda& dados, const OpcoesDocumento& op,
                                        const QImage& logo) {
  ReportDefinition d;
  d.name = QStringLiteral("Carnê ") + dados.codVenda;
  double altura = 297, inferior = 1;
  if (!op.lidas) {
    inferior = 140;
  } else if (!op.folha140()) {
    inferior = 1;
  } else if (op.portaNaoFiscal == QLatin1String("SIMX")) {
    altura = 290;
    inferior = 140;
  } else {
    altura = op.folhaMm();
    inferior = 10;
  }
  d.pageSize = ReportDefinition::customSize(210, altura);
  d.margins = QMarginsF(15, 1, 5, inferior);
  d.showColumnHeader = false;
  d.zebra = false;
  // Row: 0 COD, 1 HISTORICO, 2 DATA, 3 VENCIMENTO, 4 VALOR, 5 JUROS, 6 cliente, 7 nome.
  for (const ParcelaDocumento& p : dados.parcelas)
    d.rows << QVariantList{p.cod, p.historico, dataBr(p.data), dataBr(p.vencimento), reais(p.valor),
                           formatFloat(u"0.00 %", p.juros), dados.cliente, dados.nomeCliente};

  const QFont rotulo = fonte(6), valor = fonte(8, true), cab = fonte(9, true), texto = fonte(8);
  ReportBand& b = d.detail;
  b.height = kCupomMm;
  // Left block.
  double x0 = logo.isNull() ? 0 : 24;
  if (!logo.isNull()) b.image(QRectF(0, 1, 22, 12), logo);
  b.text(QRectF(x0, 0.5, 130 - x0, 5), op.loja, Qt::AlignLeft | Qt::AlignVCenter, cab);
  b.text(QRectF(x0, 5.5, 130 - x0, 4), op.cab1, Qt::AlignLeft | Qt::AlignVCenter, texto);
  b.text(QRectF(x0, 9.5, 130 - x0, 4), op.cab2, Qt::AlignLeft | Qt::AlignVCenter, texto);
  b.text(QRectF(0, 15, 30, 3), QStringLiteral("CLIENTE"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(QRectF(0, 18, 20, 5), coluna(6), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.field(QRectF(20, 18, 110, 5), coluna(7), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.text(QRectF(0, 24, 30, 3), QStringLiteral("DOCUMENTO"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(QRectF(0, 27, 20, 5), coluna(0), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.field(QRectF(20, 27, 110, 5), coluna(1), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.text(QRectF(0, 33, 30, 3), QStringLiteral("DATA DA COMPRA"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(QRectF(0, 36, 30, 5), coluna(2), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.text(QRectF(40, 33, 30, 3), QStringLiteral("VENCIMENTO"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(QRectF(40, 36, 30, 5), coluna(3), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.text(QRectF(0, 42, 14, 5), QStringLiteral("VALOR:"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(QRectF(14, 42, 30, 5), coluna(4), Qt::AlignLeft | Qt::AlignVCenter, valor);
  b.text(QRectF(50, 42, 20, 5), QStringLiteral("Juros Diário"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(QRectF(70, 42, 25, 5), coluna(5), Qt::AlignLeft | Qt::AlignVCenter, valor);
  const char* caixas[] = {"Juros", "Valor pago", "Data do pagamento"};
  for (int i = 0; i < 3; ++i) {
    const QRectF r(i * 44.0, 49, 42, 11);
    b.box(r);
    b.text(QRectF(r.left() + 1, r.top() + 0.5, 40, 3), QString::fromUtf8(caixas[i]), Qt::AlignLeft | Qt::AlignVCenter,
           rotulo);
  }
  // The cut between the customer's part and the shop's stub.
  b.line(QPointF(134, 0), QPointF(134, kCupomMm - 2), 0.1);
  // Right block.
  const double xr = 137, wr = 53;
  const char* rotulos[] = {"DOCUMENTO", "VALOR", "Juros", "VENCIMENTO", "PARCELA"};
  const int colunas[] = {0, 4, 5, 3, 1};
  for (int i = 0; i < 5; ++i) {
    b.text(QRectF(xr, 0.5 + i * 8.5, wr, 3), QString::fromUtf8(rotulos[i]), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
    b.field(QRectF(xr, 3.5 + i * 8.5, wr, 5), coluna(colunas[i]), Qt::AlignLeft | Qt::AlignVCenter, valor);
  }
  b.text(QRectF(xr, 43, 12, 4), QStringLiteral("CLIENTE:"), Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  b.field(
      QRectF(xr + 12, 43, wr - 12, 4),
      [](const ReportContext& c) { return c.value(6).toString() + QStringLiteral(" - ") + c.value(7).toString(); },
      Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  for (int i = 0; i < 2; ++i) {
    const QRectF r(xr + i * 27.0, 49, 25, 11);
    b.box(r);
    b.text(QRectF(r.left() + 1, r.top() + 0.5, 23, 3), i == 0 ? QStringLiteral("Valor pago") : QStringLiteral("Juros"),
           Qt::AlignLeft | Qt::AlignVCenter, rotulo);
  }
  b.line(QPointF(0, kCupomMm - 0.5), QPointF(190, kCupomMm - 0.5), 0.1);
  return d;
}

// ---- voucher ----

ReportDefinition FrmRelCompParcela::definicao(const DadosCrediarioVenda& dados, const OpcoesDocumento& op,
                                              const QDateTime& impressao) {
  ReportDefinition d;
  d.name = QStringLiteral("Comprovante de parcelamento ") + dados.codVenda;
  double altura = 297, inferior = 10;
  if (!op.lidas) {
    inferior = 167;
  } else if (!op.folha140()) {
    inferior = 10;
  } else if (op.portaNaoFiscal == QLatin1String("SIMX")) {
    inferior = 167;
  } else {
    altura = op.folhaMm();
    inferior = 10;
  }
  d.pageSize = ReportDefinition::customSize(210, altura);
  d.margins = QMarginsF(10, 5, 10, inferior);

  const QFont titulo = fonte(10, true), cab = fonte(9, true), texto = fonte(8);
  ReportBand& h = d.pageHeader;
  h.text(QRectF(0, 0, 150, 6), QString::fromLatin1(kTitulo), Qt::AlignLeft | Qt::AlignVCenter, titulo);
  h.text(QRectF(150, 0, 20, 5), QStringLiteral("PAG.: {PAGE}"), Qt::AlignRight | Qt::AlignVCenter, texto);
  h.text(QRectF(170, 0, 20, 5), QStringLiteral("DE {PAGES}"), Qt::AlignRight | Qt::AlignVCenter, texto);
  h.text(QRectF(0, 7, 120, 5), op.loja, Qt::AlignLeft | Qt::AlignVCenter, cab);
  h.text(QRectF(0, 12, 120, 4), op.cab1, Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(0, 16, 120, 4), op.cab2, Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(125, 7, 65, 4), QStringLiteral("DATA: ") + dataBr(impressao.date()), Qt::AlignLeft | Qt::AlignVCenter,
         texto);
  h.text(QRectF(125, 11, 65, 4), QStringLiteral("HORA:") + impressao.time().toString(QStringLiteral("hh:mm:ss")),
         Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(125, 15, 65, 4), QStringLiteral("VENDA: ") + dados.codVenda, Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(0, 21, 190, 5), QStringLiteral("CLIENTE: ") + dados.cliente + QStringLiteral(" - ") + dados.nomeCliente,
         Qt::AlignLeft | Qt::AlignVCenter, cab);
  h.line(QPointF(0, 27), QPointF(190, 27));
  h.height = 28;

  d.columns = {ReportColumn(QStringLiteral("COD"), 35), ReportColumn(QStringLiteral("TIPO"), 45),
               ReportColumn(QStringLiteral("EMISSAO"), 35), ReportColumn(QStringLiteral("VENCIMENTO"), 35),
               ReportColumn(QStringLiteral("VALOR"), 40, Qt::AlignRight, QStringLiteral("0.00"), false, true)};
  for (const ParcelaDocumento& p : dados.parcelas)
    d.rows << QVariantList{p.cod, p.documento, p.data, p.vencimento, dec(p.valor)};

  ReportBand& s = d.summary;
  const auto linha = [&](double y, const QString& rot, Decimal v) {
    s.text(QRectF(110, y, 40, 5), rot, Qt::AlignLeft | Qt::AlignVCenter, texto);
    s.text(QRectF(150, y, 40, 5), reais(v), Qt::AlignRight | Qt::AlignVCenter, cab);
  };
  s.line(QPointF(0, 1), QPointF(190, 1));
  linha(2, QStringLiteral("Valor Parcelado:"), dados.valorParcelado());
  linha(7, QStringLiteral("Valor da Venda:"), dados.valorBruto);
  linha(12, QStringLiteral("Descontos:"), dados.desconto);
  linha(17, QStringLiteral("Entrada"), dados.entrada);
  s.line(QPointF(30, 34), QPointF(160, 34));
  s.text(QRectF(30, 35, 130, 5), dados.nomeCliente, Qt::AlignHCenter | Qt::AlignVCenter, texto);
  s.text(QRectF(0, 41, 190, 5), QStringLiteral("Reconheço o débito como minha responsabilidade e o pagarei."),
         Qt::AlignHCenter | Qt::AlignVCenter, texto);
  d.pageFooter.text(QRectF(0, 0, 190, 5), kRodapeNota, Qt::AlignHCenter | Qt::AlignVCenter, texto);
  return d;
}

PosDocument FrmRelCompParcela::texto(const DadosCrediarioVenda& dados, const OpcoesDocumento& op,
                                     const QDateTime& impressao) {
  PosDocument t;
  PosStyle centro;
  centro.align = PosAlign::Center;
  t.line(QString::fromLatin1(kTitulo), centro);
  t.line(op.loja, centro).line(op.cab1, centro).line(op.cab2, centro);
  t.pair(QStringLiteral("DATA: ") + dataBr(impressao.date()),
         QStringLiteral("HORA:") + impressao.time().toString(QStringLiteral("hh:mm:ss")));
  t.line(QStringLiteral("VENDA: ") + dados.codVenda);
  t.line(QStringLiteral("CLIENTE: ") + dados.cliente + QStringLiteral(" - ") + dados.nomeCliente);
  t.separator();
  const auto linha = [&](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e) {
    t.columns({{a, 10}, {b, 14}, {c, 12}, {d, 12}, {e, 0, PosAlign::Right}});
  };
  linha(QStringLiteral("COD"), QStringLiteral("TIPO"), QStringLiteral("EMISSAO"), QStringLiteral("VENCIMENTO"),
        QStringLiteral("VALOR"));
  for (const ParcelaDocumento& p : dados.parcelas)
    linha(p.cod, p.documento, dataBr(p.data), dataBr(p.vencimento), formatMoney(p.valor));
  t.separator();
  t.pair(QStringLiteral("Valor Parcelado:"), reais(dados.valorParcelado()));
  t.pair(QStringLiteral("Valor da Venda:"), reais(dados.valorBruto));
  t.pair(QStringLiteral("Descontos:"), reais(dados.desconto));
  t.pair(QStringLiteral("Entrada"), reais(dados.entrada));
  t.feed(2);
  t.line(QString(40, u'_'), centro);
  t.line(dados.nomeCliente, centro);
  t.line(QStringLiteral("Reconheço o débito como minha responsabilidade e o pagarei."));
  t.feed(1);
  t.line(kRodapeNota, centro);
  t.cut();
  return t;
}

// ---- parked-sale note ----

namespace {

QList<QVariantList> linhasNota(const DadosNota& n) {
  QList<QVariantList> rows;
  for (const LinhaNota& l : n.linhas)
    rows << QVariantList{l.produto, l.descricao, dec(l.quantidade), l.und, dec(l.valor), dec(l.total)};
  return rows;
}

}  // namespace

ReportDefinition FrmRelCompConta::definicao(const DadosNota& nota, const OpcoesDocumento& op) {
  ReportDefinition d;
  d.name = QStringLiteral("Nota de conferência ") + nota.cod;
  d.pageSize = ReportDefinition::customSize(210, op.folhaMm());
  d.margins = QMarginsF(10, 5, 10, 5);
  const QFont titulo = fonte(10, true), cab = fonte(9, true), texto = fonte(8);
  ReportBand& h = d.pageHeader;
  h.text(QRectF(0, 0, 150, 6), QStringLiteral("NOTA DE CONFERÊNCIA - Fechamento da Conta"),
         Qt::AlignLeft | Qt::AlignVCenter, titulo);
  h.text(QRectF(150, 0, 20, 5), QStringLiteral("PAG.: {PAGE}"), Qt::AlignRight | Qt::AlignVCenter, texto);
  h.text(QRectF(170, 0, 20, 5), QStringLiteral("DE {PAGES}"), Qt::AlignRight | Qt::AlignVCenter, texto);
  h.text(QRectF(0, 7, 120, 5), op.loja, Qt::AlignLeft | Qt::AlignVCenter, cab);
  h.text(QRectF(0, 12, 120, 4), op.cab1, Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(0, 16, 120, 4), op.cab2, Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(125, 7, 65, 4), QStringLiteral("DATA: ") + dataBr(nota.data), Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(125, 11, 65, 4), QStringLiteral("HORA:") + nota.hora.toString(QStringLiteral("hh:mm:ss")),
         Qt::AlignLeft | Qt::AlignVCenter, texto);
  h.text(QRectF(0, 21, 190, 5), nota.nome, Qt::AlignLeft | Qt::AlignVCenter, cab);
  h.height = 27;
  d.columns = {ReportColumn(QStringLiteral("PRODUTO"), 22), ReportColumn(QStringLiteral("DESCRICAO"), 78),
               ReportColumn(QStringLiteral("QNT"), 18, Qt::AlignRight, QStringLiteral("0.000")),
               ReportColumn(QStringLiteral("UNIDADE"), 16),
               ReportColumn(QStringLiteral("VALOR"), 26, Qt::AlignRight, QStringLiteral("R$ 0.00")),
               ReportColumn(QStringLiteral("TOTAL"), 30, Qt::AlignRight, QStringLiteral("R$ 0.00"), false, true)};
  d.rows = linhasNota(nota);
  ReportBand& s = d.summary;
  s.line(QPointF(0, 1), QPointF(190, 1));
  s.text(QRectF(0, 2, 120, 4), op.rdp1, Qt::AlignLeft | Qt::AlignVCenter, texto);
  s.text(QRectF(0, 6, 120, 4), op.rdp2, Qt::AlignLeft | Qt::AlignVCenter, texto);
  s.text(QRectF(120, 2, 30, 6), QStringLiteral("TOTAL ==>"), Qt::AlignLeft | Qt::AlignVCenter, cab);
  s.text(QRectF(150, 2, 40, 6), reais(nota.total()), Qt::AlignRight | Qt::AlignVCenter, cab);
  ReportBand rodape;
  rodape.text(QRectF(0, 0, 190, 4), kRodapeNota, Qt::AlignHCenter | Qt::AlignVCenter, texto);
  rodape.text(QRectF(0, 4, 190, 4), QStringLiteral("Não tem valor fiscal"), Qt::AlignHCenter | Qt::AlignVCenter, texto);
  if (op.flutuante) {
    // The footer follows the totals.
    for (ReportElement e : rodape.elements) {
      e.rect.translate(0, 11);
      s.elements << e;
    }
  } else {
    d.summaryAtBottom = true;
    d.pageFooter = rodape;
  }
  return d;
}

ReportDefinition FrmRelCompContaCupon::definicao(const DadosNota& nota, const OpcoesDocumento& op) {
  ReportDefinition d;
  d.name = QStringLiteral("Nota de conferência ") + nota.cod;
  d.pageSize = ReportDefinition::customSize(210, alturaMm(int(nota.linhas.size())));
  d.margins = QMarginsF(4, 4, 4, 4);
  d.zebra = false;
  d.rowHeight = kLinhaMm;
  const double w = 76;  // the receipt's width
  const QFont cab = fonte(8, true), texto = fonte(7);
  const QString tracos(60, u'-');
  ReportBand& t = d.title;
  double y = 0;
  const auto linha = [&](const QString& s, const QFont& f, Qt::Alignment a = Qt::AlignHCenter | Qt::AlignVCenter) {
    t.text(QRectF(0, y, w, kLinhaMm), s, a, f);
    y += kLinhaMm;
  };
  linha(QStringLiteral("NOTA DE CONFERÊNCIA"), cab);
  linha(QStringLiteral("Fechamento da Conta"), cab);
  linha(tracos, texto);
  linha(op.loja, cab);
  linha(op.cab1, texto);
  linha(op.cab2, texto);
  linha(tracos, texto);
  linha(QStringLiteral("DATA: ") + dataBr(nota.data) + QStringLiteral("   HORA:") +
            nota.hora.toString(QStringLiteral("hh:mm:ss")),
        texto, Qt::AlignLeft | Qt::AlignVCenter);
  linha(nota.nome, texto, Qt::AlignLeft | Qt::AlignVCenter);
  linha(tracos, texto);
  t.height = y;
  d.columns = {ReportColumn(QStringLiteral("DESCRICAO"), 32, Qt::AlignLeft, {}, true),
               ReportColumn(QStringLiteral("QNT"), 11, Qt::AlignRight, QStringLiteral("0.000")),
               ReportColumn(QStringLiteral("UND"), 7),
               ReportColumn(QStringLiteral("VALOR"), 12, Qt::AlignRight, QStringLiteral("0.00")),
               ReportColumn(QStringLiteral("TOTAL"), 14, Qt::AlignRight, QStringLiteral("0.00"), false, true)};
  for (const LinhaNota& l : nota.linhas)
    d.rows << QVariantList{l.descricao.isEmpty() ? l.produto : l.descricao, dec(l.quantidade), l.und, dec(l.valor),
                           dec(l.total)};
  ReportBand& s = d.summary;
  y = 0;
  const auto linhaS = [&](const QString& a, const QFont& f, Qt::Alignment al = Qt::AlignHCenter | Qt::AlignVCenter) {
    s.text(QRectF(0, y, w, kLinhaMm), a, al, f);
    y += kLinhaMm;
  };
  linhaS(tracos, texto);
  s.text(QRectF(0, y, 40, kLinhaMm), QStringLiteral("TOTAL ==>"), Qt::AlignLeft | Qt::AlignVCenter, cab);
  s.text(QRectF(40, y, w - 40, kLinhaMm), reais(nota.total()), Qt::AlignRight | Qt::AlignVCenter, cab);
  y += kLinhaMm;
  linhaS(op.rdp1, texto);
  linhaS(op.rdp2, texto);
  linhaS(tracos, texto);
  linhaS(kRodapeNota, texto);
  linhaS(QStringLiteral("Não tem valor fiscal"), texto);
  return d;
}

// ---- entry points ----

namespace {

void imprimirComprovante(ContextoDocumentos& ctx, const DadosCrediarioVenda& dados, const OpcoesDocumento& op,
                         bool carne) {
  const QDateTime agora = ctx.clock.now();
  BandReport r(FrmRelCompParcela::definicao(dados, op, agora));
  if (op.visualizar) {
    ctx.saida.visualizar(r);
    return;
  }
  // Without the preview the voucher is printed only after the question, and in
  // the plain case only when SIMILTANEA is "N".
  if (!carne && op.similtanea != QLatin1String("N")) return;
  if (!ctx.dialogs.pergunta(QStringLiteral("Imprimir Parcelamento"))) return;
  if (!op.impGrafica) ctx.saida.imprimirTexto(FrmRelCompParcela::texto(dados, op, agora));
  else ctx.saida.imprimir(r);
}

}  // namespace

bool imprimirDocumentosCrediario(ContextoDocumentos& ctx, const QString& codVenda, bool carne) {
  std::optional<DadosCrediarioVenda> dados;
  try {
    fb::Transaction tx(ctx.banco);
    dados = lerCrediarioVenda(tx, codVenda);
    tx.commit();
  } catch (const std::exception& e) {
    // A print outcome: the sale is recorded; the operator learns why its documents did not come out.
    ctx.dialogs.aviso(QStringLiteral("Documentos do crediário não impressos"), QString::fromUtf8(e.what()));
    return false;
  }
  if (!dados) return false;
  const OpcoesDocumento op = OpcoesDocumento::de(ctx.opcoesTerminal, ctx.opcoesGerais);
  if (carne) {
    if (!dados->parcelas.empty()) {
      BandReport carnes(FrmRelCarne::definicao(*dados, op, ctx.logo));
      ctx.saida.visualizar(carnes);
    }
    if (op.parcelamentoCarne) imprimirComprovante(ctx, *dados, op, true);
  } else if (op.parcelamento) {
    imprimirComprovante(ctx, *dados, op, false);
  }
  return true;
}

bool imprimirNotaConta(ContextoDocumentos& ctx, int64_t andamentoId, bool formatoCupom) {
  std::optional<DadosNota> nota;
  try {
    fb::Transaction tx(ctx.banco);
    nota = lerNota(tx, andamentoId);
    tx.commit();
  } catch (const std::exception& e) {
    ctx.dialogs.aviso(QStringLiteral("Erro ao ler a venda em andamento"), QString::fromUtf8(e.what()));
    return false;
  }
  if (!nota) {
    ctx.dialogs.aviso(QStringLiteral("Venda em andamento não encontrada"));
    return false;
  }
  nota->hora = ctx.clock.now().time();
  const OpcoesDocumento op = OpcoesDocumento::de(ctx.opcoesTerminal, ctx.opcoesGerais);
  if (formatoCupom) {
    BandReport r(FrmRelCompContaCupon::definicao(*nota, op));
    return ctx.saida.imprimir(r);
  }
  BandReport r(FrmRelCompConta::definicao(*nota, op));
  ctx.saida.visualizar(r);
  return true;
}

}  // namespace ventara
