#include "payment/credito/Crediario.h"

#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/Text.h"
#include "payment/EsperaConflito.h"
#include "payment/credito/Parcelas.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"

namespace ventara {

namespace {

const QString kLocalParcelaUnica = QStringLiteral("untFechaVenda - Linha 334");

QTime agora(const Clock& clock) {
  const QTime t = clock.now().time();
  return QTime(t.hour(), t.minute(), t.second());
}

// Open installment total of the customer as this transaction sees it.
Decimal saldoAberto(fb::Transaction& tx, const QString& cliente) {
  fb::Statement q(tx, QStringLiteral("select SUM(VALOR) from tbcrediario cr "
                                     "where (cr.pago = 'N') AND CR.cliente = :cliente"));
  q.set(QStringLiteral("cliente"), cliente);
  const auto r = q.first();
  if (!r || r->at(0).null) return {};
  return r->at(0).decimal;
}

// The customer's row held by this transaction until its commit: registers
// posting to the same customer at once take turns, so that the balance each
// history line keeps counts the other's purchase. Another register holds it
// only for its own posting; past the stated wait the conflict is thrown.
void travarCliente(fb::Transaction& tx, const QString& cliente) {
  repetirEmConflito([&] {
    fb::Statement q(tx, QStringLiteral("select COD from TBCLIENTES where COD = :COD with lock"));
    q.set(QStringLiteral("COD"), cliente);
    q.first();
  });
}

void inserirHistorico(fb::Transaction& tx, const Clock& clock, const DadosCrediario& venda, const QString& descricao,
                      Decimal valor, Decimal saldo) {
  fb::Statement h(tx, QStringLiteral("insert into TBHISTCLIENTE (DESCRICAO, DATA, VALOR, HORA, DOC, CLIENTE, "
                                     "TIPO, SALDO) values (:DESCRICAO, :DATA, :VALOR, :HORA, :DOC, :CLIENTE, "
                                     ":TIPO, :SALDO)"));
  h.set(QStringLiteral("DESCRICAO"), descricao)
      .set(QStringLiteral("DATA"), clock.today())
      .set(QStringLiteral("VALOR"), valor)
      .set(QStringLiteral("HORA"), agora(clock))
      .set(QStringLiteral("DOC"), venda.codVenda)
      .set(QStringLiteral("CLIENTE"), venda.cliente)
      .set(QStringLiteral("TIPO"), QStringLiteral("D"))
      .set(QStringLiteral("SALDO"), saldo);
  h.execute();
}

QString mensagemDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---- guard ----

bool GuardaContaCorrente::armada() const {
  return !usada_ || uint32_t(clock_.tickCount() - ultimo_) >= kRearmeMs;
}

bool GuardaContaCorrente::consumir() {
  if (!armada()) return false;
  usada_ = true;
  ultimo_ = clock_.tickCount();
  return true;
}

// ---- the sale ----

DadosCrediario DadosCrediario::de(const EntradaPagamento& e) {
  DadosCrediario d;
  d.codVenda = e.codVenda;
  d.cliente = e.cliente;
  d.nomeCliente = e.nomeCliente;
  d.tipoCliente = e.tipoCliente;
  d.vendedor = e.vendedor;
  d.letraCaixa = e.letraCaixa;
  d.totalVenda = e.bruto;
  return d;
}

bool contaCorrente(const QString& tipoCliente) {
  return upperCase(tipoCliente.trimmed()) == QLatin1String("CONTA CORRENTE");
}

// ---- single installment ----

bool lancarParcelaUnica(ContextoCrediario& ctx, const DadosCrediario& venda, Decimal valor) {
  const OptionsRow& op = ctx.opcoesGerais();
  const QDate hoje = ctx.clock().today();
  const int64_t periodo = op.integer(QStringLiteral("PERIODOPARCELA"), 30);
  for (int tentativa = 0; tentativa < kTentativasCrediario; ++tentativa) {
    fb::Transaction tx(ctx.banco());
    try {
      // The balance before this purchase, then the installment and its history
      // line: committed together or not at all.
      travarCliente(tx, venda.cliente);
      const Decimal saldoAntes = saldoAberto(tx, venda.cliente);
      const QString cod = Counters::codigoComLetra(venda.letraCaixa,
                                                   ctx.counters().ProximoCodigo(QStringLiteral("CONTASR"), 8));
      fb::Statement ins(tx, QStringLiteral(
                                "insert into TBCREDIARIO (COD, CLIENTE, DATA, JUROS, VALOR, VALORPRINCIPAL, VENCIMENTO, "
                                "DOCUMENTO, VENDEDOR, COMISSAO, NUMERODOC, HISTORICO, PAGO, PARCIAL, NEGATIVADO, "
                                "BAIXAS, ATRAZO, COMISSAOPAGO, CCUSTO) values (:COD, :CLIENTE, :DATA, :JUROS, :VALOR, "
                                ":VALOR, :VENCIMENTO, 'PROMISSORIA', :VENDEDOR, 0, :NUMERODOC, 'COMPRA A PRAZO', 'N', "
                                "'N', 'N', 0, 0, 'S', '0')"));
      ins.set(QStringLiteral("COD"), cod)
          .set(QStringLiteral("CLIENTE"), venda.cliente)
          .set(QStringLiteral("DATA"), hoje)
          .set(QStringLiteral("JUROS"), op.decimal(QStringLiteral("JUROSDIARIO")))
          .set(QStringLiteral("VALOR"), valor)
          .set(QStringLiteral("VENCIMENTO"), hoje.addDays(periodo))
          .set(QStringLiteral("VENDEDOR"), venda.vendedor)
          .set(QStringLiteral("NUMERODOC"), venda.codVenda);
      ins.execute();
      inserirHistorico(tx, ctx.clock(), venda, QStringLiteral("COMPRA REALIZADA"), valor, saldoAntes + valor);
      tx.commit();
      return true;
    } catch (const std::exception& e) {
      ctx.erros().captureSilently(kLocalParcelaUnica, mensagemDe(e));
      tx.rollbackNoThrow();
      // The customer held by another register past the stated wait: no more
      // attempts, the operator is told at once.
      if (const auto* f = dynamic_cast<const fb::Error*>(&e); f && f->isLockConflict()) break;
    }
  }
  return false;
}

// ---- current account ----

ResultadoConta LancarNaConta(ContextoCrediario& ctx, const DadosCrediario& venda, const QString& historico,
                             Decimal saldoAntes, const QString& tipo, Decimal valor) {
  if (!ctx.guardaConta().consumir()) {
    ctx.addLog(QStringLiteral("TENTOU LANÇAR OUTRA VEZ ") + venda.codVenda + QStringLiteral(" CLI ") + venda.cliente,
               venda.totalVenda);
    return ResultadoConta::Repetido;
  }
  fb::Transaction tx(ctx.banco());
  try {
    const QString cod = ctx.counters().ProximoCodigo(QStringLiteral("MOVCC"), 8);
    fb::Statement ins(tx, QStringLiteral(
                              "insert into TBCCHISTORICO (COD, CLIENTE, HISTORICO, DATA, VALOR, TIPO, SALDOANTES, "
                              "OPERACAO, DOCUMENTO, VENDA, VENDEDOR, COMISSAO, PAGA, PARCELAMENTO, NPARCELAMENTO) "
                              "values (:COD, :CLIENTE, :HISTORICO, :DATA, :VALOR, :TIPO, :SALDOANTES, '00000001', "
                              ":DOCUMENTO, 'S', :VENDEDOR, 0, 'S', 'N', '000000')"));
    ins.set(QStringLiteral("COD"), cod)
        .set(QStringLiteral("CLIENTE"), venda.cliente)
        .set(QStringLiteral("HISTORICO"), historico)
        .set(QStringLiteral("DATA"), ctx.clock().today())
        .set(QStringLiteral("VALOR"), valor)
        .set(QStringLiteral("TIPO"), tipo)
        .set(QStringLiteral("SALDOANTES"), saldoAntes)
        .set(QStringLiteral("DOCUMENTO"), venda.codVenda)
        .set(QStringLiteral("VENDEDOR"), venda.vendedor);
    ins.execute();
    tx.commit();
    return ResultadoConta::Lancado;
  } catch (const std::exception& e) {
    tx.rollbackNoThrow();
    ctx.erros().captureSilently(QStringLiteral("Erro 008"), mensagemDe(e));
    return ResultadoConta::Erro;
  }
}

std::optional<Decimal> saldoContaCorrente(fb::Transaction& tx, const QString& cliente) {
  fb::Statement q(tx, QStringLiteral("select SALDOCC from TBCLIENTES where COD = :COD"));
  q.set(QStringLiteral("COD"), cliente);
  const auto r = q.first();
  if (!r) return std::nullopt;
  return r->decimal(QStringLiteral("SALDOCC"));
}

// ---- account summary ----

ResumoConta FigurasResumo::textos() const {
  return ResumoConta{formatMoney(saldoAntes), formatMoney(valorCompra), formatMoney(saldoAtual)};
}

FigurasResumo resumoConta(fb::Transaction& tx, const QString& tipoCrediario, const QString& cliente,
                          Decimal saldoAntes) {
  // The account the customer actually uses: its TIPO decides; the terminal's
  // option only when the customer row is not there.
  fb::Statement t(tx, QStringLiteral("select TIPO from TBCLIENTES where COD = :COD"));
  t.set(QStringLiteral("COD"), cliente);
  const auto tipo = t.first();
  const bool crediario = tipo ? !contaCorrente(tipo->text(QStringLiteral("TIPO")))
                              : upperCase(tipoCrediario.trimmed()) == QLatin1String("CREDIARIO");
  fb::Statement q(tx, crediario ? QStringLiteral("select TOTAL from pcsaldos(:CLIENTE)")
                                : QStringLiteral("select TOTAL from pcsaldoscc WHERE CLI= :CLIENTE"));
  q.set(QStringLiteral("CLIENTE"), cliente);
  const auto r = q.first();
  FigurasResumo f;
  f.saldoAntes = saldoAntes;
  f.saldoAtual = r ? r->decimal(QStringLiteral("TOTAL")) : Decimal();
  f.valorCompra = f.saldoAtual - f.saldoAntes;
  return f;
}

std::optional<FigurasResumo> resumoAposVenda(fb::Database& db, const OptionsRow& gerais, const OptionsRow& terminal,
                                             const QString& cliente, Decimal saldoAntes) {
  if (!gerais.on(QStringLiteral("RESMO"))) return std::nullopt;
  const QString c = cliente.trimmed();
  if (c.isEmpty() || c == QLatin1String(kAnonimo)) return std::nullopt;
  try {
    fb::Transaction tx(db);
    FigurasResumo f = resumoConta(tx, terminal.text(QStringLiteral("TIPOCREDIARIO")), c, saldoAntes);
    tx.commit();
    return f;
  } catch (const std::exception&) {
    return std::nullopt;  // the summary is a courtesy after the sale: none is shown
  }
}

void ExcluirDadosVenda(fb::Database& db, const QString& codVenda) {
  fb::Transaction tx(db);
  fb::Statement st(tx, QStringLiteral("execute procedure PC_EXCLUIR_DADOS_VENDA(:cdvenda)"));
  st.set(QStringLiteral("cdvenda"), codVenda);
  st.execute();
  tx.commit();
}

// ---- the installment window's model ----

LancaConta::LancaConta(ContextoCrediario& ctx, DadosCrediario venda, Decimal valor)
    : ctx_(ctx), venda_(std::move(venda)), valor_(valor) {}

LancaConta::~LancaConta() {
  if (fim_ == Fim::Continua) {
    if (tx_) tx_->rollbackNoThrow();
    try {
      if (tb003_) tb003_->clear();
    } catch (const std::exception&) {
      // A destructor does not throw: the work table is emptied again on the next opening.
    }
  }
}

bool LancaConta::abrir() {
  QString nome = venda_.nomeCliente;
  try {
    tx_ = std::make_unique<fb::Transaction>(ctx_.banco());
    fb::Statement s(*tx_, QStringLiteral("select NOME from pcsaldos(:CLIENTE)"));
    s.set(QStringLiteral("CLIENTE"), venda_.cliente);
    if (auto r = s.first(); r && !r->text(QStringLiteral("NOME")).trimmed().isEmpty())
      nome = r->text(QStringLiteral("NOME")).trimmed();
  } catch (const fb::Error&) {
    // the name of the sale stays
  }
  dataConta_ = ctx_.clock().today();
  conta_ = ContaParcelada{};
  conta_.CLIENTE = venda_.cliente;
  conta_.NOME = nome;
  conta_.VALOR = valor_;
  conta_.HISTORICO = QStringLiteral("COMPRA PARCELADA ");
  conta_.PERIODO = int(ctx_.opcoesGerais().integer(QStringLiteral("PERIODOPARCELA"), 31));
  conta_.LANCA = dataConta_;
  try {
    tb003_ = std::make_unique<Tb003>(ctx_.pastaDados());
    tb003_->start(conta_);
  } catch (const std::exception& e) {
    ctx_.dialogs().aviso(QStringLiteral("Erro ao abrir a tabela de parcelas"), mensagemDe(e));
    tb003_.reset();
    if (tx_) tx_->rollbackNoThrow();
    fim_ = Fim::Nao;
    return false;
  }
  return true;
}

Decimal LancaConta::soma() const {
  Decimal s;
  for (const ParcelaConta& p : parcelas_) s += p.valor;
  return s;
}

bool LancaConta::setDataConta(const QString& texto) {
  const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
  return setDataConta(d);
}

bool LancaConta::setDataConta(const QDate& data) {
  if (!data.isValid()) {
    ctx_.dialogs().aviso(QStringLiteral("Data inválida"));
    return false;
  }
  dataConta_ = data;
  conta_.LANCA = data;
  return true;
}

void LancaConta::setDocumento(const QString& tipo) {
  conta_.TIPO = upperCase(tipo.trimmed());
  ctx_.setCarne(conta_.TIPO == QLatin1String("CARNE"));
}

LancaConta::Fim LancaConta::sairPeriodo(int parcelas, int periodo) {
  if (terminado()) return fim_;
  const QStringList erro = validarParcelamento(parcelas, periodo);
  if (!erro.isEmpty()) {
    ctx_.dialogs().aviso(erro.value(0), erro.value(1), erro.value(2));
    return Fim::Continua;
  }
  try {
    conta_.PARCELAS = parcelas;
    conta_.PERIODO = periodo;
    conta_.LANCA = dataConta_;
    tb003_->update(conta_);
    gerar(parcelas);
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao gerar parcelas"), mensagemDe(e));
    return Fim::Nao;
  }
  return Fim::Continua;
}

void LancaConta::apagarGeradas() {
  fb::Statement del(*tx_, QStringLiteral("delete from TBCREDIARIO where COD = :COD and NUMERODOC = :DOC"));
  for (const ParcelaConta& p : parcelas_) {
    del.set(QStringLiteral("COD"), p.cod).set(QStringLiteral("DOC"), venda_.codVenda);
    del.execute();
  }
  parcelas_.clear();
}

void LancaConta::gerar(int n) {
  apagarGeradas();
  const QString base = ctx_.counters().ProximoCodigo(QStringLiteral("CONTASR"), 6);
  if (base.size() > 6) throw fb::Error(QStringLiteral("O contador CONTASR passou de 6 dígitos: ") + base);
  const std::vector<Decimal> valores = valoresParcelas(valor_, n);
  if (int(valores.size()) != n) throw fb::Error(QStringLiteral("Valor inválido para o parcelamento"));
  std::vector<ParcelaConta> novas;
  for (int k = 1; k <= n; ++k) {
    ParcelaConta p;
    p.cod = codigoParcela(base, k);
    p.vencimento = vencimentoParcela(dataConta_, k, conta_.PERIODO);
    p.valor = valores[size_t(k - 1)];
    p.historico = historicoParcela(conta_.HISTORICO, k, n);
    gravarParcela(p, true);
    novas.push_back(std::move(p));
  }
  parcelas_ = std::move(novas);
}

void LancaConta::gravarParcela(const ParcelaConta& p, bool nova) {
  if (nova) {
    fb::Statement ins(*tx_, QStringLiteral(
                                "insert into TBCREDIARIO (COD, CLIENTE, DATA, JUROS, VALOR, VALORPRINCIPAL, "
                                "VENCIMENTO, DOCUMENTO, VENDEDOR, COMISSAO, NUMERODOC, HISTORICO, PAGO, PARCIAL, "
                                "NEGATIVADO) values (:COD, :CLIENTE, :DATA, :JUROS, :VALOR, :VALOR, :VENCIMENTO, "
                                ":DOCUMENTO, :VENDEDOR, 0, :NUMERODOC, :HISTORICO, 'N', 'N', 'N')"));
    ins.set(QStringLiteral("COD"), p.cod)
        .set(QStringLiteral("CLIENTE"), venda_.cliente)
        .set(QStringLiteral("DATA"), dataConta_)
        .set(QStringLiteral("JUROS"), ctx_.opcoesGerais().decimal(QStringLiteral("JUROSDIARIO")))
        .set(QStringLiteral("VALOR"), p.valor)
        .set(QStringLiteral("VENCIMENTO"), p.vencimento)
        .set(QStringLiteral("DOCUMENTO"), conta_.TIPO)
        .set(QStringLiteral("VENDEDOR"), venda_.vendedor)
        .set(QStringLiteral("NUMERODOC"), venda_.codVenda)
        .set(QStringLiteral("HISTORICO"), p.historico);
    ins.execute();
    return;
  }
  fb::Statement up(*tx_, QStringLiteral("update TBCREDIARIO set VALOR = :VALOR, VALORPRINCIPAL = :VALOR, "
                                        "VENCIMENTO = :VENCIMENTO where COD = :COD"));
  up.set(QStringLiteral("VALOR"), p.valor).set(QStringLiteral("VENCIMENTO"), p.vencimento).set(QStringLiteral("COD"), p.cod);
  up.execute();
}

bool LancaConta::confirmarVencimento(const QDate& vencimento) {
  if (!(dataConta_ > vencimento)) return true;
  return ctx_.dialogs().pergunta(QStringLiteral("O Vencimento é anterior a data da compra"),
                                 QStringLiteral("Deseja continuar?"));
}

bool LancaConta::editarValor(int linha, Decimal novo) {
  if (terminado() || linha < 0 || linha >= int(parcelas_.size())) return false;
  if (novo == parcelas_[size_t(linha)].valor) return true;
  std::vector<Decimal> atuais;
  for (const ParcelaConta& p : parcelas_) atuais.push_back(p.valor);
  const auto valores = redistribuirValores(atuais, linha, novo, valor_);
  if (!valores) {
    ctx_.dialogs().aviso(QStringLiteral("Valor da parcela inválido"),
                         parcelas_.size() < 2 ? QStringLiteral("Uma parcela única tem o valor da conta")
                                              : QStringLiteral("Informe um valor maior que zero e menor que ") +
                                                    formatMoney(valor_),
                         QStringLiteral("de modo que cada outra parcela fique com pelo menos 0,01"));
    return false;
  }
  if (!confirmarVencimento(parcelas_[size_t(linha)].vencimento)) return false;
  std::vector<ParcelaConta> novas = parcelas_;
  for (size_t i = 0; i < novas.size(); ++i) novas[i].valor = (*valores)[i];
  try {
    for (size_t i = 0; i < novas.size(); ++i)
      if (novas[i].valor != parcelas_[i].valor) gravarParcela(novas[i], false);
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao gerar parcelas"), mensagemDe(e));
    return false;
  }
  parcelas_ = std::move(novas);
  return true;
}

bool LancaConta::editarVencimento(int linha, const QDate& vencimento) {
  if (terminado() || linha < 0 || linha >= int(parcelas_.size())) return false;
  if (!vencimento.isValid()) {
    ctx_.dialogs().aviso(QStringLiteral("Data inválida"));
    return false;
  }
  if (!confirmarVencimento(vencimento)) return false;
  std::vector<ParcelaConta> novas = parcelas_;
  if (linha == 0) {
    std::vector<QDate> datas;
    for (const ParcelaConta& p : parcelas_) datas.push_back(p.vencimento);
    datas = moverVencimentos(datas, vencimento, conta_.PERIODO);
    for (size_t i = 0; i < novas.size(); ++i) novas[i].vencimento = datas[i];
  } else {
    novas[size_t(linha)].vencimento = vencimento;
  }
  try {
    for (size_t i = 0; i < novas.size(); ++i)
      if (novas[i].vencimento != parcelas_[i].vencimento) gravarParcela(novas[i], false);
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao gerar parcelas"), mensagemDe(e));
    return false;
  }
  parcelas_ = std::move(novas);
  return true;
}

LancaConta::Fim LancaConta::gravar() {
  if (terminado()) return fim_;
  if (parcelas_.empty()) return Fim::Continua;
  try {
    if (soma() != valor_) throw fb::Error(QStringLiteral("A soma das parcelas difere do valor da conta"));
    travarCliente(*tx_, venda_.cliente);
    const Decimal saldo = saldoAberto(*tx_, venda_.cliente);
    inserirHistorico(*tx_, ctx_.clock(), venda_,
                     QStringLiteral("COMPRA PARCELADA - ") + QString::number(parcelas_.size()) + u'x', valor_, saldo);
    tx_->commit();
  } catch (const fb::Error& e) {
    falha(QStringLiteral("Erro ao gerar historico"),
          e.isLockConflict() ? QStringLiteral("Cliente em uso em outro caixa") : mensagemDe(e));
    return Fim::Nao;
  } catch (const std::exception& e) {
    falha(QStringLiteral("Erro ao gerar historico"), mensagemDe(e));
    return Fim::Nao;
  }
  encerrar(true);
  return Fim::Sim;
}

LancaConta::Fim LancaConta::cancelar() {
  if (terminado()) return fim_;
  if (!ctx_.dialogs().pergunta(QStringLiteral("Tem certeza que deseja cancelar"))) return Fim::Continua;
  encerrar(false);
  return Fim::Nao;
}

void LancaConta::falha(const QString& linha1, const QString& erro) {
  Dialogs& d = ctx_.dialogs();
  d.aviso(linha1, QStringLiteral("Informe a mensagem abaixo ao suporte"), erro);
  d.aviso(QStringLiteral("Essa janela será fechada"), QStringLiteral("Refaça o crediário"),
          QStringLiteral("Se o erro persistir, cancele e refaça a venda"));
  encerrar(false);
}

void LancaConta::encerrar(bool salvo) {
  if (!salvo && tx_) tx_->rollbackNoThrow();
  if (!salvo) parcelas_.clear();
  try {
    if (tb003_) tb003_->clear();
  } catch (const std::exception&) {
    // the work table is emptied again on the next opening
  }
  tb003_.reset();
  fim_ = salvo ? Fim::Sim : Fim::Nao;
}

}  // namespace ventara
