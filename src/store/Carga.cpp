#include "store/Carga.h"

namespace ventara {

bool solicitarcarga(fb::Database& bdServer, int tipo) {
  if (tipo != kCargaEstoque && tipo != kCargaCrediario && tipo != kCargaDavPv) return false;
  if (!bdServer.isAttached()) return false;
  try {
    fb::Transaction tx(bdServer);
    // One statement reads, adds and writes, so two terminals cannot lose a request
    // between a read and a write; a concurrent writer makes it fail (no wait).
    fb::Statement q(tx, QStringLiteral("update TBOPCOESGERAIS set SOLICITA = coalesce(SOLICITA, 0) + :TIPO rows 1"));
    q.set(QStringLiteral("TIPO"), tipo);
    q.execute();
    const bool feito = q.affectedRows() > 0;
    tx.commit();
    return feito;
  } catch (const fb::Error&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

QString indicadorCarga(const OptionsRow& opcoesGerais, const OptionsRow& opcoesTerminal, const QString& painelAtual) {
  if (opcoesGerais.text(QStringLiteral("CARGA")).trimmed().toUpper() != QLatin1String("S")) return painelAtual;
  return opcoesTerminal.text(QStringLiteral("RCARGA")).trimmed().toUpper() == QLatin1String("S")
             ? QStringLiteral("CARGA PENDENTE")
             : QString();
}

struct ContagemCarga::Impl {
  fb::Transaction& tx;
  ErrorCapture& erros;
  QString caixa;
  std::unique_ptr<fb::Statement> busca, soma, somaAtacado, insere;
};

ContagemCarga::ContagemCarga(fb::Transaction& tsVendas, ErrorCapture& erros, QString caixa)
    : d(new Impl{tsVendas, erros, std::move(caixa), {}, {}, {}, {}}) {}

ContagemCarga::~ContagemCarga() = default;

bool ContagemCarga::contar(bool cargaAtiva, const QString& produto, const QString& descricao, const QString& composto,
                           bool atacado, Decimal quantidade) {
  if (!cargaAtiva) return true;
  if (composto.trimmed().toUpper() == QLatin1String("SIM")) return true;
  const QString cod = produto.trimmed();
  const QString caixa = d->caixa.trimmed();
  d->erros.setFormAtual(QString::fromLatin1(kLugarContagemCarga));
  try {
    if (cod.isEmpty() || cod.size() > 8 || caixa.size() > 8)
      throw fb::Error(QStringLiteral("Produto ou caixa inválido para a carga: ") + cod);
    if (!d->busca) {
      d->busca = std::make_unique<fb::Statement>(
          d->tx, QStringLiteral("select ID from tbProdCarga where caixa = :caixa and cod = :codigo order by descricao"));
      d->soma = std::make_unique<fb::Statement>(
          d->tx, QStringLiteral("update tbProdCarga set QUANT = coalesce(QUANT, 0) + :QTD where ID = :ID"));
      d->somaAtacado = std::make_unique<fb::Statement>(
          d->tx, QStringLiteral("update tbProdCarga set ATACADO = coalesce(ATACADO, 0) + :QTD where ID = :ID"));
      d->insere = std::make_unique<fb::Statement>(
          d->tx, QStringLiteral("insert into tbProdCarga (CAIXA, COD, DESCRICAO, QUANT, ATACADO) "
                                "values (:caixa, :codigo, :DESCRICAO, :QUANT, :ATACADO)"));
    }
    d->busca->set(QStringLiteral("caixa"), caixa).set(QStringLiteral("codigo"), cod);
    const auto linha = d->busca->first();
    d->busca->close();
    if (linha) {
      fb::Statement& up = atacado ? *d->somaAtacado : *d->soma;
      up.set(QStringLiteral("QTD"), quantidade).set(QStringLiteral("ID"), linha->integer(QStringLiteral("ID")));
      up.execute();
    } else {
      // The load brought the product without a row for this terminal: the count
      // starts here rather than being lost.
      d->insere->set(QStringLiteral("caixa"), caixa)
          .set(QStringLiteral("codigo"), cod)
          .set(QStringLiteral("DESCRICAO"), descricao.left(50))
          .set(QStringLiteral("QUANT"), atacado ? Decimal() : quantidade)
          .set(QStringLiteral("ATACADO"), atacado ? quantidade : Decimal());
      d->insere->execute();
    }
    return true;
  } catch (const std::exception& e) {
    d->erros.captureSilently(QString::fromLatin1(kErroContagemCarga), QString::fromUtf8(e.what()));
    // Prepared statements may be bound to a transaction that has failed; prepare again next time.
    d->busca.reset();
    d->soma.reset();
    d->somaAtacado.reset();
    d->insere.reset();
    return false;
  }
}

}  // namespace ventara
