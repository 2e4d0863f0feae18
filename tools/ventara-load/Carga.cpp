#include "Carga.h"

#include "DemoData.h"
#include "DemoShop.h"
#include "DemoSupport.h"
#include "common/Clock.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "payment/EsperaConflito.h"
#include "payment/Pagamento.h"
#include "payment/Trocas.h"
#include "payment/credito/Crediario.h"
#include "store/Counters.h"
#include "store/PathFiles.h"
#include "store/Schema.h"
#include "terminal/Caixa.h"
#include "terminal/DataModule.h"
#include "terminal/Dispositivos.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/JanelasVenda.h"
#include "terminal/Venda.h"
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

// What the operator answers in the payment window for the sale being closed.
struct Roteiro {
  QString cliente;         // F3: a customer of kClientesCarga (empty: the anonymous one)
  bool troca = false;      // a voucher of the shared pool first
  bool entrada = false;    // a cash down payment before the credit
  bool crediario = false;  // the rest on credit, in installments
  int parcelas = 1;
};

// The mix: sale n of register `caixa` (0-based), deterministic so that a
// restarted register goes on with the same script.
Roteiro roteiroDaVenda(int n, int caixa) {
  Roteiro r;
  if (n % 4 == 2) {
    r.cliente = QString::fromLatin1(kClientesCarga[(n / 4 + caixa) % 3]);
    r.crediario = true;
    r.entrada = n % 8 == 6;
    r.parcelas = 1 + n % 3;
  }
  r.troca = n % 5 == 3;
  return r;
}

// What the payment windows of a register met, for the summary.
struct Encontros {
  int trocasDisputadas = 0, crediariosRecusados = 0;
};

// The payment window of a register: the terminal's own payment session with the
// operator's answers of the script: the customer (F3), a voucher chosen in the
// list of pending ones (the first; after "Troca já utilizada" the next), the
// credit amount split in the installment window, and the rest in cash.
class JanelasCarga : public JanelasFechamento {
 public:
  JanelasCarga(Terminal& t, ScriptedDialogs& dialogs, const Roteiro& roteiro, Encontros& encontros)
      : terminal_(t), dialogs_(dialogs), roteiro_(roteiro), encontros_(encontros) {}
  bool pagamento(const EntradaPagamento& entrada, ValoresPagamento& valores) override {
    const Roteiro r = roteiro_;
    PagamentoTerminal contexto(terminal_);
    contexto.setProcurarCliente([r] { return std::optional<QString>(r.cliente); });
    contexto.setJanelaParcelas([&](LancaConta& conta) {
      conta.setDocumento(QStringLiteral("CREDIARIO"));
      if (conta.sairPeriodo(r.parcelas, 30) != LancaConta::Fim::Continua) return false;
      return conta.gravar() == LancaConta::Fim::Sim;
    });
    FechaVenda janela(contexto, entrada, valores);
    int escolha = 0;
    bool semTrocas = false;
    janela.pesquisarTroca = [&](fb::Transaction& tx) -> std::optional<Troca> {
      PesquisaTrocas lista(tx, terminal_.dialogs());
      if (!lista.listar() || lista.linhas().empty()) {
        semTrocas = true;
        return std::nullopt;
      }
      lista.setAtual(escolha);
      return lista.selecionado();
    };
    janela.abrir();
    if (!r.cliente.isEmpty()) janela.pesquisarCliente();
    if (r.troca) {
      for (escolha = 0; escolha < 3 && !semTrocas; ++escolha) {
        if (janela.sairForma(QString::fromLatin1(kTroca))) {
          if (janela.receber() == Recebimento::Falhou) return false;
          break;
        }
        if (!semTrocas) ++encontros_.trocasDisputadas;
      }
    }
    if (r.crediario && !janela.concluida()) {
      const Decimal um = Decimal::fromInt(1);
      if (r.entrada && janela.liquido() - janela.pago() > um) {
        if (!receberDinheiro(janela, um)) return false;
      }
      bool lancado = false;
      if (janela.sairForma(QString::fromLatin1(kCrediario))) {
        const Recebimento rec = janela.receber();
        if (rec == Recebimento::Falhou) return false;
        lancado = rec != Recebimento::Parado;
      }
      if (!lancado) {
        ++encontros_.crediariosRecusados;
        qWarning("caixa: credit refused: %s", qPrintable(dialogs_.firstLines().join(u'|')));
      }
    }
    if (!janela.concluida() && !receberDinheiro(janela, janela.liquido() - janela.pago())) return false;
    return janela.concluida();
  }
  std::optional<VendedorEscolhido> escolherVendedor() override { return std::nullopt; }
  ProgressoCFe& progresso() override { return progresso_; }
  void imprimirExtrato(const SatRetorno&) override {}

 private:
  static bool receberDinheiro(FechaVenda& janela, Decimal valor) {
    if (!janela.sairForma(QString::fromLatin1(kDinheiro))) return false;
    janela.setValor(valor);
    janela.sairValor(valor);
    const Recebimento r = janela.receber();
    return r == Recebimento::Parcial || r == Recebimento::Concluido;
  }

  Terminal& terminal_;
  ScriptedDialogs& dialogs_;
  const Roteiro& roteiro_;
  Encontros& encontros_;
  ProgressoEmMemoria progresso_;
};

// The list of parked sales (key A): the operator picks the one the register parked.
struct JanelasVendaCarga : JanelasVenda {
  std::optional<int> andamento;
  std::optional<int> escolherAndamento() override { return andamento; }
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

const char* const kClientesCarga[3] = {"00009001", "00009002", "00009003"};

// Enough vouchers for about half the voucher sales: the pool runs dry during a
// run, and the registers spend it at the same time until then.
int trocasDoPool(int caixas, int vendas) { return std::max(2, caixas * vendas / 10); }

void prepararBanco(const QString& conexao, int caixas, int trocas) {
  // Prepared without forced writes (much faster through a server), switched on
  // afterwards, as a shop's database runs.
  {
    fb::Database db;
    fb::CreateParams criar;
    criar.forcedWrites = false;
    db.create(conexao, parametrosConexao(IniFile(QString())), criar);
    SchemaApplier(db).apply(SchemaApplier::builtinScripts());
    loadDemoShop(db);
    fb::Transaction tx(db);
    // The run's sales are the only ones: the demo's sales and their log go.
    for (const char* t : {"TBVENDASPAG", "TBVENDASDET", "TBVENDAS", "VENDASA", "TBVENDASADET", "TBLOGPDV", "TBTROCAS",
                          "TBCREDIARIO", "TBHISTCLIENTE", "TBCCHISTORICO"})
      tx.executeImmediate(QStringLiteral("delete from ") + QString::fromLatin1(t));
    for (int i = 1; i <= caixas; ++i) demo::addTerminal(tx, idCaixa(i), QString(QChar(u'A' + (i - 1) % 26)));
    fb::Statement est(tx, QStringLiteral("insert into TBESTOQUESDET (PRODUTO, ESTOQUE, DATA, HORA) "
                                         "values (:P, :Q, current_date - 1, '00:00:00')"));
    for (const char* p : kProdutos)
      est.set(QStringLiteral("P"), QString::fromLatin1(p)).set(QStringLiteral("Q"), kEstoqueInicial).execute();
    // Credit customers: limits that last the run, so that only the balances matter.
    fb::Statement cli(tx, QStringLiteral("insert into TBCLIENTES (COD, NOME, ENDERECO, TIPO, VIP, LIMITE, SITUACAO, "
                                         "SALDOCC, DATA_CAD) values (:COD, :NOME, 'RUA DA CARGA, 1', 'CREDIARIO', 'S', "
                                         "1000000, 'ATIVO', 0, current_date - 30)"));
    for (const char* c : kClientesCarga)
      cli.set(QStringLiteral("COD"), QString::fromLatin1(c))
          .set(QStringLiteral("NOME"), QStringLiteral("CLIENTE DA CARGA ") + QString::fromLatin1(c).right(1))
          .execute();
    fb::Statement troca(tx, QStringLiteral("insert into TBTROCAS (VENDA, CLIENTE, COO, DATA, TOTAL, PENDENTE, NFE) "
                                           "values (:VENDA, '00000001', :COO, current_date - 1, :TOTAL, 'S', 'N')"));
    for (int i = 1; i <= trocas; ++i)
      troca.set(QStringLiteral("VENDA"), QStringLiteral("T") + QString::number(i).rightJustified(7, u'0'))
          .set(QStringLiteral("COO"), QString::number(i).rightJustified(6, u'0'))
          .set(QStringLiteral("TOTAL"), Decimal::fromInt(kValorTroca))
          .execute();
    tx.commit();
  }
  // gfix logs in with ISC_USER / ISC_PASSWORD, as the registers do.
  QProcess gfix;
  gfix.setProcessChannelMode(QProcess::MergedChannels);
  gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"), conexao});
  if (!gfix.waitForFinished(60000) || gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
    throw std::runtime_error("forced writes not switched on (gfix -write sync): " +
                             (gfix.errorString() + u' ' + QString::fromLocal8Bit(gfix.readAll())).toStdString());
}

int rodarCaixa(const QString& conexao, const QString& caixa, const QString& home, int vendas) {
  prepararCasa(conexao, caixa, home);
  qputenv("SATEMU_HOME", (home + QStringLiteral("/sat")).toUtf8());
  const QString latencias = home + QStringLiteral("/latencias.txt");
  const QString conflitos = home + QStringLiteral("/conflitos.txt");
  const int conflitosAntes = Counters::conflitosRepetidos() + conflitosRepetidosPagamento();
  Encontros encontros;
  auto sair = [&](int codigo) {
    anexar(conflitos, QString::number(Counters::conflitosRepetidos() + conflitosRepetidosPagamento() - conflitosAntes));
    anexar(home + QStringLiteral("/encontros.txt"),
           QStringLiteral("%1 %2").arg(encontros.trocasDisputadas).arg(encontros.crediariosRecusados));
    return codigo;
  };

  TerminalCarga t(home);
  // Start-up as the program's: the connection, then the interrupted closing recovered.
  if (!t.dados.Criar()) return sair(2);
  if (t.terminal.iniciar() != Terminal::Inicio::Continuar || !t.terminal.fiscal().sat()) return sair(2);
  t.caixa.operadorAtual = QStringLiteral("CARGA");
  t.caixa.esperaMs = 0;
  Roteiro roteiro;
  JanelasCarga janelas(t.terminal, t.dialogs, roteiro, encontros);
  t.terminal.fechamento().setJanelas(&janelas);
  JanelasVendaCarga janelasVenda;
  t.terminal.entrada().setJanelas(&janelasVenda);
  const int numeroCaixa = caixa.toInt() - 1;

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

  // 1 to 5 items of the three products, some of them more than one unit.
  const auto registrar = [&](int n) {
    const int itens = 1 + n % 5;
    for (int i = 0; i < itens; ++i) {
      const QString produto = QString::fromLatin1(kProdutos[(n + i) % 3]);
      if (!t.terminal.entrada().entrarCodigo(produto, Decimal::fromInt(1 + (n + i) % 2))) {
        qWarning("caixa %s: item not entered: %s", qPrintable(caixa), qPrintable(t.dialogs.firstLines().join(u'|')));
        return false;
      }
    }
    return true;
  };
  // Key F with the payment of the script; false when the sale did not end recorded.
  const auto fechar = [&] {
    nsUnidade = 0;
    QElapsedTimer relogio;
    relogio.start();
    t.terminal.fechamento().FinalizarVenda();
    const double ms = double(relogio.nsecsElapsed()) / 1e6;
    const auto& r = t.terminal.fechamento().ultimoResultado();
    if (t.caixa.estado() != EstadoCaixa::Livre || !r || !r->ok()) {
      qWarning("caixa %s: the closing did not end recorded: %s", qPrintable(caixa),
               qPrintable(t.dialogs.firstLines().join(u'|')));
      return false;
    }
    anexar(latencias, QString::number(ms, 'f', 3) + u' ' + QString::number(double(nsUnidade) / 1e6, 'f', 3));
    t.dialogs.clear();
    return true;
  };
  // Key G: the sale parked and the screen free; the parked sale's ID.
  const auto guardar = [&]() -> std::optional<int> {
    const QString cod = t.caixa.codVenda;
    t.terminal.venda().Guardar();
    try {
      fb::Transaction tx(t.dados.bdGerente());
      fb::Statement q(tx, QStringLiteral("select ID from VENDASA where COD = :C and CANCELADA = 'F'"));
      q.set(QStringLiteral("C"), cod.left(8));
      const auto id = q.first();
      tx.commit();
      if (id && t.caixa.estado() == EstadoCaixa::Livre) {
        anexar(home + QStringLiteral("/andamento.txt"), QStringLiteral("guardada %1").arg(id->at(0).integer));
        return int(id->at(0).integer);
      }
    } catch (const std::exception&) {
    }
    qWarning("caixa %s: the sale was not parked: %s", qPrintable(caixa), qPrintable(t.dialogs.firstLines().join(u'|')));
    return std::nullopt;
  };

  for (int n = feitas; n < vendas; ++n) {
    // Now and then a sale parked and never taken back (not one of the register's sales).
    if (n % 15 == 7) {
      roteiro = Roteiro{};
      if (!registrar(n) || !guardar()) return sair(3);
    }
    // A sale parked, the next customer served, then the parked one taken back and closed.
    std::optional<int> guardada;
    if (n % 6 == 1 && n + 1 < vendas) {
      if (!registrar(n) || !(guardada = guardar())) return sair(3);
      ++n;
    }
    roteiro = roteiroDaVenda(n, numeroCaixa);
    if (!registrar(n) || !fechar()) return sair(3);
    if (guardada) {
      roteiro = roteiroDaVenda(n - 1, numeroCaixa);
      janelasVenda.andamento = *guardada;
      t.terminal.venda().AbrirEmAndamento();
      janelasVenda.andamento.reset();
      if (!fechar()) return sair(3);
      anexar(home + QStringLiteral("/andamento.txt"), QStringLiteral("retomada %1").arg(*guardada));
    }
  }
  t.terminal.fiscal().setIntermediario(nullptr);
  return sair(0);
}

QStringList verificarBanco(fb::Database& db, int caixas, int vendas, const Andamentos& andamentos) {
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
  // Payments by kind: each stands in the cash as a credit of its sale, of its kind.
  cada(QStringLiteral("payments missing from the cash"),
       QStringLiteral("select P.COD, P.VENDA, P.FORMA from TBVENDASPAG P where not exists (select 1 from TBCAIXA C "
                      "where C.COD = P.CODCAIXA and C.CODVENDA = P.VENDA and C.VALOR = P.VALOR and "
                      "C.TIPO = upper(trim(P.FORMA)))"));
  cada(QStringLiteral("payment kinds whose cash total differs"),
       QStringLiteral("select F, PAGO, CAIXA from (select upper(trim(P.FORMA)) as F, sum(P.VALOR) as PAGO, "
                      "(select coalesce(sum(C.VALOR), 0) from TBCAIXA C where C.VENDA = 'S' and "
                      "C.TIPO = upper(trim(P.FORMA))) as CAIXA from TBVENDASPAG P group by 1) where PAGO <> CAIXA"));
  cada(QStringLiteral("payments of an unknown kind"),
       QStringLiteral("select COD, FORMA from TBVENDASPAG where FORMA not in ('DINHEIRO', 'CREDIARIO', 'TROCA')"));
  // Vouchers: each spent by one recorded sale, whose TROCA payments are exactly its vouchers.
  cada(QStringLiteral("vouchers spent by no recorded sale"),
       QStringLiteral("select T.ID, T.VENDA_USO from TBTROCAS T where T.PENDENTE <> 'S' and not exists "
                      "(select 1 from TBVENDAS V where V.COD = T.VENDA_USO)"));
  cada(QStringLiteral("vouchers pending although a sale spent them"),
       QStringLiteral("select ID, VENDA_USO from TBTROCAS where PENDENTE = 'S' and VENDA_USO is not null"));
  cada(QStringLiteral("sales whose TROCA payments differ from their vouchers (a voucher used twice or lost)"),
       QStringLiteral("select COD, PAGO, VALES from (select V.COD, (select coalesce(sum(P.VALOR), 0) from TBVENDASPAG P "
                      "where P.VENDA = V.COD and P.FORMA = 'TROCA') as PAGO, (select coalesce(sum(T.TOTAL), 0) from "
                      "TBTROCAS T where T.VENDA_USO = V.COD and T.PENDENTE <> 'S') as VALES from TBVENDAS V) "
                      "where PAGO <> VALES"));
  // Installments: of a recorded sale and its customer, adding up to its credit payments.
  cada(QStringLiteral("installments of no recorded sale"),
       QStringLiteral("select CR.COD, CR.NUMERODOC from TBCREDIARIO CR where not exists "
                      "(select 1 from TBVENDAS V where V.COD = CR.NUMERODOC)"));
  cada(QStringLiteral("installment codes used twice"),
       QStringLiteral("select COD, count(*) from TBCREDIARIO group by COD having count(*) > 1"));
  cada(QStringLiteral("sales whose installments do not add up to their credit payments"),
       QStringLiteral("select COD, PAGO, PARCELAS from (select V.COD, (select coalesce(sum(P.VALOR), 0) from "
                      "TBVENDASPAG P where P.VENDA = V.COD and P.FORMA = 'CREDIARIO') as PAGO, (select "
                      "coalesce(sum(CR.VALOR), 0) from TBCREDIARIO CR where CR.NUMERODOC = V.COD) as PARCELAS "
                      "from TBVENDAS V) where PAGO <> PARCELAS"));
  cada(QStringLiteral("installments of another customer than their sale's"),
       QStringLiteral("select CR.COD, CR.CLIENTE, V.CLIENTE from TBCREDIARIO CR join TBVENDAS V on V.COD = CR.NUMERODOC "
                      "where V.CLIENTE is distinct from CR.CLIENTE"));
  cada(QStringLiteral("credit sales without their customer history line"),
       QStringLiteral("select distinct CR.NUMERODOC from TBCREDIARIO CR where not exists (select 1 from TBHISTCLIENTE H "
                      "where H.DOC = CR.NUMERODOC and H.CLIENTE = CR.CLIENTE)"));
  cada(QStringLiteral("customer history lines of no recorded sale"),
       QStringLiteral("select H.COD, H.DOC from TBHISTCLIENTE H where not exists (select 1 from TBVENDAS V where V.COD = H.DOC)"));
  // Customer balances: each purchase's history line holds the balance after it, so
  // the lines of a customer in balance order add up purchase by purchase (two
  // registers that read the same balance leave two lines with the same one), and
  // the last is what the customer owes now.
  for (const char* c : kClientesCarga) {
    const QString cliente = QString::fromLatin1(c);
    fb::Statement h(tx, QStringLiteral("select DOC, VALOR, SALDO from TBHISTCLIENTE where CLIENTE = :C and TIPO = 'D' "
                                       "order by SALDO, COD"));
    h.set(QStringLiteral("C"), cliente);
    h.execute();
    Decimal soma;
    QStringList erradas;
    while (h.fetch()) {
      soma += h.row().decimal(QStringLiteral("VALOR"));
      const Decimal saldo = h.row().decimal(QStringLiteral("SALDO"));
      if (saldo != soma && erradas.size() < 5)
        erradas << QStringLiteral("%1: %2 not %3").arg(h.row().text(QStringLiteral("DOC")).trimmed(), saldo.toString(),
                                                       soma.toString());
      soma = saldo;  // one wrong line is reported once, not on every line after it
    }
    if (!erradas.isEmpty())
      problemas << QStringLiteral("customer %1: history balances that miss another purchase (%2)")
                       .arg(cliente, erradas.join(QStringLiteral(", ")));
    fb::Statement q(tx, QStringLiteral("select P.TOTAL, (select coalesce(sum(CR.VALOR), 0) from TBCREDIARIO CR where "
                                       "CR.CLIENTE = :C and CR.PAGO = 'N') from pcsaldos(:C2) P"));
    q.set(QStringLiteral("C"), cliente).set(QStringLiteral("C2"), cliente);
    if (const auto r = q.first(); !r || r->at(0).decimal != r->at(1).decimal || r->at(0).decimal != soma)
      problemas << QStringLiteral("customer %1: balance %2, open installments %3, last history balance %4")
                       .arg(cliente, r ? r->at(0).decimal.toString() : QStringLiteral("?"),
                            r ? r->at(1).decimal.toString() : QStringLiteral("?"), soma.toString());
  }
  // Parked sales: closed (marked 'V', its sale recorded) or still parked (offered
  // with 'F', no sale of its code), never both; none without its items.
  cada(QStringLiteral("parked sales marked closed without their sale"),
       QStringLiteral("select A.ID, A.COD from VENDASA A where A.CANCELADA = 'V' and not exists "
                      "(select 1 from TBVENDAS V where V.COD = A.COD)"));
  cada(QStringLiteral("parked sales still offered although their sale is recorded"),
       QStringLiteral("select A.ID, A.COD from VENDASA A where A.CANCELADA = 'F' and exists "
                      "(select 1 from TBVENDAS V where V.COD = A.COD)"));
  cada(QStringLiteral("parked sales without items"),
       QStringLiteral("select A.ID, A.COD from VENDASA A where A.CANCELADA in ('F', 'V') and not exists "
                      "(select 1 from TBVENDASADET D where D.ID_VENDA_ABT = A.ID)"));
  cada(QStringLiteral("sale codes parked twice"),
       QStringLiteral("select COD, count(*) from VENDASA where CANCELADA in ('F', 'V') group by COD having count(*) > 1"));
  {
    fb::Statement a(tx, QStringLiteral("select CANCELADA, (select count(*) from TBVENDAS V where V.COD = A.COD) "
                                       "from VENDASA A where A.ID = :ID"));
    QStringList perdidas, naoFechadas;
    for (int64_t id : andamentos.guardadas) {
      a.set(QStringLiteral("ID"), id);
      const auto r = a.first();
      a.close();
      if (!r || (r->at(0).text.trimmed() != u"F" && r->at(0).text.trimmed() != u"V")) perdidas << QString::number(id);
    }
    for (int64_t id : andamentos.retomadas) {
      a.set(QStringLiteral("ID"), id);
      const auto r = a.first();
      a.close();
      if (!r || r->at(0).text.trimmed() != u"V" || r->at(1).integer != 1) naoFechadas << QString::number(id);
    }
    if (!perdidas.isEmpty()) problemas << QStringLiteral("parked sales lost: ") + perdidas.join(u',');
    if (!naoFechadas.isEmpty())
      problemas << QStringLiteral("parked sales taken back and closed, not recorded as closed: ") + naoFechadas.join(u',');
  }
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
                        "lock conflicts retried %7, register restarts %8, "
                        "parked %13 (taken back and closed %14), vouchers taken first by another register %15, "
                        "credit amounts refused %16, payments %17, %9")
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
      .arg(percentil(99, true), 0, 'f', 1)
      .arg(guardadas)
      .arg(retomadas)
      .arg(trocasDisputadas)
      .arg(crediariosRecusados)
      .arg([this] {
        QStringList p;
        for (auto i = pagamentos.cbegin(); i != pagamentos.cend(); ++i) p << i.key() + u' ' + QString::number(i.value());
        return p.join(QStringLiteral(", "));
      }());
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
  Andamentos andamentos;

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
    QFile enc(r.home + QStringLiteral("/encontros.txt"));
    if (enc.open(QIODevice::ReadOnly | QIODevice::Text))
      for (const QByteArray& l : enc.readAll().split('\n'))
        if (const QList<QByteArray> c = l.trimmed().split(' '); c.size() == 2) {
          res.trocasDisputadas += c[0].toInt();
          res.crediariosRecusados += c[1].toInt();
        }
    QFile and_(r.home + QStringLiteral("/andamento.txt"));
    if (and_.open(QIODevice::ReadOnly | QIODevice::Text))
      for (const QByteArray& l : and_.readAll().split('\n'))
        if (const QList<QByteArray> c = l.trimmed().split(' '); c.size() == 2)
          (c[0] == "retomada" ? andamentos.retomadas : andamentos.guardadas).push_back(c[1].toLongLong());
  }
  res.guardadas = int(andamentos.guardadas.size());
  res.retomadas = int(andamentos.retomadas.size());

  try {
    fb::Database db;
    db.attach(conexao, parametrosConexao(IniFile(QString())));
    res.problemas << verificarBanco(db, caixas, vendas, andamentos);
    fb::Transaction tx(db);
    fb::Statement q(tx, QStringLiteral("select trim(FORMA), count(*) from TBVENDASPAG group by 1"));
    q.execute();
    while (q.fetch()) res.pagamentos[q.row().at(0).text] = int(q.row().at(1).integer);
    tx.commit();
  } catch (const std::exception& e) {
    res.problemas << QStringLiteral("the database could not be checked: ") + QString::fromUtf8(e.what());
  }
  return res;
}

}  // namespace ventara::carga
