#include "payment/Cartoes.h"

#include "common/Format.h"
#include "common/Text.h"

#include <algorithm>
#include <utility>

namespace ventara {

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
}  // namespace

// ---------------------------------------------------------------- the POS choice

PosCartao PosCartao::de(const fb::Row& r) {
  static const std::pair<QString, QString PosCartao::*> textos[] = {
      {QStringLiteral("DESCRICAO"), &PosCartao::descricao}, {QStringLiteral("SERIAL"), &PosCartao::serial},
      {QStringLiteral("CHAVEREQUISICAO"), &PosCartao::chaveRequisicao}, {QStringLiteral("IDLOJA"), &PosCartao::idLoja},
      {QStringLiteral("ADAPTADA"), &PosCartao::adaptada}};
  PosCartao p;
  p.id = r.integer(QStringLiteral("ID"));
  for (const auto& [coluna, campo] : textos) p.*campo = r.text(coluna).trimmed();
  if (!r.isNull(QStringLiteral("IDCRED"))) p.idCred = r.integer(QStringLiteral("IDCRED"));
  return p;
}

bool PesquisaPos::listar() {
  linhas_.clear();
  atual_ = -1;
  try {
    fb::Statement st(tx_, QStringLiteral("select * from TB_MFE_POS\norder by  DESCRICAO"));
    st.execute();
    while (st.fetch()) {
      linhas_.push_back(PosCartao::de(st.row()));
    }
  } catch (const fb::Error&) {
    linhas_.clear();
    dialogs_.aviso(QStringLiteral("Erro ao abrir tabela de POS"));
    return false;
  }
  if (!linhas_.empty()) atual_ = 0;
  return true;
}

void PesquisaPos::setAtual(int linha) {
  atual_ = linhas_.empty() ? -1 : std::clamp(linha, 0, int(linhas_.size()) - 1);
}

std::optional<PosCartao> PesquisaPos::selecionado() const {
  if (atual_ < 0 || atual_ >= int(linhas_.size())) return std::nullopt;
  return linhas_[size_t(atual_)];
}

void PesquisaPos::tecla(QChar c) {
  const QString texto = dialogs_.inputBox(QStringLiteral("Busca de Vendedor"), QStringLiteral("Informe o Nome / Codigo"),
                                          QString(c), QStringLiteral("Dorvali - Pesquisa"));
  if (texto.trimmed().isEmpty()) return;
  localizar(texto);
}

bool PesquisaPos::localizar(const QString& texto) {
  const QString t = upperCase(texto.trimmed());
  for (size_t i = 0; i < linhas_.size(); ++i) {
    if (upperCase(linhas_[i].descricao).startsWith(t)) {
      atual_ = int(i);
      return true;
    }
  }
  dialogs_.aviso(QStringLiteral("Vendedor Não Encontrado"));
  atual_ = linhas_.empty() ? -1 : 0;
  return false;
}

EscolhaPos confirmarPos(const PosCartao& pos, Dialogs& dialogs) {
  EscolhaPos e;
  e.descricao = pos.descricao;
  e.serial = pos.serial;
  if (pos.idCred) {
    e.codigoCredenciadora = int(*pos.idCred);
  } else {
    dialogs.aviso(QStringLiteral("Aviso"), QStringLiteral("Cadastre o código da credenciadora"));
    e.codigoCredenciadora = 999;
  }
  if (e.serial.compare(QLatin1String("RANDOM"), Qt::CaseInsensitive) == 0) e.serial = integrador::GerarSerialPOS();
  e.chaveRequisicao = pos.chaveRequisicao;
  e.idLoja = pos.idLoja;
  const QString a = pos.adaptada.trimmed().toUpper();
  e.adaptada = a == QLatin1String("S") ? a : QStringLiteral("N");
  return e;
}

// ---------------------------------------------------------------- the waiting window

QString atalhoBandeira(const QString& texto) {
  static const std::pair<const char*, const char*> atalhos[] = {
      {"M", "MASTERCARD"}, {"m", "MASTERCARD"}, {"V", "VISA"},   {"v", "VISA"},
      {"H", "HIPERCARD"},  {"h", "HIPERCARD"},  {"E", "ELO"},    {"e", "ELO"},
      {"A", "AMERICAN EXPRESS"}, {"a", "AMERICAN EXPRESS"},      {"DIN", "DINNERS CLUB"},
      {"din", "DINNERS CLUB"},   {"DIS", "DISCOVER NETWORK"},    {"diS", "DISCOVER NETWORK"},
  };
  for (const auto& [de, para] : atalhos)
    if (texto == QLatin1String(de)) return QString::fromLatin1(para);
  return texto;
}

AguardaPagamento::AguardaPagamento(fb::Transaction& tx, Dialogs& dialogs, integrador::PagamentoIntegrador& pagamentos,
                                   EntradaAguarda entrada)
    : tx_(tx), dialogs_(dialogs), pag_(pagamentos), entrada_(std::move(entrada)) {}

QString AguardaPagamento::textoConsultar() const {
  if (!consultarHabilitado_) return QStringLiteral("Consultar");
  return QStringLiteral("Consultar (%1) - F5").arg(contagem_);
}

void AguardaPagamento::abrir() {
  resultado_ = s(kRejeitado);
  if (entrada_.posAdaptada != QLatin1String("N")) {
    consultas_ = 0;
    local_ = false;
    cabecalho_ = s(kCabecalhoPos);
    instituicao.clear(), bin.clear(), titular.clear(), autorizacao.clear(), valorPago.clear(), bandeira.clear(),
        parcelas.clear(), validade.clear();
    abertos_ = false;
    consultarHabilitado_ = true;
    gravarHabilitado_ = false;
    contagem_ = kContagem;
    timer_ = true;
    foco_ = Campo::Nenhum;
    return;
  }
  consultas_ = 4;
  const bool debito = entrada_.tipoCartao == QLatin1String("DEBITO");
  digitar(s(debito ? kCabecalhoDebitoOff : kCabecalhoCreditoOff));
  if (debito) {
    parcelas = QStringLiteral("1");
    parcelasAbertas_ = false;
  }
}

void AguardaPagamento::digitar(const QString& cabecalho) {
  timer_ = false;
  local_ = true;
  consultarHabilitado_ = false;
  gravarHabilitado_ = true;
  resultado_ = s(kRejeitado);
  instituicao.clear(), bin.clear(), titular.clear(), autorizacao.clear(), valorPago.clear(), bandeira.clear(),
      parcelas.clear(), validade.clear();
  parcelasAbertas_ = true;
  // The acquirers, the one of the POS's request key preset and fixed.
  instituicoes_.clear();
  try {
    fb::Statement todas(tx_, QStringLiteral("select DESCRICAO from TBCARTOES order by DESCRICAO"));
    for (const fb::Row& r : todas.all()) instituicoes_ << r.text(QStringLiteral("DESCRICAO")).trimmed();
    fb::Statement da(tx_, QStringLiteral("select * from TBCARTOES\nwhere chave = :CH"));
    da.set(QStringLiteral("CH"), entrada_.chaveRequisicaoPOS);
    if (const auto r = da.first()) instituicao = r->text(QStringLiteral("DESCRICAO")).trimmed();
  } catch (const fb::Error&) {
    // The list stays as read; the operator picks the acquirer.
  }
  // With no acquirer for the POS's key the list stays open: the operator could not go on otherwise.
  instituicaoAberta_ = instituicao.isEmpty();
  abertos_ = true;
  cabecalho_ = cabecalho;
  dialogs_.aviso(QStringLiteral("Digite os dados do pagamento"));
  foco_ = Campo::Bin;
}

void AguardaPagamento::tique() {
  if (!timer_) return;
  if (contagem_ > 0) --contagem_;
  if (contagem_ <= 0) {
    timer_ = false;
    consultar();
  }
}

void AguardaPagamento::consultar() {
  timer_ = false;
  ++consultas_;
  if (consultas_ > 2) {
    digitar(s(kCabecalhoOff));
    return;
  }
  if (pag_.ConsultarPagamentoMFE(entrada_.idPagamento) != QLatin1String(integrador::kOk)) {
    contagem_ = kContagem;
    timer_ = true;
    return;
  }
  const integrador::DadosCartao& d = pag_.dadosCartao();
  bin = d.bin;
  instituicao = d.instituicao;
  titular = d.titular;
  autorizacao = d.autorizacao;
  valorPago = d.valor;
  bandeira = d.tipo;
  parcelas = d.parcelas;
  validade = d.validade;
  const Decimal pago = Decimal::parse(d.valor).value_or(Decimal());
  const Decimal esperado = entrada_.valorEsperado;
  if (pago > esperado) {
    dialogs_.aviso(QStringLiteral("Valor pago é maior que o valor da venda. Será necessário retificar o pagamento"));
    resultado_ = s(kRecusado);
    cabecalho_ = s(kCabecalhoInvalido);
    gravarHabilitado_ = false;
  } else {
    if (pago < esperado)
      dialogs_.aviso(QStringLiteral("Valor pago é menor que o valor da venda. Será necessário complementar o pagamento"));
    resultado_ = s(kResultadoOk);
    cabecalho_ = s(kCabecalhoAprovado);
    gravarHabilitado_ = true;
  }
  consultarHabilitado_ = false;
}

bool AguardaPagamento::digitado() const {
  return cabecalho_ == s(kCabecalhoCreditoOff) || cabecalho_ == s(kCabecalhoDebitoOff) ||
         cabecalho_ == s(kCabecalhoOff);
}

bool AguardaPagamento::gravar() {
  foco_ = Campo::Nenhum;
  if (!gravarHabilitado_) return false;
  if (!digitado()) return true;
  const struct {
    const QString& valor;
    const char* mensagem;
    Campo campo;
  } exigidos[] = {
      {instituicao, "Preecha o campo operadora", Campo::Instituicao},
      {bin, "Preecha o campo BIN (NSU)", Campo::Bin},
      {autorizacao, "Preecha o campo cod de autorização", Campo::Autorizacao},
      {valorPago, "Preecha o campo valor", Campo::Valor},
      {parcelas, "Preecha o campo parcelas", Campo::Parcelas},
      {bandeira, "Preecha o campo bandeira", Campo::Bandeira},
  };
  for (const auto& e : exigidos) {
    if (e.valor.trimmed().isEmpty()) {
      dialogs_.aviso(QString::fromUtf8(e.mensagem));
      foco_ = e.campo;
      return false;
    }
  }
  const std::optional<Decimal> pago = Decimal::parse(valorPago);
  if (!pago || *pago <= Decimal()) {
    dialogs_.aviso(QStringLiteral("Preecha o campo valor"));
    foco_ = Campo::Valor;
    return false;
  }
  // A typed amount above the expected one would give cash change for a card
  // payment: refused in every typed mode.
  if (*pago > entrada_.valorEsperado) {
    dialogs_.aviso(QStringLiteral("Valor pago é maior que o valor da venda"),
                   QStringLiteral("Será necessário retificar o pagamento"),
                   QStringLiteral("Valor máximo esperado: R$ ") + formatPrintf(u"%10.2f", entrada_.valorEsperado) +
                       QStringLiteral("  -  Tentando pagar: R$ ") + valorPago.trimmed());
    foco_ = Campo::Valor;
    resultado_ = s(kRecusado);
    return false;
  }
  resultado_ = s(kResultadoOk);
  return true;
}

std::optional<PagamentoCartao> AguardaPagamento::pagamento() const {
  if (resultado_ != QLatin1String(kResultadoOk)) return std::nullopt;
  const std::optional<Decimal> v = Decimal::parse(valorPago);
  if (!v || *v <= Decimal()) return std::nullopt;
  PagamentoCartao p;
  p.valor = v->rounded(2);
  p.idPagamento = entrada_.idPagamento;
  p.bin = bin.trimmed();
  p.autorizacao = autorizacao.trimmed();
  p.parcelas = parcelas.trimmed();
  p.bandeira = bandeira.trimmed();
  p.adquirente = instituicao.trimmed();
  p.local = local_;
  return p;
}

// ---------------------------------------------------------------- after the document

namespace {

RespostaPendente lerLinha(const fb::Row& r) {
  RespostaPendente p;
  p.id = r.integer(QStringLiteral("ID"));
  p.venda = r.text(QStringLiteral("VENDA")).trimmed();
  p.data = r.date(QStringLiteral("DATA"));
  p.hora = r.time(QStringLiteral("HORA"));
  p.idPagamento = r.text(QStringLiteral("SAT_IDPAG")).trimmed();
  p.bin = r.text(QStringLiteral("SAT_BIN")).trimmed();
  p.autorizacao = r.text(QStringLiteral("SAT_AUTORIZACAO")).trimmed();
  p.bandeira = r.text(QStringLiteral("SAT_BANDEIRA")).trimmed();
  p.adquirente = r.text(QStringLiteral("SAT_ADQUERENTE")).trimmed();
  p.respFiscal = r.text(QStringLiteral("SAT_RESP_FISCAL")).trimmed();
  p.valor = r.decimal(QStringLiteral("VALOR"));
  return p;
}

void gravarResposta(fb::Database& banco, int64_t id, const QString& valor) {
  fb::Transaction tx(banco);
  fb::Statement st(tx, QStringLiteral("update TBVENDASPAG set SAT_RESP_FISCAL = :R where ID = :ID"));
  st.set(QStringLiteral("R"), valor).set(QStringLiteral("ID"), id);
  st.execute();
  tx.commit();
}

std::vector<RespostaPendente> ler(fb::Database& banco, const QString& sql, const QString& venda) {
  std::vector<RespostaPendente> linhas;
  fb::Transaction tx(banco);
  fb::Statement st(tx, sql);
  if (!venda.isNull()) st.set(QStringLiteral("COD"), venda);
  for (const fb::Row& r : st.all()) linhas.push_back(lerLinha(r));
  tx.commit();
  return linhas;
}

}  // namespace

int enviarRespostasFiscais(fb::Database& banco, integrador::PagamentoIntegrador& pagamentos, const QString& codVenda,
                           const QString& chaveAcesso, const QString& numeroDocumento,
                           const QString& impressaoFiscal) {
  const std::vector<RespostaPendente> linhas =
      ler(banco,
          QStringLiteral("select * from TBVENDASPAG where venda = :COD and \n"
                         "forma like '%CARTAO%' and SAT_RESP_FISCAL = '0' order by ID"),
          codVenda);
  int falhas = 0;
  for (const RespostaPendente& l : linhas) {
    const QString r = pagamentos.EnviarRespostaFiscal(l.idPagamento, chaveAcesso, numeroDocumento, l.adquirente,
                                                      l.bandeira, l.autorizacao, l.bin, impressaoFiscal);
    if (r == QLatin1String(integrador::kErro)) {
      ++falhas;
      continue;
    }
    try {
      gravarResposta(banco, l.id, r);
    } catch (const fb::Error&) {
      ++falhas;  // stays pending; the Integrador answers the same id when sent again
    }
  }
  return falhas;
}

std::vector<RespostaPendente> respostasPendentes(fb::Database& banco) {
  return ler(banco, QStringLiteral("select * from TBVENDASPAG \nwhere SAT_RESP_FISCAL = '0' order by DATA, HORA, ID"),
             QString());
}

bool enviarRespostaPendente(fb::Database& banco, integrador::PagamentoIntegrador& pagamentos, Dialogs& dialogs,
                            const RespostaPendente& linha) {
  QString chave, numero;
  {
    fb::Transaction tx(banco);
    fb::Statement st(tx, QStringLiteral("select cod, CHAVE_DOC, NUMDOC from tbvendas where cod = :venda"));
    st.set(QStringLiteral("venda"), linha.venda);
    if (const auto r = st.first()) {
      chave = r->text(QStringLiteral("CHAVE_DOC")).trimmed();
      numero = r->text(QStringLiteral("NUMDOC")).trimmed();
    }
    tx.commit();
  }
  if (chave.isEmpty()) {
    gravarResposta(banco, linha.id, QStringLiteral("-1"));
    dialogs.aviso(QStringLiteral("Resposta enviada!"));
    return true;
  }
  bool ok = false;
  const qint64 n = numero.toLongLong(&ok);
  const QString r = pagamentos.EnviarRespostaFiscalPendente(linha.idPagamento, chave, QString::number(ok ? n : 0),
                                                            linha.adquirente, linha.bandeira, linha.autorizacao,
                                                            linha.bin);
  if (r == QLatin1String(integrador::kErro)) {
    dialogs.aviso(QStringLiteral("Erro ao enviar resposta fiscal"),
                  QStringLiteral("Resposta não enviada - Tente novamente mais tarde"));
    return false;
  }
  gravarResposta(banco, linha.id, r);
  dialogs.aviso(QStringLiteral("Resposta enviada"));
  return true;
}

void consultarPagamentoPendente(integrador::PagamentoIntegrador& pagamentos, Dialogs& dialogs,
                                const RespostaPendente& linha) {
  if (pagamentos.ConsultarPagamentoMFE(linha.idPagamento) == QLatin1String(integrador::kOk)) {
    const integrador::DadosCartao& d = pagamentos.dadosCartao();
    dialogs.aviso(QStringLiteral("Bin: ") + d.bin, QStringLiteral("Autorização: ") + d.autorizacao,
                  QStringLiteral("Tipo: ") + d.tipo);
  } else {
    dialogs.aviso(QStringLiteral("Não foi possivel encontrar o pagamento"));
  }
}

// ---------------------------------------------------------------- nothing lost

std::vector<RespostaPendente> cartoesDaVenda(fb::Database& banco, const QString& codVenda) {
  return ler(banco,
             QStringLiteral("select * from TBVENDASPAG where venda = :COD and forma like '%CARTAO%' "
                            "and SAT_IDPAG is not null and SAT_IDPAG <> '' order by ID"),
             codVenda);
}

void avisarEstornoCartoes(Dialogs& dialogs, const std::vector<RespostaPendente>& cartoes) {
  for (const RespostaPendente& c : cartoes) {
    dialogs.aviso(QStringLiteral("Pagamento em cartão aprovado sem venda concluída"),
                  QStringLiteral("Estorne no POS o pagamento ID ") + c.idPagamento,
                  QStringLiteral("Valor: R$ ") + formatMoney(c.valor) + QStringLiteral("  -  Autorização: ") +
                      c.autorizacao);
  }
}

}  // namespace ventara
