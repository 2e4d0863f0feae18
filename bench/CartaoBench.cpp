// A card sale from F to "CAIXA LIVRE" through the Integrador simulator, with the
// POS approving at once: the payment request, the status query that brings the
// approval, the payment row with its card columns, the CF-e issued by the SAT
// emulator with the card's acquirer, the fiscal response stored. Our own time is
// the figure; the Integrador's (the simulator's work and the folder polling, from
// each request file written to its answer read) is the "integrador_ms" counter, the
// empty looks at the output folder "olhadas", the unit's time "unidade_ms". The
// cash figure beside it: ventara-bench-fechamento (BM_FecharVenda/1).
#include "Bancada.h"
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BancadaTerminal.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "fiscal/integrador/PagamentoIntegrador.h"
#include "support/IntegradorSimulado.h"
#include "support/SatRepasse.h"
#include "support/TestDatabase.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/FechamentoFalso.h"

using namespace ventara;

namespace {

// The payment window as it ends with an approved card: the request to the POS,
// the status query (F5), the row with the card data ("Gravar").
struct PagamentoCartao : test::PagamentoFalso {
  std::function<void(const QString& venda, Decimal liquido)> cartao;
  bool pagamento(const EntradaPagamento& e, ValoresPagamento& v) override {
    const bool r = PagamentoFalso::pagamento(e, v);
    if (cartao) cartao(e.codVenda, e.bruto - e.desconto);
    v.cartaoRegistrado = true;
    v.codigoCredenciadora = 5;
    return r;
  }
};

void BM_VendaCartao(benchmark::State& state) {
  QTemporaryDir sat;
  qputenv("SATEMU_HOME", sat.path().toUtf8());
  test::IntegradorSimulado sim;
  bench::FechamentoDeBancada b([&sim](const Paths& paths) {
    IniFile ini(paths.fiscalIni());
    bench::configurarSatEmulador(ini);
    ini.writeString(QStringLiteral("Emit"), QStringLiteral("CA"), QStringLiteral("chave-validador-bench"));
    ini.writeString(QStringLiteral("MFE"), QStringLiteral("Input"), sim.entrada());
    ini.writeString(QStringLiteral("MFE"), QStringLiteral("Output"), sim.saida());
    ini.writeString(QStringLiteral("MFE"), QStringLiteral("Timeout"), QStringLiteral("10"));
    ini.save();
  });
  if (!b.erro.empty() || !b.t->terminal.fiscal().sat() || !b.t->terminal.fiscal().integrador()) {
    state.SkipWithError("terminal did not start");
    return;
  }
  bench::TerminalDeBancada& t = *b.t;
  integrador::Cliente& cliente = *t.terminal.fiscal().integrador();
  const FiscalSettings& cfg = t.terminal.fiscal().configuracao();
  PagamentoCartao pagamento;
  pagamento.banco = &t.dados.bdGerente();
  pagamento.formas = {{QStringLiteral("CARTAO CREDITO"), Decimal()}};
  bool aprovado = false;
  pagamento.cartao = [&](const QString& venda, Decimal liquido) {
    integrador::PagamentoIntegrador pag(cliente, cfg.emitente.CA, cfg.emitente.CNPJ);
    QString msg;
    const QString id = pag.EnviarPagamentoMFE(QStringLiteral("chave-pos"), QStringLiteral("000001"),
                                              integrador::GerarSerialPOS(), liquido, liquido, &msg);
    aprovado = id != QLatin1String(integrador::kErro) && pag.ConsultarPagamentoMFE(id) == QLatin1String(integrador::kOk);
    if (!aprovado) return;
    const integrador::DadosCartao& c = pag.dadosCartao();
    fb::Transaction tx(t.dados.bdGerente());
    fb::Statement st(tx, QStringLiteral("update TBVENDASPAG set SAT_IDPAG = :ID, SAT_AUTORIZACAO = :A, SAT_BIN = :B, "
                                        "SAT_VALOR = :VA, SAT_BANDEIRA = :BA, SAT_ADQUERENTE = :AD, "
                                        "SAT_PAG_LOCAL = 'N', SAT_RESP_FISCAL = '0' where VENDA = :V"));
    st.set(QStringLiteral("ID"), id)
        .set(QStringLiteral("A"), c.autorizacao)
        .set(QStringLiteral("B"), c.bin)
        .set(QStringLiteral("VA"), Decimal::parse(c.valor).value_or(Decimal()))
        .set(QStringLiteral("BA"), c.tipo)
        .set(QStringLiteral("AD"), c.instituicao)
        .set(QStringLiteral("V"), venda)
        .execute();
    tx.commit();
  };
  t.terminal.fechamento().setJanelas(&pagamento);

  test::SatRepasse repasse(*t.terminal.fiscal().sat());
  QElapsedTimer relogio;
  qint64 nsUnidade = 0;
  repasse.antes = [&](const char*) { relogio.start(); };
  repasse.depois = [&](const char*) { nsUnidade += relogio.nsecsElapsed(); };
  t.terminal.fiscal().setIntermediario(&repasse);

  qint64 totalUnidade = 0, totalIntegrador = 0, totalOlhadas = 0;
  for (auto _ : state) {
    t.terminal.entrada().entrarCodigo(QString::fromLatin1(demo::kProductNormal), Decimal::fromInt(1));
    nsUnidade = 0;
    aprovado = false;
    const qint64 integradorAntes = cliente.esperaAcumuladaNs();
    const qint64 olhadasAntes = cliente.olhadasVazias();
    QElapsedTimer total;
    total.start();
    t.terminal.fechamento().FinalizarVenda();
    const qint64 ns = total.nsecsElapsed();
    const qint64 nsIntegrador = cliente.esperaAcumuladaNs() - integradorAntes;
    if (!aprovado || t.caixa.estado() != EstadoCaixa::Livre || !t.terminal.fechamento().ultimoResultado() ||
        !t.terminal.fechamento().ultimoResultado()->ok()) {
      const std::string erro = "the card sale was not issued: " + t.dialogs.firstLines().join(u'|').toStdString();
      state.SkipWithError(erro.c_str());
      break;
    }
    totalUnidade += nsUnidade;
    totalIntegrador += nsIntegrador;
    totalOlhadas += cliente.olhadasVazias() - olhadasAntes;
    state.SetIterationTime(double(ns - nsUnidade - nsIntegrador) / 1e9);
  }
  const double n = double(qMax<qint64>(1, state.iterations()));
  state.counters["unidade_ms"] = benchmark::Counter(double(totalUnidade) / 1e6 / n);
  state.counters["integrador_ms"] = benchmark::Counter(double(totalIntegrador) / 1e6 / n);
  state.counters["olhadas"] = benchmark::Counter(double(totalOlhadas) / n);
  t.terminal.fiscal().setIntermediario(nullptr);
  qunsetenv("SATEMU_HOME");
}
BENCHMARK(BM_VendaCartao)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
