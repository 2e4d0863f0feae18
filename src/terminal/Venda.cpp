/*
 * Runs one sale at the till: it opens the sale under an unused code, adds items to the work table
 * of the post and to the list on screen, cancels items or the whole sale, spreads a sale discount
 * over the items, and parks the sale in VENDASA and TBVENDASADET and reopens it. Database work
 * goes through one sales transaction, created on first use, and a Comandos bundle of statements
 * prepared on it; fecharComandos drops both. The header `cabecalho_`, the last item number
 * `contador_` and the selected row `atual_` are kept in step with the list and totals in Caixa.
 * Parked and restored items come back in through EntradaItem's `entrarCodigo` and `restaurarItem`.
 */
#include "terminal/Venda.h"

#include "paf/PreVenda.h"

#include "common/Format.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "devices/ImpressoraFiscal.h"
#include "paf/GrandeTotal.h"
#include "common/Rounding.h"
#include "store/Carga.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/OperationLog.h"
#include "terminal/ColunasItem.h"
#include "terminal/EntradaItem.h"

#include <stdexcept>

namespace ventara {
namespace {

// Converts UTF-8 literals, so that messages with accented letters keep them.
QString s(const char* t) { return QString::fromUtf8(t); }

// True only for an `fb::Error` that reports a lost connection; any other exception, other database
// errors included, gives false.
bool conexaoPerdida(const std::exception& e) {
  auto* f = dynamic_cast<const fb::Error*>(&e);
  return f && f->isConnectionLost();
}

// The code of a new item (counter "vendasdet"); nullopt after the support
// error "0004". A lost connection goes up to the caller.
std::optional<int64_t> proximoCodigoItem(Counters& counters, Dialogs& dialogs) {
  // The counter text is 8 characters wide and is read as a number; by Qt's rules a text that is
  // not a number gives 0.
  try {
    return counters.ProximoCodigo(QStringLiteral("vendasdet"), 8).toLongLong();
  } catch (const std::exception& e) {
    if (conexaoPerdida(e)) throw;
    mostrarErroSuporte(dialogs, QStringLiteral("0004"));
    return std::nullopt;
  }
}

}  // namespace

// The sale's statements are prepared once on the sales transaction and reused by binding their
// named parameters. `andamento` takes the newest parked entry of a code that is not cancelled (ID
// descending, first row). `codigoUsado` reads the one row of RDB$DATABASE, so it gives a row only
// when the code is found in recorded sales or in parked ones.
struct Venda::Comandos {
  explicit Comandos(fb::Transaction& tx)
      : andamento(tx, QStringLiteral("select ID from VENDASA where COD = :COD and CANCELADA = 'F' order by ID desc")),
        novoAndamento(tx, QStringLiteral("insert into VENDASA (COD, DATA, NOME, CLIENTE, VALOR, CANCELADA) "
                                         "values (:COD, :DATA, :NOME, :CLIENTE, :VALOR, 'F') returning ID")),
        valorAndamento(tx, QStringLiteral("update VENDASA set VALOR = :VALOR where ID = :ID")),
        apagarItens(tx, QStringLiteral("delete from TBVENDASADET where ID_VENDA_ABT = :ID")),
        gravarItem(tx, QStringLiteral(
                           "insert into TBVENDASADET (COD, ITEN, DESCONTO, PRODUTO, ALIC, ALICOTA, UND, DATA, PRECO, "
                           "LIQUIDO, QUANTIDADE, TOTALBRUTO, TOTAL, CANCELADA, VENDA, PROMOCAO, ID_VENDA_ABT, HORA, "
                           "DESCRICAO, BARRAS, ATACADO, PROMOCAO_PRODUTO, CUSTO, CANCEL, CODGRADE, DESCRAT) "
                           "values (:COD, :ITEN, :DESCONTO, :PRODUTO, :ALIC, :ALICOTA, :UND, :DATA, :PRECO, "
                           ":LIQUIDO, :QUANTIDADE, :TOTALBRUTO, :TOTAL, :CANCELADA, :VENDA, :PROMOCAO, :ID_VENDA_ABT, "
                           ":HORA, :DESCRICAO, :BARRAS, :ATACADO, :PROMOCAO_PRODUTO, :CUSTO, :CANCEL, :CODGRADE, "
                           ":DESCRAT)")),
        renomearAndamento(tx, QStringLiteral("update VENDASA set COD = :COD where ID = :ID and CANCELADA = 'F'")),
        itensAndamento(tx, QStringLiteral("select * from TBVENDASADET where ID_VENDA_ABT = :id order by ITEN, ID")),
        clienteAndamento(tx, QStringLiteral("select CLIENTE from VENDASA where ID = :id")),
        codigoUsado(tx, QStringLiteral("select first 1 1 from RDB$DATABASE where exists (select 1 from TBVENDAS "
                                       "where COD = :COD) or exists (select 1 from VENDASA where COD = :COD)")),
        outros(tx) {}

  fb::Statement andamento, novoAndamento, valorAndamento, apagarItens, gravarItem, renomearAndamento,
      itensAndamento, clienteAndamento, codigoUsado;
  fb::Preparados outros;  // the closing's statements on the same transaction, by their text
};

// Binds references only; no transaction or statement exists until the first database call.
Venda::Venda(PecasVenda p, EntradaItem& entrada) : dados_(p.dados), caixa_(p.caixa), dialogs_(p.dialogs), clock_(p.clock), posto_(p.posto), entrada_(entrada) {}
// Anything written and not committed is rolled back here.
Venda::~Venda() { fecharComandos(); }

// One transaction on the back-office database, reused by every statement until fecharComandos.
fb::Transaction& Venda::tsVendas() {
  if (!tx_) tx_ = std::make_unique<fb::Transaction>(dados_.bdGerente());
  return *tx_;
}

// Preparing the bundle also creates the transaction when there is none.
Venda::Comandos& Venda::comandos() {
  if (!cmd_) cmd_ = std::make_unique<Comandos>(tsVendas());
  return *cmd_;
}

fb::Statement& Venda::preparado(const QString& sql) { return comandos().outros(sql); }

// The callable keeps `this`, so it must not be used after this Venda is destroyed.
fb::Preparador Venda::preparador() {
  return [this](const QString& sql) -> fb::Statement& { return preparado(sql); };
}

// The stock count and the statements run on `tx_`, so they are released before the rollback and
// before `tx_` itself goes.
void Venda::fecharComandos() noexcept {
  carga_.reset();
  cmd_.reset();
  if (tx_) tx_->rollbackNoThrow();
  tx_.reset();
}

// Composite products (COMPOSTO "SIM") and tills with no active load are not counted. The counter
// is built on first use, on the sales transaction, for the current till.
void Venda::contarCarga(const ProdutoVenda& p, bool atacado, Decimal quantidade) {
  Caixa& c = caixa_;
  if (!c.cargaAtiva || p.COMPOSTO == QLatin1String("SIM")) return;
  try {
    if (!carga_) carga_ = std::make_unique<ContagemCarga>(tsVendas(), dados_.erros(), c.caixaAtual);
    carga_->contar(c.cargaAtiva, p.COD, p.DESCRICAO, p.COMPOSTO, atacado, quantidade);
  } catch (const std::exception& e) {
    // The stock count never stops a sale: its failure goes to the error file.
    dados_.erros().captureSilently(QStringLiteral("Contagem de carga"), QString::fromUtf8(e.what()));
  }
}

// The table belongs to the post, which opens it on demand.
Tb001& Venda::itens() { return posto_.tabelaItens(); }

void Venda::AbrirVenda() {
  Caixa& c = caixa_;
  // The account summary starts from the attached customer's open balance.
  if (c.saldosAbertos) {
    ResumoConta r;
    r.saldoAntes = formatMoney(c.saldoAntes);
    c.setResumo(r);
  }
  // The code keeps 7 digits of the counter, so after 10 000 000 sales codes
  // come round again: a code that a recorded or parked sale has is skipped,
  // never reused.
  CabecalhoVenda h;
  // Each try takes a new counter value, and a code already in use is skipped. After
  // `kTentativasCodigoVenda` tries the operator is warned and CodigosVendaEsgotados is thrown, so
  // no sale opens.
  for (int tentativa = 0;; ++tentativa) {
    if (tentativa == kTentativasCodigoVenda) {
      dialogs_.aviso(s("Não há código de venda livre"),
                                s("Os códigos de venda deste caixa (7 dígitos) já foram usados"),
                                s("Arquive as vendas antigas ou chame o suporte"));
      throw CodigosVendaEsgotados();
    }
    const QString valor = dados_.counters().ProximoCodigo(QStringLiteral("Vendas"), 8);
    h.COD = Counters::codigoComLetra(c.letraCaixa, valor);
    fb::Statement& usado = comandos().codigoUsado;
    const bool existe = usado.set(QStringLiteral("COD"), h.COD).first().has_value();
    // Closed so the same statement can be run on the next try.
    usado.close();
    if (!existe) break;
    dados_.erros().captureSilently(QStringLiteral("AbrirVenda"),
                                              QStringLiteral("Código de venda já usado, pulado: ") + h.COD);
  }
  // The CAIXA option, with the current till as its default, trimmed.
  h.CAIXA = posto_.opcoes().text(QStringLiteral("CAIXA"), c.caixaAtual).trimmed();
  const QDateTime agora = clock_.now();
  h.DATA = agora.date();
  h.HORA = agora.time();
  cabecalho_ = h;
  c.codVenda = h.COD;
  // Reset so that the first item of the sale gets ITEN 1.
  contador_ = 0;
  if (espera_ && c.esperaMs > 0) espera_->Aguardar(c.esperaMs);
  c.setEstado(EstadoCaixa::Vendendo);
  posto_.addLog(QStringLiteral("VENDA INICIADA ") + c.codVenda, Decimal(), Decimal());
}

bool Venda::AdcionarItem(const ProdutoVenda& p, Decimal quantidade, const PrecoItem& preco) {
  Caixa& c = caixa_;
  const QString trucar = posto_.opcoes().text(QStringLiteral("TRUCAR"));
  ItemVenda item;
  // The code is drawn before anything is changed, so a counter failure returns false and leaves
  // the till as it was.
  const std::optional<int64_t> cod = proximoCodigoItem(dados_.counters(), dialogs_);
  if (!cod) return false;
  item.COD = *cod;
  item.ITEN = contador_ + 1;
  item.VENDA = cabecalho_ ? cabecalho_->COD : c.codVenda;
  item.DESCONTO = preco.desconto.abs();
  // The item discount is used up by this item, so the next item does not get it.
  c.descontoItem = Decimal();
  item.PRODUTO = p.COD;
  item.ALIC = codigoAliquota(p);
  item.ALICOTA = p.SERVICO == QLatin1String("S") ? p.ISSQN : p.ICMS;
  item.DESCRICAO = c.usaDescAbrev ? p.DESCABREV : p.DESCRICAO;
  item.BARRAS = barrasItem(p);
  item.UND = preco.atacado ? p.UNDC : p.UND;
  item.CUSTO = preco.atacado ? p.CUSTO_C : p.CUSTO;
  item.DATA = clock_.today();
  // The net unit price takes the discount per unit. Example: price 10.00, discount 3.00, quantity
  // 2 gives 10.00 − 1.50 = 8.50, then cut by the TRUCAR option. A zero quantity keeps the price
  // and avoids a division by zero.
  item.PRECO = truncar(preco.valor, trucar);
  item.LIQUIDO = quantidade.isZero() ? truncar(preco.valor, trucar)
                                     : truncar(preco.valor - item.DESCONTO / quantidade, trucar);
  item.QUANTIDADE = quantidade;
  // The total from the price is already net, so the gross total adds the discount back: total
  // 17.00 with discount 3.00 gives 20.00.
  item.TOTALBRUTO = truncar(preco.total + item.DESCONTO, trucar);
  item.TOTAL = truncar(preco.total, trucar);
  item.CANCELADA = QStringLiteral("N");
  item.PROMOCAO = p.PROMOCAO;
  item.ATACADO = preco.atacado ? QStringLiteral("S") : QStringLiteral("N");
  item.CODGRADE = c.codGradeEscolhida;
  // The chosen grade is used once; it is cleared so the next item does not take it.
  c.codGradeEscolhida.clear();
  c.descGradeEscolhida.clear();
  item.CANCEL = QStringLiteral("N");
  return juntarItem(item);
}

// The item joins the sale's work table and the list on screen.
bool Venda::juntarItem(ItemVenda& item) {
  // When the append fails, support error 0004 is shown and the counter and the screen stay
  // unchanged. `contador_` follows the appended ITEN. While the list is hidden (re-entry in
  // restauraritens2) no line is added; the list is rebuilt once at the end.
  Caixa& c = caixa_;
  try {
    itens().append(item);
  } catch (const std::exception&) {
    mostrarErroSuporte(dialogs_, QStringLiteral("0004"));
    return false;
  }
  contador_ = item.ITEN;
  if (!c.listaOculta()) acrescentarLinha(item);
  c.setEstado(EstadoCaixa::Vendendo);
  return true;
}

void Venda::acrescentarLinha(const ItemVenda& item) {
  Caixa& c = caixa_;
  // The new line is numbered after the lines already shown, becomes the selected row, and fills
  // the magnifier panel.
  c.acrescentarLinha(linhaItem(int(c.linhasItens().size()) + 1, item.DESCRICAO, item.PRECO, item.QUANTIDADE, item.TOTAL));
  atual_ = int(c.linhasItens().size()) - 1;
  c.setLinhaAtual(atual_);
  mostrarLupa(item);
}

void Venda::mostrarLupa(const ItemVenda& item) {
  Caixa& c = caixa_;
  c.setLupa({item.DESCRICAO, item.ALIC, formatMoney(item.PRECO), formatQty(item.QUANTIDADE), formatMoney(item.TOTAL)});
}

// Rebuilds the list from the work table in COD order and selects the last row. An empty table
// gives selection −1 and an empty magnifier.
void Venda::atualizarLista() {
  Caixa& c = caixa_;
  const std::vector<ItemVenda> todos = itens().itemsByCod();
  QStringList linhas;
  for (size_t i = 0; i < todos.size(); ++i)
    linhas << linhaItem(int(i) + 1, todos[i].DESCRICAO, todos[i].PRECO, todos[i].QUANTIDADE, todos[i].TOTAL);
  c.setLinhasItens(linhas);
  atual_ = todos.empty() ? -1 : int(todos.size()) - 1;
  c.setLinhaAtual(atual_);
  if (!todos.empty()) mostrarLupa(todos.back());
  else c.setLupa({});
}

void Venda::moverItem(int delta) { selecionarItem(atual_ + delta); }

// The position is clamped into the list: with 5 items, 7 selects 4 and −1 selects 0. An empty
// table leaves the selection as it is.
void Venda::selecionarItem(int posicao) {
  const std::vector<ItemVenda> todos = itens().itemsByCod();
  if (todos.empty()) return;
  atual_ = std::clamp(posicao, 0, int(todos.size()) - 1);
  caixa_.setLinhaAtual(atual_);
  mostrarLupa(todos[size_t(atual_)]);
}

// Empties the work table of the items; a table that cannot be emptied is written
// to the error file.
void Venda::limparItens() {
  try {
    itens().clear();
  } catch (const std::exception& e) {
    dados_.erros().captureSilently(QStringLiteral("Itens da venda"), QString::fromUtf8(e.what()));
  }
}

// How much of the product the sale already holds.
Decimal Venda::pegaritensnavenda(const QString& produto) {
  try {
    return itens().productQuantity(produto);
  } catch (const std::exception& e) {
    // Counted as none in the sale; the failure goes to the error file.
    dados_.erros().captureSilently(QStringLiteral("Itens da venda"), QString::fromUtf8(e.what()));
    return {};
  }
}

// The rate is the discount over the gross total, rounded half-even to 4 places, and each item's
// share is its TOTAL times the rate, rounded to 2. Example: 10.00 over 30.00 gives 0.3333; three
// items of 10.00 get 3.33 each, 9.99 in all; the 0.01 left goes to the first item in
// `itemsByTotal` order, which then has 3.34. An empty table or a gross total that is not positive
// goes to the catch: the list is refreshed, a warning is shown and false is returned.
bool Venda::RatearDesconto(Decimal desconto, Decimal totalBruto) {
  std::vector<ItemVenda> lista;
  try {
    lista = itens().itemsByTotal();
    if (lista.empty() || totalBruto <= Decimal()) throw std::domain_error("rateio");
    const Decimal taxa = roundHalfEven(desconto / totalBruto, 4);
    Decimal soma;
    for (ItemVenda& i : lista) {
      i.DESCRAT = roundHalfEven(i.TOTAL * taxa, 2);
      soma += i.DESCRAT;
    }
    Decimal resto = roundHalfEven(desconto - soma, 2);
    const Decimal centavo = Decimal::fromRaw(100);
    // Each pass over the items gives at most one centavo step to each item, in list order, until
    // nothing is left; the loop below takes steps back when the rounded shares came to more than
    // the discount.
    while (resto > Decimal()) {
      for (ItemVenda& i : lista) {
        if (resto - centavo >= Decimal()) {
          i.DESCRAT += centavo;
          resto = roundHalfEven(resto - centavo, 2);
        }
      }
    }
    while (resto < Decimal()) {
      for (ItemVenda& i : lista) {
        if (resto + centavo <= Decimal()) {
          i.DESCRAT -= centavo;
          resto = roundHalfEven(resto + centavo, 2);
        }
      }
    }
    // The shares are written back only after the whole discount is settled.
    for (const ItemVenda& i : lista) itens().update(i);
  } catch (const std::exception&) {
    atualizarLista();
    dialogs_.aviso(s("Atenção"), QString(), QStringLiteral("Erro no rateio do desconto"));
    return false;
  }
  atualizarLista();
  return true;
}

void Venda::CancelarItem() {
  Caixa& c = caixa_;
  const std::vector<ItemVenda> todos = itens().itemsByCod();
  if (todos.empty()) return;
  // A selection outside the list falls back to the last item. An item already marked CANCEL "S" is
  // left alone.
  if (atual_ < 0 || atual_ >= int(todos.size())) atual_ = int(todos.size()) - 1;
  const ItemVenda item = todos[size_t(atual_)];
  if (item.CANCEL == QLatin1String("S")) return;
  bool autorizado = false;
  // EXCLUIRITEN "N" requires a supervisor's authorisation. A refusal restores the operator and
  // ends here.
  if (posto_.opcoes().text(QStringLiteral("EXCLUIRITEN")).trimmed() == QLatin1String("N")) {
    if (!posto_.Autorizar(s("Autorizar Exclusão do item")).autorizado) {
      posto_.restaurarOperador();
      return;
    }
    autorizado = true;
  }
  if (!dialogs_.pergunta(QStringLiteral("Cancelar o item abaixo?"), QString(), item.DESCRICAO)) {
    if (autorizado) posto_.restaurarOperador();
    return;
  }
  // The total drops before the row is removed and is put back when the removal fails, so screen
  // and table agree.
  c.totalCalculado -= item.TOTAL;
  c.setTotalVenda(c.totalCalculado);
  posto_.addLog(QStringLiteral("Cancel. item na Venda ") + c.codVenda, item.TOTAL, Decimal());
  if (autorizado) posto_.restaurarOperador();
  try {
    itens().remove(item.row);
  } catch (const std::exception&) {
    c.totalCalculado += item.TOTAL;
    c.setTotalVenda(c.totalCalculado);
    mostrarErroSuporte(dialogs_, QStringLiteral("0004"));
    return;
  }
  // The remaining items are entered again, which numbers them anew and recomputes the total.
  restauraritens2();
  c.setTotalItem(Decimal());
  c.setPrecoItem(Decimal());
  c.setDescricao(QStringLiteral("CANCELADO - ") + item.DESCRICAO);
  c.setQuantidade(Decimal::fromInt(1));
  c.acimaLimite = false;
}

void Venda::CancelarVendaAtual() {
  Caixa& c = caixa_;
  Dialogs& d = dialogs_;
  bool autorizado = false;
  // With `podeCancelar` the operator only confirms. Otherwise a supervisor authorises, with no
  // further question, and the operator is restored after the discard.
  if (c.podeCancelar) {
    if (!d.pergunta(QStringLiteral("Cancelar Venda?"))) return;
  } else {
    if (!posto_.Autorizar(QStringLiteral("Autorizar cancelamento da venda")).autorizado) {
      posto_.restaurarOperador();
      return;
    }
    autorizado = true;
  }
  d.waitShow(QStringLiteral("Cancelando a venda! Aguarde..."));
  DescartarVenda(false);
  d.waitClose();
  if (autorizado) posto_.restaurarOperador();
}

// Logs the abandonment, with the customer when a customer panel is open. Then it rolls back what
// is uncommitted on the sales transaction, releases the captured pre-sale and DAV, and returns the
// till to the free state with an empty list, table and totals.
void Venda::DescartarVenda(bool rollbackContas) {
  Q_UNUSED(rollbackContas);  // the accounts transaction belongs to the payment window
  Caixa& c = caixa_;
  if (!c.vendendo()) posto_.addLog(QStringLiteral("CANC. VENDA ") + c.codVenda, Decimal(), Decimal());
  if (c.painelCliente()) {
    posto_.addLog(QStringLiteral("DESIST. DA VENDA ") + c.codVenda + QStringLiteral(" CLI ") + c.clienteVenda(),
                     c.totalCalculado, Decimal());
    c.fecharCliente();
  } else {
    posto_.addLog(QStringLiteral("DESIST. DA VENDA ") + c.codVenda, c.totalCalculado, Decimal());
    // The unregistered buyer typed for this sale goes with it.
    if (c.painelNaoCadastrado()) c.fecharCliente();
  }
  if (tx_) tx_->rollbackNoThrow();
  cabecalho_.reset();

  // The captured pre-sale and DAV are pending again.
  liberarDocumentos(dados_.bdGerente(), c.numeroPrevenda, c.numeroDAV, &dados_.erros());

  if (espera_ && c.esperaMs > 0) espera_->Aguardar(c.esperaMs);
  c.setEstado(EstadoCaixa::Livre);
  c.setLinhasItens({});
  c.setLinhaAtual(-1);
  atual_ = -1;
  contador_ = 0;
  limparItens();
  // The document numbers are reset only after `liberarDocumentos` has used them.
  c.numeroPrevenda = QStringLiteral("00");
  c.numeroDAV = QStringLiteral("00");
  c.setTotalItem(Decimal());
  c.setTotalVenda(Decimal());
  c.setPrecoItem(Decimal());
  c.totalCalculado = Decimal();
  // A change message left on screen (T R O C O) stays; any other text becomes the free-till
  // legend.
  if (!c.descricao().contains(QLatin1String("T R O C O"))) c.setDescricao(QString::fromLatin1(kLegendaLivre));
  c.setCodigo(QString());
  c.limiteLiberado = false;
  c.setIndicador(Caixa::kPainelCredito, QString());
  // The wholesale panel gets its F10 hint back only when wholesale mode was on.
  if (c.modoAtacado) c.setIndicador(Caixa::kPainelAtacado, QStringLiteral("F10 - Autorizar Limite"));
  c.modoAtacado = false;
  c.setLupa({});
}

// Updates the grand total of the printer from [ECF] ChaveGT of the fiscal settings; with no fiscal
// printer an ImpressoraFiscalAusente object is passed. The till is then cleared like a discarded
// sale, but nothing is logged, the captured documents are not released and `ocupado` is reset.
void Venda::CancelaCupom() {
  Caixa& c = caixa_;
  const Paths& paths = dados_.paths();
  const QString chave =
      IniFile(paths.fiscalIni()).readString(QStringLiteral("ECF"), QStringLiteral("ChaveGT"), QString::fromLatin1(kChaveGTPadrao));
  // The grand total of the fiscal printer of the settings (zero without one).
  ImpressoraFiscalAusente semImpressora;
  ImpressoraFiscal* ecf = posto_.impressoraFiscal();
  AtualizaGT(paths.ecfIni(), chave, ecf ? *ecf : semImpressora, dialogs_);
  c.setEstado(EstadoCaixa::Livre);
  if (tx_) tx_->rollbackNoThrow();
  encerrarVenda();
  c.setTotalItem(Decimal());
  c.setTotalVenda(Decimal());
  c.setPrecoItem(Decimal());
  c.totalCalculado = Decimal();
  c.legendaLivre();
  c.setCodigo(QString());
  c.ocupado = false;
  c.setIndicador(Caixa::kPainelCredito, QString());
}

// The part of the clearing that CancelaCupom needs: header, list, selection, item counter and work
// table.
void Venda::encerrarVenda() {
  Caixa& c = caixa_;
  cabecalho_.reset();
  c.setLinhasItens({});
  c.setLinhaAtual(-1);
  atual_ = -1;
  contador_ = 0;
  limparItens();
  c.setLupa({});
}

bool Venda::GravarEmAndamento(bool confirmar) {
  Caixa& c = caixa_;
  falhaAndamento_ = false;
  // A sale whose total is not positive is not parked.
  if (!(c.totalCalculado > Decimal())) {
    dialogs_.aviso(QStringLiteral("Não existe itens a serem guardados"));
    return false;
  }
  return gravarCopia(c.codVenda, itens().itemsByCod(), c.totalCalculado, clock_.now(), confirmar);
}

// Writes under the first 8 characters of the code. When a parked entry exists its items are
// deleted and its value updated; otherwise a header is inserted and its ID is read from the
// RETURNING row. `lugar` names the step that failed for the error capture. On any failure
// everything is rolled back and `falhaAndamento_` is set, and Guardar reads it.
bool Venda::gravarCopia(const QString& cod, const std::vector<ItemVenda>& itensCopia, Decimal valor,
                        const QDateTime& agora, bool confirmar) {
  falhaAndamento_ = false;
  ErrorCapture& erros = dados_.erros();
  int64_t id = 0;
  const char* lugar = kErroGravarAndamento;
  try {
    Comandos& cmd = comandos();
    cmd.andamento.set(QStringLiteral("COD"), cod.left(8));
    if (auto r = cmd.andamento.first()) {
      id = r->integer(QStringLiteral("ID"), 0);
      cmd.andamento.close();
      // Parking again replaces what was parked before.
      cmd.apagarItens.set(QStringLiteral("ID"), id).execute();
      cmd.valorAndamento.set(QStringLiteral("ID"), id).set(QStringLiteral("VALOR"), valor).execute();
    } else {
      // The header first, so that the items carry its ID.
      cmd.novoAndamento.set(QStringLiteral("COD"), cod.left(8))
          .set(QStringLiteral("DATA"), agora.date())
          .set(QStringLiteral("NOME"), "CLEINTE AVULSO")
          .set(QStringLiteral("CLIENTE"), "00000000")
          .set(QStringLiteral("VALOR"), valor);
      cmd.novoAndamento.execute();
      // An ID of 0 leaves ID_VENDA_ABT null on the items below.
      id = cmd.novoAndamento.row().integer(QStringLiteral("ID"), 0);
    }
    lugar = kErroGravarItemAndamento;
    for (const ItemVenda& i : itensCopia) {
      fb::Statement& st = cmd.gravarItem;
      ItemGravado comum = itemGravado(i, agora.time());
      comum.cancelada = i.CANCELADA;  // the parked copy keeps the flag as it is on screen
      vincularColunasItem(st, comum);
      // The item code is padded to 8 digits and its last 8 kept: 123 gives "00000123" and
      // 123456789 gives "23456789".
      st.set(QStringLiteral("COD"), QString::number(i.COD).rightJustified(8, u'0').right(8))
          .set(QStringLiteral("VENDA"), cod.left(8))
          .set(QStringLiteral("PROMOCAO"), i.ATACADO.left(1))
          .set(QStringLiteral("DESCRICAO"), i.DESCRICAO.left(60))
          .set(QStringLiteral("BARRAS"), i.BARRAS.left(14))
          .set(QStringLiteral("PROMOCAO_PRODUTO"), i.PROMOCAO.left(1))
          .set(QStringLiteral("CANCEL"), i.CANCEL.left(1))
          .set(QStringLiteral("DESCRAT"), i.DESCRAT);
      if (id != 0)
        st.set(QStringLiteral("ID_VENDA_ABT"), id);
      else
        st.setNull(QStringLiteral("ID_VENDA_ABT"));
      st.execute();
    }
    // Without `confirmar` the rows stay in the open sales transaction until it is committed or
    // rolled back.
    if (confirmar) tsVendas().commit();
  } catch (const std::exception& e) {
    if (tx_) tx_->rollbackNoThrow();
    falhaAndamento_ = true;
    erros.setFormAtual(QString::fromLatin1(lugar));
    erros.handle(e);
    return false;
  }
  return true;
}

void Venda::Guardar() {
  Dialogs& d = dialogs_;
  d.waitShow(QStringLiteral("Aguarde..."));
  GravarEmAndamento();
  // The sale leaves the screen only when parking it succeeded; after a failure it stays open.
  if (!falhaAndamento_) DescartarVenda();
  if (espera_) espera_->Aguardar(40);
  d.waitClose();
}

void Venda::AbrirEmAndamento() {
  // Nothing happens when no entry is chosen.
  const std::optional<int> id = entrada_.janelas().escolherAndamento();
  if (id) reabrirAndamento(*id);
}

// COD, ITEN, VENDA and `row` are not read here; restaurarItem gives them new values. PROMOCAO is
// read from PROMOCAO_PRODUTO, the column where gravarCopia writes it.
ItemVenda Venda::itemDaCopia(const fb::Row& r) {
  ItemVenda i;
  auto texto = [&r](const char* col) { return r.text(QLatin1String(col)).trimmed(); };
  auto valor = [&r](const char* col) { return r.decimal(QLatin1String(col)); };
  i.PRODUTO = texto("PRODUTO");
  i.DATA = r.date(QStringLiteral("DATA"));
  i.PRECO = valor("PRECO");
  i.LIQUIDO = valor("LIQUIDO");
  i.TOTALBRUTO = valor("TOTALBRUTO");
  i.TOTAL = valor("TOTAL");
  i.DESCONTO = valor("DESCONTO");
  i.ALICOTA = valor("ALICOTA");
  i.CANCELADA = texto("CANCELADA");
  i.DESCRICAO = texto("DESCRICAO");
  i.BARRAS = texto("BARRAS");
  i.ALIC = texto("ALIC");
  i.UND = texto("UND");
  i.PROMOCAO = texto("PROMOCAO_PRODUTO");
  i.QUANTIDADE = valor("QUANTIDADE");
  i.ATACADO = texto("ATACADO");
  i.CUSTO = valor("CUSTO");
  i.CANCEL = texto("CANCEL");
  i.CODGRADE = texto("CODGRADE");
  i.DESCRAT = Decimal();  // a sale discount is spread again at the payment
  return i;
}

// Errors are captured under the form name "Cliente da Venda" and the previous name is put back.
// After a failure no customer is applied.
void Venda::anexarCliente(const QString& codigo) {
  Caixa& c = caixa_;
  OpcoesAnexo opcoes;
  opcoes.limiteLiberado = c.limiteLiberado;
  opcoes.mensagemCredito = posto_.opcoesGerais().text(QStringLiteral("MENSGAEM"));
  ResultadoAnexo r;
  try {
    r = AbrirCliente(dados_.transacao(), dialogs_, codigo, opcoes);
  } catch (const std::exception& e) {
    ErrorCapture& erros = dados_.erros();
    const QString antes = erros.FormAtual();
    erros.setFormAtual(QStringLiteral("Cliente da Venda"));
    erros.handle(e);
    erros.setFormAtual(antes);
    return;
  }
  c.aplicarCliente(r);
}

bool Venda::restaurarItem(ItemVenda item) {
  Caixa& c = caixa_;
  const std::optional<int64_t> cod = proximoCodigoItem(dados_.counters(), dialogs_);
  if (!cod) return false;
  item.COD = *cod;
  // Row −1 and the next ITEN make the item a new row of this sale. Empty flags become "N".
  item.row = -1;
  item.ITEN = contador_ + 1;
  item.VENDA = cabecalho_ ? cabecalho_->COD : c.codVenda;
  item.DATA = clock_.today();
  if (item.CANCEL.isEmpty()) item.CANCEL = QStringLiteral("N");
  if (item.CANCELADA.isEmpty()) item.CANCELADA = QStringLiteral("N");
  return juntarItem(item);
}

bool Venda::reabrirAndamento(int id) {
  Caixa& c = caixa_;
  std::vector<fb::Row> linhas;
  QString cliente;
  try {
    Comandos& cmd = comandos();
    linhas = cmd.itensAndamento.set(QStringLiteral("id"), id).all();
    if (auto r = cmd.clienteAndamento.set(QStringLiteral("id"), id).first()) cliente = r->text(QStringLiteral("CLIENTE"));
    cmd.clienteAndamento.close();
  } catch (const std::exception& e) {
    // A lost connection gets the notice of EntradaItem; other errors get a plain message, and
    // nothing is re-entered.
    if (conexaoPerdida(e)) {
      entrada_.avisarConexaoPerdida();
      return false;
    }
    dialogs_.aviso(QStringLiteral("Erro ao abrir a venda em andamento"));
    return false;
  }
  for (const fb::Row& r : linhas) {
    const QString produto = r.text(QStringLiteral("PRODUTO")).trimmed();
    // Wholesale mode follows each row in turn, so the last row decides it.
    if (r.text(QStringLiteral("PROMOCAO")).trimmed() == QLatin1String("S")) {
      c.modoAtacado = true;
      c.setIndicador(Caixa::kPainelAtacado, QStringLiteral("Venda em Atacado"));
    } else {
      c.modoAtacado = false;
      c.setIndicador(Caixa::kPainelAtacado, QString());
    }
    if (!r.isNull(QStringLiteral("DESCRICAO"))) {
      // A whole row was parked: it comes back as it was (price, discount,
      // desired price, grade item, wholesale), after the product checks.
      entrada_.restaurarItem(itemDaCopia(r));
      continue;
    }
    // A row without a description holds only product and quantity; it is entered again like a
    // typed code, with the quantity rounded to 3 places.
    entrada_.entrarCodigo(produto, r.decimal(QStringLiteral("QUANTIDADE")).rounded(3));
  }
  // The parked entry now carries the reopened sale's code: parking it again
  // replaces its items, and recording the sale marks it finished.
  if (cabecalho_) {
    try {
      comandos().renomearAndamento.set(QStringLiteral("COD"), cabecalho_->COD).set(QStringLiteral("ID"), id).execute();
      tsVendas().commit();
    } catch (const std::exception& e) {
      if (tx_) tx_->rollbackNoThrow();
      dados_.erros().captureSilently(QStringLiteral("Reabrir venda em andamento"), QString::fromUtf8(e.what()));
    }
  }
  const QString cli = cliente.trimmed();
  // "00000000" is the customer gravarCopia writes on a new entry, so it attaches no one.
  if (!cli.isEmpty() && cli != QLatin1String("00000000")) anexarCliente(cli);
  return true;
}

// After a reconnect, every item of the sale is entered again from its product and quantity only.
// When the reconnect fails, the list is rebuilt from the work table, which is still intact, and
// false is returned.
bool Venda::restauraritens2() {
  Caixa& c = caixa_;
  Dialogs& d = dialogs_;
  d.waitShow(QStringLiteral("Aguarde..."));
  c.fecharCliente();

  // A fresh connection first: when the database cannot be reached nothing on
  // screen is touched.
  fecharComandos();
  entrada_.fecharComandos();
  try {
    posto_.Reconectar();
  } catch (const std::exception&) {
    atualizarLista();
    d.waitClose();
    entrada_.avisarConexaoPerdida();
    return false;
  }

  c.setCodigo(QString());
  c.setQuantidade(Decimal::fromInt(1));
  c.acimaLimite = false;
  c.setClienteVenda(QString::fromLatin1(kClienteAvulso));

  std::vector<std::pair<QString, Decimal>> pares;
  // Product and quantity are collected before the table is emptied; prices, discounts and grades
  // of the old rows are not carried over.
  for (const ItemVenda& i : itens().itemsByCod()) pares.emplace_back(i.PRODUTO, i.QUANTIDADE);

  cabecalho_.reset();
  limparItens();
  contador_ = 0;
  c.setTotalVenda(Decimal());
  c.totalCalculado = Decimal();
  c.setLinhasItens({});

  // The list stays hidden during re-entry so lines are not added one by one; atualizarLista then
  // builds it once.
  c.setListaOculta(true);
  for (const auto& [produto, quantidade] : pares) entrada_.entrarCodigo(produto, quantidade);
  c.setListaOculta(false);
  atualizarLista();
  if (espera_) espera_->Aguardar(40);
  d.waitClose();
  return true;
}

}  // namespace ventara
