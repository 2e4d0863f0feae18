// A 50-item NFC-e built, validated against the published schemas and signed with an
// A1 certificate made for the run (no network). Goal: under 30 ms.
//
// And the whole closing as NFC-e, from F and a cash payment to "CAIXA LIVRE", for
// sales of 1, 10 and 50 items against tools/sefaz-sim on localhost: the time from the
// request leaving to its answer (TLS, the simulator's checks) is the state's, taken
// out of the figure and shown as the "sefaz_ms" counter.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Bancada.h"
#include "BancadaTerminal.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/NFCeAmostra.h"
#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/NFCeBuilder.h"
#include "fiscal/nfce/TransporteIntegradorNFCe.h"
#include "fiscal/nfce/ValidacaoNFCe.h"
#include "support/TestDatabase.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/FechamentoFalso.h"

using namespace ventara;
using namespace ventara::nfce;

namespace {

// 50 items of 2 × 3.99 of the sample item, from the sample issuer as the figures
// have always been taken: without its fantasy name, complement and phone, and with
// the program's own verProc.
NFCeVenda venda50() {
  NFCeVenda v = test::vendaNFCe(0);
  v.codVenda.clear();
  v.config.verProc = NFCeConfig().verProc;
  v.emitente.xFant.clear();
  v.emitente.xCpl.clear();
  v.emitente.fone.clear();
  for (int i = 0; i < 50; ++i) {
    const QByteArray produto = QByteArray::number(1000 + i);
    const QByteArray descricao = QStringLiteral("PRODUTO DE TESTE %1").arg(i).toUtf8();
    v.itens.push_back({test::itemAmostra(produto.constData(), descricao.constData(), "3.99", "2"), Decimal()});
  }
  v.pagamentos = {{QStringLiteral("DINHEIRO"), test::decimal("399.00"), {}, {}, {}}};
  v.cNF = 1234;
  v.dhEmi = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::OffsetFromUTC, -3 * 3600);
  return v;
}

void BM_NFCe50Itens(benchmark::State& state) {
  QTemporaryDir dir;
  QProcess p;
  p.start(QStringLiteral(VENTARA_SOURCE_DIR "/tools/sefaz-sim/gerar-certificados.sh"), {dir.path()});
  p.waitForFinished(120000);
  const CertificadoA1 cert = CertificadoA1::carregar(dir.path() + QStringLiteral("/cliente.pfx"), QStringLiteral("teste1234"));
  const NFCeVenda v = venda50();
  validarNFCe(MontarNFCe(v).xml);  // the schema is compiled once per run, as in the terminal
  for (auto _ : state) {
    const NFCeMontada m = MontarNFCe(v);
    const ResultadoValidacao r = validarNFCe(m.xml);
    if (!r) state.SkipWithError(r.erro.toStdString().c_str());
    benchmark::DoNotOptimize(cert.assinar(m.xml, QDateTime::currentDateTimeUtc()));
  }
}
BENCHMARK(BM_NFCe50Itens)->Unit(benchmark::kMillisecond);

// The state's share: every call of the transport, timed.
class Cronometrado : public TransporteNFCe {
 public:
  Cronometrado(std::unique_ptr<TransporteNFCe> t, qint64& ns) : t_(std::move(t)), ns_(ns) {}
  RetornoSefaz autorizar(const QByteArray& nfe, int lote) override { return medir([&] { return t_->autorizar(nfe, lote); }); }
  RetornoSefaz status() override { return medir([&] { return t_->status(); }); }
  RetornoSefaz consultar(const QString& chave) override { return medir([&] { return t_->consultar(chave); }); }

 private:
  template <class F>
  RetornoSefaz medir(F f) {
    QElapsedTimer r;
    r.start();
    struct Fim {
      QElapsedTimer& r;
      qint64& ns;
      ~Fim() { ns += r.nsecsElapsed(); }
    } fim{r, ns_};
    return f();
  }
  std::unique_ptr<TransporteNFCe> t_;
  qint64& ns_;
};

void BM_FecharVendaNFCe(benchmark::State& state) {
  const int itens = int(state.range(0));
  QTemporaryDir certificados;
  QProcess gerar;
  gerar.start(QStringLiteral(VENTARA_SOURCE_DIR "/tools/sefaz-sim/gerar-certificados.sh"), {certificados.path()});
  gerar.waitForFinished(120000);
  QProcess sefaz;
  sefaz.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sefaz-sim"),
              {QStringLiteral("--certificados"), certificados.path()});
  if (!sefaz.waitForReadyRead(20000)) {
    state.SkipWithError("sefaz-sim did not start (build it)");
    return;
  }
  const int porta = sefaz.readLine().trimmed().mid(6).toInt();

  bench::FechamentoDeBancada b([&](const Paths& paths) {
    FiscalSettings f = FiscalSettings::fromFiles(paths);
    f.nfce.Habilitar = true;
    f.sat.Ambiente = int(FiscalSettings::ambientes().indexOf(QStringLiteral("taHomologacao")));
    f.nfce.Serie = QStringLiteral("1");
    f.emitente.CNPJ = QStringLiteral("11222333000181");
    f.emitente.IE = QStringLiteral("061234567");
    f.certificado.Caminho = certificados.path() + QStringLiteral("/cliente.pfx");
    f.certificado.Senha = QStringLiteral("teste1234");
    f.certificado.Vencimento = QDate::currentDate().addYears(1).toString(QStringLiteral("dd/MM/yyyy"));
    f.saveFiles(paths);
    f.saveCertificado(paths);
    IniFile ws(paths.nfceCfgIni());
    const QString base = QStringLiteral("https://localhost:%1/ws/").arg(porta);
    ws.writeString(QStringLiteral("WebService"), QStringLiteral("CABundle"), certificados.path() + QStringLiteral("/ca.pem"));
    ws.writeString(QStringLiteral("WebService"), QStringLiteral("URLAutorizacao"), base + QStringLiteral("NFeAutorizacao4"));
    ws.writeString(QStringLiteral("WebService"), QStringLiteral("URLStatus"), base + QStringLiteral("NFeStatusServico4"));
    ws.save();
  });
  if (!b.erro.empty()) {
    state.SkipWithError("terminal did not start");
    return;
  }
  bench::TerminalDeBancada& t = *b.t;
  test::PagamentoFalso pagamento;
  pagamento.banco = &t.dados.bdGerente();
  t.terminal.fechamento().setJanelas(&pagamento);

  qint64 nsSefaz = 0;
  setEnvoltorioTransporteNFCe([&nsSefaz](std::unique_ptr<TransporteNFCe> tr) -> std::unique_ptr<TransporteNFCe> {
    return std::make_unique<Cronometrado>(std::move(tr), nsSefaz);
  });
  qint64 totalSefaz = 0;
  for (auto _ : state) {
    for (int i = 0; i < itens; ++i)
      t.terminal.entrada().entrarCodigo(QString::fromLatin1(demo::kProductNormal), Decimal::fromInt(1));
    nsSefaz = 0;
    QElapsedTimer total;
    total.start();
    t.terminal.fechamento().FinalizarVenda();
    const qint64 ns = total.nsecsElapsed();
    if (t.caixa.estado() != EstadoCaixa::Livre || !t.terminal.fechamento().ultimoResultado() ||
        !t.terminal.fechamento().ultimoResultado()->ok()) {
      const std::string erro = "the note was not authorised: " + t.dialogs.firstLines().join(u'|').toStdString();
      state.SkipWithError(erro.c_str());
      break;
    }
    totalSefaz += nsSefaz;
    state.SetIterationTime(double(ns - nsSefaz) / 1e9);
  }
  setEnvoltorioTransporteNFCe({});
  if (state.iterations() > 0)
    state.counters["sefaz_ms"] = benchmark::Counter(double(totalSefaz) / 1e6 / double(state.iterations()));
  sefaz.kill();
  sefaz.waitForFinished(5000);
}
BENCHMARK(BM_FecharVendaNFCe)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
