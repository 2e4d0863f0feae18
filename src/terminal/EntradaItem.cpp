#include "terminal/EntradaItem.h"

#include "common/Documents.h"
#include "common/FiscalChecks.h"
#include "common/Format.h"
#include "common/Text.h"
#include "terminal/Terminal.h"
#include "terminal/Venda.h"

#include <Qt>

namespace ventara {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

bool conexaoPerdida(const std::exception& e) {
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

struct EntradaItem::Comandos {
  explicit Comandos(fb::Database& db)
      : tx(db, fb::TxParams{fb::TxParams::Isolation::ReadCommitted, true, false, true}),
        porBarras(tx, QStringLiteral("select cod, barras, descricao, grade from TBProdutos where (barras = :BARRA)")),
        porRef(tx, QStringLiteral("select cod, referencia, NUMFAB, descricao, grade from TBProdutos "
                                  "where (referencia = :ref) OR (numfab = :ref)")),
        porCod(tx, QStringLiteral("select cod, descricao, grade from TBProdutos where (cod = :COD)")),
        porBalanca(tx, QStringLiteral("select cod, barras, descricao, referencia, preco, codbalanca, UND "
                                      "from TBProdutos where (CODBALANCA = :CODBAL) order by descricao")),
        leitor(tx, QStringLiteral("select cod, barras, descricao, referencia, preco, codbalanca, UND from TBProdutos "
                                  "where (cod = :COD) or (Barras = :Barra) or (REFERENCIA= :Barra) "
                                  "order by descricao")),
        linha(tx, QStringLiteral("select * from TBProdutos where cod = :COD")),
        estoque(tx, QStringLiteral("select ESTOQUE from  PC_BUSCAR_ESTOQUE(:COD)")),
        fiscal(tx, QStringLiteral("select cod, BARRAS, CFOP, descricao, NCM, CSON, SIT_TRIBUTARIA, PIS, CONFINS, "
                                  "CSTPIS, CSTCOFINS from TBProdutos where (cod = :COD)")),
        ncm(tx, QStringLiteral("select first 1 NCMCOD from NCM where ncmcod = :nc")) {}

  fb::Transaction tx;
  fb::Statement porBarras, porRef, porCod, porBalanca, leitor, linha, estoque, fiscal, ncm;
};

EntradaItem::EntradaItem(Terminal& terminal) : terminal_(terminal) {}
EntradaItem::~EntradaItem() { fecharComandos(); }

JanelasVenda& EntradaItem::janelas() { return janelas_ ? *janelas_ : padrao_; }

EntradaItem::Comandos& EntradaItem::comandos() {
  if (!cmd_) cmd_ = std::make_unique<Comandos>(terminal_.dados().bdGerente());
  return *cmd_;
}

void EntradaItem::fecharComandos() noexcept {
  if (cmd_) cmd_->tx.rollbackNoThrow();
  cmd_.reset();
}

// A lost connection keeps the items and asks for F11; any other failure is support's.
void EntradaItem::falhaAoRegistrar(const std::exception& e) {
  if (conexaoPerdida(e)) {
    fecharComandos();
    avisarConexaoPerdida();
  } else {
    mostrarErroSuporte(terminal_.dialogs(), QStringLiteral("0004"));
  }
}

void EntradaItem::avisarConexaoPerdida() {
  terminal_.dialogs().aviso(s("Sem conexão com o banco de dados"), s("Os itens da venda foram mantidos"),
                            s("Verifique a rede e pressione F11 para reconectar"));
}

Decimal EntradaItem::quantidadeAtual() const {
  const Caixa& c = terminal_.caixa();
  if (auto q = parseDisplayed(c.quantidade)) return *q;
  if (auto q = Decimal::parse(c.quantidade)) return *q;
  return Decimal::fromInt(1);
}

// ---------------------------------------------------------------- keys

bool EntradaItem::CodigoKeyPress(int tecla, const QString& texto) {
  Caixa& c = terminal_.caixa();
  Venda& v = terminal_.venda();
  switch (tecla) {
    case Qt::Key_F1:
      terminal_.pausarLeitor();
      janelas().consultarPreco();
      terminal_.retomarLeitor();
      return true;
    case Qt::Key_F2:
      c.lbProd = QStringLiteral("REF. DO PRODUTO");
      c.publicar();
      return true;
    case Qt::Key_F3:
      janelas().procurarCliente();
      return true;
    case Qt::Key_F7:
      janelas().pesarAgora();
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
      if (c.codigo.trimmed() == QLatin1String("0")) {
        c.lbProd = QStringLiteral("PRODUTO");
        pesquisar();
      } else if (!c.codigo.trimmed().isEmpty()) {
        Enter();
      }
      return true;
    case Qt::Key_Escape:
      resetar();
      return true;
    case Qt::Key_Backspace:
      c.codigo.chop(1);
      c.publicar();
      return true;
    default:
      break;
  }
  if (texto.size() != 1) return tecla >= Qt::Key_F1 && tecla <= Qt::Key_F35 ? false : !texto.isEmpty();
  const QChar ch = texto.at(0);
  if (c.lbProd != QLatin1String("PRODUTO")) {
    // References: every character goes into the field.
    if (ch.isPrint() && c.codigo.size() < 14) {
      c.codigo += ch;
      c.publicar();
    }
    return true;
  }
  switch (ch.toUpper().unicode()) {
    case u'D':
      precoDesejadoDialogo();
      return true;
    case u'Q':
      terminal_.teclaQ();
      return true;
    case u'I':
      if (terminal_.tabelaItens().count() > 0) v.CancelarItem();
      return true;
    case u'G':
      v.Guardar();
      return true;
    case u'A':
      v.AbrirEmAndamento();
      return true;
    case u'M':
      janelas().abrirGaveta();
      return true;
    case u'C':
      if (terminal_.tabelaItens().count() > 0) v.CancelarVendaAtual();
      return true;
    case u'F':
      janelas().FecharVenda();
      return true;
    case u'*':
    case u'X':
      multiplicador();
      return true;
    default:
      break;
  }
  if ((ch >= u'0' && ch <= u'9') || ch == u',' || ch == u'.') {
    if (c.codigo.size() < 14) {
      c.codigo += ch;
      c.publicar();
    }
  }
  return true;  // anything else is discarded
}

void EntradaItem::liberarOcupado() { terminal_.caixa().ocupado = false; }

bool EntradaItem::entrarCodigo(const QString& codigo, const QString& quantidade) {
  Caixa& c = terminal_.caixa();
  c.codigo = codigo.left(14);
  c.quantidade = quantidade;
  c.ocupado = false;
  return Enter();
}

void EntradaItem::multiplicador() {
  Caixa& c = terminal_.caixa();
  if (c.codigo.isEmpty()) return;
  Dialogs& d = terminal_.dialogs();
  QString texto = c.codigo;
  texto.replace(u'-', u' ');
  texto.replace(u'.', u',');
  const std::optional<Decimal> q = lerQuantidade(c.codigo);
  if (!q || *q <= Decimal() || *q > kQuantidadeMaxima) {
    d.aviso(texto, s("Não é uma quantidade válida"), s("Favor informar novamente"));
    return;
  }
  if (*q > Decimal::fromInt(100) &&
      !d.pergunta(s("ATENÇÃO"), s("Tem certeza que a quantidade informada está correta?"),
                  s("Quantidade ->") + texto, false))
    return;
  c.quantidade = texto;
  c.total = c.valor = QStringLiteral("0,00");
  c.codigo.clear();
  c.publicar();
}

void EntradaItem::precoDesejadoDialogo() {
  Caixa& c = terminal_.caixa();
  Dialogs& d = terminal_.dialogs();
  const QString texto = d.inputBox(s("Preço desejado"), s("Preço a ser aplicado ao produto, após o desconto"),
                                   formatMoney(c.precoDesejado), s("Cálculo de desconto..."));
  if (texto.trimmed().isEmpty()) return;
  std::optional<Decimal> v = parseAmount(texto);
  if (!v) v = parseDisplayed(texto);
  if (!v || v->isNegative() || *v > Decimal::fromInt(9999999)) {
    d.aviso(texto, s("Não é um valor válido"), s("Favor informar novamente"));
    return;
  }
  c.precoDesejado = *v;
  c.valor = formatPrintf(u"%8.2f", *v);
  c.publicar();
}

void EntradaItem::resetar() {
  Caixa& c = terminal_.caixa();
  c.codigo.clear();
  c.lbProd = QStringLiteral("PRODUTO");
  c.quantidade = QStringLiteral("1,000");
  janelas().fecharCliente();
  c.painelCliente = false;
  c.painelNaoCadastrado = false;
  c.acimaLimite = QStringLiteral("N");
  c.clienteVenda = QString::fromLatin1(kClienteAvulso);
  c.clienteVIP.clear();
  c.clienteLimite = Decimal();
  c.limiteLiberado = false;
  c.status2[Caixa::kPainelCredito].clear();
  if (c.totalg == QLatin1String("0,000") || c.totalg == QLatin1String("0,00"))
    c.estadoCaixa = QString::fromLatin1(kCaixaLivre);
  c.publicar();
}

void EntradaItem::autorizarLimite() {
  Caixa& c = terminal_.caixa();
  bool concedido = false;
  try {
    fb::Transaction& tx = terminal_.dados().transacao();
    fb::Statement sel(tx, QStringLiteral("select first 1 ID from TB_AUT_LIMITE where CAIXA = :CAIXA and DATA = :DATA "
                                         "and AUTORIZADO = 'S'"));
    sel.set(QStringLiteral("CAIXA"), c.caixaAtual.left(8)).set(QStringLiteral("DATA"), terminal_.clock().today());
    if (auto r = sel.first()) {
      const int64_t id = r->integer(QStringLiteral("ID"));
      sel.close();
      fb::Statement(tx, QStringLiteral("update TB_AUT_LIMITE set AUTORIZADO = 'N' where ID = :ID"))
          .set(QStringLiteral("ID"), id)
          .execute();
      tx.commit();
      concedido = true;
    }
  } catch (const std::exception&) {
    terminal_.dados().transacao().rollbackNoThrow();
  }
  if (!concedido) {
    concedido = terminal_.Autorizar(s("Autorizar venda sem limite")).autorizado;
  }
  if (concedido) {
    c.limiteLiberado = true;
    c.status2[Caixa::kPainelCredito] = QStringLiteral("CRED. ILIMITADO");
    terminal_.addLog(QStringLiteral("AUTORIZADO CRED. ILIMITADO"), Decimal(), Decimal());
  } else {
    c.limiteLiberado = false;
    c.status2[Caixa::kPainelCredito].clear();
  }
  terminal_.restaurarOperador();
  c.publicar();
}

void EntradaItem::pesquisar() {
  Caixa& c = terminal_.caixa();
  const bool porZero = c.codigo.trimmed() == QLatin1String("0");
  terminal_.pausarLeitor();
  std::optional<ProdutoEscolhido> e = janelas().pesquisarProduto();
  terminal_.retomarLeitor();
  c.ocupado = false;
  if (e) {
    c.codigo = e->cod.trimmed().left(14);
    if (porZero) {
      c.codGradeEscolhida = e->codGrade;
      gradePesquisa_ = e->codGrade.isEmpty() ? QString() : e->cod.trimmed();
    }
  }
  c.publicar();
}

// ---------------------------------------------------------------- lookups

QString EntradaItem::escolherGrade(const QString& cod, const QString& descricao, const QString& grade) {
  Caixa& c = terminal_.caixa();
  if (grade.trimmed() != QLatin1String("S")) return cod.trimmed();
  // A grade item already chosen in the product search for this product.
  if (!gradePesquisa_.isEmpty() && gradePesquisa_ == cod.trimmed() && !c.codGradeEscolhida.isEmpty()) {
    gradePesquisa_.clear();
    return cod.trimmed();
  }
  gradePesquisa_.clear();
  std::optional<GradeEscolhida> g = janelas().escolherGrade(cod.trimmed(), descricao, quantidadeAtual());
  if (!g) return QString::fromLatin1(kCancelou);
  c.codGradeEscolhida = g->codGrade;
  c.descGradeEscolhida = g->descricao;
  return cod.trimmed();
}

QString EntradaItem::PesquisarPorBarras(const QString& texto) {
  if (texto.isEmpty() || texto.size() > 14) return QString::fromLatin1(kSemProduto);
  auto r = consultar(terminal_.dados().erros(), [&] { return comandos().porBarras.set(QStringLiteral("BARRA"), texto).first(); },
                     std::optional<fb::Row>());
  comandos().porBarras.close();
  if (!r) return QString::fromLatin1(kSemProduto);
  return escolherGrade(r->text(QStringLiteral("COD")), r->text(QStringLiteral("DESCRICAO")),
                       r->text(QStringLiteral("GRADE")));
}

QString EntradaItem::PesquisarPorRef(const QString& texto) {
  if (texto.isEmpty() || texto.size() > 15) return QString::fromLatin1(kSemProduto);
  auto linhas = consultar(terminal_.dados().erros(), [&] { return comandos().porRef.set(QStringLiteral("ref"), texto).all(); },
                          std::vector<fb::Row>());
  if (linhas.empty()) return QString::fromLatin1(kSemProduto);
  const fb::Row* escolhida = &linhas.front();
  for (const fb::Row& r : linhas)
    if (r.text(QStringLiteral("REFERENCIA")) == texto) {
      escolhida = &r;
      break;
    }
  return escolherGrade(escolhida->text(QStringLiteral("COD")), escolhida->text(QStringLiteral("DESCRICAO")),
                       escolhida->text(QStringLiteral("GRADE")));
}

QString EntradaItem::PesquisarPorCod(const QString& texto) {
  if (texto.isEmpty() || texto.size() >= 9) return QString::fromLatin1(kSemProduto);
  QString cod = texto;
  if (terminal_.opcoesGerais().text(QStringLiteral("USAR_COD_VENDA")).trimmed() != QLatin1String("N"))
    cod = padLeft(texto, 8, u'0');
  auto r = consultar(terminal_.dados().erros(), [&] { return comandos().porCod.set(QStringLiteral("COD"), cod).first(); },
                     std::optional<fb::Row>());
  comandos().porCod.close();
  if (!r || r->text(QStringLiteral("COD")).trimmed() != cod.trimmed()) return QString::fromLatin1(kSemProduto);
  return escolherGrade(r->text(QStringLiteral("COD")), r->text(QStringLiteral("DESCRICAO")),
                       r->text(QStringLiteral("GRADE")));
}

std::optional<ProdutoVenda> EntradaItem::produto(const QString& cod) {
  if (cod.isEmpty() || cod.size() > 8) return std::nullopt;
  auto r = consultar(terminal_.dados().erros(), [&] { return comandos().linha.set(QStringLiteral("COD"), cod).first(); },
                     std::optional<fb::Row>());
  comandos().linha.close();
  if (!r) return std::nullopt;
  return ProdutoVenda::deLinha(*r);
}

Decimal EntradaItem::estoque(const QString& cod) {
  if (cod.isEmpty() || cod.size() > 8) return {};
  auto r = consultar(terminal_.dados().erros(), [&] { return comandos().estoque.set(QStringLiteral("COD"), cod).first(); },
                     std::optional<fb::Row>());
  comandos().estoque.close();
  return r ? r->decimal(QStringLiteral("ESTOQUE")) : Decimal();
}

std::optional<fb::Row> EntradaItem::linhaFiscal(const QString& produto) {
  if (produto.isEmpty() || produto.size() > 8) return std::nullopt;
  auto r = consultar(terminal_.dados().erros(), [&] { return comandos().fiscal.set(QStringLiteral("COD"), produto).first(); },
                     std::optional<fb::Row>());
  comandos().fiscal.close();
  return r;
}

QString EntradaItem::colunaTexto(const std::optional<fb::Row>& linha, const QString& coluna) {
  try {
    return linha ? linha->text(coluna).trimmed() : QString();
  } catch (...) {
    return QString();  // a column the row does not have, or of another type: no value
  }
}

bool EntradaItem::ncmCadastrado(const QString& ncm) {
  return consultar(terminal_.dados().erros(), 
      [&] {
        auto r = comandos().ncm.set(QStringLiteral("nc"), ncm.left(8)).first();
        comandos().ncm.close();
        return r.has_value();
      },
      false);
}

QString EntradaItem::BuscarDados(const QString& coluna, const QString& produto) {
  return colunaTexto(linhaFiscal(produto), coluna);
}

Decimal EntradaItem::BuscarDadosReal(const QString& coluna, const QString& produto) {
  const auto r = linhaFiscal(produto);
  try {
    return r ? r->decimal(coluna) : Decimal();
  } catch (...) {
    return Decimal();  // a column the row does not have, or of another type: no value
  }
}

bool EntradaItem::estoqueNegativo(const QString& cod, Decimal quantidade) {
  return estoque(cod) - quantidade - terminal_.venda().pegaritensnavenda(cod) < Decimal();
}

// ---------------------------------------------------------------- checks

bool EntradaItem::criticarProduto(const QString& produto) {
  Dialogs& d = terminal_.dialogs();
  // The fiscal columns in one read; an unreadable row counts as empty columns.
  const std::optional<fb::Row> fiscal = linhaFiscal(produto);
  auto coluna = [&](const char* nome) { return colunaTexto(fiscal, QLatin1String(nome)); };
  const QString ncm = coluna("NCM");
  if (ncm.isEmpty()) {
    d.aviso(s("Produto sem o NCM."), QString(), s("Cadastre o NCM do produto antes de vendê-lo"));
    return true;
  }
  const bool ncmExiste = ncmCadastrado(ncm);
  if (!ncmExiste || ncm.size() > 8) {
    d.aviso(s("Produto com o NCM inválido."), ncm, s("Altere o NCM do produto antes de vendê-lo"));
    return true;
  }
  const QString cfop = coluna("CFOP");
  if (cfop.isEmpty()) {
    d.aviso(s("Produto sem o CFOP."), QString(), s("Cadastre o CFOP do produto antes de vendê-lo"));
    return true;
  }
  if (!ValidarCSOSNCFOP(cfop, coluna("CSON"), terminal_.caixa().crtEmitente, d)) return true;
  const QString barras = coluna("BARRAS");
  if (!barras.isEmpty() && !ValidarEAN13(barras)) {
    d.aviso(s("Código de Barras inválido."), QString(), s("Altere o código de barras do produto."));
    return true;
  }
  return false;
}

bool EntradaItem::ValidarItemDocumento(const QString& produto, Decimal quantidade) {
  Dialogs& d = terminal_.dialogs();
  const QString nome = s("Produto CÓD. ( ") + produto + QStringLiteral(" )");
  const std::optional<fb::Row> fiscal = linhaFiscal(produto);
  auto coluna = [&](const char* c) { return colunaTexto(fiscal, QLatin1String(c)); };
  const QString ncm = coluna("NCM");
  if (ncm.isEmpty()) {
    d.aviso(nome + s(" sem o NCM."), s("Cadastre o NCM do produto antes de vendê-lo"));
    return false;
  }
  const bool ncmExiste = ncmCadastrado(ncm);
  if (!ncmExiste || ncm.size() > 8) {
    d.aviso(nome + s(" com o NCM inválido."), s("Altere o NCM do produto antes de vendê-lo"));
    return false;
  }
  const QString cfop = coluna("CFOP");
  if (cfop.isEmpty()) {
    d.aviso(nome + s(" sem o CFOP."), s("Cadastre o CFOP do produto antes de vendê-lo"));
    return false;
  }
  if (!ValidarCSOSNCFOP(cfop, coluna("CSON"), terminal_.caixa().crtEmitente, d)) return false;
  const QString barras = coluna("BARRAS");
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
  Dialogs& d = terminal_.dialogs();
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
  Caixa& c = terminal_.caixa();
  if (c.ocupado) return false;
  const QString texto = c.codigo.trimmed();
  if (texto.isEmpty()) return false;
  c.ocupado = true;
  c.lbProd = QStringLiteral("PRODUTO");
  Venda& v = terminal_.venda();
  try {
    if (!v.aberta()) {
      v.AbrirVenda();
      comandos().tx.commit();
    }
    QString cod = PesquisarPorBarras(texto);
    if (cod == QLatin1String(kSemProduto)) cod = PesquisarPorRef(texto);
    if (cod == QLatin1String(kSemProduto)) cod = PesquisarPorCod(texto);
    if (cod == QLatin1String(kCancelou)) {
      c.ocupado = false;
      c.publicar();
      return false;
    }
    if (cod == QLatin1String(kSemProduto)) {
      if (texto.size() == 13 && texto.startsWith(u'2') && PegarProdutosEtiqueta()) return true;
      c.etiquetaLida = false;
      pesquisar();
      return false;
    }
    if (criticarProduto(cod)) {
      c.publicar();
      return false;
    }
    std::optional<ProdutoVenda> p = produto(cod);
    if (!p) {
      c.ocupado = false;
      c.publicar();
      return false;
    }
    if (estoqueNegativo(cod, quantidadeAtual())) {
      if (c.situacaoCaptura == QLatin1String("N")) {
        terminal_.dialogs().aviso(s("Para essa quantidade o estoque ficará negativo"),
                                  s("Solicite uma carga de estoque no menu sistema"));
        c.publicar();
        return false;
      }
      c.situacaoCaptura = QStringLiteral("C");
    }
    if (c.etiquetaLida && p->COD.trimmed() != c.produtoEtiqueta.trimmed()) {
      c.ocupado = false;
      c.etiquetaLida = false;
      terminal_.dialogs().aviso(s("Erro na procura do produto"), QString(), s("Tente passar o produto novamente"));
      c.codigo.clear();
      c.publicar();
      return false;
    }
    c.etiquetaLida = false;
    if (p->PRECO.isNegative()) {
      c.publicar();
      return false;
    }
    c.produtoAtual = p->COD;
    if (!VerificarProduto(*p)) {
      c.ocupado = false;
      c.publicar();
      return false;
    }
    c.descricao = p->DESCRICAO;
    if (p->PESAVEL == QLatin1String("S") &&
        terminal_.opcoes().text(QStringLiteral("PESAR_AUTOMATICO")).trimmed() == QLatin1String("S")) {
      if (std::optional<Decimal> peso = janelas().pesar()) c.quantidade = formatQty(*peso);
    }
    return adicionar(*p, false);
  } catch (const CodigosVendaEsgotados&) {
    c.ocupado = false;
    c.publicar();
    return false;
  } catch (const std::exception& e) {
    c.ocupado = false;
    falhaAoRegistrar(e);
    v.atualizarLista();
    return false;
  }
}

bool EntradaItem::adicionar(const ProdutoVenda& p, bool leitor) {
  Caixa& c = terminal_.caixa();
  const QString trucar = terminal_.opcoes().text(QStringLiteral("TRUCAR"));
  const Decimal qtd = quantidadeAtual();
  const PrecoItem preco =
      calcularPreco(p, qtd, c.precoDesejado, c.modoAtacado, terminal_.clock().today(), trucar, leitor);
  if (preco.precoDesejadoAcima) {
    terminal_.dialogs().aviso(s("Preço desejado acima do preço do produto"),
                              s("Preço do produto: ") + formatMoney(preco.valor),
                              s("Informe um preço desejado menor ou igual ao preço do produto"));
    c.precoDesejado = Decimal();
    c.valor = QStringLiteral("0,00");
    c.ocupado = false;
    c.publicar();
    return false;
  }
  c.valor = leitor ? formatMoney(preco.valor) : formatFixed(preco.valor, 10, 2);
  c.total = leitor ? formatMoney(preco.total) : formatFixed(preco.total, 10, 2);
  c.descontoItem = preco.desconto;
  c.precoDesejado = preco.precoDesejado;

  Venda& v = terminal_.venda();
  if (c.painelCliente && c.clienteVIP == QLatin1String("N"))
    c.acimaLimite = c.clienteLimite < c.totalCalculado + preco.total ? QStringLiteral("S") : QStringLiteral("N");
  if (!v.AdcionarItem(p, qtd, preco)) {
    c.ocupado = false;
    c.publicar();
    return false;
  }
  v.contarCarga(p, preco.atacado, qtd);
  c.estadoCaixa = QString::fromLatin1(kVendendo);
  c.codigo.clear();
  c.quantidade = QStringLiteral("1,000");
  c.ocupado = false;
  c.totalCalculado += preco.total;
  c.totalg = formatMoney(c.totalCalculado);
  c.publicar();
  return true;
}

bool EntradaItem::restaurarItem(const ItemVenda& item) {
  Caixa& c = terminal_.caixa();
  Dialogs& d = terminal_.dialogs();
  Venda& v = terminal_.venda();
  try {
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
  c.descricao = item.DESCRICAO;
  c.valor = formatFixed(item.PRECO, 10, 2);
  c.total = formatFixed(item.TOTAL, 10, 2);
  c.codigo.clear();
  c.quantidade = QStringLiteral("1,000");
  c.totalCalculado += item.TOTAL;
  c.totalg = formatMoney(c.totalCalculado);
  c.publicar();
  return true;
}

// The label layout of TBOPCOESGERAIS.TIPOETIQUETA: 1 and 2 are their own
// layouts; anything else (another digit, a letter, null) is the third one.
int EntradaItem::layoutEtiqueta() {
  bool ok = false;
  const int tipo = terminal_.opcoesGerais().text(QStringLiteral("TIPOETIQUETA")).trimmed().toInt(&ok);
  return ok && (tipo == 1 || tipo == 2) ? tipo : 0;
}

bool EntradaItem::PegarProdutosEtiqueta() {
  Caixa& c = terminal_.caixa();
  const QString texto = c.codigo.trimmed();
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
  if (!soDigitos(valor)) return false;
  auto r = consultar(terminal_.dados().erros(), [&] { return comandos().porBalanca.set(QStringLiteral("CODBAL"), codBal).first(); },
                     std::optional<fb::Row>());
  comandos().porBalanca.close();
  if (!r) return false;
  const Decimal numero = Decimal::fromInt(valor.toLongLong());
  Decimal qtd;
  if (tipo == 2) {
    qtd = r->text(QStringLiteral("UND")).trimmed().toUpper() == QLatin1String("KG") ? numero / Decimal::fromInt(1000)
                                                                                   : numero;
  } else {
    // The amount printed on the label is what the item costs: the quantity is
    // found for the unit price the item is charged at, in one exact step.
    const std::optional<ProdutoVenda> p = produto(r->text(QStringLiteral("COD")));
    if (!p) return false;
    const QString trucar = terminal_.opcoes().text(QStringLiteral("TRUCAR"));
    const PrecoItem preco = calcularPreco(*p, Decimal::fromInt(1), Decimal(), c.modoAtacado,
                                          terminal_.clock().today(), trucar);
    if (preco.valor <= Decimal()) return false;
    qtd = quantidadeEtiqueta(Decimal::fromScaled(valor.toLongLong(), 2), preco.valor, trucar);
  }
  // Three places as the field shows them; the fourth only when the label needs it.
  const QString texto_qtd = formatFixed(qtd, 0, qtd.rounded(3) == qtd ? 3 : 4);
  const Decimal limite = Decimal::fromInt(tipo == 2 ? 5 : 100);
  if (qtd > limite && !terminal_.dialogs().pergunta(s("ATENÇÃO"), s("Tem certeza que a quantidade informada está correta?"),
                                                   s("Quantidade ->") + texto_qtd, true))
    return false;
  if (qtd <= Decimal() || qtd > kQuantidadeMaxima) return false;
  c.quantidade = texto_qtd;
  c.produtoEtiqueta = r->text(QStringLiteral("COD")).trimmed();
  c.etiquetaLida = true;
  c.codigo = c.produtoEtiqueta;
  c.ocupado = false;
  Enter();
  return true;
}

void EntradaItem::LeitorLeCodigo(const QString& codigo) {
  Caixa& c = terminal_.caixa();
  Dialogs& d = terminal_.dialogs();
  const QString digitos = somenteDigitos(codigo);
  try {
    // The reader's statement also matches the code and the reference: the
    // product is the row whose barcode is the one read.
    std::optional<fb::Row> r;
    if (!digitos.isEmpty() && digitos.size() <= 14) {
      const std::vector<fb::Row> linhas = consultar(terminal_.dados().erros(), 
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
      c.codigo = digitos.left(14);
      if (!PegarProdutosEtiqueta()) {
        c.codigo.clear();
        d.aviso(s("Produto não encontrado"));
      }
      c.publicar();
      return;
    }
    const QString cod = r->text(QStringLiteral("COD")).trimmed();
    c.produtoAtual = cod;
    c.codGradeEscolhida.clear();
    comandos().tx.commit();
    std::optional<ProdutoVenda> p = produto(cod);
    if (!p) return;
    if (estoqueNegativo(cod, quantidadeAtual())) {
      d.aviso(s("Para essa quantidade o estoque ficará negativo"), s("Solicite uma carga de estoque no menu sistema"));
      return;
    }
    c.descricao = p->DESCRICAO;
    Venda& v = terminal_.venda();
    if (!v.aberta()) v.AbrirVenda();
    adicionar(*p, true);
  } catch (const CodigosVendaEsgotados&) {
  } catch (const std::exception& e) {
    falhaAoRegistrar(e);
  }
  c.publicar();
}

}  // namespace ventara
