// The after-sale rules on a real database: which sales the cancellation and reprint
// lists show, the NFC-e cancellation through the state (a scripted one), what a
// cancellation writes and flags, the reprint choices, and the two small commands.
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/posvenda/CancelamentoVenda.h"
#include "fiscal/posvenda/Reimpressao.h"
#include "fiscal/posvenda/ui/FrmVendasHoje.h"
#include "fiscal/posvenda/ui/FrmVendasReimprimir.h"
#include "store/firebird/Firebird.h"
#include "support/CanceladorNFCeFalso.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ventara::test {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

const QString kChaveNota = s("23240311222333000181650010000001231000001234");

class PosVenda : public ::testing::Test {
 protected:
  void SetUp() override {
    db = freshDatabase();
    QDir().mkpath(paths.vendasDir());
    exec(s("insert into TBCLIENTES (COD, NOME) values ('00000007', 'MARIA DAS DORES')"));
  }

  void exec(const QString& sql) {
    fb::Transaction tx(*db);
    fb::Statement(tx, sql).execute();
    tx.commit();
  }
  // A sale row as the closing leaves it.
  void venda(const QString& cod, const QDate& data, const QTime& hora, const QString& modelo,
             const QString& xmlPath = {}, const QString& cancelada = s("N")) {
    fb::Transaction tx(*db);
    fb::Statement st(tx, s("insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, DESCONTO, VALORLIQUIDO, "
                           "CANCELADA, MODELO, XML_PATH, CHAVE_DOC) values (:COD, :DATA, :HORA, '00000007', 12.5, "
                           "0.5, 12, :C, :M, :P, :K)"));
    st.set(s("COD"), cod).set(s("DATA"), data).set(s("HORA"), hora).set(s("C"), cancelada).set(s("M"), modelo);
    st.set(s("P"), xmlPath).set(s("K"), modelo == u"60" ? kChaveNota : QString());
    st.execute();
    tx.commit();
  }
  QString nota(bool comProtocolo = true) {
    const QString arquivo = QDir(paths.vendasDir()).filePath(kChaveNota + s("-nfe.xml"));
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<nfeProc><NFe><infNFe Id=\"NFe" + kChaveNota.toUtf8() + "\"><ide><mod>65</mod></ide></infNFe></NFe>");
    if (comProtocolo) f.write("<protNFe><infProt><nProt>123240000001111</nProt></infProt></protNFe>");
    f.write("</nfeProc>");
    return arquivo;
  }
  std::optional<fb::Row> linha(const QString& cod) {
    fb::Transaction tx(*db);
    fb::Statement q(tx, s("select * from TBVENDAS where COD = :C"));
    q.set(s("C"), cod);
    auto r = q.first();
    tx.commit();
    return r;
  }
  QStringList cods(const std::vector<VendaListada>& v) {
    QStringList r;
    for (const VendaListada& x : v) r << x.cod;
    return r;
  }
  AmbienteCancelamento ambiente() {
    AmbienteCancelamento a(*db, paths, clock, dialogs);
    a.nfce = &estado;
    return a;
  }

  QTemporaryDir home;
  Paths paths{home.path()};
  std::unique_ptr<fb::Database> db;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))};
  ScriptedDialogs dialogs;
  CanceladorNFCeFalso estado;
};

TEST_F(PosVenda, CancellationListShowsTodaysLastThirtyMinutesNewestFirst) {
  const QDate hoje(2024, 3, 5);
  venda(s("V29"), hoje, QTime(9, 31, 0), s("59"));
  venda(s("V05"), hoje, QTime(9, 55, 0), s("60"));
  venda(s("V31"), hoje, QTime(9, 29, 0), s("59"));           // 31 minutes ago
  venda(s("VCANC"), hoje, QTime(9, 50, 0), s("59"), {}, s("S"));
  venda(s("VONTEM"), hoje.addDays(-1), QTime(9, 59, 0), s("59"));
  venda(s("VSEMDOC"), hoje, QTime(9, 40, 0), QString());   // every model is listed
  CancelamentoVenda c(ambiente());
  const auto lista = c.listar();
  EXPECT_EQ(cods(lista), (QStringList{s("V05"), s("VSEMDOC"), s("V29")}));
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista[0].cliente, s("MARIA DAS DORES"));
  EXPECT_EQ(lista[0].valorLiquido, Decimal::fromInt(12));

  // Just after midnight the window does not wrap into the night before's times.
  clock.setNow(QDateTime(hoje, QTime(0, 10, 0)));
  venda(s("V0005"), hoje, QTime(0, 5, 0), s("59"));
  EXPECT_TRUE(cods(c.listar()).contains(s("V0005")));
}

TEST_F(PosVenda, NFCeCancellationRegisteredByTheStateIsRecordedLikeACFe) {
  venda(s("N1"), QDate(2024, 3, 5), QTime(9, 45, 0), s("60"), nota());
  exec(s("insert into TBCREDIARIO (COD, CLIENTE, NUMERODOC, VALOR, PAGO) values ('P1', '00000007', 'N1', 6, 'N')"));
  exec(s("insert into TBCREDIARIO (COD, CLIENTE, NUMERODOC, VALOR, PAGO) values ('P2', '00000007', 'N1', 6, 'N')"));
  exec(s("insert into TBCREDIARIO (COD, CLIENTE, NUMERODOC, VALOR, PAGO) values ('P3', '00000007', 'OUTRA', 6, 'N')"));
  estado.resposta = CanceladorNFCeFalso::registrado();
  CancelamentoVenda c(ambiente());
  const auto lista = c.listar();
  ASSERT_EQ(lista.size(), 1u);
  ASSERT_EQ(c.cancelar(lista[0], s("  Cliente desistiu da compra  ")), CancelamentoVenda::Resultado::Cancelada)
      << c.mensagem().toStdString();

  ASSERT_EQ(estado.pedidos.size(), 1u);
  EXPECT_EQ(estado.pedidos[0].chave, kChaveNota);
  EXPECT_EQ(estado.pedidos[0].protocolo, s("123240000001111"));
  EXPECT_EQ(estado.pedidos[0].justificativa, s("Cliente desistiu da compra"));
  EXPECT_EQ(estado.pedidos[0].quando, clock.now());

  const auto r = linha(s("N1"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(s("CANCELADA")).trimmed(), s("S"));
  EXPECT_EQ(r->text(s("CHAVE_CANCEL")).trimmed(), s("123240000004321"));
  EXPECT_EQ(r->date(s("DT_CANCELA")), QDate(2024, 3, 5));
  EXPECT_EQ(r->time(s("HR_CANCELA")), QTime(10, 0, 0));
  EXPECT_TRUE(r->text(s("XML_CANCEL")).contains(s("<cStat>135</cStat>")));
  const QString arquivo = r->text(s("XML_C_PATH")).trimmed();
  EXPECT_EQ(QFileInfo(arquivo).absolutePath(), QDir(paths.vendasDir()).absolutePath());
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), estado.resposta.xml);
  EXPECT_FALSE(QFileInfo::exists(arquivoCancelamentoEmCurso(paths)));
  EXPECT_TRUE(c.listar().empty());

  // Only the sale's installments are flagged for the back office.
  fb::Transaction tx(*db);
  fb::Statement q(tx, s("select PARCELA, VENDA from TBPARCELAS_VENDA_CANCELADA order by PARCELA"));
  QStringList flag;
  for (const fb::Row& p : q.all()) flag << p.text(s("PARCELA")).trimmed() + u'/' + p.text(s("VENDA")).trimmed();
  EXPECT_EQ(flag, (QStringList{s("P1/N1"), s("P2/N1")}));
}

TEST_F(PosVenda, NFCeCancellationRefusedChangesNothing) {
  struct Caso {
    const char* nome;
    QTime hora;
    const char* justificativa;
    bool comCancelador, comProtocolo;
    RespostaCancelamentoNFCe resposta;
    const char* mensagem;
    bool perguntouAoEstado;
  };
  const QString boa = s("Cliente desistiu da compra");
  const Caso casos[] = {
      {"justification too short", QTime(9, 45), "Desistiu", true, true, {}, "de 15 a 255 caracteres", false},
      {"justification too long", QTime(9, 45), nullptr, true, true, {}, "de 15 a 255 caracteres", false},
      {"past the state's time limit", QTime(9, 29, 59), "Cliente desistiu da compra", true, true, {},
       "Prazo de cancelamento da NFC-e esgotado (30 minutos)", false},
      {"no cancellation on this terminal", QTime(9, 45), "Cliente desistiu da compra", false, true, {},
       "Cancelamento de NFC-e indisponível neste terminal", false},
      {"note without protocol", QTime(9, 45), "Cliente desistiu da compra", true, false, {}, "não tem protocolo", false},
      {"state refuses", QTime(9, 45), "Cliente desistiu da compra", true, true,
       CanceladorNFCeFalso::recusado(s("501"), s("Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao")),
       "501 - Rejeicao: Prazo de cancelamento superior", true},
  };
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString cod = s("N") + QString::number(++n);
    venda(cod, QDate(2024, 3, 5), caso.hora, s("60"), nota(caso.comProtocolo));
    estado.pedidos.clear();
    estado.resposta = caso.resposta;
    AmbienteCancelamento a = ambiente();
    if (!caso.comCancelador) a.nfce = nullptr;
    CancelamentoVenda c(std::move(a));
    VendaListada v;
    v.cod = cod;
    v.data = QDate(2024, 3, 5);
    v.hora = caso.hora;
    v.modelo = s("60");
    v.xmlPath = QDir(paths.vendasDir()).filePath(kChaveNota + s("-nfe.xml"));
    const QString just = caso.justificativa ? s(caso.justificativa) : QString(256, u'x');
    EXPECT_NE(c.cancelar(v, just), CancelamentoVenda::Resultado::Cancelada);
    EXPECT_TRUE(c.mensagem().contains(s(caso.mensagem))) << c.mensagem().toStdString();
    EXPECT_EQ(estado.pedidos.size(), caso.perguntouAoEstado ? 1u : 0u);
    const auto r = linha(cod);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(s("CANCELADA")).trimmed(), s("N"));
    EXPECT_TRUE(r->isNull(s("DT_CANCELA")));
    EXPECT_FALSE(QFileInfo::exists(arquivoCancelamentoEmCurso(paths)));
  }
}

TEST_F(PosVenda, CancellationWindowAsksTheJustificationOfAnNFCe) {
  venda(s("N1"), QDate(2024, 3, 5), QTime(9, 45, 0), s("60"), nota());
  estado.resposta = CanceladorNFCeFalso::registrado();
  CancelamentoVenda c(ambiente());
  FrmVendasHoje janela(c, *db, dialogs);
  EXPECT_EQ(janela.windowTitle(), s("Dorvali - Lista de Vendas em prazo de cancelamento"));
  ASSERT_EQ(janela.grade()->rowCount(), 1);
  EXPECT_EQ(janela.grade()->item(0, 2)->text(), s("MARIA DAS DORES"));
  EXPECT_EQ(janela.grade()->item(0, 5)->text(), s("12,00"));

  // Too short: said, nothing sent; given up: nothing sent.
  dialogs.answerInput(s("DESISTIU"));
  janela.cancelarVenda();
  EXPECT_TRUE(dialogs.last() && dialogs.last()->linha1.contains(s("de 15 a 255 caracteres")));
  dialogs.cancelInput();
  janela.cancelarVenda();
  EXPECT_TRUE(estado.pedidos.empty());
  EXPECT_TRUE(dialogs.waitEvents().isEmpty());

  dialogs.answerInput(s("CLIENTE DESISTIU DA COMPRA"));
  janela.cancelarVenda();
  ASSERT_EQ(estado.pedidos.size(), 1u);
  EXPECT_EQ(estado.pedidos[0].justificativa, s("CLIENTE DESISTIU DA COMPRA"));
  EXPECT_EQ(dialogs.last()->linha1, s("Venda cancelada"));
  EXPECT_FALSE(dialogs.waitOpen());
  EXPECT_EQ(janela.grade()->rowCount(), 0);
}

TEST_F(PosVenda, ReprintListByDateAndWhatReprintDoes) {
  const QDate hoje(2024, 3, 5);
  const QString cfe = QDir(paths.vendasDir()).filePath(s("ADcfe.xml"));
  QFile(cfe).open(QIODevice::WriteOnly);
  venda(s("C1"), hoje, QTime(8, 0), s("59"), cfe);
  venda(s("N1"), hoje, QTime(9, 0), s("60"), nota());
  venda(s("C0"), hoje.addDays(-1), QTime(18, 0), s("59"), cfe);
  venda(s("CX"), hoje, QTime(9, 30), s("59"), cfe, s("S"));           // cancelled
  venda(s("SEM"), hoje, QTime(9, 40), QString());                      // no document
  venda(s("FALTA"), hoje, QTime(7, 0), s("59"), s("/nao/existe.xml"));

  QStringList impressos;
  ReimpressaoVendas r(
      *db, [&](const QString& a, QString*) { impressos << s("59:") + a; return true; },
      [&](const QString& a, QString*) { impressos << s("60:") + a; return true; });
  EXPECT_EQ(cods(r.listar(hoje)), (QStringList{s("N1"), s("C1"), s("FALTA")}));
  EXPECT_EQ(cods(r.listar(hoje.addDays(-1))), (QStringList{s("N1"), s("C1"), s("FALTA"), s("C0")}));

  FrmVendasReimprimir janela(r, hoje, *db, dialogs);
  EXPECT_EQ(janela.windowTitle(), s("Dorvali - Reimpressão de vendas"));
  ASSERT_EQ(janela.grade()->rowCount(), 3);
  // The first row is the selected one; the second record is pale yellow.
  EXPECT_EQ(janela.grade()->item(1, 0)->background().color(), JanelaVendas::corPar());
  EXPECT_NE(janela.grade()->item(0, 0)->background().color(), JanelaVendas::corPar());

  janela.reimprimirCupom();  // N1: the NFC-e of the selected row only
  janela.grade()->setCurrentCell(1, 0);
  janela.reimprimirCupom();  // C1
  EXPECT_EQ(impressos, (QStringList{s("60:") + nota(), s("59:") + cfe}));
  janela.grade()->setCurrentCell(2, 0);
  janela.reimprimirCupom();
  EXPECT_EQ(dialogs.last()->linha1, s("Não foi possível encontrar o XML do cupom"));

  // Tomorrow: empty, and nothing to print.
  janela.data()->setDate(hoje.addDays(1));
  QTest::keyClick(janela.data(), Qt::Key_Return);
  EXPECT_EQ(janela.grade()->rowCount(), 0);
  janela.reimprimirCupom();
  EXPECT_EQ(dialogs.last()->linha1, s("Não existe venda a ser impressa"));

  // A printer error is said the same way.
  ReimpressaoVendas falha(*db, [](const QString&, QString*) -> bool { throw std::runtime_error("porta"); },
                          [](const QString&, QString*) { return false; });
  const auto lista = falha.listar(hoje);
  EXPECT_EQ(falha.reimprimir(&lista[0]), s("Não existe venda a ser impressa"));
  EXPECT_EQ(falha.reimprimir(&lista[1]), s("Não existe venda a ser impressa"));
  EXPECT_EQ(impressos.size(), 2);
}

TEST_F(PosVenda, SessionAdjustAndXmlSender) {
  IniFile ini(paths.fiscalIni());
  ini.writeString(s("MFE"), s("Sesvenda"), s("100123"));
  ASSERT_TRUE(ini.save());
  IniFile lido(paths.fiscalIni());
  SessaoCFe sessao(lido, s("1"));
  ASSERT_EQ(sessao.sessaoVenda(), 100123);
  EXPECT_EQ(AjustarSessaoVenda(sessao), s("Concluído"));
  EXPECT_EQ(IniFile(paths.fiscalIni()).readString(s("MFE"), s("Sesvenda"), {}), s("0"));

  EXPECT_EQ(localizarEnvioXmls(QString(), paths).mensagem, s("O Envio de XMLS não está configurado"));
  EXPECT_EQ(localizarEnvioXmls(home.filePath(s("nao.exe")), paths).mensagem, s("Envio de XMLS não encontrado"));
  QFile(home.filePath(s("envio.sh"))).open(QIODevice::WriteOnly);
  const EnvioXmls e = localizarEnvioXmls(home.filePath(s("envio.sh")), paths);
  EXPECT_EQ(e.programa, home.filePath(s("envio.sh")));
  EXPECT_TRUE(e.mensagem.isEmpty());
}

}  // namespace
}  // namespace ventara::test
