#include "cash/Apuracao.h"

#include "common/Text.h"

#include <map>

namespace ventara::cash {

namespace {

QString chave(const QString& s) { return s.trimmed().toUpper(); }

}  // namespace

bool Movimento::credito() const { return chave(conta) == QLatin1String(kCredito); }
bool Movimento::debito() const { return chave(conta) == QLatin1String(kDebito); }
bool Movimento::troco() const { return descricao.contains(QLatin1String(kTrocoDoCliente), Qt::CaseInsensitive); }

Totais apurar(std::vector<Movimento>& movs) {
  // The sale of a row, for the change rule: its receipts and its change.
  struct Venda {
    Decimal recebido, troco;
    std::optional<Decimal> liquido;
    bool cancelada = false;
  };
  std::map<QString, Venda> vendas;
  auto codigoVenda = [](const Movimento& m) -> QString {
    if (!m.venda && !m.troco()) return {};
    return m.codVenda.trimmed();
  };
  for (const Movimento& m : movs) {
    const QString cod = codigoVenda(m);
    if (cod.isEmpty()) continue;
    Venda& v = vendas[cod];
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
    if (!cod.isEmpty() && m.vendaCancelada) {
      m.contado = Decimal();
      m.motivo = Movimento::Motivo::VendaCancelada;
      ++t.canceladas;
      t.valorCanceladas += m.valor;
      continue;
    }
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
    const Decimal liquido = cr ? m.contado : (db ? -m.contado : Decimal());
    if (tipo == QLatin1String(kDinheiro)) t.dinheiro += liquido;
    if (tipo == QLatin1String(kCartao)) {
      t.cartao += liquido;
      if (cr) t.cartaoCreditos += m.contado;
    }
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
      "select C.ID, C.COD, C.CAIXA, C.DESCRICAO, C.DATA, C.HORA, C.TIPO, C.\"USER\", C.CONTA, C.CODVENDA, C.VALOR, "
      "C.VENDA, V.CANCELADA, V.VALORLIQUIDO, V.COD as ACHADA from TBCAIXA C "
      "left join TBVENDAS V on V.COD = C.CODVENDA where C.DATA = :DATA");
  if (!caixa.isEmpty()) sql += QStringLiteral(" and C.CAIXA = :CAIXA");
  sql += QStringLiteral(" order by C.ID");
  fb::Statement st(tx, sql);
  st.set(QStringLiteral("DATA"), data);
  if (!caixa.isEmpty()) st.set(QStringLiteral("CAIXA"), caixa);
  std::vector<Movimento> out;
  st.execute();
  while (st.fetch()) {
    const fb::Value* v = nullptr;
    const fb::Row& r = st.row();
    Movimento m;
    m.id = r.at(0).integer;
    m.cod = r.at(1).text.trimmed();
    m.caixa = r.at(2).text.trimmed();
    m.descricao = r.at(3).text;
    m.data = r.at(4).date;
    m.hora = r.at(5).time;
    m.tipo = r.at(6).text.trimmed();
    m.usuario = r.at(7).text.trimmed();
    m.conta = r.at(8).text.trimmed();
    m.codVenda = r.at(9).text.trimmed();
    m.valor = r.at(10).decimal;
    m.venda = r.at(11).text.trimmed().toUpper() == QLatin1String("S");
    v = &r.at(14);
    if (!v->null) {
      m.vendaCancelada = r.at(12).text.trimmed().toUpper() == QLatin1String("S");
      if (!r.at(13).null) m.liquidoVenda = r.at(13).decimal;
    }
    out.push_back(std::move(m));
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
  return t.left(1) + t.mid(1).toLower();
}

}  // namespace ventara::cash
