// The fiscal menu's printer readings: the X reading and its refusals, the Z range
// checks in the windows, every file the windows write (named with date and time,
// signed and checked by openssl with the public key), failures that leave no
// file, the payment-means report with its TB_SPED_ECF digest, and the grand-total
// control file fed by the printer.
#include "EcfContexto.h"
#include "ConfereEad.h"

#include "common/Ini.h"
#include "paf/GrandeTotal.h"
#include "paf/LeiturasEcf.h"
#include "paf/ui/FrmLeituraEcf.h"
#include "paf/ui/FrmMeiosPag.h"
#include "paf/ui/LeiturasEcf.h"
#include "store/RecordDigest.h"
#include "support/Modal.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using namespace test;
using ::testing::HasSubstr;

QString S(const char* t) { return QString::fromUtf8(t); }

TEST(EcfLeituras, LeituraXEAsRecusas) {
  struct Caso {
    const char* nome;
    bool vendendo, semImpressora;
    ecfsim::Falha falha;
    ResultadoLeituraX resultado;
    QStringList mensagens;
    int impressos;
  };
  const QString ocupado = S("Atenção|Não pode emitir LX, ECF Ocupado|");
  const Caso casos[] = {
      {"vendendo", true, false, ecfsim::Falha::Nenhuma, ResultadoLeituraX::Vendendo, {}, 0},
      {"livre", false, false, ecfsim::Falha::Nenhuma, ResultadoLeituraX::Feita, {}, 1},
      {"requer Z", false, false, ecfsim::Falha::RequerZ, ResultadoLeituraX::EcfOcupado,
       {S("Atenção|ECF estáRequer Z|Não é possílve realizar a operção"), ocupado}, 0},
      {"sem impressora", false, true, ecfsim::Falha::Nenhuma, ResultadoLeituraX::EcfOcupado,
       {S("Atenção|ECF estáNão Inicializada|Não é possílve realizar a operção"), ocupado}, 0},
  };
  for (const Caso& c : casos) {
    ContextoEcf ctx;
    ctx.emVenda = c.vendendo;
    ctx.sim.setFalha(c.falha);
    if (c.semImpressora) ctx.semImpressora();
    EXPECT_EQ(executarLeituraX(ctx), c.resultado) << c.nome;
    QStringList vistas;
    for (const auto& m : ctx.dlg.messages()) vistas << m.text();
    EXPECT_EQ(vistas, c.mensagens) << c.nome;
    EXPECT_EQ(ctx.sim.coo(), c.impressos) << c.nome;
    EXPECT_EQ(ctx.aplicacoes, c.resultado == ResultadoLeituraX::Feita ? 1 : 0) << c.nome;
  }
  // A silent printer is asked once: the operator does not wait for its
  // time-out three times over (reading, coupon test, state).
  {
    ContextoEcf mudo;
    mudo.sim.setFalha(ecfsim::Falha::Mudo);
    EXPECT_EQ(executarLeituraX(mudo), ResultadoLeituraX::EcfOcupado);
    EXPECT_EQ(mudo.canal->pedidos, 1);
    ASSERT_EQ(mudo.dlg.messages().size(), 2u);
    EXPECT_EQ(mudo.dlg.messages()[0].text(), S("Atenção|ECF estáDesconhecido|Não é possílve realizar a operção"));
    EXPECT_EQ(mudo.dlg.messages()[1].text(), ocupado);
  }
  // Through the menu's entry point, the caption follows the printer.
  ContextoEcf ctx;
  leituraX(ctx, nullptr);
  EXPECT_EQ(ctx.legenda, S("C A I X A   L I V R E"));
  EXPECT_THAT(ctx.sim.impresso().toStdString(), HasSubstr("LEITURA X"));
}

TEST(EcfLeituras, FaixaDeReducoesZ) {
  struct Caso {
    const char *ini, *fim;
    std::optional<std::pair<int, int>> faixa;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"3", "7", std::pair{3, 7}, nullptr},
      {"7", "3", std::pair{3, 7}, nullptr},
      {"5", "5", std::nullopt, "Os numeros das reduções Z não devem ser iguais"},
      {"", "3", std::nullopt, "Informe o numero da redução Z"},
      {"7", "x", std::nullopt, "Informe o numero da redução Z"},
  };
  for (const Caso& c : casos) {
    ScriptedDialogs dlg;
    const std::optional<FaixaEcf> f = checarFaixaZ(S(c.ini), S(c.fim), dlg);
    ASSERT_EQ(f.has_value(), c.faixa.has_value()) << c.ini << "-" << c.fim;
    if (f) {
      EXPECT_EQ(std::pair(f->inicial, f->final), *c.faixa);
      EXPECT_EQ(f->trocada, QByteArray(c.ini) == "7");
      EXPECT_TRUE(dlg.messages().empty());
    } else {
      ASSERT_EQ(dlg.messages().size(), 1u);
      EXPECT_EQ(dlg.last()->linha1, S(c.mensagem));
    }
  }
}

TEST(EcfLeituras, JanelaLmfcPorReducaoZ) {
  ContextoEcf ctx;
  int menu = 0;
  FrmRelMemoFiscal w(ctx, [&menu] { ++menu; });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), S("Relatório de Memória Fiscal"));
  EXPECT_EQ(w.abas()->tabText(1), S("Por redução Z"));
  EXPECT_EQ(w.dataInicial()->date(), QDate(2012, 2, 1));
  EXPECT_EQ(w.dataFinal()->date(), QDate(2012, 2, 3));
  w.abas()->setCurrentIndex(1);

  // Swapped: printed as 3 to 7, both fields show it. By keyboard alone.
  ASSERT_EQ(QApplication::focusWidget(), w.numeroInicial());
  QTest::keyClicks(w.numeroInicial(), S("7"));
  QTest::keyClick(w.numeroInicial(), Qt::Key_Return);
  QTest::keyClicks(w.numeroFinal(), S("3"));
  QTest::keyClick(w.numeroFinal(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), w.botaoNumero(0));
  QTest::keyClick(w.botaoNumero(0), Qt::Key_Space);
  EXPECT_EQ(w.numeroInicial()->text(), S("3"));
  EXPECT_EQ(w.numeroFinal()->text(), S("7"));
  EXPECT_THAT(ctx.sim.impresso().toStdString(), HasSubstr("CRZ: 0003 A 0007"));
  EXPECT_EQ(w.focusWidget(), w.botaoNumero(0));
  const int coo = ctx.sim.coo();

  // Equal: refused, nothing printed.
  w.numeroInicial()->setText(S("5"));
  w.numeroFinal()->setText(S("5"));
  w.botaoNumero(0)->click();
  EXPECT_EQ(ctx.dlg.last()->linha1, S("Os numeros das reduções Z não devem ser iguais"));
  // Not a number: the focus goes to the initial field.
  w.numeroInicial()->setText(S("a"));
  w.botaoNumero(0)->click();
  EXPECT_EQ(ctx.dlg.last()->linha1, S("Informe o numero da redução Z"));
  EXPECT_EQ(w.focusWidget(), w.numeroInicial());
  EXPECT_EQ(ctx.sim.coo(), coo);

  QTest::keyClick(&w, Qt::Key_F5);
  EXPECT_EQ(menu, 1);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

TEST(EcfLeituras, NomeDoArquivoComDataEHora) {
  EXPECT_EQ(nomeArquivoEcf(S(kPrefixoLmfs), QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))),
            S("PAF_LMFS_20120203090507.txt"));
}

enum class Janela { Lmfc, Lmfs, Espelho, Mfd };

std::unique_ptr<FrmLeituraEcf> abrir(Janela j, ContextoEcf& ctx) {
  switch (j) {
    case Janela::Lmfc: return std::make_unique<FrmRelMemoFiscal>(ctx);
    case Janela::Lmfs: return std::make_unique<FrmRelMemoFiscalS>(ctx);
    case Janela::Espelho: return std::make_unique<FrmEspelhoMDF>(ctx);
    case Janela::Mfd: return std::make_unique<FrmRelMDF>(ctx);
  }
  return nullptr;
}

TEST(EcfLeituras, CadaArquivoGeradoEAssinado) {
  struct Caso {
    const char* nome;
    Janela janela;
    bool porNumero;
    int botao;
    bool cotepe;
    const char* arquivo;
    // The message; "@" stands for the full path, "#" for the file name.
    const char *l1, *l2, *l3;
    const char* primeiraLinha;
    bool espera;
  };
  const Caso casos[] = {
      {"LMFC datas", Janela::Lmfc, false, 1, false, "PAF_LMFC_20120203090507.txt", "Arquivo gerado com sucesso!", "#",
       "Gerado e Assinado", "VENTARA COMERCIO LTDA", false},
      {"LMFC datas 17/04", Janela::Lmfc, false, 1, true, "PAF_LMFC_20120203090507.txt",
       "Arquivo gerado com sucesso!", "#", "Gerado e Assinado", "E01", false},
      {"LMFC Z", Janela::Lmfc, true, 1, false, "LMF0101.TXT", "Arquivo gerado com sucesso em:", " \"@\"", "",
       "VENTARA COMERCIO LTDA", false},
      {"LMFS datas", Janela::Lmfs, false, 1, false, "PAF_LMFS_20120203090507.txt", "Sucesso!", "@",
       "Arquivo gerado e assinado", "VENTARA COMERCIO LTDA", true},
      {"LMFS Z", Janela::Lmfs, true, 1, false, "PAF_LMFS_20120203090507.txt", "Sucesso!", "Arquivo gerado e assinado",
       "@", "VENTARA COMERCIO LTDA", true},
      {"espelho datas", Janela::Espelho, false, 0, false, "PAF_ESPMDF_20120203090507.txt", "Sucesso!", "@",
       "Arquivo gerado e assinado", "VENTARA COMERCIO LTDA", true},
      {"espelho COO", Janela::Espelho, true, 0, false, "PAF_ESPMDF_20120203090507.txt", "Sucesso!", "@",
       "Arquivo gerado e assinado", "VENTARA COMERCIO LTDA", true},
      {"MFD datas", Janela::Mfd, false, 0, false, "PAF_ARQMDF_20120203090507.txt", "Sucesso!", "@",
       "Arquivo gerado e assinado", "E01", true},
      {"MFD COO", Janela::Mfd, true, 0, false, "PAF_ARQMDF_20120203090507.txt", "Sucesso!", "@",
       "Arquivo gerado e assinado", "E01", true},
  };
  for (const Caso& c : casos) {
    ContextoEcf ctx;
    ctx.sim.reducaoZ(QDateTime(QDate(2012, 2, 1), QTime(22, 0)), Decimal::fromInt(150));
    ctx.sim.reducaoZ(QDateTime(QDate(2012, 2, 2), QTime(22, 0)), Decimal::fromInt(80));
    std::unique_ptr<FrmLeituraEcf> w = abrir(c.janela, ctx);
    w->show();
    if (c.cotepe) static_cast<FrmRelMemoFiscal*>(w.get())->formatoCotepe()->setChecked(true);
    if (c.porNumero) {
      w->abas()->setCurrentIndex(1);
      w->numeroInicial()->setText(S("1"));
      w->numeroFinal()->setText(S("4"));
    }
    QPushButton* b = c.porNumero ? w->botaoNumero(c.botao) : w->botaoData(c.botao);
    b->click();
    const QString caminho = QDir(ctx.pasta.path()).filePath(S(c.arquivo));
    ASSERT_EQ(w->ultimoArquivo(), caminho) << c.nome << ": " << ctx.dlg.last()->text().toStdString();
    EXPECT_EQ(ctx.arquivos(), QStringList{S(c.arquivo)}) << c.nome;
    auto linha = [&](const char* t) { return S(t).replace(S("@"), caminho).replace(S("#"), S(c.arquivo)); };
    EXPECT_EQ(ctx.dlg.last()->text(), linha(c.l1) + u'|' + linha(c.l2) + u'|' + linha(c.l3)) << c.nome;
    EXPECT_EQ(ctx.dlg.waitEvents().size(), c.espera ? 2 : 0) << c.nome;
    const QStringList linhas = linhasArquivo(caminho);
    EXPECT_TRUE(linhas.first().startsWith(S(c.primeiraLinha))) << c.nome << ": " << linhas.first().toStdString();
    EXPECT_TRUE(linhas.last().startsWith(S("EAD"))) << c.nome;
    EXPECT_EQ(verificarComOpenssl(caminho, chavesDeTeste().publica), S("Verified OK")) << c.nome;
    EXPECT_EQ(w->focusWidget(), b) << c.nome;
  }
}

TEST(EcfLeituras, FalhaNaoDeixaArquivo) {
  {  // No printer configured: its refusal is the one message.
    ContextoEcf ctx;
    ctx.semImpressora();
    FrmRelMemoFiscal w(ctx);
    w.botaoData(1)->click();
    EXPECT_TRUE(w.ultimoArquivo().isEmpty());
    EXPECT_TRUE(ctx.arquivos().isEmpty());
    ASSERT_EQ(ctx.dlg.messages().size(), 1u);
    EXPECT_EQ(ctx.dlg.last()->linha1, S("Impressora fiscal não configurada"));
  }
  {  // No key: the printer is not even asked.
    ContextoEcf ctx;
    ctx.chave = ctx.pasta.filePath(S("nao-existe.pem"));
    FrmEspelhoMDF w(ctx);
    w.botaoData(0)->click();
    EXPECT_TRUE(ctx.arquivos().isEmpty());
    EXPECT_EQ(ctx.dlg.last()->linha1, S("Arquivo não assinado"));
    EXPECT_EQ(ctx.canal->pedidos, 0);
  }
  {  // A silent printer: the waiting window closes, one message, no file.
    ContextoEcf ctx;
    ctx.sim.setFalha(ecfsim::Falha::Mudo);
    FrmRelMemoFiscalS w(ctx);
    w.botaoData(1)->click();
    EXPECT_TRUE(ctx.arquivos().isEmpty());
    EXPECT_FALSE(ctx.dlg.waitOpen());
    ASSERT_EQ(ctx.dlg.messages().size(), 1u);
    EXPECT_THAT(ctx.dlg.last()->linha1.toStdString(), HasSubstr("não respondeu"));
  }
  {  // A COO that is not a number.
    ContextoEcf ctx;
    FrmRelMDF w(ctx);
    w.numeroInicial()->setText(S("1a"));
    w.numeroFinal()->setText(S("9"));
    w.botaoNumero(0)->click();
    EXPECT_TRUE(ctx.arquivos().isEmpty());
    EXPECT_EQ(ctx.dlg.last()->linha1, S("'1a' não é um número inteiro válido"));
    EXPECT_EQ(ctx.canal->pedidos, 0);
  }
}

void pagamento(fb::Database& db, const char* forma, const QDate& d, Decimal v) {
  fb::Transaction tx(db);
  fb::Statement q(tx, S("insert into TBVENDASPAG (FORMA, DATA, VALOR) values (:F, :D, :V)"));
  q.set(S("F"), S(forma)).set(S("D"), d).set(S("V"), v);
  q.execute();
  tx.commit();
}

fb::Row linhaSpedEcf(fb::Database& db) {
  fb::Transaction tx(db);
  fb::Statement q(tx, S("select * from TB_SPED_ECF where ID = 1"));
  fb::Row r = *q.first();
  tx.commit();
  return r;
}

TEST(EcfLeituras, MeiosDePagamentoImpressosEDigestoDoEcf) {
  ContextoEcf ctx;
  pagamento(*ctx.db, "DINHEIRO", QDate(2012, 2, 1), Decimal::fromScaled(1000, 2));
  pagamento(*ctx.db, "DINHEIRO", QDate(2012, 2, 1), Decimal::fromScaled(550, 2));
  pagamento(*ctx.db, "CARTAO", QDate(2012, 2, 2), Decimal::fromScaled(2000, 2));
  pagamento(*ctx.db, "DINHEIRO", QDate(2012, 1, 31), Decimal::fromInt(99));
  {
    fb::Transaction tx(*ctx.db);
    tx.executeImmediate(S("insert into TB_SPED_ECF (ID, ECF_MODELO, ECF_NFAB, ECF_CX, COD_MODELO, SH_NOME) "
                          "values (1, 'ECF SIMULADO', 'SIM0000000000000001', '001', '2D', 'VENTARA')"));
    tx.commit();
  }
  FrmMeiosPag w(ctx);
  EXPECT_EQ(w.windowTitle(), S("Ventara - Meios de Pagamentos"));

  // The printer refuses: TB_SPED_ECF stays as it was.
  ctx.sim.setFalha(ecfsim::Falha::Erro);
  w.relatorio()->click();
  EXPECT_THAT(ctx.dlg.last()->linha1.toStdString(), HasSubstr("falha mecânica"));
  EXPECT_TRUE(linhaSpedEcf(*ctx.db).isNull(S("DT_ESTOQUE")));

  ctx.sim.setFalha(ecfsim::Falha::Nenhuma);
  ctx.dlg.clear();
  w.relatorio()->click();
  EXPECT_TRUE(ctx.dlg.messages().empty()) << ctx.dlg.last()->text().toStdString();
  const std::string impresso = ctx.sim.impresso().toStdString();
  EXPECT_THAT(impresso, HasSubstr("PERIODO DE 01/02/2012 A 03/02/2012"));
  EXPECT_THAT(impresso, HasSubstr("01/02/2012 DINHEIRO"));
  EXPECT_THAT(impresso, HasSubstr("15,50"));
  EXPECT_THAT(impresso, HasSubstr("02/02/2012 CARTAO"));
  EXPECT_THAT(impresso, ::testing::Not(HasSubstr("99,00")));
  const fb::Row ecf = linhaSpedEcf(*ctx.db);
  EXPECT_EQ(ecf.timestamp(S("DT_ESTOQUE")), ctx.relogio.now());
  EXPECT_EQ(ecf.text(S("MD5")), md5Digest(ConcatenarCampos(ecf, colunasDigestoSpedEcf())));

  // No server: the message, nothing printed.
  ctx.comServidor = false;
  const int coo = ctx.sim.coo();
  w.relatorio()->click();
  EXPECT_EQ(ctx.dlg.last()->text(), S("Função requer conexão ao servidor|O Servidor está indisponível no momento|"
                                      "Verifique suas configurações de rede e tente novamente"));
  EXPECT_EQ(ctx.sim.coo(), coo);
}

TEST(EcfLeituras, JanelaLmfcSoForaDaVendaEAplicaALegenda) {
  ContextoEcf ctx;
  ctx.emVenda = true;
  exibirRelMemoFiscal(ctx, {}, nullptr);  // would block if it opened
  EXPECT_EQ(ctx.aplicacoes, 0);
  ctx.emVenda = false;
  ctx.sim.setFalha(ecfsim::Falha::RequerZ);
  quandoModal([](QWidget* j) { tecla(j, Qt::Key_Escape); });
  exibirRelMemoFiscal(ctx, {}, nullptr);
  EXPECT_EQ(ctx.aplicacoes, 1);
  EXPECT_EQ(ctx.legenda, S("ECF BLOQUEADA - REQUER Z"));
}

TEST(EcfLeituras, GrandeTotalDaImpressoraNoArquivoDeControle) {
  ContextoEcf ctx;
  const QString ini = ctx.pasta.filePath(S("ECF.INI"));
  ctx.sim.reducaoZ(QDateTime(QDate(2012, 2, 1), QTime(22, 0)), Decimal::fromScaled(12345, 1));
  ASSERT_TRUE(AtualizaGT(ini, S("GTEC"), *ctx.ecf, ctx.dlg));
  EXPECT_EQ(IniFile(ini).readString(S("ECF"), S("GT"), {}), Criptografia(S("12345"), S("GTEC")));

  ctx.sim.setFalha(ecfsim::Falha::Mudo);
  EXPECT_FALSE(AtualizaGT(ini, S("GTEC"), *ctx.ecf, ctx.dlg));
  EXPECT_EQ(ctx.dlg.last()->linha1, S("Erro ao Atualizar o GT!"));
  EXPECT_EQ(IniFile(ini).readString(S("ECF"), S("GT"), {}), Criptografia(S("12345"), S("GTEC")));
}

}  // namespace
}  // namespace ventara
