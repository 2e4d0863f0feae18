// The daily cash report: the page report rendered as PDF and read back (its
// lines, its figures, the chart of the amounts per kind), the work table of
// its totals, and the receipt version in plain text through the window.
#include "cash/DiaDeCaixa.h"
#include "cash/ui/FrmCaixa.h"
#include "reports/Impressao.h"
#include "reports/PdfText.h"
#include "store/dbf/Tb005.h"

#include <gtest/gtest.h>

namespace ventara {
namespace {

using test::dec;

QString s(const char* t) { return QString::fromUtf8(t); }

class Relatorio : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::freshDatabase(test::demoTemplate());
    test::montarDia(*db);
    ctx = std::make_unique<test::ContextoCaixa>(*db);
  }
  QStringList pdf(const cash::ConsultaCaixa& c) {
    const QString arquivo = test::testDir().filePath(QStringLiteral("caixa-%1.pdf").arg(n++));
    QString erro;
    EXPECT_TRUE(BandReport(c.relatorio()).renderPdf(arquivo, &erro)) << erro.toStdString();
    QStringList textos;
    for (const auto& p : pdftext::readFile(arquivo)) textos += p.texts;
    return textos;
  }
  std::unique_ptr<fb::Database> db;
  std::unique_ptr<test::ContextoCaixa> ctx;
  int n = 0;
};

// The text that follows `rotulo` in the PDF (the figure printed beside it).
QString depois(const QStringList& textos, const QString& rotulo) {
  const qsizetype i = textos.indexOf(rotulo);
  return i >= 0 && i + 1 < textos.size() ? textos[i + 1] : QStringLiteral("<%1 ausente>").arg(rotulo);
}

TEST_F(Relatorio, PaginaTemCabecalhoLinhasFigurasEGrafico) {
  test::executar(*db, s("update TBOPCOES set LOJA = 'MERCADINHO VENTARA', CAB1 = 'RUA DO SOL, 10', ZEBRADO = 'S' "
                        "where CAIXA = '01'"));
  cash::ConsultaCaixa c(*ctx);
  ASSERT_TRUE(c.abrir());
  const QStringList t = pdf(c);
  for (const char* esperado :
       {"MERCADINHO VENTARA", "RUA DO SOL, 10", "PAG.: 1", "DE     1", "CAIXA DIÁRIO - 05/03/2024", "Caixa: 01", "DATA",
        "HORA", "DESCRICAO", "TIPO", "CONTA", "VALOR", "TROCO INICIAL", "SANGRIA PARA O COFRE",
        "VENDA A9100001 - CARTAO DEBITO", "CANCELADA - VENDA A9100003 - CHEQUE", "12,34",
        "Vendas canceladas, fora dos totais: R$ 25,00", "Valores do dia por forma de pagamento"})
    EXPECT_TRUE(t.contains(s(esperado))) << esperado;
  // Change rows are never listed in the report; their amounts are in the figures.
  EXPECT_FALSE(t.join(u'|').contains(s("TROCO DO CLIENTE"), Qt::CaseInsensitive));
  EXPECT_EQ(depois(t, s("Cartão: ")), s("R$ 20,00"));
  EXPECT_EQ(depois(t, s("Cheque: ")), s("R$ 12,34"));
  EXPECT_EQ(depois(t, s("Dinheiro: ")), s("R$ 140,00"));
  EXPECT_EQ(depois(t, s("Saldo Total: ")), s("R$ 172,34"));
  EXPECT_EQ(depois(t, s("Débitos: ")), s("R$ 40,00"));
  EXPECT_EQ(depois(t, s("Creditos: ")), s("R$ 212,34"));
  // The chart: one bar per kind with its amount, the same figures.
  EXPECT_EQ(depois(t, s("Dinheiro")), s("R$ 140,00"));
  EXPECT_EQ(depois(t, s("Cartão")), s("R$ 20,00"));
  EXPECT_EQ(depois(t, s("Cheque")), s("R$ 12,34"));
  int barras = 0;
  const ReportLayout paginas = BandReport(c.relatorio()).layout();
  for (const auto& item : paginas.pages.back().items)
    if (item.kind == ReportItem::Kind::Rect && item.fill.isValid() && item.fill != QColor(0xE6, 0xE6, 0xE6) &&
        item.fill != QColor(Qt::white))
      ++barras;  // not the shading of the rows
  EXPECT_EQ(barras, 3);

  // The day before: its own rows and figures.
  ASSERT_TRUE(c.verData(test::kVespera));
  const QStringList v = pdf(c);
  EXPECT_TRUE(v.contains(s("CAIXA DIÁRIO - 04/03/2024")));
  EXPECT_FALSE(v.contains(s("SANGRIA PARA O COFRE")));
  EXPECT_EQ(depois(v, s("Saldo Total: ")), s("R$ 78,90"));
}

TEST_F(Relatorio, ImprimirGuardaOsTotaisEMostraAPrevia) {
  struct Previa : ImpressaoRelatorios {
    bool imprimir(const BandReport&, const QString&, QString*) override { return false; }
    int visualizar(const BandReport& r, QWidget*) override {
      textos = r.layout().pages.front().texts();
      return 0;
    }
    QStringList textos;
  } previa;
  ImpressaoRelatorios* antes = definirImpressaoRelatorios(&previa);
  {
    cash::FrmCaixa janela(*ctx);
    janela.imprimir();
  }
  definirImpressaoRelatorios(antes);
  EXPECT_TRUE(previa.textos.contains(s("CAIXA DIÁRIO - 05/03/2024")));
  const auto t = Tb005(ctx->pastaDados()).read();
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->DINHEIRO, dec("140"));
  EXPECT_EQ(t->SALDO, dec("172.34"));
  EXPECT_EQ(t->CHEQUE, dec("12.34"));
  EXPECT_EQ(t->CARTAO, dec("20"));
  EXPECT_EQ(t->CREDITO, dec("212.34"));
  EXPECT_EQ(t->DEBITO, dec("40"));
}

TEST_F(Relatorio, CupomEmTextoSimplesPelaJanela) {
  cash::FrmCaixa janela(*ctx);
  janela.imprimirCupom();
  ASSERT_EQ(ctx->impressora.documentos.size(), 1u);
  PosPrinterSettings texto;
  texto.model = PosPrinterModel::ppTexto;
  texto.columns = 48;
  const QByteArray bytes = EscPosEncoder(texto).encode(ctx->impressora.documentos[0]);
  EXPECT_FALSE(bytes.contains('\x1b'));  // plain text: no printer command
  const QStringList linhas = EscPosEncoder(texto).textLines(ctx->impressora.documentos[0]);
  auto linha = [&](const char* inicio) {
    for (const QString& l : linhas)
      if (l.startsWith(s(inicio))) return l.simplified();
    return s("<ausente>");
  };
  EXPECT_EQ(linha("Créditos:"), s("Créditos: 212,34"));
  EXPECT_EQ(linha("Débitos:"), s("Débitos: 40,00"));
  EXPECT_EQ(linha("Dinheiro:"), s("Dinheiro: 140,00"));
  EXPECT_EQ(linha("Saldo total:"), s("Saldo total: 172,34"));
  EXPECT_TRUE(linhas.join(u'\n').contains(s("CAIXA DIÁRIO - 05/03/2024")));
  for (const QString& l : linhas) EXPECT_LE(l.size(), 48) << l.toStdString();

  // A printer that fails says why; none set up says so.
  ctx->impressora.ok = false;
  janela.imprimirCupom();
  EXPECT_EQ(ctx->dlg.last()->linha1, s("Não foi possível imprimir o caixa diário"));
  EXPECT_EQ(ctx->dlg.last()->linha2, s("Porta COM1 indisponível"));
  ctx->semImpressora = true;
  janela.imprimirCupom();
  EXPECT_EQ(ctx->dlg.last()->linha1, s("Nenhuma impressora de cupom configurada neste terminal"));
}

}  // namespace
}  // namespace ventara
