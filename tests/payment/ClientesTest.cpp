/*
 * Tests, without windows, the customer search model PesquisaClientes, the attach functions
 * AbrirCliente and AbrirClientePagamento, the panel's CPF check and ClienteNaoCadastrado's
 * document rules. PesquisaFixture rebuilds an empty database per case and inserts only the rows a
 * case needs, storing each name's CodigoFonetico so phonetic searches have something to match.
 * AnexoFixture works on the demo shop and its named customers. Every refusal or failure checked
 * here falls back to the sale customer "00000001", and ScriptedDialogs captures the messages,
 * which are compared by first line or full text.
 */
#include "common/Dialogs.h"
#include "common/Phonetic.h"
#include "payment/ClienteVenda.h"
#include "payment/Clientes.h"
#include "support/TestDatabase.h"
#include "DemoData.h"
#include "DemoShop.h"
#include "support/LojaDemo.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace ventara {
namespace {

// A handful of customers on an empty schema, so each case decides which rows exist.
struct Cli {
  const char* cod;
  const char* nome;
  const char* apelido;
  const char* cpf;
  const char* atacado;  // nullptr = null
};

class PesquisaFixture : public ::testing::Test {
 protected:
  void SetUp() override { novo(); }
  // A new empty database (the transaction goes before its database).
  void novo() {
    tx.reset();
    db = test::freshDatabase();
    tx = std::make_unique<fb::Transaction>(*db);
  }
  // One prepared statement is reused for every row. FONEMA is computed from NOME with the same
  // CodigoFonetico the search uses, so phonetic lookups can find these rows.
  void inserir(const std::vector<Cli>& clientes) {
    fb::Statement q(*tx, QStringLiteral("insert into TBCLIENTES (COD, NOME, APELIDO, CPF, ATACADO, FONEMA) "
                                        "values (:COD, :NOME, :APELIDO, :CPF, :ATACADO, :FONEMA)"));
    for (const Cli& c : clientes) {
      q.set("COD", c.cod).set("NOME", c.nome).set("APELIDO", c.apelido).set("CPF", c.cpf);
      if (c.atacado) q.set("ATACADO", c.atacado);
      else q.setNull("ATACADO");
      q.set("FONEMA", CodigoFonetico(QString::fromUtf8(c.nome)));
      q.execute();
    }
  }
  // Returns an empty QString when no row is selected.
  QString atualCod(const PesquisaClientes& p) const { return p.selecionado() ? p.selecionado()->cod : QString(); }

  std::unique_ptr<fb::Database> db;
  std::unique_ptr<fb::Transaction> tx;
  ScriptedDialogs dialogs;
};

// The typed search: name, else CPF, else nickname, else the code padded to 8.
TEST_F(PesquisaFixture, LocalizarPorNomeCpfApelidoOuCodigo) {
  struct Caso {
    const char* nome;
    std::vector<Cli> clientes;
    const char* texto;
    const char* esperado;  // "" = not found
  };
  const Cli ana{"00000010", "ANA PAULA", "ANINHA", "52998224725", "N"};
  const Cli codigo{"00000123", "ZULEIDE COSTA", "ZU", "11144477735", "N"};
  // Each case holds a tie that shows priority. In "name before CPF", "123" matches the name "123
  // MATERIAIS" although BRUNO's CPF also starts with 123. In "CPF before nickname", CARLA's CPF
  // wins over BRUNO's nickname "123B". In "code padded to 8", "123" finds "00000123".
  const Caso casos[] = {
      {"name, any case", {ana, codigo}, "ana p", "00000010"},
      {"name before CPF", {{"00000001", "BRUNO", "B", "12300000000", "N"}, {"00000002", "123 MATERIAIS", "X", "9", "N"}},
       "123", "00000002"},
      {"CPF before nickname", {{"00000001", "BRUNO", "123B", "99", "N"}, {"00000002", "CARLA", "C", "12345678909", "N"}},
       "123", "00000002"},
      {"nickname before code", {codigo, {"00000002", "DIEGO", "123DI", "99", "N"}}, "123", "00000002"},
      {"code padded to 8", {ana, codigo}, "123", "00000123"},
      {"accented name", {{"00000001", "JOSÉ RIBAMAR", "ZE", "1", "N"}}, "josé", "00000001"},
      {"nothing", {ana, codigo}, "XYZ", ""},
      {"longer than a code", {ana, codigo}, "123456789012345678901234567890", ""},
      {"quotes and SQL", {ana, codigo}, "' or 1=1 --", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case gets a new database so rows of one case never reach the next.
    novo();
    inserir(c.clientes);
    dialogs.clear();
    PesquisaClientes p(*tx, dialogs);
    ASSERT_TRUE(p.listar());
    // Starting on the last row means a match proves localizar moved the selection, and a miss
    // proves it reset to row 0.
    p.setAtual(int(p.linhas().size()) - 1);
    const bool achou = p.localizar(QString::fromUtf8(c.texto));
    // A non-empty esperado means a match is expected.
    EXPECT_EQ(achou, *c.esperado != 0);
    if (*c.esperado) {
      EXPECT_EQ(atualCod(p), c.esperado);
      EXPECT_TRUE(dialogs.messages().empty());
    } else {
      ASSERT_EQ(dialogs.firstLines(), QStringList{"Cliente Não Encontrado"});
      EXPECT_EQ(p.atual(), 0);  // back on the first row
    }
    // The mode label turns to the find-next hint whether or not the text was found.
    EXPECT_EQ(p.modo(), "F3 - Localizar próximo");
  }
}

// Rows come back in name order (ANA, BRUNO, CARLA) whatever the insert order. Retail takes both
// "N" and NULL, wholesale only "S", and each filter sets its own mode label.
TEST_F(PesquisaFixture, ListasOrdenadasPorNomeComVarejoEAtacado) {
  inserir({{"00000003", "CARLA", "", "", "S"},
           {"00000001", "BRUNO", "", "", "N"},
           {"00000002", "ANA", "", "", nullptr}});  // no wholesale mark: retail
  PesquisaClientes p(*tx, dialogs);
  ASSERT_TRUE(p.listar());
  ASSERT_EQ(p.linhas().size(), 3u);
  EXPECT_EQ(p.linhas()[0].nome, "ANA");
  EXPECT_EQ(p.linhas()[2].nome, "CARLA");
  EXPECT_EQ(p.modo(), "TODOS OS CLIENTES");

  ASSERT_TRUE(p.listar(FiltroClientes::Varejo));
  ASSERT_EQ(p.linhas().size(), 2u);
  EXPECT_EQ(p.linhas()[0].cod, "00000002");
  EXPECT_EQ(p.linhas()[1].cod, "00000001");
  EXPECT_EQ(p.modo(), "CLIENTES DE VAREJO");

  ASSERT_TRUE(p.listar(FiltroClientes::Atacado));
  ASSERT_EQ(p.linhas().size(), 1u);
  EXPECT_EQ(p.linhas()[0].cod, "00000003");
  EXPECT_EQ(p.modo(), "CLIENTES DE ATACADO");
}

TEST_F(PesquisaFixture, LocalizarProximoPorNomeDepoisApelido) {
  inserir({{"00000001", "ANA A", "", "", "N"},
           {"00000002", "BRUNO", "ANAZINHO", "", "N"},
           {"00000003", "CARLA", "", "", "N"},
           {"00000004", "ANA Z", "", "", "N"}});
  PesquisaClientes p(*tx, dialogs);
  ASSERT_TRUE(p.listar());

  EXPECT_FALSE(p.localizarProximo());  // nothing remembered: nothing happens
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(p.atual(), 0);

  ASSERT_TRUE(p.localizar("ana"));
  // The remembered text is kept upper-cased, so find-next compares against "ANA".
  EXPECT_EQ(p.lembrado(), "ANA");
  EXPECT_EQ(atualCod(p), "00000001");
  ASSERT_TRUE(p.localizarProximo());
  EXPECT_EQ(atualCod(p), "00000004");  // "ANA Z" comes after "ANA A" by name
  ASSERT_TRUE(p.localizarProximo());
  EXPECT_EQ(atualCod(p), "00000002");  // then the nickname
  // Once no match is left, find-next shows the not-found message and goes back to row 0.
  EXPECT_FALSE(p.localizarProximo());
  EXPECT_EQ(dialogs.firstLines(), QStringList{"Cliente Não Encontrado"});
  EXPECT_EQ(p.atual(), 0);
}

TEST_F(PesquisaFixture, TeclaAbreACaixaDoModoEscolhido) {
  inserir({{"00000001", "RAIMUNDO NONATO", "", "", "N"},
           {"00000002", "ANA PAULA", "", "", "N"},
           {"00000003", "BEATRIZ", "", "", "N"}});
  PesquisaClientes p(*tx, dialogs);
  ASSERT_TRUE(p.listar());

  // Normal: a space opens the box empty; a letter pre-fills it; cancel changes nothing.
  dialogs.answerInput("BEA");
  // A space opens the box empty, and the answer "BEA" selects BEATRIZ (00000003).
  p.tecla(u' ');
  ASSERT_EQ(dialogs.inputs().size(), 1u);
  EXPECT_EQ(dialogs.inputs()[0].heading, "Localizar Cliente");
  EXPECT_EQ(dialogs.inputs()[0].prompt, "Informe o Nome / Apelido / CPF");
  EXPECT_EQ(dialogs.inputs()[0].title, "Dorvali - Pesquisa");
  EXPECT_EQ(dialogs.inputs()[0].initial, "");
  EXPECT_EQ(atualCod(p), "00000003");
  dialogs.cancelInput();
  // A letter opens the box pre-filled with it; cancelling leaves the selection where it was.
  p.tecla(u'r');
  EXPECT_EQ(dialogs.inputs()[1].initial, "r");
  EXPECT_EQ(atualCod(p), "00000003");
  EXPECT_TRUE(dialogs.messages().empty());

  // Phonetic search: selects by the phonetic code, the list stays whole.
  p.setBuscaFonetica(true);
  dialogs.answerInput("RAIMUNDO NONATO");
  p.tecla(u'R');
  EXPECT_EQ(dialogs.inputs()[2].heading, "Busca Fonética");
  EXPECT_EQ(dialogs.inputs()[2].prompt, "Informe o nome");
  EXPECT_EQ(atualCod(p), "00000001");
  EXPECT_EQ(p.linhas().size(), 3u);

  // Phonetic filter: the list keeps only the matching customers.
  p.setFiltroFonetico(true);
  dialogs.answerInput("ANA PAULA");
  p.tecla(u'A');
  EXPECT_EQ(dialogs.inputs()[3].prompt, "Informe o nome desejado");
  ASSERT_EQ(p.linhas().size(), 1u);
  EXPECT_EQ(atualCod(p), "00000002");
}

// ---- attach ----

class AnexoFixture : public test::LojaDemoComTransacao {};

// The eligibility decisions of the attach, one row per kind of customer.
TEST_F(AnexoFixture, RegrasDeAnexo) {
  // Passed as op.mensagemCredito, this text becomes the third line of the defaulting, SPC and
  // negativado refusals, but never the deceased one.
  const QString terceira = QStringLiteral("PROCURE O CREDIARIO");
  struct Caso {
    const char* cliente;
    bool liberado;  // F10 unlimited credit in force
    bool anexado;
    QStringList mensagens;  // "linha1|linha2|linha3"
  };
  // The two pipes leave the second line empty, and terceira fills the third.
  const QString recusa = QStringLiteral("Cliente não habilitado para operações de crédito||");
  // An unlimited-credit release (liberado) lets the defaulting customer through, but not the
  // deceased one. Warnings about the CPF or the limit still attach the customer.
  const Caso casos[] = {
      {demo::kCustomerCredit, false, true, {}},
      {demo::kCustomerDefaulting, false, false, {recusa + terceira}},
      {demo::kCustomerSpc, false, false, {recusa + terceira}},
      {demo::kCustomerNegativado, false, false, {recusa + terceira}},
      {demo::kCustomerDefaulting, true, true, {}},
      {demo::kCustomerDeceased, false, false, {recusa}},
      {demo::kCustomerDeceased, true, false, {recusa}},
      {demo::kCustomerVip, false, true, {}},
      {demo::kCustomerInvalidCpf, false, true, {"O número do CPF está incorreto||"}},
      {demo::kCustomerNoCpf, false, true, {"O número do CPF/CNPJ não foi cadastrado||"}},
      {demo::kCustomerOverLimit, false, true, {"Limite de crédito estourado||"}},
      {demo::kCustomerCompany, false, true, {}},
      {demo::kCustomerWalkIn, false, false, {}},  // a walk-in sale keeps its customer quietly
      {"99999999", false, false, {"Cliente não encontrado||"}},
      {"", false, false, {"Cliente não encontrado||"}},
      {"000000001'; delete from TBCLIENTES", false, false, {"Cliente não encontrado||"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.cliente) + (c.liberado ? " liberado" : ""));
    dialogs.clear();
    OpcoesAnexo op;
    op.limiteLiberado = c.liberado;
    op.mensagemCredito = terceira;
    const ResultadoAnexo r = AbrirCliente(*tx, dialogs, QString::fromUtf8(c.cliente), op);
    EXPECT_EQ(r.anexado, c.anexado);
    EXPECT_EQ(r.painelVisivel, c.anexado);
    // A refused or missing customer leaves the sale on "00000001" with code and name "00".
    EXPECT_EQ(r.clienteVenda, c.anexado ? QString::fromUtf8(c.cliente) : QStringLiteral("00000001"));
    if (!c.anexado) {
      EXPECT_EQ(r.dados.codigo, "00");
      EXPECT_EQ(r.dados.nome, "00");
    }
    QStringList mostradas;
    for (const auto& m : dialogs.messages()) mostradas << m.text();
    EXPECT_EQ(mostradas, c.mensagens);
  }
  // After the quote-laden code case, the customer table still has its demo rows.
  fb::Statement conta(*tx, "select count(*) from TBCLIENTES");
  EXPECT_GT(conta.first()->integer("COUNT"), 10);
}

TEST_F(AnexoFixture, PainelComOsNumerosDoSaldo) {
  const ResultadoAnexo r = AbrirCliente(*tx, dialogs, demo::kCustomerCredit);
  ASSERT_TRUE(r.anexado);
  // The pcsaldos procedure is queried directly so the panel's numbers can be compared with its
  // TOTAL, LIMITE and VENCIDOS.
  fb::Statement s(*tx, "select * from pcsaldos(:C)");
  s.set("C", demo::kCustomerCredit);
  const fb::Row saldo = *s.first();
  EXPECT_EQ(r.painel.cod, demo::kCustomerCredit);
  EXPECT_EQ(r.painel.nome, "MARIA DAS GRAÇAS FEITOSA");
  EXPECT_EQ(r.dados.nome, r.painel.nome);
  EXPECT_EQ(r.painel.rotuloUltCred, "Ult. Crédito");
  EXPECT_EQ(r.painel.rotuloLimite, "Limite Disponível");
  EXPECT_EQ(r.saldoAntes, saldo.decimal("TOTAL"));
  EXPECT_GT(r.saldoAntes, Decimal());
  EXPECT_EQ(r.resumo.saldoAntes, r.painel.saldoDevedor);
  EXPECT_EQ(r.painel.limiteDisponivel, saldo.decimal("LIMITE"));
  // For this customer, the available limit is 1500 minus the balance owed before the sale.
  EXPECT_EQ(r.painel.limiteDisponivel, Decimal::fromInt(1500) - r.saldoAntes);
  EXPECT_EQ(r.painel.vencidosVermelho, saldo.decimal("VENCIDOS") > Decimal());
  EXPECT_TRUE(r.resumo.valorCompra.isEmpty());
  EXPECT_TRUE(r.resumo.saldoAtual.isEmpty());
  EXPECT_EQ(r.painel.cpfCnpj.size(), 14);  // 999.999.999-99
  EXPECT_EQ(r.painel.cpfCnpj[3], u'.');

  // The credit-limit watch of item entry.
  EXPECT_FALSE(acimaDoLimite(r, r.painel.limiteDisponivel));
  // Any amount above limiteDisponivel counts as over the limit, while the limit itself does not.
  EXPECT_TRUE(acimaDoLimite(r, r.painel.limiteDisponivel + Decimal::fromRaw(100)));

  // Over the limit: label and warning; a non-credit customer reads "Ult. Compra".
  dialogs.clear();
  const ResultadoAnexo acima = AbrirCliente(*tx, dialogs, demo::kCustomerOverLimit);
  // A negative available limit changes the label to "Limite Ultrapassado".
  EXPECT_EQ(acima.painel.rotuloLimite, "Limite Ultrapassado");
  EXPECT_LT(acima.painel.limiteDisponivel, Decimal());
  const ResultadoAnexo empresa = AbrirCliente(*tx, dialogs, demo::kCustomerCurrentAccount);
  EXPECT_EQ(empresa.painel.rotuloUltCred, "Ult. Compra");
  // A 14-digit document is shown in the 18-character CNPJ mask.
  EXPECT_EQ(empresa.painel.cpfCnpj.size(), 18);  // 99.999.999/9999-99
  // A VIP customer is never over the limit.
  const ResultadoAnexo vip = AbrirCliente(*tx, dialogs, demo::kCustomerVip);
  EXPECT_FALSE(acimaDoLimite(vip, Decimal::fromInt(1000000)));
}

TEST_F(AnexoFixture, AnexoDoPagamento) {
  struct Caso {
    const char* cliente;
    bool anexado;
    const char* mensagem;
  };
  // The payment attach is looser: among these customers only the defaulting one is refused, and it
  // shows no CPF warning.
  const Caso casos[] = {
      {demo::kCustomerCredit, true, nullptr},
      {demo::kCustomerDefaulting, false, "Cliente não habilitado para operações de crédito"},
      {demo::kCustomerSpc, true, nullptr},  // only INADIMPLENTE refuses here
      {demo::kCustomerVip, true, nullptr},
      {demo::kCustomerNoCpf, true, nullptr},  // no CPF check here
      {"77777777", false, "Cliente não encontrado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cliente);
    dialogs.clear();
    const ResultadoAnexo r = AbrirClientePagamento(*tx, dialogs, c.cliente);
    EXPECT_EQ(r.anexado, c.anexado);
    EXPECT_EQ(r.clienteVenda, c.anexado ? QString(c.cliente) : QStringLiteral("00000001"));
    if (c.mensagem) EXPECT_EQ(dialogs.firstLines(), QStringList{c.mensagem});
    else EXPECT_TRUE(dialogs.messages().empty());
  }
}

TEST(AnexoSemTabela, FalhaDoBancoVoltaAoAnonimo) {
  // A database without the customer tables: every read fails.
  fb::Database db;
  // The scratch database is created with no tables, so every customer read fails.
  fb::CreateParams scratch;
  scratch.forcedWrites = false;
  db.create(test::testDir().filePath("vazio.fdb"), {}, scratch);
  fb::Transaction tx(db);
  ScriptedDialogs dialogs;
  const ResultadoAnexo r = AbrirCliente(tx, dialogs, demo::kCustomerCredit);
  EXPECT_FALSE(r.anexado);
  EXPECT_EQ(r.clienteVenda, "00000001");
  EXPECT_EQ(dialogs.firstLines(), QStringList{"Erro ao abrir tabela de clientes"});

  dialogs.clear();
  // A failed listar leaves an empty list and no selection. localizar then shows the not-found
  // message instead of touching a row.
  PesquisaClientes p(tx, dialogs);
  EXPECT_FALSE(p.listar());
  EXPECT_TRUE(p.linhas().empty());
  EXPECT_FALSE(p.selecionado());
  EXPECT_FALSE(p.localizar("ANA"));  // an empty list: the message, no crash
  EXPECT_EQ(dialogs.firstLines(), (QStringList{"Erro ao abrir tabela de clientes", "Cliente Não Encontrado"}));
}

TEST(CpfDoPainel, Mensagens) {
  struct Caso {
    const char* valor;
    bool lido;
    const char* mensagem;  // nullptr: none
    const char* mostrado;
  };
  // verificarCpfPainel returns the text to display. Valid 11- and 14-digit values get their masks,
  // while zeros or a blank value are shown as they are with the "not registered" message. An empty
  // value that was not read gets its own shorter message.
  const Caso casos[] = {
      {"52998224725", true, nullptr, "529.982.247-25"},
      {"52998224726", true, "O número do CPF está incorreto", "529.982.247-26"},
      {"00000000000", true, "O número do CPF/CNPJ não foi cadastrado", "00000000000"},
      {"11111111111", true, "O número do CPF está incorreto", "111.111.111-11"},
      {"   ", true, "O número do CPF/CNPJ não foi cadastrado", ""},
      {"---", true, "O número do CPF/CNPJ não foi cadastrado", "---"},
      {"11222333000181", true, nullptr, "11.222.333/0001-81"},
      {"", false, "O número do CPF não foi cadastrado", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    ScriptedDialogs dialogs;
    EXPECT_EQ(verificarCpfPainel(dialogs, c.valor, c.lido), c.mostrado);
    if (c.mensagem) EXPECT_EQ(dialogs.firstLines(), QStringList{c.mensagem});
    else EXPECT_TRUE(dialogs.messages().empty());
  }
}

TEST(ClienteNaoCadastradoDoc, Validacao) {
  struct Caso {
    const char* digitado;
    const char* guardado;
    bool aceito;
  };
  // setDocumento keeps only digits, at most 14 of them. An empty document is accepted, and any
  // other length or a wrong check digit is refused.
  const Caso casos[] = {
      {"", "", true},
      {"12345", "12345", false},
      {"52998224725", "52998224725", true},
      {"52998224724", "52998224724", false},  // wrong last digit
      {"529.982.247-25", "52998224725", true},  // only digits are kept
      {"11222333000181", "11222333000181", true},
      {"11222333000182", "11222333000182", false},
      {"1122233300018199999", "11222333000181", true},  // at most 14 digits
      {"abc", "", true},
      {"123456789012", "123456789012", false},
      {"11111111111", "11111111111", false},  // repeated digits: right check digits, no one's CPF
      {"000.000.000-00", "00000000000", false},
      {"00000000000000", "00000000000000", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    ClienteNaoCadastrado n;
    ScriptedDialogs dialogs;
    n.setDocumento(QString::fromUtf8(c.digitado));
    EXPECT_EQ(n.documento(), c.guardado);
    EXPECT_EQ(n.validarDocumento(dialogs), c.aceito);
    if (c.aceito) EXPECT_TRUE(dialogs.messages().empty());
    else EXPECT_EQ(dialogs.firstLines(), QStringList{"Numéro do documento inválido"});
  }
  ClienteNaoCadastrado n;
  n.setNome(QString(200, u'X'));
  n.setEndereco("RUA A");
  // setNome cuts a longer name to kNomeMax characters.
  EXPECT_EQ(n.nome().size(), ClienteNaoCadastrado::kNomeMax);
  EXPECT_TRUE(n.informado());
  // limpar empties every field, so informado() turns false again.
  n.limpar();
  EXPECT_FALSE(n.informado());
  EXPECT_TRUE(n.endereco().isEmpty());
}

}  // namespace
}  // namespace ventara
