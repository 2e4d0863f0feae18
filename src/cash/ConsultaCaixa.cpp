/*
 * Reads one date's cash movements, for this terminal or for every terminal, keeps them in movs_,
 * sums them into totais_ with apurar and lists them in linhas_ as pointers into movs_, filtered by
 * the hide-change option. Each change of date or of the all-terminals option goes through ler,
 * which rebuilds totais_ and linhas_ even when the read fails. The page report and the receipt are
 * built from movs_, always without change rows, and from totais_. gravarTotaisRelatorio copies the
 * same totals into the local table. lerDetalheVenda loads one sale's header, items and payments
 * with three queries on the caller's transaction.
 */
#include "cash/ConsultaCaixa.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "store/ErrorCapture.h"
#include "store/dbf/Tb005.h"

#include <algorithm>

namespace ventara::cash {

namespace {

// Day-first date with four-digit year, as the window and reports show it.
QString dataBr(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
// Amount with the currency prefix and two decimals, used only by the page report.
QString reais(Decimal v) { return formatFloat(u"R$ 0.00", v); }

// Starts from the report's default font so that only size and weight change between the texts.
QFont fonte(double pontos, bool negrito = false) {
  QFont f = ReportDefinition::defaultFont();
  f.setPointSizeF(pontos);
  f.setBold(negrito);
  return f;
}

// The description of a listed row in the report: cancelled sales say so.
QString descricaoImpressa(const Movimento& m) {
  // The prefix marks a cancelled sale in both the page report and the receipt.
  if (m.motivo == Movimento::Motivo::VendaCancelada) return QStringLiteral("CANCELADA - ") + m.descricao.trimmed();
  return m.descricao.trimmed();
}

// Colours of the chart bars, one per kind in turn.
const QColor kCores[] = {QColor(0x2E, 0x7D, 0x32), QColor(0x15, 0x65, 0xC0), QColor(0xEF, 0x6C, 0x00),
                         QColor(0x6A, 0x1B, 0x9A), QColor(0x00, 0x83, 0x8F), QColor(0x55, 0x55, 0x55)};

}  // namespace

// Two decimals and no currency prefix; the window, the receipt and the grid use it.
QString valorTexto(Decimal v) { return formatFloat(u"0.00", v); }

// The sale header decides the result: when it has no row, nullopt is returned and the items and
// payments are never queried. Items come in id order and payments by description, descending.
// Database errors propagate as fb::Error to the caller, which owns the transaction.
std::optional<DetalheVenda> lerDetalheVenda(fb::Transaction& tx, const QString& codVenda) {
  DetalheVenda d;
  {
    // The left join keeps a sale whose client code has no TBCLIENTES row; NOMECLIENTE then reads
    // empty.
    fb::Statement v(tx, QStringLiteral("select V.*, C.NOME as NOMECLIENTE from TBVENDAS V "
                                       "left join TBCLIENTES C on C.COD = V.CLIENTE where V.COD = :VENDA"));
    v.set(QStringLiteral("VENDA"), codVenda);
    const auto r = v.first();
    if (!r) return std::nullopt;
    d.cod = r->text(QStringLiteral("COD")).trimmed();
    d.data = r->date(QStringLiteral("DATA"));
    d.hora = r->time(QStringLiteral("HORA"));
    d.cliente = r->text(QStringLiteral("CLIENTE")).trimmed();
    d.nomeCliente = r->text(QStringLiteral("NOMECLIENTE")).trimmed();
    // Without a registered client, the name typed on the sale row (NOME) is used instead.
    if (d.nomeCliente.isEmpty()) d.nomeCliente = r->text(QStringLiteral("NOME")).trimmed();
    d.total = r->decimal(QStringLiteral("VALORLIQUIDO"));
    // Any case of "S", padding trimmed, marks the sale cancelled; every other value means not
    // cancelled.
    d.cancelada = r->text(QStringLiteral("CANCELADA")).trimmed().toUpper() == QLatin1String("S");
  }
  {
    fb::Statement i(tx, QStringLiteral("select * from pc_produtos_venda(:cod) order by id"));
    i.set(QStringLiteral("cod"), codVenda);
    for (const fb::Row& r : i.all())
      d.itens.push_back({r.text(QStringLiteral("COD")).trimmed(), r.text(QStringLiteral("DESCRICAO")).trimmed(),
                         r.decimal(QStringLiteral("PRECO")), r.decimal(QStringLiteral("QUANTIDADE")),
                         r.decimal(QStringLiteral("TOTAL"))});
  }
  {
    fb::Statement p(tx, QStringLiteral("select * from pc_vendas_pag(:cod) order by DESCRICAO desc"));
    p.set(QStringLiteral("cod"), codVenda);
    for (const fb::Row& r : p.all())
      d.pagamentos.push_back({r.text(QStringLiteral("DESCRICAO")).trimmed(), r.decimal(QStringLiteral("TOTAL"))});
  }
  return d;
}

// data_ starts at today, but movs_, linhas_ and totais_ stay empty until abrir is called.
ConsultaCaixa::ConsultaCaixa(Contexto& ctx) : ctx_(ctx), data_(ctx.clock().today()) {}

bool ConsultaCaixa::abrir() {
  data_ = ctx_.clock().today();
  outraData_ = false;
  return ler();
}

bool ConsultaCaixa::ler() {
  std::vector<Movimento> lidos;
  try {
    fb::Transaction tx(ctx_.banco(), fb::TxParams{.readOnly = true});
    lidos = lerMovimentos(tx, todos_ ? QString() : ctx_.caixa(), data_);
    tx.commit();
  } catch (const fb::Error& e) {
    ctx_.erros().captureSilently(QStringLiteral("Consulta do caixa"), e.message());
    ctx_.dialogs().aviso(QStringLiteral("Não foi possível ler o caixa"), e.message().left(120));
    // On failure the list is emptied and the figures are what apurar gives for no rows, so the
    // window never shows stale data from the previous date or option.
    movs_.clear();
    totais_ = apurar(movs_);
    listar();
    return false;
  }
  movs_ = std::move(lidos);
  totais_ = apurar(movs_);
  listar();
  return true;
}

// Only filters the rows already read, with no database access. The pointers stay valid until ler
// next replaces movs_.
void ConsultaCaixa::listar() {
  linhas_.clear();
  linhas_.reserve(movs_.size());
  for (const Movimento& m : movs_)
    if (!ocultarTrocos_ || !m.troco()) linhas_.push_back(&m);
}

QString ConsultaCaixa::situacao() const {
  // outraData_ is set only by verData and cleared only by abrir.
  return outraData_ ? QStringLiteral("Caixa Fechado: ") + dataBr(data_) : QStringLiteral("CAIXA ABERTO");
}

QString ConsultaCaixa::rotuloData() const {
  return outraData_ ? QStringLiteral("&Voltar") : QStringLiteral("&Ver outra data");
}

void ConsultaCaixa::setOcultarTrocos(bool on) {
  if (on && todos_) {
    todos_ = false;
    ocultarTrocos_ = true;
    ler();
    return;
  }
  ocultarTrocos_ = on;
  listar();
}

void ConsultaCaixa::setTodosOsCaixas(bool on) {
  if (!podeVerTodos()) return;
  if (on) ocultarTrocos_ = false;
  if (todos_ == on) {
    listar();
    return;
  }
  todos_ = on;
  ler();
}

bool ConsultaCaixa::verData(const QDate& data) {
  // An invalid date changes nothing and returns false; a valid one is read even when it is today.
  if (!data.isValid()) return false;
  data_ = data;
  outraData_ = true;
  return ler();
}

bool ConsultaCaixa::voltar() { return abrir(); }

// linha indexes the listed rows (linhas_), not movs_. With change rows hidden, listed row 3 can be
// a later entry of movs_. Out of range, including -1 for no selection, returns nullopt without a
// message.
std::optional<DetalheVenda> ConsultaCaixa::detalhes(int linha) {
  if (linha < 0 || linha >= int(linhas_.size())) return std::nullopt;
  const Movimento& m = *linhas_[size_t(linha)];
  // A row counts as a sale only with both the sale flag and a non-empty sale code.
  if (!m.venda || m.codVenda.isEmpty()) {
    ctx_.dialogs().aviso(QStringLiteral("Não é uma venda"));
    return std::nullopt;
  }
  try {
    fb::Transaction tx(ctx_.banco(), fb::TxParams{.readOnly = true});
    auto d = lerDetalheVenda(tx, m.codVenda);
    tx.commit();
    // A missing sale is reported after the commit, and nullopt is passed on to the caller.
    if (!d) ctx_.dialogs().aviso(QStringLiteral("Venda não encontrada: ") + m.codVenda);
    return d;
  } catch (const fb::Error& e) {
    ctx_.erros().captureSilently(QStringLiteral("Detalhes da venda"), e.message());
    ctx_.dialogs().aviso(QStringLiteral("Não foi possível ler a venda ") + m.codVenda, e.message().left(120));
    return std::nullopt;
  }
}

// ---- the report ----

ReportDefinition ConsultaCaixa::relatorio() const {
  const OptionsRow op = ctx_.opcoesTerminal();
  ReportDefinition def;
  def.name = QStringLiteral("Caixa diário ") + data_.toString(QStringLiteral("yyyy-MM-dd"));
  // Striping stays on unless ZEBRADO is "N"; an empty or absent option keeps it on.
  def.zebra = op.text(QStringLiteral("ZEBRADO")).trimmed().toUpper() != QLatin1String("N");

  // Header: logo, shop lines, pages.
  const QImage logo = ctx_.logo();
  // With a logo 30 wide at the left, the shop texts start at 32; without one, at 0. Their width
  // 150 - x makes them end at 150, where the page numbers begin.
  const double x = logo.isNull() ? 0 : 32;
  ReportBand& cab = def.pageHeader;
  if (!logo.isNull()) cab.image(QRectF(0, 0, 30, 18), logo);
  cab.text(QRectF(x, 0, 150 - x, 6), op.text(QStringLiteral("LOJA")).trimmed(), Qt::AlignLeft | Qt::AlignVCenter,
           fonte(11, true));
  double y = 6;
  // The three shop lines go at y 6, 10.5 and 15, and empty ones still take their slot. This ends
  // at 19.5, just above the rule at 20 and the band height of 21.
  for (const char* c : {"CAB1", "CAB2", "CAB3"}) {
    const QString t = op.text(QString::fromLatin1(c)).trimmed();
    cab.text(QRectF(x, y, 150 - x, 4.5), t);
    y += 4.5;
  }
  cab.text(QRectF(150, 0, 40, 5), QStringLiteral("PAG.: {PAGE}"), Qt::AlignRight | Qt::AlignVCenter);
  cab.text(QRectF(150, 5, 40, 5), QStringLiteral("DE     {PAGES}"), Qt::AlignRight | Qt::AlignVCenter);
  cab.line(QPointF(0, 20), QPointF(190, 20));
  cab.height = 21;

  def.title.text(QRectF(0, 1, 190, 7), QStringLiteral("CAIXA DIÁRIO - ") + dataBr(data_), Qt::AlignCenter,
                 fonte(12, true));
  def.title.text(QRectF(0, 8, 190, 5),
                 todos_ ? QStringLiteral("Todos os caixas") : QStringLiteral("Caixa: ") + ctx_.caixa(),
                 Qt::AlignCenter);
  def.title.height = 15;

  // The widths 22+18+74+26+22+28 add up to the 190 of the page rules.
  def.columns = {ReportColumn(QStringLiteral("DATA"), 22), ReportColumn(QStringLiteral("HORA"), 18),
                 ReportColumn(QStringLiteral("DESCRICAO"), 74), ReportColumn(QStringLiteral("TIPO"), 26),
                 ReportColumn(QStringLiteral("CONTA"), 22),
                 ReportColumn(QStringLiteral("VALOR"), 28, Qt::AlignRight, QStringLiteral("0.00"))};
  // Change rows are left out here whatever ocultarTrocos_ says, while cancelled sales stay listed
  // with their prefix.
  for (const Movimento& m : movs_) {
    if (m.troco()) continue;
    def.rows.append(QVariantList{m.data, m.hora, descricaoImpressa(m), m.tipo, m.conta, QVariant::fromValue(m.valor)});
  }

  // Summary: the figures, then the chart of the amounts per kind.
  ReportBand& s = def.summary;
  s.line(QPointF(0, 1), QPointF(190, 1));
  const QFont rotulo = fonte(9, true);
  // Each figure is a bold label 30 wide followed by its value, right-aligned in 32. Columns 0 and
  // 100 with rows at 3, 8 and 13 give two columns of three figures.
  auto figura = [&](double col, double lin, const QString& nome, Decimal v) {
    s.text(QRectF(col, lin, 30, 5), nome, Qt::AlignLeft | Qt::AlignVCenter, rotulo);
    s.text(QRectF(col + 30, lin, 32, 5), reais(v), Qt::AlignRight | Qt::AlignVCenter);
  };
  figura(0, 3, QStringLiteral("Cartão: "), totais_.cartao);
  figura(0, 8, QStringLiteral("Cheque: "), totais_.cheques);
  figura(0, 13, QStringLiteral("Dinheiro: "), totais_.dinheiro);
  figura(100, 3, QStringLiteral("Saldo Total: "), totais_.saldo());
  figura(100, 8, QStringLiteral("Débitos: "), totais_.debitos);
  figura(100, 13, QStringLiteral("Creditos: "), totais_.creditos);
  // 19 is just below the last figure row (13 + 5, plus 1).
  double base = 19;
  // The cancelled-sales line, when present, pushes the chart down by 6.
  if (totais_.canceladas > 0) {
    s.text(QRectF(0, base, 190, 5),
           QStringLiteral("Vendas canceladas, fora dos totais: ") + reais(totais_.valorCanceladas));
    base += 6;
  }
  if (!totais_.porTipo.empty()) {
    s.text(QRectF(0, base, 190, 6), QStringLiteral("Valores do dia por forma de pagamento"),
           Qt::AlignLeft | Qt::AlignVCenter, fonte(10, true));
    base += 7;
    // The largest absolute amount scales every bar; a zero Decimal starts the search.
    Decimal maior;
    for (const auto& p : totais_.porTipo) maior = std::max(maior, p.valor.abs());
    const double largura = 110;
    int i = 0;
    for (const auto& p : totais_.porTipo) {
      const double yy = base + i * 7;
      s.text(QRectF(0, yy, 30, 5), nomeDoTipo(p.tipo));
      // Bars are proportional to the largest absolute amount. Example: maior 200 and valor -50
      // give 110 * 50 / 200 = 27.5. When every amount is zero, w is 0 and there is no division.
      const double w = maior.isZero() ? 0 : largura * (p.valor.abs().toDouble() / maior.toDouble());
      // A non-zero bar is at least 0.5 wide. Negative amounts are drawn in red; the others take
      // the kind colours in turn by position, wrapping after the sixth.
      if (w > 0)
        s.box(QRectF(32, yy + 0.5, std::max(w, 0.5), 4), 0.1,
              p.valor.isNegative() ? QColor(0xC6, 0x28, 0x28) : kCores[i % int(std::size(kCores))]);
      // The amount sits 2 past the end of its bar, or at 34 when no bar is drawn.
      s.text(QRectF(34 + std::max(w, 0.0), yy, 40, 5), reais(p.valor));
      ++i;
    }
  }
  return def;
}

// The receipt carries the same rows and totals as the page report. Empty shop lines are skipped
// here, and each row is marked D or C from debito().
PosDocument ConsultaCaixa::recibo() const {
  const OptionsRow op = ctx_.opcoesTerminal();
  PosDocument d;
  PosStyle centro;
  centro.align = PosAlign::Center;
  PosStyle negritoCentro = centro;
  negritoCentro.bold = true;
  const QString loja = op.text(QStringLiteral("LOJA")).trimmed();
  if (!loja.isEmpty()) d.line(loja, negritoCentro);
  for (const char* c : {"CAB1", "CAB2", "CAB3"}) {
    const QString t = op.text(QString::fromLatin1(c)).trimmed();
    if (!t.isEmpty()) d.line(t, centro);
  }
  d.separator(u'=');
  d.line(QStringLiteral("CAIXA DIÁRIO - ") + dataBr(data_), negritoCentro);
  d.line(todos_ ? QStringLiteral("Todos os caixas") : QStringLiteral("Caixa: ") + ctx_.caixa(), centro);
  d.separator();
  d.columns({{QStringLiteral("HORA"), 5}, {QStringLiteral("DESCRICAO"), 0}, {QStringLiteral("C/D"), 3},
             {QStringLiteral("VALOR"), 10, PosAlign::Right}});
  for (const Movimento& m : movs_) {
    if (m.troco()) continue;
    d.columns({{m.hora.toString(QStringLiteral("hh:mm")), 5},
               {descricaoImpressa(m), 0},
               {m.debito() ? QStringLiteral("D") : QStringLiteral("C"), 3},
               {valorTexto(m.valor), 10, PosAlign::Right}});
  }
  d.separator();
  d.pair(QStringLiteral("Créditos:"), valorTexto(totais_.creditos));
  d.pair(QStringLiteral("Débitos:"), valorTexto(totais_.debitos));
  d.pair(QStringLiteral("Cheques:"), valorTexto(totais_.cheques));
  d.pair(QStringLiteral("Dinheiro:"), valorTexto(totais_.dinheiro));
  d.pair(QStringLiteral("Cartão:"), valorTexto(totais_.cartao));
  PosStyle negrito;
  negrito.bold = true;
  d.pair(QStringLiteral("Saldo total:"), valorTexto(totais_.saldo()), negrito);
  // The cancelled total is printed only when at least one cancelled sale was counted.
  if (totais_.canceladas > 0)
    d.pair(QStringLiteral("Vendas canceladas (fora dos totais):"), valorTexto(totais_.valorCanceladas));
  if (!totais_.porTipo.empty()) {
    d.separator();
    d.line(QStringLiteral("Por forma de pagamento"), negrito);
    for (const auto& p : totais_.porTipo) d.pair(nomeDoTipo(p.tipo), valorTexto(p.valor));
  }
  d.separator();
  // The print time comes from the context clock, so a fake clock fixes it in tests.
  d.line(QStringLiteral("Impresso em ") + ctx_.clock().now().toString(QStringLiteral("dd/MM/yyyy hh:mm")), centro);
  d.cut();
  return d;
}

// Copies the current totais_ into the local table, so it reflects the last ler. Any failure inside
// the lambda is captured by runSilently and never reaches the caller, which goes on to show the
// report.
void ConsultaCaixa::gravarTotaisRelatorio() {
  ctx_.erros().runSilently(QStringLiteral("Gravar Tb005 do caixa diário"), [&] {
    Tb005 tabela(ctx_.pastaDados());
    TotaisCaixa t;
    t.DINHEIRO = totais_.dinheiro;
    t.SALDO = totais_.saldo();
    t.CHEQUE = totais_.cheques;
    t.CARTAO = totais_.cartao;
    t.CREDITO = totais_.creditos;
    t.DEBITO = totais_.debitos;
    tabela.write(t);
  });
}

}  // namespace ventara::cash
