/*
 * Reads a date's TBCAIXA rows and the state of the sales behind them, then works out what each row
 * counts and the totals. lerMovimentos fills each row's vendaCancelada and liquidoVenda, which
 * apurar needs for its two rules: rows of cancelled sales count nothing, and a sale's change rows
 * count only as far as its receipts exceed its net value. dinheiroEmCaixa runs both steps and
 * keeps only the cash figure. nomeDoTipo only formats a kind for display.
 */
#include "cash/Apuracao.h"

#include "common/Text.h"

#include <QHash>
#include <map>
#include <memory>

namespace ventara::cash {

namespace {

// Kinds are compared trimmed and upper-cased, so " dinheiro" and "DINHEIRO" fall in the same
// total.
QString chave(const QString& s) { return s.trimmed().toUpper(); }

}  // namespace

bool Movimento::credito() const {
  return QStringView(conta).trimmed().compare(QLatin1String(kCredito), Qt::CaseInsensitive) == 0;
}
bool Movimento::debito() const {
  return QStringView(conta).trimmed().compare(QLatin1String(kDebito), Qt::CaseInsensitive) == 0;
}
bool Movimento::troco() const {
  // The substring search runs on the first call only; the result is kept in the mutable troco_.
  if (troco_ < 0) troco_ = descricao.contains(QLatin1String(kTrocoDoCliente), Qt::CaseInsensitive) ? 1 : 0;
  return troco_ == 1;
}

// Two passes over the rows: the first groups them by sale code to find each sale's change budget,
// and the second sets each row's contado and motivo and adds it to the totals.
Totais apurar(std::vector<Movimento>& movs) {
  // The sale of a row, for the change rule: its receipts and its change.
  struct Venda {
    Decimal recebido, troco;
    std::optional<Decimal> liquido;
    bool cancelada = false;
  };
  std::map<QString, Venda> vendas;
  auto codigoVenda = [](const Movimento& m) -> QString {
    // Rows that are neither a sale row nor a change row get no code, so they never enter the
    // per-sale map. A change row joins its sale even when VENDA is not "S".
    if (!m.venda && !m.troco()) return {};
    return m.codVenda.trimmed();
  };
  for (const Movimento& m : movs) {
    const QString cod = codigoVenda(m);
    if (cod.isEmpty()) continue;
    Venda& v = vendas[cod];
    // Every row of the sale overwrites these, so the last row's values are kept.
    v.liquido = m.liquidoVenda;
    v.cancelada = m.vendaCancelada;
    if (m.troco()) {
      if (m.debito()) v.troco += m.valor;
    } else if (m.credito()) {
      v.recebido += m.valor;
    }
  }
  // The change each sale may still take out.
  std::map<QString, Decimal> trocoAContar;
  for (const auto& [cod, v] : vendas) {
    // Example: receipts 50, net 42 and change rows 10 give an excess of 8, so 8 may count.
    // Receipts recorded net (42) give 0. With no net value known, all 10 count.
    Decimal conta = v.troco;
    if (v.liquido) {
      Decimal excesso = v.recebido - *v.liquido;
      if (excesso.isNegative()) excesso = Decimal();
      if (excesso < conta) conta = excesso;
    }
    trocoAContar[cod] = conta;
  }

  Totais t;
  std::map<QString, size_t> posTipo;
  for (Movimento& m : movs) {
    const QString cod = codigoVenda(m);
    m.contado = m.valor;
    m.motivo = Movimento::Motivo::Contado;
    // Rows of a cancelled sale count zero and skip every sum. They are only tallied in canceladas.
    if (!cod.isEmpty() && m.vendaCancelada) {
      m.contado = Decimal();
      m.motivo = Movimento::Motivo::VendaCancelada;
      ++t.canceladas;
      t.valorCanceladas += m.valor;
      continue;
    }
    // The budget is spent in row order. With 8 left and two change rows of 5, the first counts 5
    // and the second counts 3 and is marked TrocoJaDescontado.
    if (!cod.isEmpty() && m.troco() && m.debito()) {
      Decimal& resta = trocoAContar[cod];
      const Decimal parte = m.valor < resta ? m.valor : resta;
      resta -= parte;
      m.contado = parte;
      if (parte < m.valor) m.motivo = Movimento::Motivo::TrocoJaDescontado;
    }
    const QString tipo = chave(m.tipo);
    const bool cr = m.credito(), db = m.debito();
    if (cr) t.creditos += m.contado;
    if (db) t.debitos += m.contado;
    if (tipo == QLatin1String(kCheque)) t.cheques += m.contado;
    // The amount is signed: credits add, debits subtract, and a row on neither side adds 0 to the
    // per-kind figures.
    const Decimal liquido = cr ? m.contado : (db ? -m.contado : Decimal());
    if (tipo == QLatin1String(kDinheiro)) t.dinheiro += liquido;
    if (tipo == QLatin1String(kCartao)) {
      t.cartao += liquido;
      if (cr) t.cartaoCreditos += m.contado;
    }
    // posTipo maps each kind to its index in porTipo, so kinds keep the order they are first met.
    // Rows with no side or no kind are left out.
    if ((cr || db) && !tipo.isEmpty()) {
      auto it = posTipo.find(tipo);
      if (it == posTipo.end()) {
        it = posTipo.emplace(tipo, t.porTipo.size()).first;
        t.porTipo.push_back({tipo, Decimal()});
      }
      t.porTipo[it->second].valor += liquido;
    }
  }
  return t;
}

std::vector<Movimento> lerMovimentos(fb::Transaction& tx, const QString& caixa, const QDate& data) {
  QString sql = QStringLiteral(
      "select ID, CAIXA, DESCRICAO, HORA, TIPO, CONTA, CODVENDA, VALOR, VENDA from TBCAIXA where DATA = :DATA");
  // The CAIXA filter and its parameter are added together; an empty caixa reads every terminal.
  if (!caixa.isEmpty()) sql += QStringLiteral(" and CAIXA = :CAIXA");
  sql += QStringLiteral(" order by ID");
  fb::Statement st(tx, sql);
  st.set(QStringLiteral("DATA"), data);
  if (!caixa.isEmpty()) st.set(QStringLiteral("CAIXA"), caixa);
  std::vector<Movimento> out;
  st.execute();
  while (st.fetch()) {
    const fb::Row& r = st.row();
    Movimento m;
    m.id = r.at(0).integer;
    m.caixa = r.at(1).text.trimmed();
    m.descricao = r.at(2).text;
    m.data = data;
    m.hora = r.at(3).time;
    m.tipo = r.at(4).text.trimmed();
    m.conta = r.at(5).text.trimmed();
    m.codVenda = r.at(6).text.trimmed();
    m.valor = r.at(7).decimal;
    // Only "S" (any case, trimmed) marks a sale row.
    m.venda = r.at(8).text.trimmed().toUpper() == QLatin1String("S");
    out.push_back(std::move(m));
  }

  // The state of the sales behind the rows: the sales of the date in one read,
  // a sale of another date (paid after midnight) by its code.
  struct Estado {
    bool cancelada = false;
    std::optional<Decimal> liquido;
  };
  QHash<QString, std::optional<Estado>> vendas;
  // Each code starts with no state; std::nullopt means not yet found.
  for (const Movimento& m : out)
    if (!m.codVenda.isEmpty() && (m.venda || m.troco())) vendas.insert(m.codVenda, std::nullopt);
  if (vendas.isEmpty()) return out;
  auto ler = [](const fb::Row& r) {
    Estado e;
    e.cancelada = r.at(1).text.trimmed().toUpper() == QLatin1String("S");
    if (!r.at(2).null) e.liquido = r.at(2).decimal;
    return e;
  };
  {
    // A single read of the date's sales, restricted to the same terminal when one is given, fills
    // every code it finds.
    QString q = QStringLiteral("select COD, CANCELADA, VALORLIQUIDO from TBVENDAS where DATA = :DATA");
    if (!caixa.isEmpty()) q += QStringLiteral(" and CAIXA = :CAIXA");
    fb::Statement v(tx, q);
    v.set(QStringLiteral("DATA"), data);
    if (!caixa.isEmpty()) v.set(QStringLiteral("CAIXA"), caixa);
    v.execute();
    while (v.fetch()) {
      auto it = vendas.find(v.row().at(0).text.trimmed());
      if (it != vendas.end()) *it = ler(v.row());
    }
  }
  // Codes still unresolved, such as sales from another date, are looked up one at a time. The
  // statement is prepared once, on first need. A code that is not found stays empty, so its rows
  // keep vendaCancelada false and no net value, and their change counts whole.
  std::unique_ptr<fb::Statement> uma;
  for (auto it = vendas.begin(); it != vendas.end(); ++it) {
    if (it->has_value()) continue;
    if (!uma) uma = std::make_unique<fb::Statement>(tx, QStringLiteral("select COD, CANCELADA, VALORLIQUIDO from TBVENDAS where COD = :COD"));
    uma->set(QStringLiteral("COD"), it.key());
    if (auto r = uma->first()) *it = ler(*r);
  }
  for (Movimento& m : out) {
    if (m.codVenda.isEmpty()) continue;
    const auto it = vendas.constFind(m.codVenda);
    if (it == vendas.constEnd() || !it->has_value()) continue;
    m.vendaCancelada = (*it)->cancelada;
    m.liquidoVenda = (*it)->liquido;
  }
  return out;
}

Decimal dinheiroEmCaixa(fb::Transaction& tx, const QString& caixa, const QDate& data) {
  std::vector<Movimento> movs = lerMovimentos(tx, caixa, data);
  return apurar(movs).dinheiro;
}

QString nomeDoTipo(const QString& tipo) {
  const QString t = chave(tipo);
  if (t == QLatin1String("DINHEIRO")) return QStringLiteral("Dinheiro");
  if (t == QLatin1String("CHEQUE")) return QStringLiteral("Cheque");
  if (t == QLatin1String("CARTAO")) return QStringLiteral("Cartão");
  if (t == QLatin1String("CREDIARIO")) return QStringLiteral("Crediário");
  if (t == QLatin1String("TROCA")) return QStringLiteral("Troca");
  if (t.isEmpty()) return QStringLiteral("Outros");
  // Any other kind keeps its first letter and lowercases the rest, so "VALE" becomes "Vale".
  return t.left(1) + t.mid(1).toLower();
}

}  // namespace ventara::cash
