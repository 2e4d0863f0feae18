// Ringing up on a generated shop (100 000 products, 1 000 000 stored sale
// items; $VENTARA_BENCH_DB, default /tmp/ventara-bench.fdb, copied first since
// the embedded engine holds a file for one process): Enter to the item shown
// in the main window's list (barcode and code), the product search ("begins
// with", "contains", "ends with"; a database with the word index of the
// descriptions serves the last two through it), the rebuild of a 250-item sale and the parking of a
// 100-item sale. Goals: item entry < 5 ms, search < 50 ms, rebuild < 1 s.
// BM_Memoria reports the resident memory of the process (the terminal with its
// main window) right after start-up, after ringing up 250 items and after a
// "contains" search has loaded the product catalogue. Limit: 150 MB.
// Each item draws its code from a counter committed at once: with forced
// writes that commit waits for the disk.
#include "Bancada.h"
#include "BancadaTerminal.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "store/PathFiles.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/EntradaItem.h"
#include "terminal/PesquisaProduto.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "terminal/Venda.h"
#include "terminal/ui/FrmPrincipal.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace ventara;

namespace {

const QString& home() {
  static QTemporaryDir dir;
  static QString path = [] {
    const QString origem = qEnvironmentVariable("VENTARA_BENCH_DB", QStringLiteral("/tmp/ventara-bench.fdb"));
    QString h = dir.path();
    QDir(h).mkpath(QStringLiteral("dados"));
    const QString venda = h + QStringLiteral("/dados/BDGERENTE.FDB");
    if (!QFile::copy(origem, venda)) {
      std::fprintf(stderr, "cannot copy %s (run ventara-bench first to generate it)\n", qPrintable(origem));
      std::exit(1);
    }
    QFile::setPermissions(venda, QFile::ReadOwner | QFile::WriteOwner);
    // VENTARA_BENCH_ASYNC=1: the scratch copy without forced writes (the figure
    // without the disk flush of each commit).
    if (qEnvironmentVariable("VENTARA_BENCH_ASYNC") == QLatin1String("1"))
      QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), venda});
    bench::escreverCasa(h, venda, venda);
    return h;
  }();
  return path;
}

// Resident memory of the process in MB (/proc/self/statm).
double memoriaResidenteMb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long total = 0, residente = 0;
  const int lidos = std::fscanf(f, "%ld %ld", &total, &residente);
  std::fclose(f);
  return lidos == 2 ? double(residente) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}
double memoriaAposInicio = -1;

// The terminal with its main window on the generated shop, started once.
struct Balcao : bench::TerminalDeBancada {
  std::unique_ptr<FrmPrincipal> janela;
  QString barras, codigo;  // a sellable product

  Balcao() : TerminalDeBancada(home()) {
    if (!dados.Criar()) throw std::runtime_error("the sale database did not open");
    janela = std::make_unique<FrmPrincipal>(terminal, dialogs);
    janela->setAtrasoLogin(600000);
    janela->iniciar();
    janela->timerLogin()->stop();
    // A product every check accepts.
    fb::Transaction tx(dados.bdGerente());
    fb::Statement st(tx, QStringLiteral(
                             "select first 1 p.COD, p.BARRAS from TBPRODUTOS p join NCM n on n.NCMCOD = p.NCM "
                             "where p.BARRAS is not null and p.GRADE is distinct from 'S' and p.PRECO > 0 "
                             "and p.PROMOCAO is distinct from 'S' and p.CFOP is not null and p.UND is not null "
                             "and p.ICMS is not null and p.PESAVEL is distinct from 'S' order by p.COD desc"));
    auto r = st.first();
    if (!r) throw std::runtime_error("no sellable product");
    codigo = r->text(QStringLiteral("COD")).trimmed();
    barras = r->text(QStringLiteral("BARRAS")).trimmed();
    st.close();
    tx.commit();
    // Items of a captured document: the stock never refuses, so every round adds.
    caixa.captura = Captura::Documento;
    memoriaAposInicio = memoriaResidenteMb();
  }
  void novaVenda() {
    if (terminal.tabelaItens().count() > 0) terminal.venda().DescartarVenda();
    caixa.captura = Captura::Documento;
  }
  void encher(int n) {
    novaVenda();
    for (int i = 0; i < n; ++i) terminal.entrada().entrarCodigo(codigo, Decimal::fromInt(1));
  }
};

Balcao& balcao() {
  static Balcao b;
  return b;
}

void entrar(benchmark::State& state, bool porBarras) {
  Balcao& b = balcao();
  b.novaVenda();
  const QString texto = porBarras ? b.barras : b.codigo;
  int n = 0;
  for (auto _ : state) {
    if (!b.terminal.entrada().entrarCodigo(texto, Decimal::fromInt(1))) {
      state.SkipWithError("the item was not added");
      break;
    }
    if (++n % 200 == 0) {
      state.PauseTiming();
      b.novaVenda();
      state.ResumeTiming();
    }
  }
  b.novaVenda();
}

void BM_EnterBarras(benchmark::State& state) { entrar(state, true); }
void BM_EnterCodigo(benchmark::State& state) { entrar(state, false); }

void pesquisa(benchmark::State& state, ModoPesquisa modo, const QString& texto) {
  Balcao& b = balcao();
  fb::Transaction tx(b.dados.bdGerente(), fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true});
  PesquisaProduto p(tx);
  p.setModo(modo);
  size_t linhas = 0;
  for (auto _ : state) {
    p.pesquisar(texto);
    linhas = p.linhas().size();
  }
  state.counters["linhas"] = double(linhas);
}

void BM_PesquisaComecaCom(benchmark::State& state) { pesquisa(state, ModoPesquisa::ComecaCom, QStringLiteral("ARROZ")); }
void BM_PesquisaContem(benchmark::State& state) { pesquisa(state, ModoPesquisa::Contem, QStringLiteral("BRANCO")); }
// A word no product has: without the word index the search reads the whole table.
void BM_PesquisaContemNada(benchmark::State& state) { pesquisa(state, ModoPesquisa::Contem, QStringLiteral("XQZWK")); }
void BM_PesquisaTerminaNada(benchmark::State& state) {
  pesquisa(state, ModoPesquisa::TerminaCom, QStringLiteral("XQZWK"));
}
// The middle of one word; two words; a piece that many words hold (the walk).
void BM_PesquisaContemMeio(benchmark::State& state) { pesquisa(state, ModoPesquisa::Contem, QStringLiteral("ADICIO")); }
void BM_PesquisaContemDuas(benchmark::State& state) {
  pesquisa(state, ModoPesquisa::Contem, QStringLiteral("BOA SAFRA 5"));
}
void BM_PesquisaContemComum(benchmark::State& state) { pesquisa(state, ModoPesquisa::Contem, QStringLiteral("ADO")); }
// A common piece that, with the rest of the text, matches nothing.
void BM_PesquisaContemComumNada(benchmark::State& state) {
  pesquisa(state, ModoPesquisa::Contem, QStringLiteral("BRANCO XQZW"));
}
// Pieces too short for the index and no match: still the whole table.
void BM_PesquisaContemCurtoNada(benchmark::State& state) {
  pesquisa(state, ModoPesquisa::Contem, QStringLiteral("Q9 Z"));
}

void BM_Refazer250(benchmark::State& state) {
  Balcao& b = balcao();
  b.encher(250);
  for (auto _ : state) {
    if (!b.terminal.venda().restauraritens2() || b.terminal.tabelaItens().count() != 250) {
      state.SkipWithError("the rebuild failed");
      break;
    }
  }
  b.novaVenda();
}

void BM_Guardar100(benchmark::State& state) {
  Balcao& b = balcao();
  for (auto _ : state) {
    state.PauseTiming();
    b.encher(100);
    state.ResumeTiming();
    if (!b.terminal.venda().GravarEmAndamento()) {
      state.SkipWithError("the parking failed");
      break;
    }
  }
  b.novaVenda();
}

void BM_Memoria(benchmark::State& state) {
  Balcao& b = balcao();
  for (auto _ : state) b.encher(250);
  state.counters["inicio_mb"] = memoriaAposInicio;
  state.counters["itens250_mb"] = memoriaResidenteMb();
  {
    fb::Transaction tx(b.dados.bdGerente(), fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true});
    PesquisaProduto p(tx);
    p.setModo(ModoPesquisa::Contem);
    p.pesquisar(QStringLiteral("ADO"));
  }
  state.counters["pesquisa_mb"] = memoriaResidenteMb();
  b.novaVenda();
}

// First, so that the figure after start-up is not raised by the other runs.
BENCHMARK(BM_Memoria)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EnterBarras)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EnterCodigo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaComecaCom)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContem)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContemNada)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaTerminaNada)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContemMeio)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContemDuas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContemComum)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContemComumNada)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PesquisaContemCurtoNada)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Refazer250)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Guardar100)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
