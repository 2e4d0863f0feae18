// The fiscal menu's file and report options through their windows and entry
// points on the small shop: the product, stock and DAV files written from the
// keyboard, the partial-stock list, the movement window's Z readings, the DAV
// report printed (or one message when the printer fails), options 10, 12 and 13,
// and the auxiliary file that gives the report number.
#include "SpedSintegraLoja.h"

#include "common/Ini.h"
#include "common/Paths.h"
#include "paf/ArquivoAuxiliar.h"
#include "paf/ui/OpcoesArquivosPaf.h"
#include "store/ErrorCapture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using namespace test;

QString S(const char* s) { return QString::fromUtf8(s); }

// A printer that records the reports; `falha` makes every command fail.
class ImpressoraGravadora final : public ImpressoraFiscal {
 public:
  QString falha;
  QList<EntradaDavEmitido> davs;
  QString tituloDavs;
  QList<std::pair<QStringList, int>> gerenciais;

  EstadoEcf Estado() override { return EstadoEcf::Livre; }
  void LeituraX() override { falhar(); }
  void TestaPodeAbrirCupom() override { falhar(); }
  Decimal GrandeTotal() override { return {}; }
  QDateTime DataHora() override { return {}; }
  void LeituraMemoriaFiscal(const QDate&, const QDate&, bool) override { falhar(); }
  void LeituraMemoriaFiscal(int, int, bool) override { falhar(); }
  void LeituraMemoriaFiscalArquivo(const QDate&, const QDate&, bool, FormatoArquivoEcf, const QString&) override {
    falhar();
  }
  void LeituraMemoriaFiscalArquivo(int, int, bool, FormatoArquivoEcf, const QString&) override { falhar(); }
  void Mfd(const QDate&, const QDate&, FormatoArquivoEcf, const QString&) override { falhar(); }
  void Mfd(int, int, FormatoArquivoEcf, const QString&) override { falhar(); }
  void RelatorioMeiosPagamento(const QList<EntradaMeioPagamento>&, const QString&, int) override { falhar(); }
  void RelatorioDavEmitidos(const QList<EntradaDavEmitido>& e, const QString& titulo, int indice) override {
    falhar();
    davs = e;
    tituloDavs = titulo + u'#' + QString::number(indice);
  }
  void RelatorioGerencial(const QStringList& linhas, int indice) override {
    falhar();
    gerenciais.append({linhas, indice});
  }

 private:
  void falhar() {
    if (!falha.isEmpty()) throw ErroImpressoraFiscal(falha);
  }
};

struct Contexto final : ContextoMenuFiscal {
  CasaDeTeste casa;
  ImpressoraGravadora ecf;
  ErrorCapture capture{QString(), casa.clock, &casa.dialogs};
  std::optional<QString> produtoEscolhido;
  QString chaveAux;

  Contexto() { casa.clock.setNow(QDateTime(kDia2, QTime(9, 5, 7))); }
  fb::Database& banco() override { return *casa.db; }
  Dialogs& dialogs() override { return casa.dialogs; }
  const Clock& clock() override { return casa.clock; }
  ErrorCapture& erros() override { return capture; }
  ImpressoraFiscal& impressora() override { return ecf; }
  bool vendendo() override { return false; }
  void aplicarEstadoImpressora() override {}
  ConfiguracaoVendasPeriodo configuracaoArquivos() override {
    ConfiguracaoVendasPeriodo c = casa.ctx.config;
    c.arquivoAuxiliar = casa.pasta.filePath(S("ax.txt"));
    c.chaveAuxiliar = chaveAux;
    return c;
  }
  std::optional<QString> pesquisarProduto(QWidget*) override { return produtoEscolhido; }
  fb::Database* servidor() override { return nullptr; }
};

template <class W>
void mostrar(W& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

TEST(ArquivosPafJanelas, ProdutosEEstoquePeloTeclado) {
  Contexto ctx;
  int menu = 0;
  {
    FrmPAFProdutos w(ctx, [&menu] { ++menu; });
    mostrar(w);
    EXPECT_EQ(w.windowTitle(), S("PAF- Tabela de Produtos"));
    ASSERT_EQ(QApplication::focusWidget(), w.btGerar());
    QTest::keyClick(w.btGerar(), Qt::Key_Space);
    ASSERT_FALSE(w.ultimoArquivo().isEmpty()) << ctx.casa.dialogs.last()->text().toStdString();
    EXPECT_TRUE(QFileInfo(w.ultimoArquivo()).fileName().startsWith(S("PAF_PRODUTOS_20240302090507")));
    EXPECT_EQ(ctx.casa.dialogs.last()->linha1, S("Sucesso!"));
    EXPECT_EQ(QApplication::focusWidget(), w.btGerar());
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(menu, 1);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  }
  {
    FrmPAFEstoques w(ctx);
    mostrar(w);
    EXPECT_EQ(w.data()->date(), kDia2);
    ctx.casa.clock.advance(1000);
    w.btEstoque()->click();
    ASSERT_FALSE(w.ultimoArquivo().isEmpty());
    EXPECT_EQ(linhasArquivo(w.ultimoArquivo()).size(), 1 + 3 + 1 + 1);  // E1, three E2, E9, EAD
    QTest::keyClick(&w, Qt::Key_F5);  // no menu given: nothing happens
    EXPECT_TRUE(w.isVisible());
  }
}

TEST(ArquivosPafJanelas, ListaDoEstoqueParcial) {
  Contexto ctx;
  FrmProdEstParcial w(ctx);
  mostrar(w);
  EXPECT_EQ(w.windowTitle(), S("Ventara - Produtos para estoque parcial"));
  EXPECT_EQ(w.lista()->rowCount(), 0);
  ctx.produtoEscolhido = S("00000001");
  QTest::keyClick(&w, Qt::Key_F3);
  ASSERT_EQ(w.lista()->rowCount(), 1);
  EXPECT_EQ(w.lista()->item(0, 4)->text(), S("48,00"));  // 50 - 2 sold on 1 March
  ctx.produtoEscolhido.reset();                         // the search given up
  w.btAdicionar()->click();
  EXPECT_EQ(w.lista()->rowCount(), 1);
  EXPECT_EQ(QApplication::focusWidget(), w.btAdicionar());

  // The partial file holds the list.
  PedidoArquivoPaf p;
  p.arquivo = ArquivoPaf::EstoqueParcial;
  const QString arq = gerarArquivoPaf(ctx.casa.ctx, p);
  ASSERT_FALSE(arq.isEmpty());
  EXPECT_THAT(linhasArquivo(arq)[1].toStdString(), ::testing::EndsWith("UN    +000048000"));

  ctx.casa.dialogs.answerMessage(kMrNo);
  w.btLimpar()->click();
  EXPECT_EQ(w.lista()->rowCount(), 1);
  ctx.casa.dialogs.answerMessage(kMrYes);
  w.btLimpar()->click();
  EXPECT_EQ(ctx.casa.dialogs.last()->linha1, S("Limpar lista?"));
  EXPECT_EQ(w.lista()->rowCount(), 0);
}

TEST(ArquivosPafJanelas, MovimentoListaAsReducoesDoEcf) {
  Contexto ctx;
  FrmMovPorECF w(ctx);
  mostrar(w);
  EXPECT_EQ(w.windowTitle(), S("PAF - Movimento pot ECF"));
  ASSERT_EQ(w.ecf()->count(), 1);
  EXPECT_EQ(w.ecf()->currentText(), S("BE091010100011200001"));
  EXPECT_EQ(w.di()->date(), kDia1);
  EXPECT_EQ(w.reducoes()->rowCount(), 2);
  w.di()->setDate(QDate(2024, 2, 1));
  EXPECT_EQ(w.reducoes()->rowCount(), 3);
  w.btGerar()->click();
  ASSERT_FALSE(w.ultimoArquivo().isEmpty());
  EXPECT_TRUE(linhasArquivo(w.ultimoArquivo()).first().startsWith(S("R01BE091010100011200001")));
}

TEST(ArquivosPafJanelas, DavsImpressosEArquivo) {
  Contexto ctx;
  FrmDAVEmitidos w(ctx);
  mostrar(w);
  EXPECT_EQ(w.windowTitle(), S("Relatório de DAV emitidos"));
  w.btImprimir()->click();
  ASSERT_EQ(ctx.ecf.davs.size(), 1);
  EXPECT_EQ(ctx.ecf.davs[0].titulo, S("ORCAMENTO"));  // no type recorded
  EXPECT_EQ(ctx.ecf.davs[0].coo, 0);
  EXPECT_EQ(ctx.ecf.davs[0].data, kDia1);
  EXPECT_EQ(ctx.ecf.davs[0].valor, Decimal::fromInt(7));
  EXPECT_EQ(ctx.ecf.tituloDavs, S("REFERENCIA:01/03/2024 A 02/03/2024#0"));
  EXPECT_TRUE(ctx.casa.dialogs.messages().empty());

  ctx.ecf.falha = S("Impressora fiscal não configurada");
  w.btImprimir()->click();
  ASSERT_EQ(ctx.casa.dialogs.messages().size(), 1u);
  EXPECT_EQ(ctx.casa.dialogs.last()->text(),
            S("Erro na impressora fiscal|Impressora fiscal não configurada|O relatório não foi impresso"));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w.btImprimir());

  w.btArquivo()->click();
  ASSERT_FALSE(w.ultimoArquivo().isEmpty());
  EXPECT_TRUE(QFileInfo(w.ultimoArquivo()).fileName().startsWith(S("PAF_DAV_")));
  EXPECT_TRUE(w.status()->text().isEmpty());
}

TEST(ArquivosPafJanelas, RelatoriosDasOpcoes10a13) {
  Contexto ctx;
  // Option 10 without a readable auxiliary file: a message, nothing printed.
  relatorioIdentificacaoPaf(ctx, nullptr);
  EXPECT_EQ(ctx.casa.dialogs.last()->linha1, S("Não foi possível ler o arquivo auxiliar"));
  EXPECT_TRUE(ctx.ecf.gerenciais.isEmpty());
  ctx.chaveAux = S("4821");
  ASSERT_TRUE(gravarArquivoAuxiliar(ctx.configuracaoArquivos().arquivoAuxiliar, ArquivoAuxiliar::demonstracao(),
                                    ctx.chaveAux, nullptr));
  relatorioIdentificacaoPaf(ctx, nullptr);
  ASSERT_EQ(ctx.ecf.gerenciais.size(), 1);
  EXPECT_EQ(ctx.ecf.gerenciais[0].second, 0);
  EXPECT_THAT(ctx.ecf.gerenciais[0].first, ::testing::Contains(S("Laudo: VEN0012024")));

  relatorioParametrosPaf(ctx, nullptr);
  ASSERT_EQ(ctx.ecf.gerenciais.size(), 2);
  EXPECT_EQ(ctx.ecf.gerenciais[1].second, 1);
  EXPECT_EQ(ctx.ecf.gerenciais[1].first, linhasParametrosPaf());

  relatorioIndiceTecnico(ctx, nullptr);
  EXPECT_EQ(ctx.casa.dialogs.last()->linha1, S("Atenção"));
  EXPECT_TRUE(ctx.casa.dialogs.last()->linha2.startsWith(S("Este PAF-ECF não executa funções de baixa de estoque")));

  ctx.ecf.falha = S("Papel acabou");
  const size_t antes = ctx.casa.dialogs.messages().size();
  relatorioParametrosPaf(ctx, nullptr);
  EXPECT_EQ(ctx.casa.dialogs.messages().size(), antes + 1);
  EXPECT_EQ(ctx.casa.dialogs.last()->linha2, S("Papel acabou"));
}

TEST(ArquivosPafJanelas, ArquivoAuxiliarDaONumeroDoLaudo) {
  QTemporaryDir home;
  const QString ax = QDir(home.path()).filePath(S("ax.txt"));
  // Round trip; a wrong key or a bad key is refused.
  ArquivoAuxiliar a = ArquivoAuxiliar::demonstracao();
  a.campos.append({S("OBS"), S("AÇÃO=1")});
  ASSERT_TRUE(gravarArquivoAuxiliar(ax, a, S("0739"), nullptr));
  QFile f(ax);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("VEN0012024"));  // not in the clear
  const auto lido = lerArquivoAuxiliar(ax, S("0739"), nullptr);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->campos, a.campos);
  QString erro;
  EXPECT_FALSE(lerArquivoAuxiliar(ax, S("0738"), &erro));
  EXPECT_FALSE(erro.isEmpty());
  EXPECT_FALSE(lerArquivoAuxiliar(ax, S("07a9"), &erro));

  // The file name of the sales-of-the-period files takes the number from the file.
  IniFile ini(QDir(home.path()).filePath(S("ventara.ini")));
  ini.writeString(S("PAF"), S("NumeroLaudo"), S("INI0001"));
  const Paths paths(home.path());
  EXPECT_EQ(ConfiguracaoVendasPeriodo::deConfiguracao(paths, ini).numeroLaudo, S("INI0001"));  // no key: no file
  ini.writeString(S("PAF"), S("ChaveArquivoAuxiliar"), S("0739"));
  EXPECT_EQ(ConfiguracaoVendasPeriodo::deConfiguracao(paths, ini).numeroLaudo, S("VEN0012024"));
  QFile::remove(ax);
  EXPECT_EQ(ConfiguracaoVendasPeriodo::deConfiguracao(paths, ini).numeroLaudo, S("INI0001"));
}

}  // namespace
}  // namespace ventara
