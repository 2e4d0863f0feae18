#include "payment/Pagamento.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "store/Counters.h"
#include "store/ErrorCapture.h"
#include "store/Options.h"

namespace ventara {

namespace {

QString s(const char* texto) { return QString::fromUtf8(texto); }

// The forms that must be registered for the terminal (TBFINALIZADORA).
bool formaRegistrada(const QString& forma) {
  return forma == QLatin1String(kDinheiro) || forma == QLatin1String(kCheque) ||
         forma == QLatin1String(kCrediario) || forma == QLatin1String(kTroca);
}

}  // namespace

const QStringList& formasPagamento() {
  static const QStringList formas{s(kDinheiro), s(kCartaoCredito), s(kCartaoDebito),
                                  s(kCheque),   s(kCrediario),     s(kTroca)};
  return formas;
}

bool formaCartao(const QString& forma) {
  return forma == QLatin1String(kCartaoCredito) || forma == QLatin1String(kCartaoDebito);
}

FechaVenda::FechaVenda(ContextoPagamento& ctx, const EntradaPagamento& entrada, ValoresPagamento& valores)
    : ctx_(ctx),
      venda_(entrada),
      valores_(valores),
      consulta_(std::make_unique<fb::Transaction>(ctx.banco())),
      tsPagamentos_(std::make_unique<fb::Transaction>(ctx.banco())) {}

FechaVenda::~FechaVenda() {
  consultas_.reset();
  pagamentos_.reset();
  if (consulta_) consulta_->rollbackNoThrow();
}

fb::Statement& FechaVenda::leitura(const QString& sql) {
  if (const fb::Preparador terminal = ctx_.leituras()) return terminal(sql);
  if (!consultas_) consultas_ = std::make_unique<fb::Preparados>(*consulta_);
  return (*consultas_)(sql);
}

fb::Preparados& FechaVenda::pagamentos() {
  if (fb::Preparados* terminal = ctx_.pagamentos()) return *terminal;
  if (!pagamentos_) pagamentos_ = std::make_unique<fb::Preparados>(*tsPagamentos_);
  return *pagamentos_;
}

void FechaVenda::abrir() {
  rateado_.reset();
  descontoAutorizado_ = false;
  valores_.pagamentoIniciado = false;
  valores_.cartaoRegistrado = false;
  valores_.codigoCredenciadora = 999;
  valores_.descontoVenda = Decimal();
  valores_.entradaVenda = Decimal();
  valores_.trocoVenda = Decimal();
  valores_.vendedorVenda = venda_.vendedor;
  valores_.nomeVendedor = venda_.nomeVendedor;
  valores_.clienteVenda = venda_.cliente;
  podeFechar_ = s(kSim);
  cancelar_ = s(kNao);
  liquidoEditavel_ = ctx_.opcoesGerais().text(QStringLiteral("ALTERAR_VAL_LIQUIDO")).trimmed().toUpper() != u"N";
  descontoEditavel_ = true;
  valorEditavel_ = true;
  receberHabilitado_ = false;
  okHabilitado_ = false;
  concluida_ = false;
  desconto_ = venda_.desconto;
  liquido_ = venda_.bruto - desconto_;
  pago_ = Decimal();
  valor_ = Decimal();
  restante_ = liquido_;
  rotuloRestante_ = QStringLiteral("Restante");
  forma_.clear();
  cartao_.clear();
  troca_.reset();
  trocasUsadas_.clear();
  foco_ = Campo::Forma;
}

// ---- discount ----

bool FechaVenda::confereDesconto(Decimal desconto) {
  // A discount above the gross (a negative net) or a negative one (a net above
  // the gross) is never a valid sale, whatever was authorised: it gets its own
  // reason.
  if (desconto > bruto()) {
    ctx_.dialogs().aviso(QStringLiteral("Desconto maior que o valor da venda"),
                         QStringLiteral("O desconto vai até ") + formatMoney(bruto()));
    foco_ = Campo::Desconto;
    return false;
  }
  if (desconto.isNegative()) {
    ctx_.dialogs().aviso(QStringLiteral("Valor líquido maior que o valor da venda"),
                         QStringLiteral("O valor líquido vai até ") + formatMoney(bruto()));
    foco_ = Campo::Desconto;
    return false;
  }
  // Only a discount authorisation (F11) lifts DESCONTOMAXIMO: the credit-limit
  // authorisations (F10 here or in the main window, or one given in advance in
  // TB_AUT_LIMITE) release credit, not discount.
  if (!descontoAutorizado_) {
    Decimal percentual;
    if (bruto() > Decimal()) percentual = desconto * Decimal::fromInt(100) / bruto();
    if (percentual > ctx_.opcoesGerais().decimal(QStringLiteral("DESCONTOMAXIMO"))) {
      ctx_.dialogs().aviso(QStringLiteral("Desconto não autorizado"));
      foco_ = Campo::Desconto;
      return false;
    }
  }
  desconto_ = desconto;
  liquido_ = bruto() - desconto;
  restante_ = liquido_ - pago_;
  return true;
}

bool FechaVenda::sairDesconto(Decimal desconto) {
  foco_ = Campo::Nenhum;
  if (!descontoEditavel_) return true;
  return confereDesconto(desconto.rounded(2));
}

bool FechaVenda::sairLiquido(Decimal liquido) {
  foco_ = Campo::Nenhum;
  if (!liquidoEditavel_ || !descontoEditavel_) return true;
  if (!confereDesconto(bruto() - liquido.rounded(2))) {
    foco_ = Campo::Desconto;
    return false;
  }
  return true;
}

std::optional<Decimal> FechaVenda::lerDigitado(Campo campo, const QString& texto) {
  const ValorDigitado v = lerValorDigitado(texto);
  if (v) return v.valor;
  ctx_.dialogs().aviso(v.motivo1, v.motivo2);
  foco_ = campo;
  return std::nullopt;
}

Decimal FechaVenda::descontoDoPercentual(Decimal percentual) const {
  return (bruto() * percentual / Decimal::fromInt(100)).rounded(2);
}

// ---- form ----

bool FechaVenda::sairForma(const QString& texto) {
  foco_ = Campo::Nenhum;
  const QString forma = texto.trimmed().toUpper();
  // A voucher held for the previous choice goes back to the pending ones.
  if (troca_) {
    try {
      devolverTroca(ctx_.banco(), troca_->id);
    } catch (const fb::Error& e) {
      ctx_.erros().handle(e);
    }
    troca_.reset();
  }
  forma_ = forma;
  if (forma.isEmpty()) return true;
  if (!formasPagamento().contains(forma)) {
    ctx_.dialogs().aviso(QStringLiteral("Informe uma forma de pagamento valida"));
    foco_ = Campo::Forma;
    return false;
  }
  const bool crediario = forma == QLatin1String(kCrediario);
  if (crediario && venda_.cliente.trimmed() == QLatin1String(kAnonimo)) {
    ctx_.dialogs().aviso(QStringLiteral("Precisa informar o nome do cliente"), QStringLiteral("antes de vender em CREDIÁRIO"),
                         QStringLiteral("F3 - Para psquisar clientes"));
    foco_ = Campo::Forma;
    return false;
  }
  if (crediario) {
    const bool passa = venda_.vip.trimmed().toUpper() != u"N" || venda_.limite >= liquido_ - pago_ || ctx_.limiteLiberado();
    if (!passa) {
      ctx_.dialogs().aviso(QStringLiteral("Limite Estourado"), QStringLiteral("venda em CREDIÁRIO não permitida"));
      foco_ = Campo::Forma;
      return false;
    }
  }
  valor_ = liquido_ - pago_;
  receberHabilitado_ = true;
  if (forma == QLatin1String(kDinheiro) || forma == QLatin1String(kCheque)) {
    valorEditavel_ = true;
  } else if (crediario) {
    valorEditavel_ = false;
  } else if (forma == QLatin1String(kTroca)) {
    valorEditavel_ = false;
    std::optional<Troca> escolhida;
    if (pesquisarTroca) escolhida = pesquisarTroca(*consulta_);
    if (escolhida) {
      bool marcou = false;
      try {
        marcou = marcarTrocaUsada(ctx_.banco(), escolhida->id, venda_.codVenda);
        if (!marcou) ctx_.dialogs().aviso(QStringLiteral("Troca já utilizada"));
      } catch (const fb::Error& e) {
        if (e.isLockConflict())
          ctx_.dialogs().aviso(QStringLiteral("Troca em uso em outro caixa"), QStringLiteral("Escolha outra troca"));
        else
          ctx_.erros().handle(e);
      }
      if (!marcou) escolhida.reset();
    }
    if (!escolhida) {
      // Without a voucher there is nothing to receive as TROCA.
      receberHabilitado_ = false;
      foco_ = Campo::Forma;
      return false;
    }
    troca_ = escolhida;
    valor_ = escolhida->total.rounded(2);
  } else {  // card forms: the card window supplies the amount
    valorEditavel_ = false;
    valor_ = Decimal();
  }
  return true;
}

void FechaVenda::sairValor(Decimal valor) {
  foco_ = Campo::Nenhum;
  if (valorEditavel_) valor_ = valor;
  if (concluida_) return;
  const Decimal aPagar = liquido_ - pago_;
  if (forma_ == QLatin1String(kDinheiro) && valor_ > aPagar) {
    rotuloRestante_ = QStringLiteral("Troco");
    restante_ = valor_ - aPagar;
  } else {
    rotuloRestante_ = QStringLiteral("Restante");
    restante_ = aPagar;
  }
}

// ---- receiving ----

bool FechaVenda::formaCadastrada(const QString& forma, bool& cadastrada) {
  try {
    fb::Statement& st = leitura(QStringLiteral("select COD from TBFINALIZADORA where CAIXA = :caixa and DESCRICAO = :forma"));
    st.set(QStringLiteral("caixa"), venda_.caixa).set(QStringLiteral("forma"), forma);
    cadastrada = st.first().has_value();
    st.close();
    return true;
  } catch (const fb::Error& e) {
    ctx_.erros().handle(e);
    return false;
  }
}

Recebimento FechaVenda::receber() {
  foco_ = Campo::Nenhum;
  if (!receberHabilitado_ || concluida_) return Recebimento::Parado;
  const bool cartao = formaCartao(forma_);

  // 1. The discount is spread over the items; again when it changed since.
  if (desconto_ > Decimal() ? rateado_ != desconto_ : (rateado_ && *rateado_ != desconto_)) {
    if (ctx_.ratearDesconto(desconto_, bruto())) rateado_ = desconto_;
  }
  // 2.
  if (!cartao && valor_ <= Decimal()) {
    ctx_.dialogs().aviso(QStringLiteral("Atenção!"), QStringLiteral("Valor inválido no recebimento"));
    foco_ = Campo::Valor;
    return Recebimento::Parado;
  }
  // 3.
  receberHabilitado_ = false;
  valores_.descontoVenda = desconto_;
  // 4.
  if (formaRegistrada(forma_)) {
    bool cadastrada = false;
    if (!formaCadastrada(forma_, cadastrada)) {
      foco_ = Campo::Forma;
      return Recebimento::Parado;
    }
    if (!cadastrada) {
      ctx_.dialogs().aviso(QStringLiteral("Forma de pagamento %1 não cadastrada").arg(forma_));
      foco_ = Campo::Forma;
      return Recebimento::Parado;
    }
  } else if (!cartao) {
    ctx_.dialogs().aviso(QStringLiteral("Informe a forma de pagamento!"));
    foco_ = Campo::Forma;
    return Recebimento::Parado;
  }
  // 5. From the first accepted amount on, the discount (and so the net) is fixed.
  descontoEditavel_ = false;
  liquidoEditavel_ = false;
  // 6.
  if (forma_ == QLatin1String(kDinheiro) && liquido_ > valor_) valores_.entradaVenda += valor_;
  // 7.
  if (forma_ == QLatin1String(kCheque)) valores_.formaVenda = forma_;
  // 8.
  if (cartao) {
    const auto aprovado = ctx_.pagarCartao(venda_, forma_, liquido_, liquido_ - pago_);
    if (!aprovado || aprovado->valor <= Decimal()) {
      foco_ = Campo::Forma;
      return Recebimento::Parado;
    }
    valores_.formaVenda = forma_;
    cartao_ = forma_;
    valor_ = aprovado->valor.rounded(2);
    if (!aprovado->idPagamento.isEmpty()) cartaoAtual_ = aprovado;
  }
  // 9.
  if (forma_ == QLatin1String(kTroca)) {
    if (!troca_) {
      foco_ = Campo::Forma;
      return Recebimento::Parado;
    }
    if (valor_.rounded(2) > (liquido_ - pago_).rounded(2)) {
      ctx_.dialogs().aviso(QStringLiteral("O valor recebido como TROCA não pode ser"),
                           QStringLiteral("maior que o saldo a pagar!"));
      foco_ = Campo::Valor;
      receberHabilitado_ = true;
      return Recebimento::Parado;
    }
    valores_.formaVenda = forma_;
  }
  // 10.
  if (forma_ == QLatin1String(kCrediario)) {
    ctx_.setLimiteLiberado(false);
    ctx_.setPainelCredito(QString());
    if (venda_.tipoCliente.trimmed().toUpper() != u"CONTA CORRENTE") valores_.formaVenda = forma_;
    if (!ctx_.lancarCrediario(venda_, valor_)) {
      foco_ = Campo::Forma;
      return Recebimento::Parado;
    }
  }
  // 11.
  valores_.pagamentoIniciado = true;
  podeFechar_ = s(kNao);
  valores_.ultimaFormaRecebida = forma_;
  // 12.
  pago_ += valor_;
  restante_ = liquido_ - pago_;
  rotuloRestante_ = QStringLiteral("Restante");
  // 13.
  const Decimal gravado = pago_ > liquido_ ? valor_ + restante_ : valor_;
  if (!LancarPagamento(cartao ? cartao_ : forma_, gravado)) {
    // An approved card that could not be recorded is the customer's money: the
    // operator is told which payment to reverse.
    if (cartaoAtual_) {
      ctx_.dialogs().aviso(QStringLiteral("Pagamento em cartão aprovado e não registrado"),
                           QStringLiteral("Estorne no POS o pagamento ID ") + cartaoAtual_->idPagamento,
                           QStringLiteral("Valor: R$ ") + formatMoney(cartaoAtual_->valor));
      ctx_.erros().captureSilently(QStringLiteral("frmFechaVenda - Cartão aprovado não registrado"),
                                   QStringLiteral("Pagamento ID %1 de R$ %2 a estornar")
                                       .arg(cartaoAtual_->idPagamento, formatMoney(cartaoAtual_->valor)));
      cartaoAtual_.reset();
    }
    ctx_.zerarTotal();
    valores_.pagamentoIniciado = false;
    podeFechar_ = s(kSim);
    cancelar_ = s(kNao);
    devolverTrocas();
    return Recebimento::Falhou;
  }
  if (troca_) {
    trocasUsadas_.push_back(troca_->id);
    troca_.reset();
  }
  // 14.
  if (pago_ < liquido_) {
    forma_.clear();
    valor_ = Decimal();
    valorEditavel_ = true;
    foco_ = Campo::Forma;
    return Recebimento::Parcial;
  }
  return concluir();
}

Recebimento FechaVenda::concluir() {
  if (pago_ > liquido_) {
    const Decimal troco = pago_ - liquido_;
    restante_ = troco;
    rotuloRestante_ = QStringLiteral("TROCO");
    valores_.trocoVenda = troco;
    if (ctx_.opcoesGerais().on(QStringLiteral("MSG_TROCO")))
      ctx_.mostrarTroco(QStringLiteral("T R O C O:   R$ ") + formatPrintf(u"%8.2n", troco));
  } else {
    restante_ = Decimal();
  }
  okHabilitado_ = true;
  receberHabilitado_ = false;
  // "OK"
  podeFechar_ = s(kSim);
  cancelar_ = s(kNao);
  concluida_ = true;
  return Recebimento::Concluido;
}

const QString& sqlInsercaoPagamento() {
  static const QString sql = QStringLiteral("insert into TBVENDASPAG (COD, CODCAIXA, DATA, FORMA, VENDA, VALOR, HORA, CX, CANCELADA, "
                         "VENDEDOR, COMISSAO, SAT_IDPAG, SAT_BIN, SAT_AUTORIZACAO, SAT_VALOR, SAT_PARCELAS, "
                         "SAT_BANDEIRA, SAT_ADQUERENTE, SAT_RESP_FISCAL, SAT_PAG_LOCAL) values (:COD, :CODCAIXA, "
                         ":DATA, :FORMA, :VENDA, :VALOR, :HORA, :CX, :CANCELADA, :VENDEDOR, :COMISSAO, :SAT_IDPAG, "
                         ":SAT_BIN, :SAT_AUTORIZACAO, :SAT_VALOR, :SAT_PARCELAS, :SAT_BANDEIRA, :SAT_ADQUERENTE, "
                         ":SAT_RESP_FISCAL, :SAT_PAG_LOCAL)");
  return sql;
}

std::unique_ptr<fb::Statement> prepararInsercaoPagamento(fb::Transaction& tx) {
  return std::make_unique<fb::Statement>(tx, sqlInsercaoPagamento());
}

void gravarPagamento(fb::Statement& insere, const LinhaPagamento& l) {
  const QTime hora = l.quando.time();
  insere.set(QStringLiteral("COD"), l.cod)
      .set(QStringLiteral("CODCAIXA"), l.codCaixa)
      .set(QStringLiteral("DATA"), l.quando.date())
      .set(QStringLiteral("FORMA"), l.forma.left(15))
      .set(QStringLiteral("VENDA"), l.venda)
      .set(QStringLiteral("VALOR"), l.valor.rounded(2))
      .set(QStringLiteral("HORA"), QTime(hora.hour(), hora.minute(), hora.second()))
      .set(QStringLiteral("CX"), l.cx)
      .set(QStringLiteral("CANCELADA"), QStringLiteral("N"))
      .set(QStringLiteral("VENDEDOR"), l.vendedor)
      .set(QStringLiteral("COMISSAO"), l.comissao);
  static const char* const colunas[] = {"SAT_IDPAG",    "SAT_BIN",        "SAT_AUTORIZACAO", "SAT_VALOR",
                                        "SAT_PARCELAS", "SAT_BANDEIRA",   "SAT_ADQUERENTE",  "SAT_RESP_FISCAL",
                                        "SAT_PAG_LOCAL"};
  for (const char* c : colunas) insere.setNull(QString::fromLatin1(c));
  if (const auto& k = l.cartao) {
    // Each column on its own: a value that does not fit stays null.
    auto texto = [&](const char* coluna, const QString& v, int tamanho) {
      if (!v.isEmpty() && v.size() <= tamanho) insere.set(QString::fromLatin1(coluna), v);
    };
    texto("SAT_IDPAG", k->idPagamento, 20);
    texto("SAT_BIN", k->bin, 20);
    texto("SAT_AUTORIZACAO", k->autorizacao, 20);
    insere.set(QStringLiteral("SAT_VALOR"), k->valor.rounded(2));
    bool ok = false;
    const int parcelas = k->parcelas.trimmed().toInt(&ok);
    if (ok) insere.set(QStringLiteral("SAT_PARCELAS"), parcelas);
    texto("SAT_BANDEIRA", k->bandeira, 20);
    texto("SAT_ADQUERENTE", k->adquirente, 50);
    insere.set(QStringLiteral("SAT_RESP_FISCAL"), QStringLiteral("0"));
    insere.set(QStringLiteral("SAT_PAG_LOCAL"), k->local ? QStringLiteral("S") : QStringLiteral("N"));
  }
  insere.execute();
}

bool FechaVenda::LancarPagamento(const QString& forma, Decimal valor) {
  const OptionsRow& opcoes = ctx_.opcoesGerais();
  const Decimal comissao = opcoes.on(QStringLiteral("COMISSAO")) ? opcoes.decimal(QStringLiteral("COMISSAOAVISTA")) : Decimal();
  for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
    fb::Transaction* tx = nullptr;
    try {
      ctx_.erros().setFormAtual(placeText(QStringLiteral("frmFechaVenda"), QStringLiteral(" - Gravar TBVENDASPAG em LancarPagamento()")));
      fb::Preparados& preparados = pagamentos();
      tx = &preparados.transacao();
      fb::Statement& insere = preparados(sqlInsercaoPagamento());
      LinhaPagamento l;
      l.cod = ctx_.counters().ProximoCodigo(QStringLiteral("fpag"), 8);
      l.codCaixa = ctx_.counters().ProximoCodigo(QStringLiteral("caixas"), 8);
      l.quando = ctx_.clock().now();
      l.forma = forma;
      l.venda = venda_.codVenda;
      l.valor = valor;
      l.cx = venda_.caixa;
      l.vendedor = valores_.vendedorVenda;
      l.comissao = comissao;
      if (formaCartao(forma)) l.cartao = cartaoAtual_;
      gravarPagamento(insere, l);
      tx->commit();
      if (formaCartao(forma)) {
        valores_.cartaoRegistrado = true;
        if (cartaoAtual_) {
          valores_.codigoCredenciadora = cartaoAtual_->codigoCredenciadora;
          if (!cartaoAtual_->idPagamento.trimmed().isEmpty())
            valores_.credenciadoras.insert(cartaoAtual_->idPagamento.trimmed(), cartaoAtual_->codigoCredenciadora);
          cartoes_.push_back(*cartaoAtual_);
        }
        cartaoAtual_.reset();
      }
      return true;
    } catch (const fb::Error&) {
      if (tx) tx->rollbackNoThrow();
    }
  }
  ctx_.dialogs().aviso(QStringLiteral("Erro no recebimento"), QStringLiteral("Informe o código abaixo ao suporte"),
                       QStringLiteral("ERRO N°: 9027"));
  ctx_.erros().setFormAtual(QStringLiteral("Erro 0027"));
  return false;
}

// ---- authorisations, customer, seller ----

bool FechaVenda::autorizarLimite() {
  const ResultadoAutorizacao r = ctx_.autorizar(QStringLiteral("Autorizar venda sem limite"));
  if (r.autorizado) {
    ctx_.setLimiteLiberado(true);
    ctx_.setPainelCredito(QStringLiteral("CRÉDITO LIBERADO"));
    ctx_.addLog(QStringLiteral("AUTORIZADO CREDIARIO"));
    return true;
  }
  ctx_.setLimiteLiberado(false);
  ctx_.setPainelCredito(QString());
  return false;
}

bool FechaVenda::autorizarDesconto() {
  const ResultadoAutorizacao r = ctx_.autorizar(QStringLiteral("AUTORIZAR DESCONTO"));
  if (r.autorizado) {
    descontoAutorizado_ = true;
    ctx_.setPainelCredito(QStringLiteral("DESC. AUTORIZADO"));
    ctx_.addLog(QStringLiteral("AUTORIZADO DESCONTO"));
    return true;
  }
  descontoAutorizado_ = false;
  ctx_.setPainelCredito(QString());
  return false;
}

void FechaVenda::pesquisarCliente() {
  const auto r = ctx_.procurarCliente();
  if (!r) return;
  venda_.cliente = r->clienteVenda;
  valores_.clienteVenda = r->clienteVenda;
  if (r->anexado) {
    venda_.nomeCliente = r->painel.nome;
    venda_.vip = r->painel.vip;
    venda_.limite = r->painel.limiteDisponivel;
    venda_.tipoCliente = r->painel.tipo;
  } else {
    venda_.nomeCliente = QStringLiteral("CLIENTE A VULSO");
    venda_.vip.clear();
    venda_.limite = Decimal();
    venda_.tipoCliente.clear();
  }
}

void FechaVenda::setVendedor(const Vendedor& vendedor) {
  venda_.vendedor = vendedor.cod;
  venda_.nomeVendedor = vendedor.nome;
  valores_.vendedorVenda = vendedor.cod;
  valores_.nomeVendedor = vendedor.nome;
}

// ---- closing ----

bool FechaVenda::cancelar() {
  foco_ = Campo::Nenhum;
  if (concluida_) return true;
  if (valores_.pagamentoIniciado) cancelar_ = s(kSim);
  podeFechar_ = s(kSim);
  return podeFecharJanela();
}

bool FechaVenda::podeFecharJanela() {
  if (concluida_) return true;
  if (cancelar_ == QLatin1String(kSim)) {
    const bool confirmado = ctx_.operadorPodeCancelar()
                                ? ctx_.dialogs().pergunta(QStringLiteral("Cancelar Venda?"))
                                : ctx_.autorizar(QStringLiteral("Autorizar cancelamento da venda")).autorizado;
    if (!confirmado) {
      podeFechar_ = s(kNao);
      cancelar_ = s(kNao);
      foco_ = Campo::Forma;
      return false;
    }
    // The sale goes: every card approved for it must be reversed on the POS.
    for (const PagamentoCartao& c : cartoes_) {
      ctx_.dialogs().aviso(QStringLiteral("Venda cancelada com pagamento em cartão aprovado"),
                           QStringLiteral("Estorne no POS o pagamento ID ") + c.idPagamento,
                           QStringLiteral("Valor: R$ ") + formatMoney(c.valor));
      ctx_.erros().captureSilently(QStringLiteral("frmFechaVenda - Venda cancelada com cartão"),
                                   QStringLiteral("Pagamento ID %1 de R$ %2 a estornar")
                                       .arg(c.idPagamento, formatMoney(c.valor)));
    }
    cartoes_.clear();
    ctx_.CancelaCupom();
    devolverTrocas();
    return true;
  }
  if (podeFechar_ != QLatin1String(kSim)) return false;
  devolverTrocas();
  return true;
}

void FechaVenda::devolverTrocas() {
  if (troca_) {
    trocasUsadas_.push_back(troca_->id);
    troca_.reset();
  }
  for (int64_t id : trocasUsadas_) {
    try {
      devolverTroca(ctx_.banco(), id);
    } catch (const fb::Error& e) {
      ctx_.erros().handle(e);
    }
  }
  trocasUsadas_.clear();
}

}  // namespace ventara
