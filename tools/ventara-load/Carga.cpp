#include "Carga.h"

#include "DemoData.h"
#include "DemoShop.h"
#include "DemoSupport.h"
#include "common/Clock.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "payment/Pagamento.h"
#include "store/Counters.h"
#include "store/PathFiles.h"
#include "store/Schema.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/PagamentoTerminal.h"
#include "terminal/Processos.h"
#include "terminal/Terminal.h"
#include "support/ProgressoEmMemoria.h"
#include "support/SatRepasse.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ventara::carga {

namespace {

// The products the registers sell (all with a stock count that lasts the run).
const char* const kProdutos[] = {demo::kProductNormal, demo::kProductPromotion, demo::kProductSubstitution};
constexpr int kEstoqueInicial = 1000000;

void anexar(const QString& arquivo, const QString& linha) {
  QFile f(arquivo);
  if (f.open(QIODevice::Append | QIODevice::Text)) f.write((linha + u'\n').toUtf8());
}

// The payment window of a register: the terminal's own payment session, the
// operator receiving the whole net amount in cash and pressing "Receber".
class JanelasCarga : public JanelasFechamento {
 public:
  explicit JanelasCarga(Terminal& t) : terminal_(t) {}
  bool pagamento(const EntradaPagamento& entrada, ValoresPagamento& valores) override {
    PagamentoTerminal contexto(terminal_);
    FechaVenda janela(contexto, entrada, valores);
    janela.abrir();
    if (!janela.sairForma(QStringLiteral("DINHEIRO"))) return false;
    janela.setValor(janela.liquido());
    janela.sairValor(janela.liquido());
    return janela.receber() == Recebimento::Concluido;
  }
  std::optional<VendedorEscolhido> escolherVendedor() override { return std::nullopt; }
  ProgressoCFe& progresso() override { return progresso_; }
  void imprimirExtrato(const SatRetorno&) override {}

 private:
  Terminal& terminal_;
  ProgressoEmMemoria progresso_;
};

// The terminal's parts wired as the program wires them, headless.
struct TerminalCarga {
  explicit TerminalCarga(const QString& home) : paths(home) { terminal.setEncerrar([](int) {}); }
  Paths paths;
  ScriptedDialogs dialogs;
  ProcessosDoSistema processos;
  ProgramasDoSistema programas;
  BalancaAusente balanca;
  LeitorAusente leitor;
  DataModule dados{paths, dialogs, systemClock(), parametrosConexao(IniFile(paths.fiscalIni()))};
  Caixa caixa;
  Terminal terminal{{dados, caixa, dialogs, processos, programas, balanca, leitor, systemClock()}};
};

void prepararCasa(const QString& conexao, const QString& caixa, const QString& home) {
  QDir(home).mkpath(QStringLiteral("sat"));
  QDir(home).mkpath(QStringLiteral("data"));
  writePathFile(home + QStringLiteral("/Config.dat"), {conexao, caixa, {}});
  writePathFile(home + QStringLiteral("/server.dat"), {conexao, caixa, {}});
  IniFile ini(Paths(home).fiscalIni());
  ini.writeString(QStringLiteral("Integrador"), QStringLiteral("Processo"),
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  ini.writeString(QStringLiteral("SAT"), QStringLiteral("Modelo"), QStringLiteral("1"));
  ini.writeString(QStringLiteral("SAT"), QStringLiteral("NomeDLL"),
                  QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libsatemu.so"));
  ini.writeString(QStringLiteral("SAT"), QStringLiteral("CodigoAtivacao"), QStringLiteral("12345678"));
  ini.writeString(QStringLiteral("Emit"), QStringLiteral("CNPJ"), QStringLiteral("11222333000181"));
  ini.writeString(QStringLiteral("Emit"), QStringLiteral("IE"), QStringLiteral("061234567"));
  ini.save();
  // Each register has its own unit: its own serial number, so its own keys.
  const QString satIni = home + QStringLiteral("/sat/satemu.ini");
  if (!QFile::exists(satIni)) {
    IniFile sat(satIni);
    sat.writeString(QStringLiteral("SAT"), QStringLiteral("NumeroSerie"), QStringLiteral("9000040") + caixa.right(2));
    sat.save();
  }
}

}  // namespace

QString idCaixa(int i) { return QString::number(i).rightJustified(2, u'0'); }

void prepararBanco(const QString& conexao, int caixas) {
  fb::Database db;
  fb::CreateParams criar;
  db.create(conexao, parametrosConexao(IniFile(QString())), criar);
  SchemaApplier(db).apply(SchemaApplier::builtinScripts());
  loadDemoShop(db);
  fb::Transaction tx(db);
  // The run's sales are the only ones: the demo's sales and their log go.
  for (const char* t : {"TBVENDASPAG", "TBVENDASDET", "TBVENDAS", "VENDASA", "TBVENDASADET", "TBLOGPDV"})
    tx.executeImmediate(QStringLiteral("delete from ") + QString::fromLatin1(t));
  for (int i = 1; i <= caixas; ++i) demo::addTerminal(tx, idCaixa(i), QString(QChar(u'A' + (i - 1) % 26)));
  fb::Statement est(tx, QStringLiteral("insert into TBESTOQUESDET (PRODUTO, ESTOQUE, DATA, HORA) "
                                       "values (:P, :Q, current_date - 1, '00:00:00')"));
  for (const char* p : kProdutos)
    est.set(QStringLiteral("P"), QString::fromLatin1(p)).set(QStringLiteral("Q"), kEstoqueInicial).execute();
  tx.commit();
}

int rodarCaixa(const QString& conexao, const QString& caixa, const QString& home, int vendas) {
  prepararCasa(conexao, caixa, home);
  qputenv("SATEMU_HOME", (home + QStringLiteral("/sat")).toUtf8());
  const QString latencias = home + QStringLiteral("/latencias.txt");
  const QString conflitos = home + QStringLiteral("/conflitos.txt");
  const int conflitosAntes = Counters::conflitosRepetidos();
  auto sair = [&](int codigo) {
    anexar(conflitos, QString::number(Counters::conflitosRepetidos() - conflitosAntes));
    return codigo;
  };

  TerminalCarga t(home);
  // Start-up as the program's: the connection, then the interrupted closing recovered.
  if (!t.dados.Criar()) return sair(2);
  if (t.terminal.iniciar() != Terminal::Inicio::Continuar || !t.terminal.fiscal().sat()) return sair(2);
  t.caixa.operadorAtual = QStringLiteral("CARGA");
  t.caixa.esperaMs = 0;
  JanelasCarga janelas(t.terminal);
  t.terminal.fechamento().setJanelas(&janelas);

  // The unit's own time on its commands, told apart in the figures.
  test::SatRepasse repasse(*t.terminal.fiscal().sat());
  QElapsedTimer relogioUnidade;
  qint64 nsUnidade = 0;
  repasse.antes = [&](const char*) { relogioUnidade.start(); };
  repasse.depois = [&](const char*) { nsUnidade += relogioUnidade.nsecsElapsed(); };
  t.terminal.fiscal().setIntermediario(&repasse);

  int feitas = 0;
  try {
    fb::Transaction tx(t.dados.bdGerente());
    fb::Statement q(tx, QStringLiteral("select count(*) from TBVENDAS where CAIXA = :C"));
    q.set(QStringLiteral("C"), caixa);
    feitas = int(q.first()->at(0).integer);
    tx.commit();
  } catch (const std::exception&) {
    return sair(2);
  }

  for (int n = feitas; n < vendas; ++n) {
    // 1 to 5 items of the three products, some of them more than one unit.
    const int itens = 1 + n % 5;
    for (int i = 0; i < itens; ++i) {
      const QString produto = QString::fromLatin1(kProdutos[(n + i) % 3]);
      if (!t.terminal.entrada().entrarCodigo(produto, Decimal::fromInt(1 + (n + i) % 2))) {
        qWarning("caixa %s: item not entered: %s", qPrintable(caixa), qPrintable(t.dialogs.firstLines().join(u'|')));
        return sair(3);
      }
    }
    nsUnidade = 0;
    QElapsedTimer relogio;
    relogio.start();
    t.terminal.fechamento().FinalizarVenda();
    const double ms = double(relogio.nsecsElapsed()) / 1e6;
    const auto& r = t.terminal.fechamento().ultimoResultado();
    if (t.caixa.estado() != EstadoCaixa::Livre || !r || !r->ok()) {
      qWarning("caixa %s: the closing did not end recorded: %s", qPrintable(caixa),
               qPrintable(t.dialogs.firstLines().join(u'|')));
      return sair(3);
    }
    anexar(latencias, QString::number(ms, 'f', 3) + u' ' + QString::number(double(nsUnidade) / 1e6, 'f', 3));
    t.dialogs.clear();
  }
  t.terminal.fiscal().setIntermediario(nullptr);
  return sair(0);
}

QStringList verificarBanco(fb::Database& db, int caixas, int vendas) {
  QStringList problemas;
  fb::TxParams leitura;
  leitura.isolation = fb::TxParams::Isolation::Snapshot;
  leitura.readOnly = true;
  fb::Transaction tx(db, leitura);
  // Each query answers the offending rows: one problem per row, with what it names.
  auto cada = [&](const QString& titulo, const QString& sql) {
    fb::Statement q(tx, sql);
    q.execute();
    int n = 0;
    QStringList exemplos;
    while (q.fetch()) {
      ++n;
      if (exemplos.size() < 5) {
        QStringList cols;
        for (int i = 0; i < q.row().size(); ++i) cols << q.row().variant(i).toString().trimmed();
        exemplos << cols.join(u'/');
      }
    }
    if (n > 0) problemas << QStringLiteral("%1: %2 (%3)").arg(titulo).arg(n).arg(exemplos.join(QStringLiteral(", ")));
  };

  // Every register recorded its sales, no more, no less.
  for (int i = 1; i <= caixas; ++i) {
    fb::Statement q(tx, QStringLiteral("select count(*) from TBVENDAS where CAIXA = :C"));
    q.set(QStringLiteral("C"), idCaixa(i));
    const int64_t n = q.first()->at(0).integer;
    if (n != vendas) problemas << QStringLiteral("register %1 recorded %2 sales, not %3").arg(idCaixa(i)).arg(n).arg(vendas);
  }
  cada(QStringLiteral("sales of no register of the run"),
       QStringLiteral("select COD, CAIXA from TBVENDAS where CAIXA not in (%1)").arg([&] {
         QStringList ids;
         for (int i = 1; i <= caixas; ++i) ids << u'\'' + idCaixa(i) + u'\'';
         return ids.join(u',');
       }()));
  // The fiscal document of each sale, none twice.
  cada(QStringLiteral("sales without their CF-e"),
       QStringLiteral("select COD from TBVENDAS where CHAVE_DOC is null or char_length(trim(CHAVE_DOC)) <> 44 "
                      "or NUMDOC is null or XML is null"));
  cada(QStringLiteral("CF-e keys recorded twice"),
       QStringLiteral("select CHAVE_DOC, count(*) from TBVENDAS group by CHAVE_DOC having count(*) > 1"));
  cada(QStringLiteral("CF-e numbers recorded twice on one register"),
       QStringLiteral("select CAIXA, NUMDOC, count(*) from TBVENDAS group by CAIXA, NUMDOC having count(*) > 1"));
  // Items: present, digested, unique codes, adding up to the sale; none without a sale.
  cada(QStringLiteral("sales without items"),
       QStringLiteral("select V.COD from TBVENDAS V where not exists (select 1 from TBVENDASDET D where D.VENDA = V.COD)"));
  cada(QStringLiteral("items without a digest"),
       QStringLiteral("select ID, VENDA from TBVENDASDET where MD5 is null or char_length(trim(MD5)) <> 32"));
  cada(QStringLiteral("item codes used twice"),
       QStringLiteral("select COD, count(*) from TBVENDASDET group by COD having count(*) > 1"));
  cada(QStringLiteral("items of no recorded sale (half a sale)"),
       QStringLiteral("select ID, VENDA from TBVENDASDET D where not exists (select 1 from TBVENDAS V where V.COD = D.VENDA)"));
  cada(QStringLiteral("sales whose items do not add up to the gross amount"),
       QStringLiteral("select V.COD, V.VALORBRUTO, (select sum(D.TOTAL) from TBVENDASDET D where D.VENDA = V.COD) "
                      "from TBVENDAS V where V.VALORBRUTO <> (select sum(D.TOTAL) from TBVENDASDET D where D.VENDA = V.COD)"));
  // Payments: summing to the net amount (cash paid exactly: no change), none without a sale.
  cada(QStringLiteral("sales whose payments do not add up to the net amount"),
       QStringLiteral("select V.COD, V.VALORLIQUIDO, (select sum(P.VALOR) from TBVENDASPAG P where P.VENDA = V.COD) "
                      "from TBVENDAS V where V.VALORLIQUIDO is distinct from "
                      "(select sum(P.VALOR) from TBVENDASPAG P where P.VENDA = V.COD)"));
  cada(QStringLiteral("payments of no recorded sale"),
       QStringLiteral("select ID, VENDA from TBVENDASPAG P where not exists (select 1 from TBVENDAS V where V.COD = P.VENDA)"));
  cada(QStringLiteral("payment codes used twice"),
       QStringLiteral("select COD, count(*) from TBVENDASPAG group by COD having count(*) > 1"));
  // The log: each sale's closing is written down.
  cada(QStringLiteral("sales without their log line"),
       QStringLiteral("select V.COD from TBVENDAS V where not exists (select 1 from TBLOGPDV L where L.DESCRICAO in "
                      "('VENDA FINALIZADA ' || trim(V.COD), 'CFE GRAVADO ' || trim(V.COD), "
                      "'CFE GRAVADO NO INICIO ' || trim(V.COD)))"));
  // Stock: what the movements say now is the count less what the items took.
  for (const char* p : kProdutos) {
    fb::Statement e(tx, QStringLiteral("execute procedure PC_EST_SIMPLES(:P, null)"));
    e.set(QStringLiteral("P"), QString::fromLatin1(p));
    e.execute();
    const Decimal estoque = e.row().decimal(QStringLiteral("ESTOQUE"));
    fb::Statement q(tx, QStringLiteral("select coalesce(sum(QUANTIDADE), 0) as V from TBVENDASDET where PRODUTO = :P"));
    q.set(QStringLiteral("P"), QString::fromLatin1(p));
    const Decimal vendido = q.first()->decimal(QStringLiteral("V"));
    if (estoque != Decimal::fromInt(kEstoqueInicial) - vendido)
      problemas << QStringLiteral("stock of %1 is %2, not %3 - %4")
                       .arg(QString::fromLatin1(p), estoque.toString())
                       .arg(kEstoqueInicial)
                       .arg(vendido.toString());
  }
  tx.commit();
  return problemas;
}

double ResultadoCarga::percentil(double p, bool semAUnidade) const {
  std::vector<double> v = semAUnidade ? semUnidade : latencias;
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = size_t(std::ceil(p / 100.0 * double(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

QString ResultadoCarga::resumo() const {
  return QStringLiteral("%1 registers x %2 sales: %3 sales/s, closing p50 %4 ms p95 %5 ms p99 %6 ms "
                        "(without the SAT unit's own time: p50 %10 p95 %11 p99 %12), "
                        "lock conflicts retried %7, register restarts %8, %9")
      .arg(caixas)
      .arg(vendas)
      .arg(segundos > 0 ? double(latencias.size()) / segundos : 0.0, 0, 'f', 1)
      .arg(percentil(50), 0, 'f', 1)
      .arg(percentil(95), 0, 'f', 1)
      .arg(percentil(99), 0, 'f', 1)
      .arg(conflitos)
      .arg(reinicios)
      .arg(problemas.isEmpty() ? QStringLiteral("database checks: all whole")
                               : QStringLiteral("PROBLEMS: ") + problemas.join(QStringLiteral("; ")))
      .arg(percentil(50, true), 0, 'f', 1)
      .arg(percentil(95, true), 0, 'f', 1)
      .arg(percentil(99, true), 0, 'f', 1);
}

ResultadoCarga executarCarga(const QString& programa, const QString& conexao, const QString& pasta, int caixas,
                             int vendas, int limiteSegundos) {
  ResultadoCarga res;
  res.caixas = caixas;
  res.vendas = vendas;
  struct Registro {
    QString id, home;
    std::unique_ptr<QProcess> proc;
    bool feito = false;
    qint64 voltarEm = 0;  // ms of the run clock when a stopped register starts again
  };
  std::vector<Registro> regs(static_cast<size_t>(caixas));
  QElapsedTimer relogio;
  relogio.start();
  auto iniciar = [&](Registro& r) {
    r.proc = std::make_unique<QProcess>();
    r.proc->setProcessChannelMode(QProcess::MergedChannels);
    r.proc->setStandardOutputFile(r.home + QStringLiteral("/saida.txt"), QIODevice::Append);
    r.proc->start(programa, {QStringLiteral("caixa"), conexao, r.id, r.home, QString::number(vendas)});
    r.proc->waitForStarted(10000);
  };
  for (int i = 0; i < caixas; ++i) {
    Registro& r = regs[size_t(i)];
    r.id = idCaixa(i + 1);
    r.home = pasta + QStringLiteral("/caixa") + r.id;
    QDir(r.home).removeRecursively();
    QDir().mkpath(r.home);
    iniciar(r);
  }
  const qint64 limite = qint64(limiteSegundos) * 1000;
  for (;;) {
    int pendentes = 0;
    for (Registro& r : regs) {
      if (r.feito) continue;
      ++pendentes;
      if (r.proc) {
        r.proc->waitForFinished(20);
        if (r.proc->state() != QProcess::NotRunning) continue;
        const bool ok = r.proc->exitStatus() == QProcess::NormalExit && r.proc->exitCode() == 0;
        r.proc.reset();
        if (ok) {
          r.feito = true;
          --pendentes;
          continue;
        }
        r.voltarEm = relogio.elapsed() + 500;  // the server may be away: try again shortly
      } else if (relogio.elapsed() >= r.voltarEm) {
        ++res.reinicios;
        iniciar(r);
      }
    }
    if (pendentes == 0) {
      res.completa = true;
      break;
    }
    if (relogio.elapsed() > limite) {
      for (Registro& r : regs)
        if (r.proc) {
          r.proc->kill();
          r.proc->waitForFinished(5000);
          r.proc.reset();
        }
      res.problemas << QStringLiteral("the run did not finish within %1 s").arg(limiteSegundos);
      break;
    }
    QThread::msleep(10);
  }
  res.segundos = double(relogio.elapsed()) / 1000.0;

  for (const Registro& r : regs) {
    QFile lat(r.home + QStringLiteral("/latencias.txt"));
    if (lat.open(QIODevice::ReadOnly | QIODevice::Text))
      for (const QByteArray& l : lat.readAll().split('\n'))
        if (const QList<QByteArray> c = l.trimmed().split(' '); c.size() == 2) {
          res.latencias.push_back(c[0].toDouble());
          res.semUnidade.push_back(c[0].toDouble() - c[1].toDouble());
        }
    QFile con(r.home + QStringLiteral("/conflitos.txt"));
    if (con.open(QIODevice::ReadOnly | QIODevice::Text))
      for (const QByteArray& l : con.readAll().split('\n')) res.conflitos += l.trimmed().toInt();
  }

  try {
    fb::Database db;
    db.attach(conexao, parametrosConexao(IniFile(QString())));
    res.problemas << verificarBanco(db, caixas, vendas);
  } catch (const std::exception& e) {
    res.problemas << QStringLiteral("the database could not be checked: ") + QString::fromUtf8(e.what());
  }
  return res;
}

}  // namespace ventara::carga
