#include "payment/ClienteVenda.h"

#include "common/Documents.h"
#include "common/Format.h"
#include "common/Text.h"

#include <optional>

namespace ventara {

namespace {

const QString kNaoHabilitado = QStringLiteral("Cliente não habilitado para operações de crédito");

QString data(const fb::Row& r, const QString& coluna) {
  const int i = r.indexOf(coluna);
  if (i < 0 || r.at(i).null) return {};
  return r.date(coluna).toString(QStringLiteral("dd/MM/yyyy"));
}

QString texto(const fb::Row& r, const QString& coluna) {
  return r.indexOf(coluna) < 0 ? QString() : r.text(coluna).trimmed();
}

bool tipoCrediario(const QString& tipo) {
  const QString t = upperCase(tipo.trimmed());
  return t == QLatin1String("CREDIARIO") || t == QStringLiteral("CREDIÁRIO");
}

// The customer code as a parameter: at most 8 characters, else no customer.
std::optional<QString> codigoValido(const QString& codigo) {
  const QString c = codigo.trimmed();
  if (c.isEmpty() || c.size() > 8) return std::nullopt;
  return c;
}

ResultadoAnexo anonimo() { return ResultadoAnexo{}; }

// Fills the panel from the customer row and, when there is one, its balance row.
void preencherPainel(ResultadoAnexo& r, const fb::Row& cliente, const std::optional<fb::Row>& saldos) {
  PainelCliente& p = r.painel;
  p.cod = texto(cliente, QStringLiteral("COD"));
  p.nome = texto(cliente, QStringLiteral("NOME"));
  p.endereco = texto(cliente, QStringLiteral("ENDERECO"));
  p.bairro = texto(cliente, QStringLiteral("BAIRRO"));
  p.cidade = texto(cliente, QStringLiteral("CIDADE"));
  p.tipo = texto(cliente, QStringLiteral("TIPO"));
  p.vip = upperCase(texto(cliente, QStringLiteral("VIP")));
  p.desde = data(cliente, QStringLiteral("DATA_CAD"));
  p.rotuloUltCred = tipoCrediario(p.tipo) ? QStringLiteral("Ult. Crédito") : QStringLiteral("Ult. Compra");
  p.rotuloLimite = QStringLiteral("Limite Disponível");
  p.saldoDevedor = formatMoney(Decimal());
  p.vencidos = formatMoney(Decimal());
  r.saldoAntes = Decimal();
  if (saldos) {
    const fb::Row& s = *saldos;
    if (!texto(s, QStringLiteral("NOME")).isEmpty()) p.nome = texto(s, QStringLiteral("NOME"));
    if (!texto(s, QStringLiteral("ENDERECO")).isEmpty()) p.endereco = texto(s, QStringLiteral("ENDERECO"));
    if (s.indexOf(QStringLiteral("DATA")) >= 0 && !s.isNull(QStringLiteral("DATA")))
      p.desde = data(s, QStringLiteral("DATA"));
    p.ultCred = data(s, QStringLiteral("ULTCRED"));
    p.total = s.decimal(QStringLiteral("TOTAL"));
    p.saldoDevedor = formatMoney(p.total);
    r.saldoAntes = p.total;
    const Decimal vencidos = s.decimal(QStringLiteral("VENCIDOS"));
    p.vencidos = formatMoney(vencidos);
    p.vencidosVermelho = vencidos > Decimal();
    p.limiteLido = !s.isNull(QStringLiteral("LIMITE"));
    if (p.limiteLido) {
      p.limiteDisponivel = s.decimal(QStringLiteral("LIMITE"));
      p.limite = formatMoney(p.limiteDisponivel);
    }
  }
  r.dados.codigo = p.cod;
  r.dados.nome = p.nome;
  r.dados.endereco = p.endereco;
  r.dados.tipo = p.tipo;
  r.descontoCliente = cliente.decimal(QStringLiteral("DESCONTO"));
  r.situacao = upperCase(texto(cliente, QStringLiteral("SITUACAO")));
}

// The document the panel shows: the CPF, or the CNPJ of a customer without CPF.
QString documentoDoPainel(const fb::Row& cliente) {
  const QString cpf = texto(cliente, QStringLiteral("CPF"));
  if (!somenteDigitos(cpf).isEmpty() || texto(cliente, QStringLiteral("CNPJ")).isEmpty()) return cpf;
  return texto(cliente, QStringLiteral("CNPJ"));
}

std::optional<fb::Row> lerCliente(fb::Transaction& tx, const QString& cod) {
  fb::Statement q(tx, QStringLiteral("select * from TBCLIENTES where COD = :COD"));
  q.set(QStringLiteral("COD"), cod);
  return q.first();
}

// The balance row of the account the customer uses: the current account
// (pcsaldoscc) for a "CONTA CORRENTE" customer, the installments (pcsaldos) otherwise.
std::optional<fb::Row> lerSaldos(fb::Transaction& tx, const QString& cod) {
  fb::Statement t(tx, QStringLiteral("select TIPO from TBCLIENTES where COD = :COD"));
  t.set(QStringLiteral("COD"), cod);
  const auto tipo = t.first();
  const bool conta = tipo && upperCase(tipo->text(QStringLiteral("TIPO")).trimmed()) == QLatin1String("CONTA CORRENTE");
  fb::Statement q(tx, conta ? QStringLiteral("select * from pcsaldoscc where CLI = :CLIENTE")
                            : QStringLiteral("select * from pcsaldos(:CLIENTE)"));
  q.set(QStringLiteral("CLIENTE"), cod);
  return q.first();
}

}  // namespace

bool acimaDoLimite(const ResultadoAnexo& cliente, Decimal totalVenda) {
  if (!cliente.anexado || !cliente.painelVisivel) return false;
  if (cliente.painel.vip != QLatin1String("N")) return false;
  return cliente.painel.limiteDisponivel < totalVenda;
}

QString verificarCpfPainel(Dialogs& dialogs, const QString& valor, bool lido) {
  if (!lido) {
    dialogs.aviso(QStringLiteral("O número do CPF não foi cadastrado"));
    return {};
  }
  const QString v = valor.trimmed();
  const QString digitos = somenteDigitos(v);
  if (digitos.isEmpty() || digitos == QLatin1String("00000000000")) {
    dialogs.aviso(QStringLiteral("O número do CPF/CNPJ não foi cadastrado"));
    return v;
  }
  if (v.size() == 11 && !CPF(v)) dialogs.aviso(QStringLiteral("O número do CPF está incorreto"));
  if (v.size() == 11 || v.size() == 14) return formatarCPFCNPJ(v);
  return v;
}

ResultadoAnexo AbrirCliente(fb::Transaction& tx, Dialogs& dialogs, const QString& codigo, const OpcoesAnexo& opcoes) {
  const auto cod = codigoValido(codigo);
  if (!cod) {
    dialogs.aviso(QStringLiteral("Cliente não encontrado"));
    return anonimo();
  }
  // The anonymous customer is what a sale has without attaching anyone (a parked
  // sale of a walk-in buyer reopens with it): nothing to show or check.
  if (*cod == QLatin1String(kAnonimo)) return anonimo();
  std::optional<fb::Row> cliente;
  try {
    cliente = lerCliente(tx, *cod);
  } catch (const fb::Error&) {
    dialogs.aviso(QStringLiteral("Erro ao abrir tabela de clientes"));
    return anonimo();
  }
  if (!cliente) {
    dialogs.aviso(QStringLiteral("Cliente não encontrado"));
    return anonimo();
  }

  ResultadoAnexo r;
  preencherPainel(r, *cliente, std::nullopt);
  const bool semLimite = r.painel.vip == QLatin1String("N");

  // Credit eligibility.
  if (semLimite && !opcoes.limiteLiberado &&
      (r.situacao == QLatin1String("INADIMPLENTE") || r.situacao == QLatin1String("SPC") ||
       r.situacao == QLatin1String("NEGATIVADO"))) {
    dialogs.aviso(kNaoHabilitado, QString(), opcoes.mensagemCredito);
    return anonimo();
  }
  if (r.situacao == QLatin1String("FALECIDO")) {
    dialogs.aviso(kNaoHabilitado);
    return anonimo();
  }

  r.anexado = true;
  r.clienteVenda = r.painel.cod;
  r.painelVisivel = true;
  r.resumo = ResumoConta{};

  std::optional<fb::Row> saldos;
  try {
    saldos = lerSaldos(tx, *cod);
  } catch (const fb::Error&) {
    saldos.reset();  // the figures stay at zero; the limit is then unreadable
  }
  preencherPainel(r, *cliente, saldos);
  r.resumo.saldoAntes = formatMoney(r.saldoAntes);

  // The panel's document, once per attach.
  r.painel.cpfCnpj = verificarCpfPainel(dialogs, documentoDoPainel(*cliente));

  if (!r.painel.limiteLido) {
    dialogs.aviso(QStringLiteral("Por favor,"), QStringLiteral("configure o limite deste cliente"));
    return r;
  }
  if (r.painel.limiteDisponivel < Decimal()) r.painel.rotuloLimite = QStringLiteral("Limite Ultrapassado");
  if (semLimite && r.painel.limiteDisponivel <= Decimal()) dialogs.aviso(QStringLiteral("Limite de crédito estourado"));
  return r;
}

ResultadoAnexo AbrirClientePagamento(fb::Transaction& tx, Dialogs& dialogs, const QString& codigo) {
  const auto cod = codigoValido(codigo);
  std::optional<fb::Row> cliente, saldos;
  if (cod) {
    try {
      saldos = lerSaldos(tx, *cod);
      if (saldos) cliente = lerCliente(tx, *cod);
    } catch (const fb::Error&) {
      dialogs.aviso(QStringLiteral("Erro ao abrir tabela de clientes"));
      return anonimo();
    }
  }
  if (!saldos || !cliente) {
    dialogs.aviso(QStringLiteral("Cliente não encontrado"));
    return anonimo();
  }
  ResultadoAnexo r;
  preencherPainel(r, *cliente, saldos);
  if (r.painel.vip == QLatin1String("N") && r.situacao == QLatin1String("INADIMPLENTE")) {
    dialogs.aviso(kNaoHabilitado);
    ResultadoAnexo a = anonimo();
    a.painelVisivel = false;
    return a;
  }
  r.anexado = true;
  r.clienteVenda = r.painel.cod;
  r.painelVisivel = true;
  r.resumo.saldoAntes = formatMoney(r.saldoAntes);
  r.painel.cpfCnpj = formatarCPFCNPJ(documentoDoPainel(*cliente));
  if (r.painel.limiteLido && r.painel.limiteDisponivel < Decimal())
    r.painel.rotuloLimite = QStringLiteral("Limite Ultrapassado");
  return r;
}

// ---- unregistered buyer ----

void ClienteNaoCadastrado::limpar() {
  nome_.clear();
  endereco_.clear();
  documento_.clear();
}

void ClienteNaoCadastrado::setNome(const QString& nome) { nome_ = nome.left(kNomeMax); }
void ClienteNaoCadastrado::setEndereco(const QString& endereco) { endereco_ = endereco.left(kEnderecoMax); }
void ClienteNaoCadastrado::setDocumento(const QString& texto) { documento_ = somenteDigitos(texto).left(kDocumentoMax); }

QString ClienteNaoCadastrado::somenteDigitos(const QString& texto) { return ventara::somenteDigitos(texto); }

bool ClienteNaoCadastrado::documentoValido(const QString& digitos) {
  if (digitos.size() == 11) return CPF(digitos);
  if (digitos.size() == 14) return ValidaCNPJ(digitos);
  return false;
}

bool ClienteNaoCadastrado::validarDocumento(Dialogs& dialogs) const {
  if (documento_.isEmpty() || documentoValido(documento_)) return true;
  dialogs.aviso(QStringLiteral("Numéro do documento inválido"));
  return false;
}

}  // namespace ventara
