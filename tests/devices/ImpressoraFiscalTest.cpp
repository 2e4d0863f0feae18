// The fiscal printer: state names and the main window's caption, the driver
// against the simulated printer in-process (faults, values, files, state kept in
// its folder), the printer of the settings, and a reading end to end over a
// pseudo-terminal served by tools/ecfsim.
#include "Simulador.h"

#include "SimuladorEcf.h"
#include "common/Ini.h"
#include "devices/ImpressoraFiscalProtocolo.h"
#include "devices/ProtocoloEcf.h"
#include "support/ScriptedDialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <QTimer>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using ecfsim::CanalSimulador;
using ecfsim::Falha;
using ecfsim::SimuladorEcf;
using ::testing::HasSubstr;

QString erroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErroImpressoraFiscal& e) {
    return e.mensagem();
  }
  return QStringLiteral("<sem erro>");
}

TEST(ImpressoraFiscal, NomeELegendaDeCadaEstado) {
  struct Caso {
    int codigo;
    const char* nome;
    const char* legenda;
  };
  const Caso casos[] = {
      {0, "Não Inicializada", "ECF BLOQUEADA - NÃO INICIALIZADA"},
      {1, "Desconhecido", "ECF BLOQUEADA - DESCONHECIDO"},
      {2, "Livre", "C A I X A   L I V R E"},
      {3, "Venda", "ECF BLOQUEADA - VENDA"},
      {4, "Pagamento", "ECF BLOQUEADA - PAGAMENTO"},
      {5, "Relatório", "ECF BLOQUEADA - RELATÓRIO"},
      {6, "Bloqueada", "ECF BLOQUEADA - BLOQUEADA"},
      {7, "Requer Z", "ECF BLOQUEADA - REQUER Z"},
      {8, "Requer X", "ECF BLOQUEADA - REQUER X"},
      {9, "Nao Fiscal", "ECF BLOQUEADA - NAO FISCAL"},
  };
  for (const Caso& c : casos) {
    const EstadoEcf e = estadoEcfDeCodigo(c.codigo);
    EXPECT_EQ(nomeEstadoEcf(e), QString::fromUtf8(c.nome)) << c.codigo;
    EXPECT_EQ(legendaEstadoEcf(e), QString::fromUtf8(c.legenda)) << c.codigo;
  }
  EXPECT_EQ(estadoEcfDeCodigo(10), EstadoEcf::Desconhecido);
  EXPECT_EQ(estadoEcfDeCodigo(-1), EstadoEcf::Desconhecido);
}

TEST(ImpressoraFiscal, LinhaDoProtocoloGuardaSeparadoresEQuebras) {
  const QStringList campos{QStringLiteral("RG"), QStringLiteral("a|b"), QStringLiteral("c\\d"),
                           QStringLiteral("linha 1\nlinha 2\r"), QString()};
  const QByteArray linha = ecf::montarLinha(campos);
  EXPECT_FALSE(linha.contains('\n'));
  EXPECT_EQ(ecf::lerLinha(linha), campos);
}

TEST(ImpressoraFiscal, TextoDeEsperaPeloTempo) {
  const TextosEsperaEcf t;  // 7 s before any text
  struct Caso {
    qint64 desde, restantes;
    bool trabalhando;
    const char* texto;
  };
  const Caso casos[] = {
      {6999, 3001, false, ""},
      {6999, 3001, true, ""},
      {7000, 3000, false, "Aguardando a resposta da Impressora: 3 segundos"},
      {8500, 1500, false, "Aguardando a resposta da Impressora: 2 segundos"},
      {10000, 0, false, "Aguardando a resposta da Impressora: 0 segundos"},
      {7000, 9000, true, "Impressora está trabalhando"},
      {60000, 9000, true, "Impressora está trabalhando"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(textoEsperaEcf(t, c.desde, c.restantes, c.trabalhando), QString::fromUtf8(c.texto)) << c.desde;
}

struct Bancada {
  QTemporaryDir dir;
  SimuladorEcf sim{dir.path()};
  CanalSimulador* canal = nullptr;
  std::unique_ptr<ImpressoraFiscalProtocolo> ecf;
  Bancada() {
    auto c = std::make_unique<CanalSimulador>(sim);
    canal = c.get();
    ecf = std::make_unique<ImpressoraFiscalProtocolo>(std::move(c));
  }
};

TEST(ImpressoraFiscal, FalhasDoSimuladorChegamComoErroClaro) {
  struct Caso {
    Falha falha;
    EstadoEcf estado;
    const char* erroLx;
  };
  const Caso casos[] = {
      {Falha::Ocupada, EstadoEcf::Livre, "Impressora ocupada"},
      {Falha::RequerZ, EstadoEcf::RequerZ, "ECF em estado Requer Z"},
      {Falha::Mudo, EstadoEcf::Desconhecido, "não respondeu"},
      {Falha::Erro, EstadoEcf::Desconhecido, "falha mecânica"},
  };
  for (const Caso& c : casos) {
    Bancada b;
    b.sim.setFalha(c.falha);
    EXPECT_EQ(b.ecf->Estado(), c.estado) << int(c.falha);
    EXPECT_THAT(erroDe([&] { b.ecf->LeituraX(); }).toStdString(), HasSubstr(c.erroLx)) << int(c.falha);
    EXPECT_THAT(erroDe([&] { b.ecf->TestaPodeAbrirCupom(); }).toStdString(), ::testing::Not(HasSubstr("<sem erro>")));
    EXPECT_EQ(b.sim.coo(), 0) << "nothing printed";
    // Back to normal, the same driver works again.
    b.sim.setFalha(Falha::Nenhuma);
    b.ecf->LeituraX();
    EXPECT_EQ(b.sim.coo(), 1);
  }
  // A line that is cut: the value reads fall back, the commands fail.
  Bancada b;
  b.canal->cortar = true;
  EXPECT_EQ(b.ecf->Estado(), EstadoEcf::Desconhecido);
  EXPECT_TRUE(b.ecf->DataHora().isValid());
  EXPECT_THAT(erroDe([&] { b.ecf->GrandeTotal(); }).toStdString(), HasSubstr("sem comunicação"));
}

TEST(ImpressoraFiscal, LeiturasValoresEArquivosDoSimulador) {
  Bancada b;
  b.sim.reducaoZ(QDateTime(QDate(2024, 3, 1), QTime(22, 0)), Decimal::fromScaled(100050, 2));
  b.sim.reducaoZ(QDateTime(QDate(2024, 3, 2), QTime(22, 0)), Decimal::fromScaled(23400, 2));
  EXPECT_EQ(b.ecf->GrandeTotal(), Decimal::fromScaled(123450, 2));
  b.sim.setEstado(EstadoEcf::Venda);
  EXPECT_THAT(erroDe([&] { b.ecf->LeituraX(); }).toStdString(), HasSubstr("Venda"));
  b.sim.setEstado(EstadoEcf::Livre);

  b.ecf->LeituraMemoriaFiscal(1, 2, false);
  EXPECT_THAT(b.sim.impresso().toStdString(), HasSubstr("CRZ: 0001 A 0002"));
  const QString arq = b.dir.filePath(QStringLiteral("saida/lmf.txt"));
  b.ecf->LeituraMemoriaFiscalArquivo(QDate(2024, 3, 2), QDate(2024, 3, 31), false, FormatoArquivoEcf::AtoCotepe1704,
                                     arq);
  QFile f(arq);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_TRUE(linhas[0].startsWith(QLatin1String("E01SIM0000000000000001")));
  EXPECT_TRUE(linhas[1].startsWith(QLatin1String("E12"))) << linhas[1].toStdString();
  EXPECT_TRUE(linhas[1].contains(QLatin1String("00000000023400"))) << "the day's gross sales in cents";
  EXPECT_EQ(linhas[1].mid(52, 6), QStringLiteral("000002")) << "the COO of the reduction's document";

  // The MFD file: E01, the reductions (E12) and the other documents (E16) in
  // COO order, plain ASCII, each kind of record of one width.
  const QString mfd = b.dir.filePath(QStringLiteral("saida/mfd.txt"));
  b.ecf->LeituraX();
  b.ecf->RelatorioGerencial({QStringLiteral("IDENTIFICAÇÃO")}, 0);
  b.ecf->Mfd(1, 99, FormatoArquivoEcf::AtoCotepe1704, mfd);
  QFile fm(mfd);
  ASSERT_TRUE(fm.open(QIODevice::ReadOnly));
  const QByteArray bytes = fm.readAll();
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  QStringList tipos;
  QMap<QString, qsizetype> larguras;
  for (const QString& l : QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    tipos << l.left(3);
    if (larguras.contains(l.left(3))) {
      EXPECT_EQ(l.size(), larguras[l.left(3)]) << l.toStdString();
    }
    larguras[l.left(3)] = l.size();
  }
  EXPECT_EQ(tipos, (QStringList{QStringLiteral("E01"), QStringLiteral("E12"), QStringLiteral("E12"),
                                QStringLiteral("E16"), QStringLiteral("E16"), QStringLiteral("E16")}));
  EXPECT_EQ(larguras[QStringLiteral("E01")], linhas[0].size()) << "one identification record for both files";

  b.ecf->RelatorioDavEmitidos({{QStringLiteral("0000000012"), 7, QStringLiteral("ORCAMENTO"), QDate(2024, 3, 2),
                                Decimal::fromScaled(1999, 2)}},
                              QStringLiteral("REFERENCIA:01/03/2024 A 05/03/2024"), 0);
  EXPECT_THAT(b.sim.impresso().toStdString(), HasSubstr("0000000012"));
  EXPECT_THAT(b.sim.impresso().toStdString(), HasSubstr("19,99"));
  // Reversed ranges are the printer's to refuse.
  EXPECT_THAT(erroDe([&] { b.ecf->Mfd(9, 3, FormatoArquivoEcf::Espelho, arq); }).toStdString(), HasSubstr("inválida"));

  // The state is the folder's: a restarted printer keeps its totals and counters.
  const int coo = b.sim.coo();
  SimuladorEcf outra(b.dir.path());
  EXPECT_EQ(outra.grandeTotal(), Decimal::fromScaled(123450, 2));
  EXPECT_EQ(outra.crz(), 2);
  EXPECT_EQ(outra.coo(), coo);
}

TEST(ImpressoraFiscal, ImpressoraDasConfiguracoes) {
  IniFile ini(QString{});
  std::unique_ptr<ImpressoraFiscal> nenhuma = criarImpressoraFiscal(ConfiguracaoEcf::deConfiguracao(ini));
  EXPECT_EQ(nenhuma->Estado(), EstadoEcf::NaoInicializada);
  EXPECT_EQ(nenhuma->GrandeTotal(), Decimal());
  EXPECT_EQ(erroDe([&] { nenhuma->LeituraX(); }), QStringLiteral("Impressora fiscal não configurada"));

  ini.writeString(QStringLiteral("ECF"), QStringLiteral("Modelo"), QStringLiteral("ECF-XYZ"));
  std::unique_ptr<ImpressoraFiscal> outra = criarImpressoraFiscal(ConfiguracaoEcf::deConfiguracao(ini));
  EXPECT_EQ(erroDe([&] { outra->LeituraX(); }), QStringLiteral("Modelo de impressora fiscal não suportado: ECF-XYZ"));

  ini.writeString(QStringLiteral("ECF"), QStringLiteral("Modelo"), QStringLiteral("simulador"));
  ini.writeString(QStringLiteral("ECF"), QStringLiteral("Porta"), QStringLiteral("/nao/existe/ecf"));
  std::unique_ptr<ImpressoraFiscal> sem = criarImpressoraFiscal(ConfiguracaoEcf::deConfiguracao(ini));
  EXPECT_THAT(erroDe([&] { sem->LeituraX(); }).toStdString(), HasSubstr("sem comunicação (porta /nao/existe/ecf)"));
}

TEST(ImpressoraFiscal, LeituraXPelaPortaSerialDoSimulador) {
  test::EcfSim sim;
  ASSERT_TRUE(sim.pronto());
  IniFile ini(QString{});
  ini.writeString(QStringLiteral("ECF"), QStringLiteral("Modelo"), QStringLiteral("SIMULADOR"));
  ini.writeString(QStringLiteral("ECF"), QStringLiteral("Porta"), sim.porta());
  ini.writeInteger(QStringLiteral("ECF"), QStringLiteral("TimeOut"), 1);
  std::unique_ptr<ImpressoraFiscal> ecf = criarImpressoraFiscal(ConfiguracaoEcf::deConfiguracao(ini));

  EXPECT_EQ(ecf->Estado(), EstadoEcf::Livre);
  ecf->LeituraX();
  EXPECT_THAT(sim.impresso().toStdString(), HasSubstr("LEITURA X"));
  sim.comando("z 1234,5 20240301");
  EXPECT_EQ(ecf->GrandeTotal(), Decimal::fromScaled(12345, 1));

  sim.comando("falha requerz");
  EXPECT_EQ(legendaEstadoEcf(ecf->Estado()), QStringLiteral("ECF BLOQUEADA - REQUER Z"));
  sim.comando("falha mudo");
  EXPECT_THAT(erroDe([&] { ecf->LeituraX(); }).toStdString(), HasSubstr("não respondeu em 1 segundos"));
  sim.comando("falha nenhuma");
  ecf->LeituraX();
  EXPECT_EQ(sim.impresso().count(QStringLiteral("LEITURA X")), 2);
}

// A silent printer and a printer busy with a long job, over the line: after
// TempoInicioMsg the wait window says what is going on, the window messages keep
// being handled meanwhile, and the silent printer ends in the time-out error.
TEST(ImpressoraFiscal, EsperaMostraOsTextosSemPararAJanela) {
  test::EcfSim sim;
  ASSERT_TRUE(sim.pronto());
  IniFile ini(QString{});
  const QString e = QStringLiteral("ECF");
  ini.writeString(e, QStringLiteral("Modelo"), QStringLiteral("SIMULADOR"));
  ini.writeString(e, QStringLiteral("Porta"), sim.porta());
  ini.writeInteger(e, QStringLiteral("TimeOut"), 2);
  ini.writeInteger(e, QStringLiteral("TempoInicioMsg"), 1);
  ScriptedDialogs dlg;
  std::unique_ptr<ImpressoraFiscal> ecf = criarImpressoraFiscal(ConfiguracaoEcf::deConfiguracao(ini), &dlg);
  int batidas = 0;
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
  relogio.start(100);

  // Quick answers show nothing.
  ecf->LeituraX();
  EXPECT_TRUE(dlg.waitEvents().isEmpty()) << dlg.waitEvents().join(u'|').toStdString();

  sim.comando("falha mudo");
  batidas = 0;
  // Something run by the event loop during the wait does not get the line.
  qint64 msOutro = -1;
  QString outro;
  QTimer::singleShot(300, [&] {
    QElapsedTimer t;
    t.start();
    try {
      ecf->TestaPodeAbrirCupom();
    } catch (const ErroImpressoraFiscal& x) {
      outro = x.mensagem();
    }
    msOutro = t.elapsed();
  });
  bool semResposta = false;
  QString erro;
  try {
    ecf->LeituraX();
  } catch (const ErroImpressoraFiscal& x) {
    semResposta = x.semResposta();
    erro = x.mensagem();
  }
  EXPECT_TRUE(semResposta);
  EXPECT_EQ(erro, QStringLiteral("A impressora fiscal não respondeu em 2 segundos"));
  EXPECT_EQ(dlg.waitEvents(), (QStringList{QStringLiteral("Aguardando a resposta da Impressora: 1 segundos"),
                                           QStringLiteral("<close>")}));
  EXPECT_GE(batidas, 10) << "the event loop kept running during the 2 s wait";
  EXPECT_EQ(outro, QStringLiteral("Impressora fiscal ocupada com outro comando"));
  EXPECT_GE(msOutro, 0);
  EXPECT_LT(msOutro, 1000);

  // Busy for 3 s (longer than the time-out): it says it is working, then prints.
  sim.comando("falha nenhuma");
  dlg.clear();
  sim.comando("trabalho 3");
  QElapsedTimer t;
  t.start();
  ecf->LeituraX();
  EXPECT_GE(t.elapsed(), 2500);
  EXPECT_EQ(sim.impresso().count(QStringLiteral("LEITURA X")), 2);
  EXPECT_EQ(dlg.waitEvents().first(), QStringLiteral("Impressora está trabalhando"));
  EXPECT_EQ(dlg.waitEvents().last(), QStringLiteral("<close>"));
  EXPECT_FALSE(dlg.waitEvents().contains(QStringLiteral("Aguardando a resposta da Impressora: 1 segundos")));
}

}  // namespace
}  // namespace ventara
