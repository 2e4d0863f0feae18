// The credit-sale documents and the parked-sale note: which documents go where
// under the options, rendered to PDF and read back (texts, page sizes).
#include "ContextoTeste.h"
#include "payment/credito/Documentos.h"
#include "reports/PdfText.h"
#include "support/Valores.h"

#include <QFile>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using test::ContextoTeste;
using ::testing::Contains;
using ::testing::HasSubstr;

using ventara::test::D;

// Every document rendered to a PDF and read back.
class SaidaTeste : public SaidaDocumentos {
 public:
  struct Doc {
    QString destino;  // "preview", "printer", "text"
    QList<pdftext::Page> paginas;
    QStringList linhas;  // text draft
    QString todos() const {
      QStringList t = linhas;
      for (const auto& p : paginas) t << p.texts;
      // The PDF writer sets "fi" as its ligature.
      return t.join(u'\n').replace(QChar(0xFB01), QStringLiteral("fi"));
    }
    QSizeF mm(int pagina = 0) const {
      const QSizeF pt = paginas.value(pagina).mediaBox;
      return QSizeF(std::round(pt.width() * 25.4 / 72.0), std::round(pt.height() * 25.4 / 72.0));
    }
  };
  void visualizar(const BandReport& r) override { docs.push_back(render(r, QStringLiteral("preview"))); }
  bool imprimir(const BandReport& r) override {
    docs.push_back(render(r, QStringLiteral("printer")));
    return true;
  }
  bool imprimirTexto(const PosDocument& d) override {
    docs.push_back(Doc{QStringLiteral("text"), {}, EscPosEncoder(configuracaoRascunho()).textLines(d)});
    return true;
  }
  QStringList destinos() const {
    QStringList l;
    for (const Doc& d : docs) l << d.destino;
    return l;
  }
  std::vector<Doc> docs;

 private:
  Doc render(const BandReport& r, const QString& destino) {
    const QString arquivo = dir.filePath(QStringLiteral("doc%1.pdf").arg(docs.size()));
    QString erro;
    EXPECT_TRUE(r.renderPdf(arquivo, &erro)) << erro.toStdString();
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    return Doc{destino, pdftext::Reader(f.readAll()).pages(), {}};
  }
  QTemporaryDir dir;
};

class Documentos : public ::testing::Test {
 protected:
  void SetUp() override {
    c.sql(QStringLiteral("insert into TBVENDAS (COD, DATA, CLIENTE, VALORBRUTO, DESCONTO, ENTRADA) values "
                         "('A0009001', '2024-06-10', '%1', 130, 10, 20)")
              .arg(QString::fromLatin1(demo::kCustomerCredit)));
    terminal("FOLHA", "140");
  }
  void terminal(const char* coluna, const char* valorSql) {
    c.sql(QStringLiteral("update TBOPCOES set %1 = %2 where CAIXA = '01'")
              .arg(QString::fromLatin1(coluna), QString::fromLatin1(valorSql)));
  }
  // Three installments of kind `tipo` for the sale, saved through the installment window's model.
  void parcelas(const QString& tipo) {
    LancaConta lc(c, c.venda(), D("100"));
    ASSERT_TRUE(lc.abrir());
    lc.setDocumento(tipo);
    ASSERT_EQ(lc.sairPeriodo(3, 30), LancaConta::Fim::Continua);
    ASSERT_EQ(lc.gravar(), LancaConta::Fim::Sim);
  }
  bool imprimir(bool carne) {
    c.recarregarOpcoes();
    fb::Transaction tx(c.banco());
    opTerminal = loadTerminalOptions(tx, QStringLiteral("01"));
    tx.commit();
    ContextoDocumentos ctx{c.banco(), opTerminal, c.opcoesGerais(), c.dialogs_, c.clock_, QImage(), saida};
    return imprimirDocumentosCrediario(ctx, QStringLiteral("A0009001"), carne);
  }
  bool nota(int64_t id, bool cupom) {
    fb::Transaction tx(c.banco());
    opTerminal = loadTerminalOptions(tx, QStringLiteral("01"));
    tx.commit();
    ContextoDocumentos ctx{c.banco(), opTerminal, c.opcoesGerais(), c.dialogs_, c.clock_, QImage(), saida};
    return imprimirNotaConta(ctx, id, cupom);
  }
  // A parked sale with `grupos` products, each parked in two lines.
  int64_t vendaParqueada(int grupos) {
    c.sql(QStringLiteral("insert into VENDASA (COD, DATA, NOME, VALOR, CLIENTE, CANCELADA) values "
                         "('A0009005', '2024-06-09', 'MARIA DA CONTA', 0, '00000002', 'F')"));
    const int64_t id = c.contar(QStringLiteral("select max(ID) from VENDASA"));
    for (int g = 1; g <= grupos; ++g)
      for (int k = 0; k < 2; ++k)
        c.sql(QStringLiteral("insert into TBVENDASADET (ID_VENDA_ABT, VENDA, PRODUTO, QUANTIDADE, PRECO, TOTAL, UND) "
                             "values (%1, 'A0009005', '%2', 1.5, 2, 3, 'UN')")
                  .arg(id)
                  .arg(g, 8, 10, QChar(u'0')));
    return id;
  }

  ContextoTeste c;
  OptionsRow opTerminal;
  SaidaTeste saida;
};

TEST_F(Documentos, CarneSoComPrevisaoDeTresCupons) {
  c.opcaoGeral(QStringLiteral("PARCELAMENTO_CARNE"), QStringLiteral("'N'"));
  parcelas(QStringLiteral("CARNE"));
  EXPECT_TRUE(c.carne);
  ASSERT_TRUE(imprimir(c.carne));
  ASSERT_EQ(saida.destinos(), QStringList{QStringLiteral("preview")});
  const auto& doc = saida.docs[0];
  // FOLHA 140, an ordinary port: 210 × 140 mm pages, two coupons a page.
  EXPECT_EQ(doc.mm(), QSizeF(210, 140));
  ASSERT_EQ(doc.paginas.size(), 2);
  const QString t = doc.todos();
  EXPECT_EQ(t.count(QStringLiteral("DATA DA COMPRA")), 3);
  for (const char* s : {"MERCADINHO VENTARA", "DOCUMENTO", "Juros Diário", "Valor pago", "Data do pagamento",
                        "33,34", "R$ 33,33", "COMPRA PARCELADA  01/03", "COMPRA PARCELADA  03/03", "0,33 %",
                        "10/07/2024", "08/09/2024", "PARCELA", "CLIENTE:"})
    EXPECT_THAT(t.toStdString(), HasSubstr(s));
}

TEST_F(Documentos, FolhaDoCarneEDoComprovante) {
  parcelas(QStringLiteral("CARNE"));
  c.opcaoGeral(QStringLiteral("PARCELAMENTO_CARNE"), QStringLiteral("'S'"));
  struct Caso {
    const char* folha;
    const char* porta;
    QSizeF carne, comprovante;
  };
  const Caso casos[] = {
      {"140", "'COM1'", QSizeF(210, 140), QSizeF(210, 140)},
      {"140", "'SIMX'", QSizeF(210, 290), QSizeF(210, 297)},
      {"280", "'COM1'", QSizeF(210, 297), QSizeF(210, 297)},
      {"null", "'COM1'", QSizeF(210, 140), QSizeF(210, 140)},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.folha) + caso.porta);
    terminal("FOLHA", caso.folha);
    terminal("PORTANAOFISCAL", caso.porta);
    saida.docs.clear();
    ASSERT_TRUE(imprimir(true));
    ASSERT_EQ(saida.destinos(), (QStringList{QStringLiteral("preview"), QStringLiteral("preview")}));
    EXPECT_EQ(saida.docs[0].mm(), caso.carne);
    EXPECT_EQ(saida.docs[1].mm(), caso.comprovante);
  }
}

TEST_F(Documentos, ComprovanteConformeAsOpcoes) {
  parcelas(QStringLiteral("CREDIARIO"));
  EXPECT_FALSE(c.carne);
  struct Caso {
    const char* nome;
    const char* parcelamento;
    const char* visualizar;
    const char* similtanea;
    const char* impGrafica;
    int resposta;  // to "Imprimir Parcelamento"; 0 = not asked
    QStringList destinos;
  };
  const Caso casos[] = {
      {"PARCELAMENTO N: nothing", "'N'", "'S'", "'N'", "'S'", 0, {}},
      {"preview", "'S'", "'S'", "'S'", "'S'", 0, {QStringLiteral("preview")}},
      {"SIMILTANEA S without preview: nothing", "'S'", "'N'", "'S'", "'S'", 0, {}},
      {"asked, printed", "'S'", "'N'", "'N'", "'S'", kMrYes, {QStringLiteral("printer")}},
      {"asked, refused", "'S'", "'N'", "'N'", "'S'", kMrNo, {}},
      {"draft filter: text", "'S'", "'N'", "'N'", "'N'", kMrYes, {QStringLiteral("text")}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    c.opcaoGeral(QStringLiteral("PARCELAMENTO"), QString::fromLatin1(caso.parcelamento));
    c.opcaoGeral(QStringLiteral("VISUALIZARIMPRESAO"), QString::fromLatin1(caso.visualizar));
    terminal("SIMILTANEA", caso.similtanea);
    terminal("IMPGRAFICA", caso.impGrafica);
    saida.docs.clear();
    c.dialogs_.clear();
    if (caso.resposta) c.dialogs_.answerMessage(caso.resposta);
    ASSERT_TRUE(imprimir(false));
    EXPECT_EQ(saida.destinos(), caso.destinos);
    EXPECT_EQ(c.dialogs_.messages().size(), caso.resposta ? 1u : 0u);
    if (caso.resposta) {
      EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("Imprimir Parcelamento"));
    }
    if (saida.docs.empty()) continue;
    const QString t = saida.docs[0].todos();
    for (const char* s : {"VENDA AO CLIENTE - COMPROVANTE DE PARCELAMENTO", "MERCADINHO VENTARA", "VENDA: A0009001",
                          "Valor Parcelado:", "R$ 100,00", "Valor da Venda:", "R$ 130,00", "Descontos:", "R$ 10,00",
                          "Entrada", "R$ 20,00", "Reconheço o débito como minha responsabilidade e o pagarei.",
                          "Até aqui, nos ajudou o senhor!", "DATA: 10/06/2024", "HORA:10:00:00", "33,34"})
      EXPECT_THAT(t.toStdString(), HasSubstr(s));
  }
}

TEST_F(Documentos, NotaDaVendaParqueada) {
  const int64_t id = vendaParqueada(10);
  struct Caso {
    const char* nome;
    bool cupom;
    const char* flutuante;
    const char* destino;
    QSizeF mm;
  };
  const Caso casos[] = {
      {"page", false, "'N'", "preview", QSizeF(210, 140)},
      {"page, floating footer", false, "'S'", "preview", QSizeF(210, 140)},
      {"receipt: (10 + 35) x 5,2 mm", true, "'N'", "printer", QSizeF(210, 234)},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    terminal("FLUTUANTE", caso.flutuante);
    saida.docs.clear();
    ASSERT_TRUE(nota(id, caso.cupom));
    ASSERT_EQ(saida.destinos(), QStringList{QString::fromLatin1(caso.destino)});
    const auto& doc = saida.docs[0];
    EXPECT_EQ(doc.mm(), caso.mm);
    const QString t = doc.todos();
    EXPECT_EQ(t.count(QStringLiteral("3,000")), 10);  // two lines of 1,5 per product, grouped
    for (const char* s : {"MARIA DA CONTA", "DATA: 09/06/2024", "TOTAL ==>", "R$ 60,00", "OBRIGADO PELA PREFERENCIA",
                          "Até aqui, nos ajudou o senhor!", "Não tem valor fiscal"})
      EXPECT_THAT(t.toStdString(), HasSubstr(s));
    if (caso.cupom) {
      EXPECT_THAT(t.toStdString(), HasSubstr("NOTA DE CONFERÊNCIA"));
      EXPECT_THAT(t.toStdString(), HasSubstr("Fechamento da Conta"));
      EXPECT_EQ(doc.paginas.size(), 1);
    } else {
      EXPECT_THAT(t.toStdString(), HasSubstr("NOTA DE CONFERÊNCIA - Fechamento da Conta"));
    }
  }
  EXPECT_FALSE(nota(id + 1000, false));
  EXPECT_EQ(c.dialogs_.last()->linha1, QStringLiteral("Venda em andamento não encontrada"));
}

}  // namespace
}  // namespace ventara
