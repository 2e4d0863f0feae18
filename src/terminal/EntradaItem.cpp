/*
 * Turns a code that is typed, scanned or printed on a scale label into an item of the sale. Key
 * presses build the code in the Caixa field. Enter looks it up by barcode, then by reference, then
 * by product code, runs the fiscal and registration checks, and compares stock against the
 * quantity already in the sale. It can weigh the product, and adicionar then prices and records
 * it. Lookups use prepared statements on one transaction that is created on first use and dropped
 * on a lost connection. lida_ carries a row read during the search into produto() within one
 * Enter, and Caixa::ocupado stops Enter from starting again while an entry is in progress.
 */
#include "terminal/EntradaItem.h"

#include "common/Documents.h"
#include "common/FiscalChecks.h"
#include "common/Format.h"
#include "common/Text.h"
#include "store/Produtos.h"
#include "terminal/Venda.h"

#include <Qt>

namespace ventara {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

bool conexaoPerdida(const std::exception& e) {
  // Only an fb::Error that reports a lost connection counts. Every other exception is treated as
  // an ordinary failure.
  auto* f = dynamic_cast<const fb::Error*>(&e);
  return f && f->isConnectionLost();
}

// A lookup that fails counts as "not found" for the item being entered (the
// operator sees the product refused and can search again); the failure itself
// goes to the error file. A lost connection travels up.
template <typename Fn>
auto consultar(ErrorCapture& erros, Fn fn, decltype(fn()) seErro) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::exception& e) {
    if (conexaoPerdida(e)) throw;
    erros.captureSilently(QStringLiteral("Consulta de produto"), QString::fromUtf8(e.what()));
    return seErro;
  }
}

}  // namespace

// All statements share the transaction tx. Each single-row statement is closed after use so it can
// run again with new parameters. porRef binds the same value to both REFERENCIA and NUMFAB.
struct EntradaItem::Comandos {
  explicit Comandos(fb::Database& db)
      : tx(db, fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true}),
        porBarras(tx, QStringLiteral("select * from TBProdutos where (barras = :BARRA)")),
        porRef(tx, QStringLiteral("select cod, referencia, NUMFAB, descricao, grade from TBProdutos "
                                  "where (referencia = :ref) OR (numfab = :ref)")),
        porCod(tx, QStringLiteral("select * from TBProdutos where (cod = :COD)")),
        porBalanca(tx, QStringLiteral("select cod, barras, descricao, referencia, preco, codbalanca, UND "
                                      "from TBProdutos where (CODBALANCA = :CODBAL) order by descricao")),
        leitor(tx, QStringLiteral("select cod, barras, descricao, referencia, preco, codbalanca, UND from TBProdutos "
                                  "where (cod = :COD) or (Barras = :Barra) or (REFERENCIA= :Barra) "
                                  "order by descricao")),
        linha(tx, QStringLiteral("select * from TBProdutos where cod = :COD")),
        estoque(tx, QStringLiteral("select ESTOQUE from  PC_BUSCAR_ESTOQUE(:COD)")),
        fiscal(tx),
        ncm(tx, QStringLiteral("select first 1 NCMCOD from NCM where ncmcod = :nc")) {}

  fb::Transaction tx;
  fb::Statement porBarras, porRef, porCod, porBalanca, leitor, linha, estoque;
  FiscalDoProduto fiscal;
  fb::Statement ncm;
};

EntradaItem::EntradaItem(PecasVenda p, Venda& venda, Finalizacao& fechamento)
    : dados_(p.dados), caixa_(p.caixa), dialogs_(p.dialogs), clock_(p.clock), posto_(p.posto), venda_(venda), fechamento_(fechamento) {}
EntradaItem::~EntradaItem() { fecharComandos(); }

// With no JanelasVenda set, the built-in padrao_ windows are used.
JanelasVenda& EntradaItem::janelas() { return janelas_ ? *janelas_ : padrao_; }

EntradaItem::Comandos& EntradaItem::comandos() {
  // After fecharComandos the next call builds a fresh Comandos, which opens a new transaction on
  // bdGerente.
  if (!cmd_) cmd_ = std::make_unique<Comandos>(dados_.bdGerente());
  return *cmd_;
}

void EntradaItem::fecharComandos() noexcept {
  // Rolled back without throwing, because this also runs from the destructor and from noexcept
  // paths.
  if (cmd_) cmd_->tx.rollbackNoThrow();
  cmd_.reset();
}

// A lost connection keeps the items and asks for F11; any other failure is support's.
void EntradaItem::falhaAoRegistrar(const std::exception& e) {
  if (conexaoPerdida(e)) {
    fecharComandos();
    avisarConexaoPerdida();
  } else {
    // Only the support code "0004" is shown. The exception text is not displayed.
    mostrarErroSuporte(dialogs_, QStringLiteral("0004"));
  }
}

void EntradaItem::avisarConexaoPerdida() {
  dialogs_.aviso(s("Sem conexão com o banco de dados"), s("Os itens da venda foram mantidos"),
                            s("Verifique a rede e pressione F11 para reconectar"));
}

Decimal EntradaItem::quantidadeAtual() const { return caixa_.quantidade(); }

// ---------------------------------------------------------------- keys

bool EntradaItem::CodigoKeyPress(int tecla, const QString& texto) {
  // Returns true when the key is consumed. A function key with no binding here returns false and
  // is passed on. Text longer than one character is consumed and discarded, and empty text is not
  // consumed.
  Caixa& c = caixa_;
  Venda& v = venda_;
  switch (tecla) {
    case Qt::Key_F1:
      posto_.pausarLeitor();
      janelas().consultarPreco();
      posto_.retomarLeitor();
      return true;
    case Qt::Key_F2:
      c.setPorReferencia(true);
      return true;
    case Qt::Key_F3:
      janelas().procurarCliente();
      return true;
    case Qt::Key_F7:
      pesar();
      return true;
    case Qt::Key_F9:
      janelas().clienteNaoCadastrado();
      return true;
    case Qt::Key_F10:
      autorizarLimite();
      return true;
    case Qt::Key_F11:
      v.restauraritens2();
      return true;
    case Qt::Key_Up:
      v.moverItem(-1);
      return true;
    case Qt::Key_Down:
      v.moverItem(1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A lone "0" opens the product search instead of looking up code 0. Only this search keeps
      // the grade item chosen in the search window.
      if (c.codigo().trimmed() == QLatin1String("0")) {
        c.setPorReferencia(false);
        pesquisar();
      } else if (!c.codigo().trimmed().isEmpty()) {
        Enter();
      }
      return true;
    case Qt::Key_Escape:
      resetar();
      return true;
    case Qt::Key_Backspace:
      // Chopping min(1, size) characters leaves an empty field unchanged.
      c.setCodigo(c.codigo().chopped(std::min<qsizetype>(1, c.codigo().size())));
      return true;
    default:
      break;
  }
  if (texto.size() != 1) return tecla >= Qt::Key_F1 && tecla <= Qt::Key_F35 ? false : !texto.isEmpty();
  const QChar ch = texto.at(0);
  if (c.porReferencia()) {
    // References: every character goes into the field.
    if (ch.isPrint() && c.codigo().size() < 14) {
      c.setCodigo(c.codigo() + ch);
    }
    return true;
  }
  // toUpper makes the letter commands case-insensitive.
  switch (ch.toUpper().unicode()) {
    case u'D':
      precoDesejadoDialogo();
      return true;
    case u'Q':
      posto_.teclaQ();
      return true;
    case u'I':
      if (posto_.tabelaItens().count() > 0) v.CancelarItem();
      return true;
    case u'G':
      v.Guardar();
      return true;
    case u'A':
      v.AbrirEmAndamento();
      return true;
    case u'M':
      abrirGaveta();
      return true;
    case u'C':
      if (posto_.tabelaItens().count() > 0) v.CancelarVendaAtual();
      return true;
    case u'F':
      fechamento_.FinalizarVenda();
      return true;
    case u'*':
    case u'X':
      multiplicador();
      return true;
    default:
      break;
  }
  // Digits, comma and dot fill the field, up to 14 characters. The same field holds either a code
  // or a quantity waiting for X or *.
  if ((ch >= u'0' && ch <= u'9') || ch == u',' || ch == u'.') {
    if (c.codigo().size() < 14) {
      c.setCodigo(c.codigo() + ch);
    }
  }
  return true;  // anything else is discarded
}

void EntradaItem::liberarOcupado() { caixa_.ocupado = false; }

// ---------------------------------------------------------------- devices

bool EntradaItem::pesar() {
  // Returns true only when a weight was read and set as the quantity. With no Pesagem configured
  // it returns false without showing anything.
  if (!pesagem_) return false;
  const ResultadoPesagem r = pesagem_->LerPesoStart();
  if (r.pesou) {
    caixa_.setQuantidade(r.peso);
    return true;
  }
  if (r.aviso == ResultadoPesagem::Aviso::Espera) {
    dialogs_.waitShow(r.mensagem);
    // The wait message stays up for kAvisoPesoMs or until a key is pressed.
    janelas().esperarTecla(kAvisoPesoMs);
    dialogs_.waitClose();
  } else if (r.aviso == ResultadoPesagem::Aviso::Informacao) {
    dialogs_.aviso(r.mensagem);
  }
  return false;
}

void EntradaItem::abrirGaveta() {
  if (gaveta_) gaveta_->AbreGaveta();
}

bool EntradaItem::entrarCodigo(const QString& codigo, Decimal quantidade) {
  Caixa& c = caixa_;
  // The document path: the code is cut to 14 characters like typed input, and ocupado is cleared
  // so that Enter runs even if an earlier entry left it set.
  c.setCodigo(codigo.left(14));
  c.setQuantidade(quantidade, true);
  c.ocupado = false;
  return Enter();
}

void EntradaItem::multiplicador() {
  Caixa& c = caixa_;
  if (c.codigo().isEmpty()) return;
  Dialogs& d = dialogs_;
  // texto is used only in the warning and confirmation messages. The quantity itself is parsed
  // from the raw field.
  QString texto = c.codigo();
  texto.replace(u'-', u' ');
  texto.replace(u'.', u',');
  const std::optional<Decimal> q = lerQuantidade(c.codigo());
  // Accepted range: greater than zero and at most kQuantidadeMaxima. Above 100 the operator must
  // confirm. On success the field is cleared so the next thing typed is the product code.
  if (!q || *q <= Decimal() || *q > kQuantidadeMaxima) {
    d.aviso(texto, s("Não é uma quantidade válida"), s("Favor informar novamente"));
    return;
  }
  if (*q > Decimal::fromInt(100) &&
      !d.pergunta(s("ATENÇÃO"), s("Tem certeza que a quantidade informada está correta?"),
                  s("Quantidade ->") + texto, false))
    return;
  c.setQuantidade(*q, true);
  c.setPrecoItem(Decimal());
  c.setTotalItem(Decimal());
  c.setCodigo(QString());
}

void EntradaItem::precoDesejadoDialogo() {
  Caixa& c = caixa_;
  Dialogs& d = dialogs_;
  const QString texto = d.inputBox(s("Preço desejado"), s("Preço a ser aplicado ao produto, após o desconto"),
                                   formatMoney(c.precoDesejado), s("Cálculo de desconto..."));
  // An empty answer cancels without a message.
  if (texto.trimmed().isEmpty()) return;
  std::optional<Decimal> v = parseAmount(texto);
  // If parseAmount fails, the displayed money format is tried next. Accepted values run from 0 to
  // 9999999.
  if (!v) v = parseDisplayed(texto);
  if (!v || v->isNegative() || *v > Decimal::fromInt(9999999)) {
    d.aviso(texto, s("Não é um valor válido"), s("Favor informar novamente"));
    return;
  }
  c.precoDesejado = *v;
  c.setPrecoItem(*v);
}

void EntradaItem::resetar() {
  Caixa& c = caixa_;
  c.setCodigo(QString());
  c.setPorReferencia(false);
  c.setQuantidade(Decimal::fromInt(1));
  c.fecharCliente();
  c.acimaLimite = false;
  c.setClienteVenda(QString::fromLatin1(kClienteAvulso));
  c.limiteLiberado = false;
  c.setIndicador(Caixa::kPainelCredito, QString());
  // The state goes back to Livre only when the sale total is zero, so Escape during an open sale
  // keeps the sale's state.
  if (c.totalVenda().isZero()) c.setEstado(EstadoCaixa::Livre);
}

// First consumes a pre-granted authorization for this till and today's date from TB_AUT_LIMITE,
// marking it 'N' so that it serves only once. If there is no such row, or the database fails, it
// falls back to the authorization prompt. restaurarOperador runs on every outcome.
void EntradaItem::autorizarLimite() {
  Caixa& c = caixa_;
  bool concedido = false;
  try {
    fb::Transaction& tx = dados_.transacao();
    fb::Statement sel(tx, QStringLiteral("select first 1 ID from TB_AUT_LIMITE where CAIXA = :CAIXA and DATA = :DATA "
                                         "and AUTORIZADO = 'S'"));
    sel.set(QStringLiteral("CAIXA"), c.caixaAtual.left(8)).set(QStringLiteral("DATA"), clock_.today());
    if (auto r = sel.first()) {
      const int64_t id = r->integer(QStringLiteral("ID"));
      // The select is closed before the update runs in the same transaction.
      sel.close();
      fb::Statement(tx, QStringLiteral("update TB_AUT_LIMITE set AUTORIZADO = 'N' where ID = :ID"))
          .set(QStringLiteral("ID"), id)
          .execute();
      tx.commit();
      concedido = true;
    }
  } catch (const std::exception&) {
    dados_.transacao().rollbackNoThrow();
  }
  if (!concedido) {
    concedido = posto_.Autorizar(s("Autorizar venda sem limite")).autorizado;
  }
  if (concedido) {
    c.limiteLiberado = true;
    c.setIndicador(Caixa::kPainelCredito, QStringLiteral("CRED. ILIMITADO"));
    posto_.addLog(QStringLiteral("AUTORIZADO CRED. ILIMITADO"), Decimal(), Decimal());
  } else {
    c.limiteLiberado = false;
    c.setIndicador(Caixa::kPainelCredito, QString());
  }
  posto_.restaurarOperador();
}

void EntradaItem::pesquisar() {
  Caixa& c = caixa_;
  // Checked before the search window changes the field.
  const bool porZero = c.codigo().trimmed() == QLatin1String("0");
  posto_.pausarLeitor();
  std::optional<ProdutoEscolhido> e = janelas().pesquisarProduto();
  posto_.retomarLeitor();
  c.ocupado = false;
  if (e) {
    c.setCodigo(e->cod.trimmed().left(14));
    if (porZero) {
      c.codGradeEscolhida = e->codGrade;
      // gradePesquisa_ holds the chosen product's code, so escolherGrade does not ask for the
      // grade again when that same product is entered next.
      gradePesquisa_ = e->codGrade.isEmpty() ? QString() : e->cod.trimmed();
    }
  }
}

// ---------------------------------------------------------------- lookups

QString EntradaItem::escolherGrade(const QString& cod, const QString& descricao, const QString& grade) {
  Caixa& c = caixa_;
  // Returns the trimmed code, or kCancelou when the grade window is cancelled. Products whose
  // GRADE is not "S" skip grade selection.
  if (grade.trimmed() != QLatin1String("S")) return cod.trimmed();
  // A grade item already chosen in the product search for this product.
  if (!gradePesquisa_.isEmpty() && gradePesquisa_ == cod.trimmed() && !c.codGradeEscolhida.isEmpty()) {
    gradePesquisa_.clear();
    return cod.trimmed();
  }
  // gradePesquisa_ is cleared on every grade path, so a grade chosen in the search serves only one
  // lookup.
  gradePesquisa_.clear();
  std::optional<GradeEscolhida> g = janelas().escolherGrade(cod.trimmed(), descricao, quantidadeAtual());
  if (!g) return QString::fromLatin1(kCancelou);
  c.codGradeEscolhida = g->codGrade;
  c.descGradeEscolhida = g->descricao;
  return cod.trimmed();
}

QString EntradaItem::PesquisarPorBarras(const QString& texto) {
  // Barcodes longer than 14 characters are rejected before any query. The full row is kept in
  // lida_ so that produto() need not read it again.
  if (texto.isEmpty() || texto.size() > 14) return QString::fromLatin1(kSemProduto);
  auto r = consultar(dados_.erros(), [&] { return comandos().porBarras.set(QStringLiteral("BARRA"), texto).first(); },
                     std::optional<fb::Row>());
  comandos().porBarras.close();
  if (!r) return QString::fromLatin1(kSemProduto);
  lida_ = r;
  return escolherGrade(r->text(QStringLiteral("COD")), r->text(QStringLiteral("DESCRICAO")),
                       r->text(QStringLiteral("GRADE")));
}

QString EntradaItem::PesquisarPorRef(const QString& texto) {
  // References of up to 15 characters are accepted. lida_ is not set because porRef selects only a
  // few columns, so produto() reads the full row later.
  if (texto.isEmpty() || texto.size() > 15) return QString::fromLatin1(kSemProduto);
  auto linhas = consultar(dados_.erros(), [&] { return comandos().porRef.set(QStringLiteral("ref"), texto).all(); },
                          std::vector<fb::Row>());
  if (linhas.empty()) return QString::fromLatin1(kSemProduto);
  const fb::Row* escolhida = &linhas.front();
  // Among rows matching by reference or NUMFAB, an exact REFERENCIA match wins. Otherwise the
  // first row is used.
  for (const fb::Row& r : linhas)
    if (r.text(QStringLiteral("REFERENCIA")) == texto) {
      escolhida = &r;
      break;
    }
  return escolherGrade(escolhida->text(QStringLiteral("COD")), escolhida->text(QStringLiteral("DESCRICAO")),
                       escolhida->text(QStringLiteral("GRADE")));
}

QString EntradaItem::PesquisarPorCod(const QString& texto) {
  // Codes of 9 or more characters are rejected.
  if (texto.isEmpty() || texto.size() >= 9) return QString::fromLatin1(kSemProduto);
  QString cod = texto;
  if (posto_.opcoesGerais().text(QStringLiteral("USAR_COD_VENDA")).trimmed() != QLatin1String("N"))
    cod = padLeft(texto, 8, u'0');
  auto r = consultar(dados_.erros(), [&] { return comandos().porCod.set(QStringLiteral("COD"), cod).first(); },
                     std::optional<fb::Row>());
  comandos().porCod.close();
  // The row's own code must equal the looked-up code, or the row counts as not found.
  if (!r || r->text(QStringLiteral("COD")).trimmed() != cod.trimmed()) return QString::fromLatin1(kSemProduto);
  lida_ = r;
  return escolherGrade(r->text(QStringLiteral("COD")), r->text(QStringLiteral("DESCRICAO")),
                       r->text(QStringLiteral("GRADE")));
}

std::optional<ProdutoVenda> EntradaItem::produto(const QString& cod) {
  if (cod.isEmpty() || cod.size() > 8) return std::nullopt;
  // The row the search of this entry read already.
  std::optional<fb::Row> lida = std::move(lida_);
  lida_.reset();
  if (lida && lida->text(QStringLiteral("COD")).trimmed() == cod.trimmed()) return ProdutoVenda::deLinha(*lida);
  auto r = consultar(dados_.erros(), [&] { return comandos().linha.set(QStringLiteral("COD"), cod).first(); },
                     std::optional<fb::Row>());
  comandos().linha.close();
  if (!r) return std::nullopt;
  return ProdutoVenda::deLinha(*r);
}

Decimal EntradaItem::estoque(const QString& cod) {
  // Zero when the code is empty or longer than 8 characters, and also when the read fails.
  if (cod.isEmpty() || cod.size() > 8) return {};
  auto r = consultar(dados_.erros(), [&] { return comandos().estoque.set(QStringLiteral("COD"), cod).first(); },
                     std::optional<fb::Row>());
  comandos().estoque.close();
  return r ? r->decimal(QStringLiteral("ESTOQUE")) : Decimal();
}

FiscalProduto EntradaItem::fiscal(const QString& produto) {
  // A failed read gives an empty FiscalProduto, which the checks then report as a product without
  // an NCM.
  return consultar(dados_.erros(), [&] { return comandos().fiscal(produto); },
                   std::optional<FiscalProduto>())
      .value_or(FiscalProduto{});
}

bool EntradaItem::ncmCadastrado(const QString& ncm) {
  // A failed read counts as an NCM that is not registered. The lookup uses at most 8 characters,
  // and the callers also reject longer NCMs.
  return consultar(dados_.erros(), 
      [&] {
        auto r = comandos().ncm.set(QStringLiteral("nc"), ncm.left(8)).first();
        comandos().ncm.close();
        return r.has_value();
      },
      false);
}

bool EntradaItem::estoqueNegativo(const QString& cod, Decimal quantidade) {
  // Stock minus the quantity being entered minus the quantity already in the sale. For example,
  // stock 10, 7 already sold and 4 entered gives -1, which is negative.
  return estoque(cod) - quantidade - venda_.pegaritensnavenda(cod) < Decimal();
}

// ---------------------------------------------------------------- checks

bool EntradaItem::criticarProduto(const QString& produto) {
  // Returns true when the product must be refused, the opposite sense of ValidarItemDocumento. The
  // checks run in order: NCM present, NCM registered and at most 8 characters, CFOP present, CSOSN
  // against CFOP for the emitter's CRT, and a valid EAN-13 if there is a barcode. The first
  // failure warns and stops.
  Dialogs& d = dialogs_;
  // The fiscal columns in one read; an unreadable row counts as empty columns.
  const FiscalProduto f = fiscal(produto);
  const QString& ncm = f.NCM;
  if (ncm.isEmpty()) {
    d.aviso(s("Produto sem o NCM."), QString(), s("Cadastre o NCM do produto antes de vendê-lo"));
    return true;
  }
  const bool ncmExiste = ncmCadastrado(ncm);
  if (!ncmExiste || ncm.size() > 8) {
    d.aviso(s("Produto com o NCM inválido."), ncm, s("Altere o NCM do produto antes de vendê-lo"));
    return true;
  }
  const QString& cfop = f.CFOP;
  if (cfop.isEmpty()) {
    d.aviso(s("Produto sem o CFOP."), QString(), s("Cadastre o CFOP do produto antes de vendê-lo"));
    return true;
  }
  if (!ValidarCSOSNCFOP(cfop, f.CSON, caixa_.crtEmitente, d)) return true;
  const QString& barras = f.BARRAS;
  if (!barras.isEmpty() && !ValidarEAN13(barras)) {
    d.aviso(s("Código de Barras inválido."), QString(), s("Altere o código de barras do produto."));
    return true;
  }
  return false;
}

bool EntradaItem::ValidarItemDocumento(const QString& produto, Decimal quantidade) {
  // Makes the same checks as criticarProduto, naming the product code in each message, and then
  // adds the stock check. Returns true when the item may be taken.
  Dialogs& d = dialogs_;
  const QString nome = s("Produto CÓD. ( ") + produto + QStringLiteral(" )");
  const FiscalProduto f = fiscal(produto);
  const QString& ncm = f.NCM;
  if (ncm.isEmpty()) {
    d.aviso(nome + s(" sem o NCM."), s("Cadastre o NCM do produto antes de vendê-lo"));
    return false;
  }
  const bool ncmExiste = ncmCadastrado(ncm);
  if (!ncmExiste || ncm.size() > 8) {
    d.aviso(nome + s(" com o NCM inválido."), s("Altere o NCM do produto antes de vendê-lo"));
    return false;
  }
  const QString& cfop = f.CFOP;
  if (cfop.isEmpty()) {
    d.aviso(nome + s(" sem o CFOP."), s("Cadastre o CFOP do produto antes de vendê-lo"));
    return false;
  }
  if (!ValidarCSOSNCFOP(cfop, f.CSON, caixa_.crtEmitente, d)) return false;
  const QString& barras = f.BARRAS;
  if (!barras.isEmpty() && !ValidarEAN13(barras)) {
    d.aviso(s("Código de Barras inválido."), s("Altere o código de barras do produto CÓD. ( ") + produto + s(" )."));
    return false;
  }
  if (estoqueNegativo(produto, quantidade)) {
    d.aviso(s("O Item abaixo não será incluído na venda"), s("Não existe estoque suficiente"),
            s("Cod: ") + produto + s(" - Quantidade:") + formatPrintf(u"%8.2f", quantidade));
    return false;
  }
  return true;
}

bool EntradaItem::VerificarProduto(const ProdutoVenda& p) {
  // The registration fields a sale needs: ICMS rate, description, unit abbreviation and a non-zero
  // price.
  Dialogs& d = dialogs_;
  const QString nome = p.COD + QStringLiteral(" - ") + p.DESCRICAO;
  if (p.icmsVazio) {
    d.aviso(nome, s("Alíquota Não cadastrada"));
    return false;
  }
  if (p.DESCRICAO.trimmed().isEmpty()) {
    d.aviso(s("Produto: ") + p.COD, s("Descrição não cadastrada"));
    return false;
  }
  if (p.UND.trimmed().isEmpty()) {
    d.aviso(nome, s("Faltando Abreviação da Unidade deste Produto"));
    return false;
  }
  if (p.PRECO.isZero()) {
    d.aviso(nome, s("Faltando cadastrar o preço deste Produto"));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- entering

bool EntradaItem::Enter() {
  Caixa& c = caixa_;
  // A second Enter while one is in progress, including the one PegarProdutosEtiqueta starts, is
  // refused unless ocupado was cleared first.
  if (c.ocupado) return false;
  const QString texto = c.codigo().trimmed();
  if (texto.isEmpty()) return false;
  c.ocupado = true;
  c.setPorReferencia(false);
  // A row read by this entry's search serves this entry only.
  lida_.reset();
  // Clears lida_ on every exit, including exceptions, so that a row read here never serves a later
  // entry.
  struct Esquecer {
    std::optional<fb::Row>& lida;
    ~Esquecer() { lida.reset(); }
  } esquecer{lida_};
  Venda& v = venda_;
  try {
    if (!v.aberta()) {
      v.AbrirVenda();
      comandos().tx.commit();
    }
    QString cod = PesquisarPorBarras(texto);
    // Lookup order: barcode, then reference, then code. The first result other than kSemProduto
    // stops the chain.
    if (cod == QLatin1String(kSemProduto)) cod = PesquisarPorRef(texto);
    if (cod == QLatin1String(kSemProduto)) cod = PesquisarPorCod(texto);
    if (cod == QLatin1String(kCancelou)) {
      c.ocupado = false;
      return false;
    }
    if (cod == QLatin1String(kSemProduto)) {
      // A 13-digit code that starts with '2' and was not found is tried as a scale label. That
      // path re-enters Enter with the label's product code.
      if (texto.size() == 13 && texto.startsWith(u'2') && PegarProdutosEtiqueta()) return true;
      // Any other unknown code opens the product search with the typed text still in the field.
      c.etiquetaLida = false;
      pesquisar();
      return false;
    }
    if (criticarProduto(cod)) {
      return false;
    }
    std::optional<ProdutoVenda> p = produto(cod);
    if (!p) {
      c.ocupado = false;
      return false;
    }
    if (estoqueNegativo(cod, quantidadeAtual())) {
      // Typed entries are refused here. Document entries go on and are marked DocumentoSemEstoque,
      // which EntradaDocumentos reads.
      if (c.captura == Captura::Nenhuma) {
        dialogs_.aviso(s("Para essa quantidade o estoque ficará negativo"),
                                  s("Solicite uma carga de estoque no menu sistema"));
        return false;
      }
      c.captura = Captura::DocumentoSemEstoque;
    }
    // After a label, the product found must be the label's own product. Otherwise the field is
    // cleared and the operator scans again.
    if (c.etiquetaLida && p->COD.trimmed() != c.produtoEtiqueta.trimmed()) {
      c.ocupado = false;
      c.etiquetaLida = false;
      dialogs_.aviso(s("Erro na procura do produto"), QString(), s("Tente passar o produto novamente"));
      c.setCodigo(QString());
      return false;
    }
    c.etiquetaLida = false;
    // A negative price is refused without a message.
    if (p->PRECO.isNegative()) {
      return false;
    }
    c.produtoAtual = p->COD;
    if (!VerificarProduto(*p)) {
      c.ocupado = false;
      return false;
    }
    c.setDescricao(p->DESCRICAO);
    // Only for weighable products with PESAR_AUTOMATICO set to "S": the weight becomes the
    // quantity before pricing.
    if (p->PESAVEL == QLatin1String("S") &&
        posto_.opcoes().text(QStringLiteral("PESAR_AUTOMATICO")).trimmed() == QLatin1String("S")) {
      // No weight, no item: the code stays in the field for another try.
      if (!pesar()) {
        c.ocupado = false;
        return false;
      }
    }
    return adicionar(*p, false);
  } catch (const CodigosVendaEsgotados&) {
    c.ocupado = false;
    return false;
  } catch (const std::exception& e) {
    c.ocupado = false;
    falhaAoRegistrar(e);
    // The list is redrawn after a failure so the screen matches the recorded items.
    v.atualizarLista();
    return false;
  }
}

// The leitor flag is passed to calcularPreco to tell it the product came from the reader. A
// desired price above the product's price is refused and cleared.
bool EntradaItem::adicionar(const ProdutoVenda& p, bool leitor) {
  Caixa& c = caixa_;
  const QString trucar = posto_.opcoes().text(QStringLiteral("TRUCAR"));
  const Decimal qtd = quantidadeAtual();
  const PrecoItem preco =
      calcularPreco(p, qtd, c.precoDesejado, c.modoAtacado, clock_.today(), trucar, leitor);
  if (preco.precoDesejadoAcima) {
    dialogs_.aviso(s("Preço desejado acima do preço do produto"),
                              s("Preço do produto: ") + formatMoney(preco.valor),
                              s("Informe um preço desejado menor ou igual ao preço do produto"));
    c.precoDesejado = Decimal();
    c.setPrecoItem(Decimal());
    c.ocupado = false;
    return false;
  }
  c.setPrecoItem(preco.valor);
  c.setTotalItem(preco.total);
  c.descontoItem = preco.desconto;
  c.precoDesejado = preco.precoDesejado;

  Venda& v = venda_;
  // Only for a customer shown on the panel who is not VIP: acimaLimite becomes true when the limit
  // is below the total so far plus this item. For example, limit 100, total 90 and an item of 15
  // gives true. The item is still added.
  if (c.painelCliente() && c.clienteVIP == QLatin1String("N"))
    c.acimaLimite = c.clienteLimite < c.totalCalculado + preco.total;
  if (!v.AdcionarItem(p, qtd, preco)) {
    c.ocupado = false;
    return false;
  }
  // The stock load is counted only after the sale has accepted the item.
  v.contarCarga(p, preco.atacado, qtd);
  c.setEstado(EstadoCaixa::Vendendo);
  c.setCodigo(QString());
  c.setQuantidade(Decimal::fromInt(1));
  c.ocupado = false;
  // totalCalculado is the running total that cancelaritemDVPV subtracts from.
  c.totalCalculado += preco.total;
  c.setTotalVenda(c.totalCalculado);
  return true;
}

bool EntradaItem::restaurarItem(const ItemVenda& item) {
  Caixa& c = caixa_;
  Dialogs& d = dialogs_;
  Venda& v = venda_;
  try {
    // Restores a stored item with its stored price and total, without calcularPreco. Only the
    // product's existence and its stock are checked.
    comandos().tx.commit();
    const std::optional<ProdutoVenda> p = produto(item.PRODUTO);
    if (!p) {
      d.aviso(s("O Item abaixo não será incluído na venda"), s("Produto não encontrado"),
              s("Cod: ") + item.PRODUTO + QStringLiteral(" - ") + item.DESCRICAO);
      return false;
    }
    if (estoqueNegativo(item.PRODUTO, item.QUANTIDADE)) {
      d.aviso(s("O Item abaixo não será incluído na venda"), s("Não existe estoque suficiente"),
              s("Cod: ") + item.PRODUTO + s(" - Quantidade:") + formatPrintf(u"%8.2f", item.QUANTIDADE));
      return false;
    }
    if (!v.aberta()) v.AbrirVenda();
    if (!v.restaurarItem(item)) return false;
    v.contarCarga(*p, item.ATACADO == QLatin1String("S"), item.QUANTIDADE);
  } catch (const CodigosVendaEsgotados&) {
    return false;
  } catch (const std::exception& e) {
    falhaAoRegistrar(e);
    v.atualizarLista();
    return false;
  }
  c.setDescricao(item.DESCRICAO);
  c.setPrecoItem(item.PRECO);
  c.setTotalItem(item.TOTAL);
  c.setCodigo(QString());
  c.setQuantidade(Decimal::fromInt(1));
  c.totalCalculado += item.TOTAL;
  c.setTotalVenda(c.totalCalculado);
  return true;
}

// The label layout of TBOPCOESGERAIS.TIPOETIQUETA: 1 and 2 are their own
// layouts; anything else (another digit, a letter, null) is the third one.
int EntradaItem::layoutEtiqueta() {
  bool ok = false;
  const int tipo = posto_.opcoesGerais().text(QStringLiteral("TIPOETIQUETA")).trimmed().toInt(&ok);
  return ok && (tipo == 1 || tipo == 2) ? tipo : 0;
}

bool EntradaItem::PegarProdutosEtiqueta() {
  // The field must hold 13 characters starting with '2'. The layout picks where the scale code and
  // value sit. For layout 0, "2012340012505" gives code "1234" and value "01250".
  Caixa& c = caixa_;
  const QString texto = c.codigo().trimmed();
  if (texto.size() != 13 || !texto.startsWith(u'2')) return false;
  const int tipo = layoutEtiqueta();
  QString codBal, valor;
  if (tipo == 1) {
    codBal = texto.mid(1, 4);
    valor = texto.mid(5, 7);
  } else if (tipo == 2) {
    codBal = texto.mid(3, 4);
    valor = texto.mid(7, 5);
  } else {
    codBal = texto.mid(2, 4);
    valor = texto.mid(7, 5);
  }
  // A value containing non-digits means this is not a label.
  if (!soDigitos(valor)) return false;
  auto r = consultar(dados_.erros(), [&] { return comandos().porBalanca.set(QStringLiteral("CODBAL"), codBal).first(); },
                     std::optional<fb::Row>());
  comandos().porBalanca.close();
  if (!r) return false;
  const Decimal numero = Decimal::fromInt(valor.toLongLong());
  Decimal qtd;
  if (tipo == 2) {
    // Layout 2 prints a quantity, which is in grams for KG units: 1250 becomes 1.250.
    qtd = r->text(QStringLiteral("UND")).trimmed().toUpper() == QLatin1String("KG") ? numero / Decimal::fromInt(1000)
                                                                                   : numero;
  } else {
    // The amount printed on the label is what the item costs: the quantity is
    // found for the unit price the item is charged at, in one exact step.
    const std::optional<ProdutoVenda> p = produto(r->text(QStringLiteral("COD")));
    if (!p) return false;
    const QString trucar = posto_.opcoes().text(QStringLiteral("TRUCAR"));
    const PrecoItem preco = calcularPreco(*p, Decimal::fromInt(1), Decimal(), c.modoAtacado,
                                          clock_.today(), trucar);
    // A price of zero or below refuses the label, because the price is the divisor for the
    // quantity.
    if (preco.valor <= Decimal()) return false;
    // The value is read with two decimal places, so "01250" is 12.50.
    qtd = quantidadeEtiqueta(Decimal::fromScaled(valor.toLongLong(), 2), preco.valor, trucar);
  }
  // Three places as the field shows them; the fourth only when the label needs it.
  const QString texto_qtd = formatFixed(qtd, 0, qtd.rounded(3) == qtd ? 3 : 4);
  // Confirmation is needed above 5 for quantity labels and above 100 for price labels. The range
  // check then applies whatever the answer.
  const Decimal limite = Decimal::fromInt(tipo == 2 ? 5 : 100);
  if (qtd > limite && !dialogs_.pergunta(s("ATENÇÃO"), s("Tem certeza que a quantidade informada está correta?"),
                                                   s("Quantidade ->") + texto_qtd, true))
    return false;
  if (qtd <= Decimal() || qtd > kQuantidadeMaxima) return false;
  c.setQuantidade(qtd);
  // Enter compares the product it finds with produtoEtiqueta. Enter's own result is ignored, and
  // true here only means the label was handled.
  c.produtoEtiqueta = r->text(QStringLiteral("COD")).trimmed();
  c.etiquetaLida = true;
  c.setCodigo(c.produtoEtiqueta);
  c.ocupado = false;
  Enter();
  return true;
}

void EntradaItem::LeitorLeCodigo(const QString& codigo) {
  Caixa& c = caixa_;
  Dialogs& d = dialogs_;
  // Non-digits are stripped. COD is bound to "00000000" so the statement matches by barcode or
  // reference, and only an exact barcode match is kept.
  const QString digitos = somenteDigitos(codigo);
  try {
    // The reader's statement also matches the code and the reference: the
    // product is the row whose barcode is the one read.
    std::optional<fb::Row> r;
    if (!digitos.isEmpty() && digitos.size() <= 14) {
      const std::vector<fb::Row> linhas = consultar(dados_.erros(), 
          [&] {
            return comandos()
                .leitor.set(QStringLiteral("COD"), "00000000")
                .set(QStringLiteral("Barra"), digitos)
                .all();
          },
          std::vector<fb::Row>());
      for (const fb::Row& l : linhas)
        if (l.text(QStringLiteral("BARRAS")).trimmed() == digitos) {
          r = l;
          break;
        }
    }
    comandos().leitor.close();
    if (!r) {
      // A code that is not found is tried as a scale label. If it is not a label either, the field
      // is cleared and a warning is shown.
      c.setCodigo(digitos.left(14));
      if (!PegarProdutosEtiqueta()) {
        c.setCodigo(QString());
        d.aviso(s("Produto não encontrado"));
      }
      return;
    }
    const QString cod = r->text(QStringLiteral("COD")).trimmed();
    // Unlike Enter, this path does not run the fiscal and registration checks or grade selection,
    // and any grade left from before is cleared.
    c.produtoAtual = cod;
    c.codGradeEscolhida.clear();
    comandos().tx.commit();
    std::optional<ProdutoVenda> p = produto(cod);
    if (!p) return;
    if (estoqueNegativo(cod, quantidadeAtual())) {
      d.aviso(s("Para essa quantidade o estoque ficará negativo"), s("Solicite uma carga de estoque no menu sistema"));
      return;
    }
    c.setDescricao(p->DESCRICAO);
    Venda& v = venda_;
    if (!v.aberta()) v.AbrirVenda();
    adicionar(*p, true);
  } catch (const CodigosVendaEsgotados&) {
  } catch (const std::exception& e) {
    falhaAoRegistrar(e);
  }
}

}  // namespace ventara
