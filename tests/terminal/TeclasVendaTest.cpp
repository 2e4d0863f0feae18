// Ringing up a sale by keyboard in the real main window (offscreen): keys in,
// the screen, the current-items table "Tb001.DBF" and the sale database out.
#include "JanelaOciosa.h"
#include "common/Format.h"
#include "store/dbf/Tb001.h"
#include "terminal/Andamento.h"
#include "terminal/EntradaItem.h"
#include "terminal/Fechamento.h"
#include "terminal/JanelasVenda.h"
#include "terminal/Venda.h"
#include "terminal/ui/FrmPrincipal.h"
#include "support/ProgressoEmMemoria.h"
#include "support/Valores.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ventara;
using namespace ventara::test;

namespace {

using ventara::test::s;
using ventara::test::d;

// The windows the sale opens, answered by the test.
struct JanelasDeTeste : JanelasVenda {
  // The answers the fake windows give, set by each test before the key that opens them; an empty
  // optional stands for the operator choosing nothing. The counters record how many times the sale
  // opened the search, the grade choice and the customer lookup.
  std::optional<ProdutoEscolhido> produto;
  std::optional<GradeEscolhida> grade;
  std::optional<int> andamento;
  int pesquisas = 0, grades = 0, clientes = 0;
  // Counts the call and hands back whatever `produto` holds at that moment, so a test can make the
  // search come back empty and later return a code from the same window.
  std::optional<ProdutoEscolhido> pesquisarProduto() override {
    ++pesquisas;
    return produto;
  }
  // The product and quantity it is given are ignored; only the call is counted, and `grade` is
  // returned as set.
  std::optional<GradeEscolhida> escolherGrade(const QString&, const QString&, Decimal) override {
    ++grades;
    return grade;
  }
  // The id of the VENDASA header to reopen; tests copy it from the ID column before pressing A.
  std::optional<int> escolherAndamento() override { return andamento; }
  // Only counted; no customer is ever picked here.
  void procurarCliente() override { ++clientes; }
};

// The closing's windows: F reaches the payment window, which is left at once.
struct FechamentoDeTeste : JanelasFechamento {
  // Counts payment windows. Returning false is the whole answer to each one, and no
  // `ValoresPagamento` is filled in.
  int pagamentos = 0;
  // Progress kept in memory and handed out by `progresso()`, so nothing is drawn on screen while
  // the closing reports its steps.
  ProgressoEmMemoria progressoCFe;
  bool pagamento(const EntradaPagamento&, ValoresPagamento&) override {
    ++pagamentos;
    return false;
  }
  // No seller is ever chosen, and printing a receipt does nothing, so the closing can run without
  // a printer.
  std::optional<VendedorEscolhido> escolherVendedor() override { return std::nullopt; }
  ProgressoCFe& progresso() override { return progressoCFe; }
  void imprimirExtrato(const SatRetorno&) override {}
};

// Each test edits the demo database through `casa` first, then calls `abrir()`. After that, keys
// go into the code field and the test reads back the labels, the item list, the current-items
// table and the sale database.
class TeclasVenda : public ::testing::Test {
 protected:
  // The demo shop; `sql()` changes it before the terminal opens, and `venda()` is the database
  // that `consulta` attaches to.
  Casa casa;
  std::unique_ptr<Montagem> m;
  std::unique_ptr<FrmPrincipal> w;
  JanelasDeTeste janelas;
  FechamentoDeTeste fechamento;
  // How many TBLOGPDV lines existed right after the window opened; `logs()` skips that many.
  int logsAntes = 0;

  // Nothing is opened here, so each test can change prices, options or products before `abrir()`
  // reads them.
  void SetUp() override {}
  // The window and the assembly are reset by hand. Members are destroyed in reverse order of
  // declaration, which would destroy `janelas` and `fechamento` before `w` and `m`, even though
  // `abrir()` handed both of them over by pointer.
  void TearDown() override {
    w.reset();
    m.reset();
  }

  // The product `cod` at `preco`, without its promotion, before the terminal opens.
  void precoSemPromocao(const char* cod, int preco) {
    // Writes PRECO and turns PROMOCAO off, so the sale charges exactly `preco`. For example, 10 at
    // quantity 2 makes a gross total of 20.
    casa.sql(QStringLiteral("update TBPRODUTOS set PRECO = %1, PROMOCAO = 'N' where COD = '%2'")
                 .arg(preco)
                 .arg(QLatin1String(cod)));
  }

  void abrir() {
    // The assembly and window are built fresh in each test. If the window does not open, the
    // dialogs' first lines are joined with '|' in the failure message to show why.
    m = std::make_unique<Montagem>(casa);
    w = abrirJanelaOciosa(*m);
    ASSERT_TRUE(w) << m->dialogs.firstLines().join(u'|').toStdString();
    // The fake windows are handed to both the window and the terminal's closing before any key is
    // sent, because any key may open one of them.
    w->setJanelas(&janelas);
    m->terminal.fechamento().setJanelas(&fechamento);
    // `logs(true)` counts every line, including the demo shop's older ones, so later calls to
    // `logs()` see only this test's lines.
    logsAntes = int(logs(true).size());
  }

  Caixa& caixa() { return m->caixa; }
  // Keys are clicked on the code field, so they pass through the same handling as real typing,
  // including the field's own filtering.
  void teclas(const QString& t) { QTest::keyClicks(w->codigo(), t); }
  void tecla(Qt::Key k) { QTest::keyClick(w->codigo(), k); }
  void enter(const QString& t) {
    teclas(t);
    tecla(Qt::Key_Return);
  }
  // Finds the label by object name, such as "totalg", "quantidade", "descricao" or "lbProd", and
  // returns its text as shown.
  QString texto(const char* nome) const { return w->findChild<QLabel*>(QString::fromLatin1(nome))->text(); }
  // The list's rows as displayed, one string per item, in row order.
  QStringList linhas() const {
    QStringList l;
    for (int i = 0; i < w->lista()->count(); ++i) l << w->lista()->item(i)->text();
    return l;
  }
  // The items as the terminal's current-items table returns them; the tests index them in entry
  // order, with ITEN 1, 2 and so on.
  std::vector<ItemVenda> itens() { return m->terminal.tabelaItens().itemsByCod(); }

  // Reads the sale database through its own attachment.
  std::vector<fb::Row> consulta(const QString& sql, const QString& p = {}, const QVariant& v = {}) {
    // A separate attachment with its own transaction, so the sale database is read as another
    // client reads it, not through the terminal's connection.
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, sql);
    // Binds the single named parameter only when a name is given; a query without a parameter is
    // run as it stands.
    if (!p.isEmpty()) st.setVariant(p, v);
    std::vector<fb::Row> r = st.all();
    tx.commit();
    return r;
  }
  // The log lines written since the window opened (the demo shop has older ones).
  QStringList logs(bool todos = false) {
    QStringList l;
    for (const fb::Row& r : consulta(QStringLiteral("select DESCRICAO from TBLOGPDV order by COD")))
      l << r.text(QStringLiteral("DESCRICAO")).trimmed();
    return todos ? l : l.mid(logsAntes);
  }
  // Types characters as key events with their text (any character).
  void digitarQualquer(const QString& t) {
    // Each QChar becomes a key press with key code 0 and that character as its text. This way
    // characters that have no Qt::Key still reach the field. An emoji, being two UTF-16 units,
    // arrives as two events.
    for (QChar c : t) {
      QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w->codigo(), &ev);
    }
  }
  // The product's current PRECO from the database, read before any entry so the expected totals
  // follow whatever price the demo shop has.
  Decimal preco(const char* cod) {
    return consulta(QStringLiteral("select PRECO from TBPRODUTOS where COD = :C"), QStringLiteral("C"),
                    QString::fromLatin1(cod))
        .front()
        .decimal(QStringLiteral("PRECO"));
  }
  // The first line of each dialog shown so far, used to explain a failed assertion.
  QStringList mensagens() { return m->dialogs.firstLines(); }
};

TEST_F(TeclasVenda, BarrasCodigoEMultiplicadorFormamAVenda) {
  abrir();
  const Decimal p1 = preco(demo::kProductNormal), p2 = preco(demo::kProductSubstitution);
  // Typing 3 and pressing X makes 3 the quantity of the next item; the field is emptied so the
  // code can be typed.
  teclas(QStringLiteral("3"));
  tecla(Qt::Key_X);
  EXPECT_EQ(texto("quantidade"), QStringLiteral("3"));
  EXPECT_TRUE(w->codigo()->text().isEmpty());
  enter(QString::fromLatin1(demo::kBarcodeNormal));
  // Shows that both the barcode and a short internal code are accepted in the same field.
  enter(QStringLiteral("2"));  // the code, padded to 00000002

  EXPECT_TRUE(m->dialogs.messages().empty()) << mensagens().join(u';').toStdString();
  const std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 2u);
  EXPECT_EQ(it[0].PRODUTO, QString::fromLatin1(demo::kProductNormal));
  EXPECT_EQ(it[0].QUANTIDADE, d("3"));
  EXPECT_EQ(it[0].ITEN, 1);
  EXPECT_EQ(it[1].ITEN, 2);
  // The second product is expected under ALIC "FF", unlike what is asserted for the first.
  EXPECT_EQ(it[1].ALIC, QStringLiteral("FF"));
  EXPECT_EQ(it[0].VENDA, caixa().codVenda);
  EXPECT_EQ(it[0].BARRAS, QString::fromLatin1(demo::kBarcodeNormal));
  // The sale code is the terminal's letter followed by seven digits, eight characters in all.
  EXPECT_TRUE(caixa().codVenda.startsWith(QString::fromLatin1(demo::kTerminalLetter)));
  EXPECT_EQ(caixa().codVenda.size(), 8);

  const Decimal total = it[0].TOTAL + it[1].TOTAL;
  // The multiplier applies to one entry only: 3 × p1 for the barcode item, then p2 × 1 for the
  // next, which matches the quantity label dropping back to "1,000".
  EXPECT_EQ(it[0].TOTAL + it[1].TOTAL, p1 * d("3") + p2);
  EXPECT_EQ(texto("totalg"), formatMoney(total));
  EXPECT_EQ(caixa().totalCalculado, total);
  EXPECT_EQ(linhas(), (QStringList{linhaItem(1, it[0].DESCRICAO, it[0].PRECO, it[0].QUANTIDADE, it[0].TOTAL),
                                   linhaItem(2, it[1].DESCRICAO, it[1].PRECO, it[1].QUANTIDADE, it[1].TOTAL)}));
  // The last item entered becomes the current row.
  EXPECT_EQ(w->lista()->currentRow(), 1);
  EXPECT_EQ(texto("quantidade"), QStringLiteral("1,000"));
  EXPECT_EQ(caixa().estado(), EstadoCaixa::Vendendo);
  // Opening the sale is the only log line written since the window opened; adding items writes
  // none.
  EXPECT_EQ(logs(), QStringList{QStringLiteral("VENDA INICIADA ") + caixa().codVenda});

  // Arrows move the current item.
  tecla(Qt::Key_Up);
  EXPECT_EQ(w->lista()->currentRow(), 0);
  tecla(Qt::Key_Down);
  EXPECT_EQ(w->lista()->currentRow(), 1);
}

TEST_F(TeclasVenda, MultiplicadorRecusaEPergunta) {
  abrir();
  // X with nothing typed neither sets a quantity nor shows a message.
  tecla(Qt::Key_X);  // empty field: nothing
  EXPECT_TRUE(m->dialogs.messages().empty());
  teclas(QStringLiteral("1.5"));
  // The asterisk works like X, and the typed "1.5" is shown with a decimal comma.
  tecla(Qt::Key_Asterisk);
  EXPECT_EQ(texto("quantidade"), QStringLiteral("1,5"));

  // The field filters letters, so "1-5" can only arrive as typed by other parts.
  caixa().setCodigo(QStringLiteral("1-5"));
  // The multiplier is called directly on text placed in the field, so the check on the quantity
  // text is reached past the key filter.
  m->terminal.entrada().multiplicador();
  ASSERT_EQ(m->dialogs.messages().size(), 1u);
  EXPECT_EQ(m->dialogs.last()->text(), s("1 5|Não é uma quantidade válida|Favor informar novamente"));

  // Escape clears the refused text. `answerMessage(kMrNo)` queues the answer for the next
  // question, the confirmation that 150 asks for.
  tecla(Qt::Key_Escape);
  m->dialogs.answerMessage(kMrNo);
  teclas(QStringLiteral("150"));
  tecla(Qt::Key_X);
  EXPECT_EQ(m->dialogs.last()->text(), s("ATENÇÃO|Tem certeza que a quantidade informada está correta?|Quantidade ->150"));
  EXPECT_EQ(m->dialogs.last()->padrao, QStringLiteral("2"));
  // After No, the quantity stays at the default "1,000".
  EXPECT_EQ(texto("quantidade"), QStringLiteral("1,000"));
  // The field still holds "150" after the No, so a second X with Yes queued sets it without
  // retyping.
  m->dialogs.answerMessage(kMrYes);
  tecla(Qt::Key_X);
  EXPECT_EQ(texto("quantidade"), QStringLiteral("150"));
}

TEST_F(TeclasVenda, PrecoDesejadoDaDescontoEAcimaDoPrecoERecusado) {
  // Price 10 and quantity 2 with desired price 8: TOTALBRUTO 20 = 10 × 2, LIQUIDO 8 per unit,
  // DESCONTO 4 = (10 − 8) × 2, and TOTAL 16 = 8 × 2.
  precoSemPromocao("00000001", 10);
  abrir();
  teclas(QStringLiteral("2"));
  tecla(Qt::Key_X);
  // The input box's answer is queued before D opens it; the desired price is then shown in the
  // "Valor" label until the next item uses it.
  m->dialogs.answerInput(QStringLiteral("8"));
  tecla(Qt::Key_D);
  ASSERT_EQ(m->dialogs.inputs().size(), 1u);
  EXPECT_EQ(m->dialogs.inputs()[0].title, s("Cálculo de desconto..."));
  EXPECT_EQ(m->dialogs.inputs()[0].heading, s("Preço desejado"));
  EXPECT_EQ(texto("Valor"), QStringLiteral("8,00"));
  enter(QStringLiteral("1"));
  std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 1u);
  EXPECT_EQ(it[0].DESCONTO, d("4"));
  EXPECT_EQ(it[0].TOTAL, d("16"));
  EXPECT_EQ(it[0].LIQUIDO, d("8"));
  EXPECT_EQ(it[0].TOTALBRUTO, d("20"));
  EXPECT_EQ(it[0].PRECO, d("10"));
  // Once the item has taken the desired price, it is cleared, so the next item is charged full
  // price.
  EXPECT_EQ(caixa().precoDesejado, Decimal());

  // A desired price of 12, above the price of 10, is refused when the item is entered: no second
  // item, and the total stays at 16,00.
  m->dialogs.answerInput(QStringLiteral("12"));
  tecla(Qt::Key_D);
  enter(QStringLiteral("1"));
  EXPECT_EQ(itens().size(), 1u);
  EXPECT_EQ(m->dialogs.last()->linha1, s("Preço desejado acima do preço do produto"));
  EXPECT_EQ(texto("totalg"), QStringLiteral("16,00"));

  // Garbage in the desired-price box: a message, nothing changes.
  m->dialogs.answerInput(QStringLiteral("1A,,2"));
  tecla(Qt::Key_D);
  EXPECT_EQ(m->dialogs.last()->linha2, s("Não é um valor válido"));
  EXPECT_EQ(caixa().precoDesejado, Decimal());
}

TEST_F(TeclasVenda, RemoverItemRefazAVendaComNovoCodigo) {
  abrir();
  enter(QStringLiteral("1"));
  // Three items are entered, so a middle one can be removed and the renumbering checked.
  enter(QStringLiteral("2"));
  enter(QStringLiteral("6"));
  ASSERT_EQ(itens().size(), 3u);
  const QString antigo = caixa().codVenda;
  const QString removido = itens()[1].DESCRICAO;
  // The current row is the last item, so one Up selects the second one.
  tecla(Qt::Key_Up);  // the second item
  tecla(Qt::Key_I);   // question answered Yes by default
  const std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 2u);
  EXPECT_EQ(it[0].PRODUTO, QStringLiteral("00000001"));
  EXPECT_EQ(it[1].PRODUTO, QStringLiteral("00000006"));
  EXPECT_EQ(it[0].ITEN, 1);
  EXPECT_EQ(it[1].ITEN, 2);
  // Removing an item rebuilds the sale under a new code, with the remaining items renumbered 1 and
  // 2. The log shows the old sale started, an item cancelled in it, and the new sale started.
  EXPECT_NE(caixa().codVenda, antigo);
  EXPECT_EQ(it[0].VENDA, caixa().codVenda);
  // The description label shows the removed product's name after "CANCELADO - ".
  EXPECT_EQ(texto("descricao"), QStringLiteral("CANCELADO - ") + removido);
  EXPECT_EQ(linhas().size(), 2);
  EXPECT_EQ(texto("totalg"), formatMoney(it[0].TOTAL + it[1].TOTAL));
  EXPECT_EQ(logs(), (QStringList{QStringLiteral("VENDA INICIADA ") + antigo,
                                 QStringLiteral("Cancel. item na Venda ") + antigo,
                                 QStringLiteral("VENDA INICIADA ") + caixa().codVenda}));

  // Removing the remaining items leaves no sale, but "VENDENDO" until Esc.
  tecla(Qt::Key_I);
  tecla(Qt::Key_I);
  EXPECT_TRUE(itens().empty());
  EXPECT_TRUE(linhas().isEmpty());
  EXPECT_FALSE(m->terminal.venda().aberta());
  EXPECT_EQ(texto("totalg"), QStringLiteral("0,00"));
  EXPECT_EQ(caixa().estado(), EstadoCaixa::Vendendo);
  const size_t perguntas = m->dialogs.messages().size();
  tecla(Qt::Key_I);  // nothing to remove
  tecla(Qt::Key_C);  // nothing to cancel
  EXPECT_EQ(m->dialogs.messages().size(), perguntas);
  tecla(Qt::Key_Escape);
  EXPECT_EQ(caixa().estado(), EstadoCaixa::Livre);
}

TEST_F(TeclasVenda, CancelarVendaComPermissaoPerguntaEDescarta) {
  abrir();
  // Cancelling is allowed for this operator; the first C is answered No from the queue, so the
  // item remains.
  caixa().podeCancelar = true;
  enter(QStringLiteral("1"));
  const QString cod = caixa().codVenda;
  const Decimal total = caixa().totalCalculado;
  m->dialogs.answerMessage(kMrNo);
  tecla(Qt::Key_C);
  EXPECT_EQ(itens().size(), 1u);
  // Without a queued answer the second C goes through: the items, the list and the total are
  // cleared, and the idle caption comes back.
  tecla(Qt::Key_C);
  EXPECT_TRUE(itens().empty());
  EXPECT_TRUE(linhas().isEmpty());
  EXPECT_EQ(texto("descricao"), QStringLiteral("C A I X A   L I V R E"));
  EXPECT_EQ(texto("totalg"), QStringLiteral("0,00"));
  EXPECT_EQ(caixa().estado(), EstadoCaixa::Livre);
  EXPECT_TRUE(m->dialogs.waitEvents().contains(QStringLiteral("Cancelando a venda! Aguarde...")));
  // The desist log line carries the sale's total from before the cancel in AX1. No TBVENDAS row is
  // left under the sale code.
  const auto r = consulta(QStringLiteral("select AX1 from TBLOGPDV where DESCRICAO starting with 'DESIST.'"));
  EXPECT_EQ(logs().last(), QStringLiteral("DESIST. DA VENDA ") + cod);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].decimal(QStringLiteral("AX1")), total);
  EXPECT_TRUE(consulta(QStringLiteral("select COD from TBVENDAS where COD = :C"), QStringLiteral("C"), cod).empty());
}

TEST_F(TeclasVenda, GuardarEReabrirAVendaEmAndamento) {
  abrir();
  // Quantity 2 for product 1, then product 6 at 1, so the parked quantities can be compared
  // afterwards.
  teclas(QStringLiteral("2"));
  tecla(Qt::Key_X);
  enter(QStringLiteral("1"));
  enter(QStringLiteral("6"));
  const QString cod = caixa().codVenda;
  const Decimal total = caixa().totalCalculado;
  // G parks the sale: it writes one VENDASA header plus detail rows keyed by ID_VENDA_ABT, then
  // empties the till.
  tecla(Qt::Key_G);
  EXPECT_TRUE(itens().empty());
  EXPECT_EQ(caixa().estado(), EstadoCaixa::Livre);
  auto cab = consulta(QStringLiteral("select * from VENDASA"));
  ASSERT_EQ(cab.size(), 1u);
  EXPECT_EQ(cab[0].text(QStringLiteral("COD")), cod);
  EXPECT_EQ(cab[0].text(QStringLiteral("CANCELADA")), QStringLiteral("F"));
  // The parked name is expected exactly as the header stores it.
  EXPECT_EQ(cab[0].text(QStringLiteral("NOME")), QStringLiteral("CLEINTE AVULSO"));
  EXPECT_EQ(cab[0].decimal(QStringLiteral("VALOR")), total);
  const int64_t id = cab[0].integer(QStringLiteral("ID"));
  auto det = consulta(QStringLiteral("select * from TBVENDASADET where ID_VENDA_ABT = :ID order by ITEN"),
                      QStringLiteral("ID"), qlonglong(id));
  ASSERT_EQ(det.size(), 2u);
  EXPECT_EQ(det[0].text(QStringLiteral("PRODUTO")).trimmed(), QStringLiteral("00000001"));
  EXPECT_EQ(det[0].decimal(QStringLiteral("QUANTIDADE")), d("2"));
  EXPECT_EQ(det[0].text(QStringLiteral("VENDA")), cod);

  // The header's ID is what the choice window returns, so A reopens this parked sale.
  janelas.andamento = int(id);
  tecla(Qt::Key_A);
  std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 2u);
  EXPECT_EQ(it[0].QUANTIDADE, d("2"));
  EXPECT_EQ(it[1].PRODUTO, QStringLiteral("00000006"));
  // The reopened sale gets a new code, but keeps the total and the walk-in customer.
  EXPECT_NE(caixa().codVenda, cod);
  EXPECT_EQ(caixa().totalCalculado, total);
  EXPECT_EQ(caixa().clienteVenda(), QString::fromLatin1(kClienteAvulso));

  // Parking the same code again replaces its items (one header, new items).
  m->terminal.entrada().entrarCodigo(QStringLiteral("2"), Decimal::fromInt(1));
  const QString cod2 = caixa().codVenda;
  // Parking the same code twice keeps one header with three detail rows, not six: the second write
  // replaces the first one's items.
  ASSERT_TRUE(m->terminal.venda().GravarEmAndamento());
  ASSERT_TRUE(m->terminal.venda().GravarEmAndamento());
  auto cab2 = consulta(QStringLiteral("select ID from VENDASA where COD = :C"), QStringLiteral("C"), cod2);
  ASSERT_EQ(cab2.size(), 1u);
  EXPECT_EQ(consulta(QStringLiteral("select ID from TBVENDASADET where ID_VENDA_ABT = :ID"), QStringLiteral("ID"),
                     qlonglong(cab2[0].integer(QStringLiteral("ID"))))
                .size(),
            3u);

  // G on an empty sale: message, nothing stored, still discarded.
  tecla(Qt::Key_G);
  tecla(Qt::Key_G);
  EXPECT_EQ(m->dialogs.last()->linha1, s("Não existe itens a serem guardados"));
  // The reopened sale kept its parked entry (now under its own code): one entry.
  EXPECT_EQ(consulta(QStringLiteral("select ID from VENDASA")).size(), 1u);
  // The last log line is a desist line, so the empty G still ends with the sale discarded.
  EXPECT_TRUE(logs().last().startsWith(QStringLiteral("DESIST. DA VENDA ")));
}

TEST_F(TeclasVenda, PesquisaGradeEtiquetaEReferencia) {
  abrir();
  // "0" + Enter opens the search and puts the chosen code in the field.
  janelas.produto = ProdutoEscolhido{QStringLiteral("00000002"), QString()};
  enter(QStringLiteral("0"));
  EXPECT_EQ(janelas.pesquisas, 1);
  EXPECT_EQ(w->codigo()->text(), QStringLiteral("00000002"));
  EXPECT_TRUE(itens().empty());
  tecla(Qt::Key_Escape);

  // Grade product: nothing chosen ends the entry; a choice is recorded.
  enter(QString::fromLatin1(demo::kProductGrade));
  EXPECT_EQ(janelas.grades, 1);
  EXPECT_TRUE(itens().empty());
  // Once a grade is set, Return on the same text enters the item with that grade code.
  janelas.grade = GradeEscolhida{QString::fromLatin1(demo::kGradeItemWithStock), QStringLiteral("P BRANCA")};
  EXPECT_EQ(w->codigo()->text(), QString::fromLatin1(demo::kProductGrade));  // the text stays
  tecla(Qt::Key_Return);
  ASSERT_EQ(itens().size(), 1u) << mensagens().join(u';').toStdString();
  EXPECT_EQ(itens()[0].CODGRADE, QString::fromLatin1(demo::kGradeItemWithStock));

  // Scale label, layout 1: R$ 8,97 of a product at 5,98 = 1,5 kg.
  enter(QString::fromLatin1(demo::kScaleLabel));
  ASSERT_EQ(itens().size(), 2u) << mensagens().join(u';').toStdString();
  EXPECT_EQ(itens()[1].PRODUTO, QString::fromLatin1(demo::kProductWeighable));
  // The label's amount divided by the product's price gives the quantity, so 8,97 at 5,98 is 1,5.
  EXPECT_EQ(itens()[1].QUANTIDADE, d("8.97") / preco(demo::kProductWeighable));

  // An unknown code opens the search; nothing is entered.
  janelas.produto.reset();
  enter(QStringLiteral("99999999999"));
  EXPECT_EQ(janelas.pesquisas, 2);
  EXPECT_EQ(itens().size(), 2u);

  // F2: letters go into the field, Q does not end the program.
  tecla(Qt::Key_Escape);
  // F2 switches to reference entry. Letters that are keys elsewhere (Q, I, C, F) are typed into
  // the field instead of acting, and Q does not end the terminal.
  tecla(Qt::Key_F2);
  EXPECT_EQ(texto("lbProd"), QStringLiteral("REF. DO PRODUTO"));
  teclas(QStringLiteral("QICF"));
  EXPECT_EQ(w->codigo()->text(), QStringLiteral("QICF"));
  EXPECT_FALSE(m->terminal.finalizado());
  // The closing (reached by F) stops at the device, which this terminal does not have.
  const auto fechamentos = [this] {
    // Counts the messages that report the device cannot be reached, which is where the closing
    // stops here.
    int n = 0;
    for (const auto& msg : m->dialogs.messages()) n += msg.linha1 == s("Não foi possível a comunicação com o MFE");
    return n;
  };
  EXPECT_EQ(fechamentos(), 0);
  // Escape leaves reference entry and empties the field, so the next F acts as the closing key.
  tecla(Qt::Key_Escape);
  EXPECT_EQ(texto("lbProd"), QStringLiteral("PRODUTO"));
  EXPECT_TRUE(w->codigo()->text().isEmpty());
  tecla(Qt::Key_F);
  EXPECT_EQ(fechamentos(), 1);
}

TEST_F(TeclasVenda, EstoqueEChecagensRecusamComMensagem) {
  // Product 2 loses its NCM and product 6 its price, so each entry below hits a different refusal.
  casa.sql(QStringLiteral("update TBPRODUTOS set NCM = NULL where COD = '00000002'"));
  casa.sql(QStringLiteral("update TBPRODUTOS set PRECO = 0 where COD = '00000006'"));
  abrir();
  enter(QString::fromLatin1(demo::kBarcodeWithoutStock));
  EXPECT_EQ(m->dialogs.last()->text(),
            s("Para essa quantidade o estoque ficará negativo|Solicite uma carga de estoque no menu sistema|"));
  // Each refused entry is followed by releasing the busy flag and by Escape, so the next code
  // starts from an idle, empty field.
  m->terminal.entrada().liberarOcupado();
  tecla(Qt::Key_Escape);
  enter(QStringLiteral("2"));
  EXPECT_EQ(m->dialogs.last()->text(), s("Produto sem o NCM.||Cadastre o NCM do produto antes de vendê-lo"));
  m->terminal.entrada().liberarOcupado();
  tecla(Qt::Key_Escape);
  enter(QStringLiteral("6"));
  EXPECT_EQ(m->dialogs.last()->linha2, s("Faltando cadastrar o preço deste Produto"));
  EXPECT_TRUE(itens().empty());
  EXPECT_EQ(texto("totalg"), QStringLiteral("0,00"));

  // Stock counts what is already on the sale.
  const Decimal estoque =
      consulta(QStringLiteral("select ESTOQUE from PC_BUSCAR_ESTOQUE('00000001')")).front().decimal(
          QStringLiteral("ESTOQUE"));
  caixa().setQuantidade(estoque);
  // Escape is pressed between the two settings, and the quantity is set again after it, so the
  // entry uses the full stock as its quantity.
  tecla(Qt::Key_Escape);
  caixa().setQuantidade(estoque);
  enter(QStringLiteral("1"));
  ASSERT_EQ(itens().size(), 1u);
  // The first entry takes all the stock. A second one at quantity 1 is refused, because the
  // quantity already on the sale counts against the stock.
  enter(QStringLiteral("1"));
  EXPECT_EQ(itens().size(), 1u);
  EXPECT_EQ(m->dialogs.last()->linha1, s("Para essa quantidade o estoque ficará negativo"));
}

// The barcode reader takes the product whose barcode was read, even when
// another product with that text as its reference sorts first.
TEST_F(TeclasVenda, LeitorAchaPeloCodigoDeBarras) {
  // Product 2 is given a reference equal to product 1's barcode, and a description that sorts
  // first.
  casa.sql(QStringLiteral("update TBPRODUTOS set REFERENCIA = '%1', DESCRICAO = 'AAA REFRIGERANTE' "
                          "where COD = '%2'")
               .arg(QLatin1String(demo::kBarcodeNormal), QLatin1String(demo::kProductSubstitution)));
  abrir();
  // The read is wrapped in a leading 0x02 and a trailing CR LF. The product found is still the one
  // with that barcode, not the one with that reference.
  m->terminal.entrada().LeitorLeCodigo(QStringLiteral("\x02") + QLatin1String(demo::kBarcodeNormal) +
                                       QStringLiteral("\r\n"));
  ASSERT_EQ(itens().size(), 1u);
  EXPECT_EQ(itens()[0].PRODUTO.trimmed(), QLatin1String(demo::kProductNormal));
  // An unknown barcode shows "Produto não encontrado", adds nothing and leaves the code field
  // empty.
  m->terminal.entrada().LeitorLeCodigo(QStringLiteral("7890000000000"));
  EXPECT_EQ(m->dialogs.last()->text(), s("Produto não encontrado||"));
  EXPECT_EQ(itens().size(), 1u);
  EXPECT_TRUE(caixa().codigo().isEmpty());
}

// Items of a captured document are checked with messages that name the product.
TEST_F(TeclasVenda, ValidarItemDocumentoNomeiaOProduto) {
  casa.sql(QStringLiteral("update TBPRODUTOS set NCM = NULL where COD = '%1'")
               .arg(QLatin1String(demo::kProductSubstitution)));
  abrir();
  EntradaItem& e = m->terminal.entrada();
  // Validation of a document's item fails with a message naming the product code. For stock, it
  // also names the quantity, shown padded as "   2,50".
  EXPECT_FALSE(e.ValidarItemDocumento(QLatin1String(demo::kProductSubstitution), Decimal::fromInt(1)));
  EXPECT_EQ(m->dialogs.last()->text(),
            s("Produto CÓD. ( 00000002 ) sem o NCM.|Cadastre o NCM do produto antes de vendê-lo|"));
  EXPECT_FALSE(e.ValidarItemDocumento(QLatin1String(demo::kProductWithoutStock), d("2.5")));
  EXPECT_EQ(m->dialogs.last()->text(), s("O Item abaixo não será incluído na venda|Não existe estoque suficiente|"
                                         "Cod: 00000005 - Quantidade:    2,50"));
  // A product with NCM and enough stock passes, with nothing to show.
  EXPECT_TRUE(e.ValidarItemDocumento(QLatin1String(demo::kProductNormal), Decimal::fromInt(1)));
}

TEST_F(TeclasVenda, EnterDuploAdicionaUmItem) {
  abrir();
  teclas(QStringLiteral("1"));
  // Marks an Enter as still being processed; another Return while it is set adds nothing.
  caixa().ocupado = true;  // an Enter still being processed
  tecla(Qt::Key_Return);
  EXPECT_TRUE(itens().empty());
  // A 10 ms busy timer clears the flag, which `esperar` waits for before the next Return adds
  // exactly one item.
  w->timerOcupado()->setInterval(10);
  w->timerOcupado()->start();
  ASSERT_TRUE(esperar([&] { return !caixa().ocupado; }));
  tecla(Qt::Key_Return);
  EXPECT_EQ(itens().size(), 1u);
}

TEST_F(TeclasVenda, TextoQualquerNuncaQuebraAVenda) {
  abrir();
  enter(QStringLiteral("1"));
  // SQL text, non-Latin characters, 14 nines, separators only, and numeric strings are all fed in
  // without adding, changing or breaking anything.
  const QStringList lixo = {QStringLiteral("'; drop table TBPRODUTOS; --"), s("ÇÃÕ€😀"), QString(14, u'9'),
                            QStringLiteral(",,,.,."), QStringLiteral("20001"), QStringLiteral("2999999999999"),
                            QStringLiteral("00000000000000")};
  for (const QString& t : lixo) {
    // Escape and F2 put the field in reference entry, so any character gets into it; then Return,
    // the busy release and X try each text as a code and as a quantity.
    tecla(Qt::Key_Escape);
    tecla(Qt::Key_F2);
    digitarQualquer(t);
    tecla(Qt::Key_Return);
    m->terminal.entrada().liberarOcupado();
    tecla(Qt::Key_X);
  }
  EXPECT_EQ(itens().size(), 1u);
  EXPECT_EQ(linhas().size(), 1);
  EXPECT_EQ(caixa().totalCalculado, itens()[0].TOTAL);
  // TBPRODUTOS still has rows, so the SQL-like text was not run as a statement.
  EXPECT_FALSE(consulta(QStringLiteral("select COD from TBPRODUTOS")).empty());
}

TEST_F(TeclasVenda, ConexaoPerdidaMantemOsItensEF11Reconecta) {
  abrir();
  enter(QStringLiteral("1"));
  enter(QStringLiteral("2"));
  ASSERT_EQ(itens().size(), 2u);
  const QStringList antes = linhas();
  const Decimal total = caixa().totalCalculado;

  // Another attachment throws every other one out of the database.
  {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    // Deleting the other rows of MON$ATTACHMENTS disconnects every attachment except this one,
    // including the terminal's, while the items stay in the current-items table.
    fb::Statement(tx, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
        .execute();
    tx.commit();
  }
  // The next entry reports the lost connection. Items, list and total stay as they were.
  enter(QStringLiteral("6"));
  EXPECT_TRUE(mensagens().contains(s("Sem conexão com o banco de dados"))) << mensagens().join(u';').toStdString();
  EXPECT_EQ(itens().size(), 2u);
  EXPECT_EQ(linhas(), antes);
  EXPECT_EQ(caixa().totalCalculado, total);

  // F11 reconnects and re-enters the items under a new sale.
  const QString antigo = caixa().codVenda;
  // F11 reconnects and enters the same items again under a new sale code. The list and total
  // match, and a further entry adds a third item.
  tecla(Qt::Key_F11);
  ASSERT_EQ(itens().size(), 2u) << mensagens().join(u';').toStdString();
  EXPECT_NE(caixa().codVenda, antigo);
  EXPECT_EQ(caixa().totalCalculado, total);
  EXPECT_EQ(linhas(), antes);
  enter(QStringLiteral("6"));
  EXPECT_EQ(itens().size(), 3u);
}

TEST_F(TeclasVenda, RatearDescontoPelosItens) {
  // Three items at 10 each, with promotions off, so the three totals add up to 30.
  casa.sql(QStringLiteral("update TBPRODUTOS set PRECO = 10, PROMOCAO = 'N' where COD in ('00000001', '00000002', "
                          "'00000006')"));
  abrir();
  enter(QStringLiteral("1"));
  enter(QStringLiteral("2"));
  enter(QStringLiteral("6"));
  // The amount 1 is spread in proportion to each total out of 30: each share is 10/30 × 1 =
  // 0.333…, rounded to 0.33. The three shares add up to 0.99, and the leftover cent goes to the
  // first item, making it 0.34.
  ASSERT_TRUE(m->terminal.venda().RatearDesconto(d("1"), d("30")));
  std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 3u);
  EXPECT_EQ(it[0].DESCRAT, d("0.34"));
  EXPECT_EQ(it[1].DESCRAT, d("0.33"));
  EXPECT_EQ(it[2].DESCRAT, d("0.33"));
  // A zero second argument makes the spread fail with "Erro no rateio do desconto" in the
  // message's third line.
  EXPECT_FALSE(m->terminal.venda().RatearDesconto(d("1"), Decimal()));
  EXPECT_EQ(m->dialogs.last()->linha3, QStringLiteral("Erro no rateio do desconto"));
}

TEST_F(TeclasVenda, RefazerMaisDe250ItensGuardaTodos) {
  abrir();
  // With capture from a document, stock does not refuse the 260 repeated entries of product 2.
  caixa().captura = Captura::Documento;  // items of a captured document: no stock refusal
  for (int i = 0; i < 260; ++i) m->terminal.entrada().entrarCodigo(QStringLiteral("2"), Decimal::fromInt(1));
  ASSERT_EQ(itens().size(), 260u);
  // F11 rebuilds the sale from the current items; all 260 come back, numbered up to 260.
  tecla(Qt::Key_F11);
  EXPECT_EQ(itens().size(), 260u);
  EXPECT_EQ(linhas().size(), 260);
  EXPECT_EQ(itens().back().ITEN, 260);
}

// A scale label that prints the amount is charged that amount: the demo bread
// label and a 53,00/kg product whose weight once came out 0,001 kg heavy.
TEST_F(TeclasVenda, EtiquetaDePrecoCobraOValorImpresso) {
  // Product 3 at 53 per kg, with its promotion off.
  precoSemPromocao("00000003", 53);
  abrir();
  enter(QStringLiteral("2000100010520"));
  enter(QStringLiteral("2000200004509"));
  std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 2u) << mensagens().join(u';').toStdString();
  EXPECT_EQ(it[0].PRODUTO, QString::fromLatin1(demo::kProductWeighable));
  // The total is the printed 10.52. The quantity is 10.52 / 53 = 0.198490… rounded to 0.1985, and
  // 0.1985 × 53 = 10.5205, so the total is not recomputed from the rounded quantity.
  EXPECT_EQ(it[0].QUANTIDADE, d("0.1985"));
  EXPECT_EQ(it[0].TOTAL, d("10.52"));
  EXPECT_EQ(it[1].PRODUTO, QString::fromLatin1(demo::kProductBread));
  EXPECT_EQ(it[1].QUANTIDADE, d("0.2814"));
  EXPECT_EQ(it[1].TOTAL, d("4.50"));
  // 10.52 + 4.50 = 15.02, and after the labels the multiplier goes back to 1.
  EXPECT_EQ(caixa().totalCalculado, d("15.02"));
  EXPECT_EQ(caixa().quantidade(), Decimal::fromInt(1));
}

// Without a layout in the options the labels are read as "any other layout"
// (code in positions 3-6, amount in 8-12), not as layout 1.
TEST_F(TeclasVenda, EtiquetaSemLayoutEOutroLayout) {
  // With no label layout in the general options, the bread label is still read, and charged its
  // printed 4.50.
  casa.sql(QStringLiteral("update TBOPCOESGERAIS set TIPOETIQUETA = NULL"));
  abrir();
  enter(QStringLiteral("2000020004500"));
  ASSERT_EQ(itens().size(), 1u) << mensagens().join(u';').toStdString();
  EXPECT_EQ(itens()[0].PRODUTO, QString::fromLatin1(demo::kProductBread));
  EXPECT_EQ(itens()[0].TOTAL, d("4.50"));
}

// A parked sale comes back as it was parked: the desired price (its discount),
// the weight of a label and its amount, not today's price of the products.
TEST_F(TeclasVenda, VendaReabertaVoltaComoFoiGuardada) {
  precoSemPromocao("00000001", 10);
  abrir();
  // Two units at 10 with a desired price of 8 (total 16), plus the bread label at 4.50, give 20.50
  // before parking.
  teclas(QStringLiteral("2"));
  tecla(Qt::Key_X);
  m->dialogs.answerInput(QStringLiteral("8"));
  tecla(Qt::Key_D);
  enter(QStringLiteral("1"));
  enter(QStringLiteral("2000200004509"));
  ASSERT_EQ(itens().size(), 2u) << mensagens().join(u';').toStdString();
  const std::vector<ItemVenda> antes = itens();
  EXPECT_EQ(caixa().totalCalculado, d("20.50"));
  tecla(Qt::Key_G);
  ASSERT_TRUE(itens().empty());

  // Prices changed meanwhile: the parked sale keeps what the customer was told.
  casa.sql(QStringLiteral("update TBPRODUTOS set PRECO = 11 where COD = '00000001'"));
  const auto cab = consulta(QStringLiteral("select ID from VENDASA"));
  ASSERT_EQ(cab.size(), 1u);
  janelas.andamento = int(cab[0].integer(QStringLiteral("ID")));
  tecla(Qt::Key_A);
  const std::vector<ItemVenda> depois = itens();
  ASSERT_EQ(depois.size(), 2u) << mensagens().join(u';').toStdString();
  // Every stored field of each item comes back unchanged; only ITEN is renumbered from 1, and
  // VENDA takes the reopened sale's new code.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(depois[i].PRODUTO, antes[i].PRODUTO);
    EXPECT_EQ(depois[i].QUANTIDADE, antes[i].QUANTIDADE);
    EXPECT_EQ(depois[i].PRECO, antes[i].PRECO);
    EXPECT_EQ(depois[i].DESCONTO, antes[i].DESCONTO);
    EXPECT_EQ(depois[i].LIQUIDO, antes[i].LIQUIDO);
    EXPECT_EQ(depois[i].TOTALBRUTO, antes[i].TOTALBRUTO);
    EXPECT_EQ(depois[i].TOTAL, antes[i].TOTAL);
    EXPECT_EQ(depois[i].DESCRICAO, antes[i].DESCRICAO);
    EXPECT_EQ(depois[i].ALIC, antes[i].ALIC);
    EXPECT_EQ(depois[i].ITEN, int(i) + 1);
    EXPECT_EQ(depois[i].VENDA, caixa().codVenda);
  }
  EXPECT_EQ(depois[0].TOTAL, d("16"));
  EXPECT_EQ(depois[1].QUANTIDADE, d("0.2814"));
  EXPECT_EQ(caixa().totalCalculado, d("20.50"));
  EXPECT_EQ(texto("totalg"), QStringLiteral("20,50"));
  EXPECT_EQ(linhas().size(), 2);
}

// Once a sale is recorded, neither its safety copy nor the parked entry it was
// reopened from is offered again; both stay in the database, marked "V".
TEST_F(TeclasVenda, VendaGravadaSaiDaListaDeAndamento) {
  abrir();
  // The list of sales in progress, read from the manager database and starting at the date that
  // `dataInicial` derives from the terminal's clock.
  Andamento lista(m->terminal.dados().bdGerente());
  const QDate desde = Andamento::dataInicial(m->terminal.clock().today());
  // A row in TBVENDAS under the code stands for a recorded sale, which removes that code from the
  // in-progress list.
  auto gravarVenda = [&](const QString& cod) {
    casa.sql(QStringLiteral("insert into TBVENDAS (COD, DATA, CANCELADA) values ('%1', current_date, 'N')").arg(cod));
  };

  // The copy taken before the payment window, then the sale recorded.
  enter(QStringLiteral("1"));
  const QString vendida = caixa().codVenda;
  // A safety copy of the open sale is listed until the sale is recorded; then the sale is ended so
  // the next one starts fresh.
  ASSERT_TRUE(m->terminal.venda().GravarEmAndamento());
  ASSERT_EQ(lista.listar(desde).size(), 1u);
  gravarVenda(vendida);
  EXPECT_TRUE(lista.listar(desde).empty());
  m->terminal.venda().encerrarVenda();

  // A parked sale reopened and then recorded under its new code.
  enter(QStringLiteral("1"));
  tecla(Qt::Key_G);
  std::vector<VendaAndamento> l = lista.listar(desde);
  ASSERT_EQ(l.size(), 1u);
  // Reopening the parked entry gives a new code, different from the listed one.
  janelas.andamento = int(l[0].id);
  tecla(Qt::Key_A);
  ASSERT_EQ(itens().size(), 1u);
  const QString reaberta = caixa().codVenda;
  EXPECT_NE(reaberta, l[0].cod);
  // Parking it again keeps one entry.
  ASSERT_TRUE(m->terminal.venda().GravarEmAndamento());
  ASSERT_EQ(lista.listar(desde).size(), 1u);
  gravarVenda(reaberta);
  EXPECT_TRUE(lista.listar(desde).empty());

  // Both headers stay, marked "V", with one detail row each.
  const auto marcas = consulta(QStringLiteral("select CANCELADA from VENDASA"));
  ASSERT_EQ(marcas.size(), 2u);
  for (const fb::Row& r : marcas) EXPECT_EQ(r.text(QStringLiteral("CANCELADA")), QStringLiteral("V"));
  EXPECT_EQ(consulta(QStringLiteral("select ID from TBVENDASADET")).size(), 2u);
}

// A sale code that a recorded or parked sale already has (the counter's seven
// digits came round) is skipped, never reused.
TEST_F(TeclasVenda, CodigoDeVendaJaUsadoEPulado) {
  abrir();
  enter(QStringLiteral("1"));
  const QString primeiro = caixa().codVenda;
  tecla(Qt::Key_G);
  // The next two codes already belong to sales (recorded, parked).
  const QString letra = primeiro.left(1);
  // The number after the letter. `cod(k)` adds k and pads back to seven digits, so a number 41
  // gives "0000042" for k = 1.
  const qlonglong n = primeiro.mid(1).toLongLong();
  auto cod = [&](qlonglong k) { return letra + QString::number(n + k).rightJustified(7, u'0'); };
  // The next code is taken by a recorded sale and the one after by a parked entry (even one marked
  // 'S'), so the sale gets `cod(3)`. The recorded row's VALORLIQUIDO of 7 is left untouched.
  casa.sql(QStringLiteral("insert into TBVENDAS (COD, DATA, CANCELADA, VALORLIQUIDO) values ('%1', current_date, 'N', 7)")
               .arg(cod(1)));
  casa.sql(QStringLiteral("insert into VENDASA (COD, DATA, CANCELADA) values ('%1', current_date, 'S')").arg(cod(2)));
  enter(QStringLiteral("1"));
  EXPECT_EQ(caixa().codVenda, cod(3));
  EXPECT_EQ(consulta(QStringLiteral("select VALORLIQUIDO from TBVENDAS where COD = :C"), QStringLiteral("C"), cod(1))
                .front()
                .decimal(QStringLiteral("VALORLIQUIDO")),
            d("7"));

  // Every code taken: the sale is not opened and the operator is told.
  m->terminal.venda().DescartarVenda();
  for (int k = 4; k < 4 + kTentativasCodigoVenda; ++k)
    casa.sql(QStringLiteral("insert into TBVENDAS (COD, DATA, CANCELADA) values ('%1', current_date, 'N')").arg(cod(k)));
  enter(QStringLiteral("1"));
  EXPECT_TRUE(itens().empty());
  EXPECT_FALSE(m->terminal.venda().aberta());
  EXPECT_EQ(m->dialogs.last()->linha1, s("Não há código de venda livre"));
}

// The sale discount spread over items of different totals follows each total.
TEST_F(TeclasVenda, RatearDescontoEntreItensDesiguais) {
  // Product 2 at 20 and product 1 at 10 give totals of 20 and 10, which add up to 30.
  precoSemPromocao("00000001", 10);
  precoSemPromocao("00000002", 20);
  abrir();
  enter(QStringLiteral("2"));
  enter(QStringLiteral("1"));
  // The shares follow the totals: 20/30 × 1 = 0.666… rounds to 0.67, and 10/30 × 1 = 0.333… rounds
  // to 0.33, adding up to 1.00.
  ASSERT_TRUE(m->terminal.venda().RatearDesconto(d("1"), d("30")));
  std::vector<ItemVenda> it = itens();
  ASSERT_EQ(it.size(), 2u);
  EXPECT_EQ(it[0].TOTAL, d("20"));
  EXPECT_EQ(it[0].DESCRAT, d("0.67"));
  EXPECT_EQ(it[1].DESCRAT, d("0.33"));
}

}  // namespace
